// Plain grid cells painted with their text laid out once look exactly as the style paints them;
// every other cell is left to the style.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "monitor/bar/plain_cell.h"

namespace {

// Delegate under test: the cell goes through zuv::PaintPlainCellText, and whenever that returns
// false the stock style painting runs instead, so an unhandled cell still looks as the style
// paints it.
class PlainCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem filled = option;
        // Fills the copy with the item's text, font and alignment; the fallback gets the unfilled
        // option because QStyledItemDelegate::paint fills it itself.
        initStyleOption(&filled, index);
        if (!zuv::PaintPlainCellText(*painter, filled)) QStyledItemDelegate::paint(painter, option, index);
    }
};

// One rendered case; `name` becomes the gtest parameter suffix, so it must be unique and contain
// only letters, digits or underscores.
struct CellCase {
    const char* name;
    const char* family;
    int pointSize;
    Qt::Alignment alignment;
    const char* text;
};

// The bar's cells (80 × 20 pixels) as the grid shows them.
QImage Render(const CellCase& c, bool plainPath) {
    QTableWidget table(2, 2);
    table.setFont(QFont(c.family, c.pointSize));
    table.verticalHeader()->hide();
    table.horizontalHeader()->hide();
    // Rows of 20 px and columns of 80 px, with headers, grid and frame removed, so the 160 × 40
    // resize below shows exactly the four cells.
    table.verticalHeader()->setDefaultSectionSize(20);
    table.horizontalHeader()->setDefaultSectionSize(80);
    table.setShowGrid(false);
    table.setFrameShape(QFrame::NoFrame);
    // Parented to the table, so the delegate is freed with it; without this line the same table
    // paints through the style alone.
    if (plainPath) table.setItemDelegate(new PlainCellDelegate(&table));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col) {
            auto* item = new QTableWidgetItem(QString::fromUtf8(c.text));
            item->setTextAlignment(c.alignment);
            table.setItem(row, col, item);
        }
    table.resize(160, 40);
    // grab() paints the viewport offscreen, which needs no visible window, so both paths can be
    // compared headless.
    return table.viewport()->grab().toImage();
}

class PlainCellTest : public ::testing::TestWithParam<CellCase> {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "plain_cell_test";
        static char* argv[] = {arg0, nullptr};
        if (!qApp) new QApplication(argc, argv);
    }
};

TEST_P(PlainCellTest, PaintsWhatTheStylePaints) {
    const CellCase& c = GetParam();
    // QImage equality compares every pixel, so any one-pixel shift in glyph placement fails the
    // case; the text is printed on failure.
    EXPECT_EQ(Render(c, true), Render(c, false)) << c.text;
}

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

INSTANTIATE_TEST_SUITE_P(
    Cells, PlainCellTest,
    ::testing::Values(CellCase{"ElapsedTime", "Liberation Sans", 8, kLeft, "0:01:23"},
                      CellCase{"CzechName", "Liberation Sans", 8, kLeft, "Připojení Ústí"},
                      CellCase{"StateText", "DejaVu Sans", 9, kLeft, "Ověřeno"},
                      CellCase{"OddPointSize", "Liberation Serif", 7, kLeft, "12,50"},
                      CellCase{"RightAndTop", "Liberation Sans", 10, Qt::AlignRight | Qt::AlignTop, "1 234"},
                      CellCase{"CentredAndBottom", "DejaVu Sans", 12, Qt::AlignHCenter | Qt::AlignBottom, "Spojeno"},
                      CellCase{"TallerThanTheRow", "Liberation Sans", 20, kLeft, "Žluť"},
                      CellCase{"ElidedByTheStyle", "Liberation Sans", 8, kLeft, "Všechna zařízení připojena"},
                      CellCase{"WrappedByTheStyle", "Liberation Sans", 8, kLeft, "Zpětné volání dokončeno"},
                      CellCase{"LineBreak", "Liberation Sans", 8, kLeft, "a\nb"},
                      CellCase{"Empty", "Liberation Sans", 8, kLeft, ""}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

}  // namespace
