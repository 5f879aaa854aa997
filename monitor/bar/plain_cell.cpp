#include "monitor/bar/plain_cell.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

namespace zuv {

bool PaintPlainCellText(QPainter& painter, const QStyleOptionViewItem& option) {
    const auto others = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    if ((option.features & others) || option.text.isEmpty() || option.backgroundBrush.style() != Qt::NoBrush ||
        (option.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing)))
        return false;
    // The style's text area: the cell less its focus margin and one pixel on either side.
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);

    QTextOption textOption;
    textOption.setWrapMode((option.features & QStyleOptionViewItem::WrapText) ? QTextOption::WordWrap
                                                                               : QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    QTextLayout layout(option.text, option.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(textRect.width());
    const bool oneLine = line.isValid() && !layout.createLine().isValid();
    layout.endLayout();
    // Wrapped or elided text is the style's.
    if (!oneLine || line.naturalTextWidth() > textRect.width()) return false;

    // The line's box placed by the cell's alignment; the text starts at the area's left edge
    // (the layout aligns it within the line).
    const QRect placed =
        QStyle::alignedRect(Qt::LeftToRight, option.displayAlignment, layout.boundingRect().size().toSize(), textRect);
    QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active)) group = QPalette::Inactive;
    painter.save();
    painter.setClipRect(option.rect);
    painter.setPen(option.palette.color(group, QPalette::Text));
    layout.draw(&painter, QPointF(textRect.x(), placed.top()));
    painter.restore();
    return true;
}

}  // namespace zuv
