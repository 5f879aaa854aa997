/*
 * Provides the installer's own Qt controls and the edge painter they use. The drive combo box
 * fills itself from setup::FillDrives, and the folder list box shows the rows of a TFolderTree.
 * The two link to each other, so choosing a drive moves the folder list and going to a folder on
 * another drive moves the combo box; inGoToFolder_ stops the two calls from feeding back into each
 * other. The path label shortens its caption to its width. The gauge keeps its numbers in
 * TGaugeValues and paints a sunken edge around an offscreen bar.
 */
#include "setup/wizard/newfctrl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include "setup/helpers/syshelpers.h"
#include "setup/wizard/childform.h"

namespace zuv::setup {

namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Item role holding the pixel indent taken from tree_.IndentOf; only TFolderItemDelegate reads it.
constexpr int IndentRole = Qt::UserRole + 1;

// RAM drives, hard drives and any value not listed all get the hard-disk icon.
QIcon DriveIcon(TDriveImage image) {
    QStyle* s = QApplication::style();
    switch (image) {
    case diFloppy: return s->standardIcon(QStyle::SP_DriveFDIcon);
    case diNetwork: return s->standardIcon(QStyle::SP_DriveNetIcon);
    case diCdRom: return s->standardIcon(QStyle::SP_DriveCDIcon);
    case diRam: return s->standardIcon(QStyle::SP_DriveHDIcon);
    case diHard: break;
    }
    return s->standardIcon(QStyle::SP_DriveHDIcon);
}

// Only fiClosed gets the closed-folder icon; every other value gets the open one.
QIcon FolderIcon(TFolderImage image) {
    QStyle* s = QApplication::style();
    return s->standardIcon(image == fiClosed ? QStyle::SP_DirClosedIcon : QStyle::SP_DirOpenIcon);
}

// Draws an item of the folder list: its image indented by the item's level, then its name.
class TFolderItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The icon is 16x16 at left plus indent, centred vertically, and the text starts 5 px after
    // it. For example, a row 20 px high puts the icon 2 px below its top.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        const int indent = index.data(IndentRole).toInt();
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        const QRect iconRect(option.rect.left() + indent, option.rect.top() + (option.rect.height() - 16) / 2, 16, 16);
        icon.paint(p, iconRect, Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        const QRect textRect(iconRect.right() + 5, option.rect.top(), option.rect.right() - iconRect.right() - 5,
                             option.rect.height());
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
    }

    // The height is at least 16 so the icon always fits, whatever the font.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(option.rect.width(), std::max(option.fontMetrics.height(), 16));
    }
};

}  // namespace

// --- Edges ---

void DrawStyledEdge(QPainter& p, const QRect& r, int style) {
    // frame draws the left and top lines in its first colour and the right and bottom lines in its
    // second. Styles 0 and 2 draw two raised rings, and 1 and 3 draw two sunken rings. Style 4
    // draws one raised ring, and every other value, such as 5, draws one sunken ring.
    const QColor light(223, 223, 223), highlight(Qt::white), shadow(128, 128, 128), dark(Qt::black);
    auto frame = [&](const QRect& rc, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(rc.left(), rc.bottom(), rc.left(), rc.top());
        p.drawLine(rc.left(), rc.top(), rc.right(), rc.top());
        p.setPen(bottomRight);
        p.drawLine(rc.right(), rc.top(), rc.right(), rc.bottom());
        p.drawLine(rc.right(), rc.bottom(), rc.left(), rc.bottom());
    };
    const QRect inner = r.adjusted(1, 1, -1, -1);
    switch (style) {
    case 0:  // raised
    case 2:
        frame(r, light, dark);
        frame(inner, highlight, shadow);
        break;
    case 1:  // sunken
    case 3:
        frame(r, shadow, highlight);
        frame(inner, dark, light);
        break;
    case 4: frame(r, highlight, shadow); break;
    default: frame(r, shadow, highlight); break;
    }
}

// --- Drive combo box ---

TNewDriveComboBox::TNewDriveComboBox(QWidget* parent) : QComboBox(parent) {
    // QComboBox::activated fires only on a user choice, so the programmatic index changes below
    // never reach onActivated.
    setIconSize(QSize(16, 16));
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &TNewDriveComboBox::onActivated);
    FillDrives();
}

// The link goes both ways, so the list's GoToFolder can move this combo to a new drive.
void TNewDriveComboBox::SetDirList(TNewDirectoryListBox* list) {
    dirList_ = list;
    if (list) list->SetDriveCombo(this);
}

void TNewDriveComboBox::SetTextCase(TNewTextCase textCase) {
    if (textCase == textCase_) return;
    textCase_ = textCase;
    // drive_ is cleared before reselecting, so SelectDrive runs fully: it applies the new case,
    // moves the list and emits Change.
    char drive = drive_;
    FillDrives();
    drive_ = 0;
    if (drive) SelectDrive(drive);
}

void TNewDriveComboBox::FillDrives() {
    // The blocker keeps the refill quiet. The index stays at -1 until a drive is chosen, and
    // drive_ is left for callers to reset.
    QSignalBlocker block(this);
    clear();
    items_ = setup::FillDrives(textCase_);
    for (const auto& item : items_) addItem(DriveIcon(item.Image), Q(item.Text));
    setCurrentIndex(-1);
}

void TNewDriveComboBox::SelectDrive(char letter) {
    // The letter is matched case-sensitively against Text[0], so it is first put into the case the
    // items are shown in.
    const bool upper = textCase_ == TNewTextCase::tcUpperCase;
    letter = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))
                   : static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    // Reselecting the drive already shown does nothing and emits no Change.
    if (currentIndex() >= 0 && letter == drive_) return;
    const char old = drive_;
    try {
        drive_ = letter;
        int found = -1;
        // Finds the item whose text starts with "X:". A letter of 0 leaves found at -1, which
        // clears the selection.
        for (size_t i = 0; letter && i < items_.size(); ++i)
            if (items_[i].Text.size() >= 2 && items_[i].Text[0] == letter && items_[i].Text[1] == ':') {
                found = static_cast<int>(i);
                break;
            }
        {
            QSignalBlocker block(this);
            setCurrentIndex(found);
        }
        // When the list's own GoToFolder started this call, the list's SelectDrive returns at once
        // because of inGoToFolder_.
        if (dirList_ && letter) dirList_->SelectDrive(letter);
        emit Change();
    } catch (...) {
        // Only the stored letter is put back before the error is rethrown.
        drive_ = old;
        throw;
    }
}

void TNewDriveComboBox::onActivated(int index) {
    // The bounds guard ignores stray indices. An error clears the selection and is reported by
    // ShowHandlerError instead of leaving the Qt slot.
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    try {
        SelectDrive(items_[index].Letter);
    } catch (const std::exception& e) {
        QSignalBlocker block(this);
        setCurrentIndex(-1);
        ShowHandlerError(e);
    }
}

void TNewDriveComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    // Rebuilds the icons and texts, then reselects by Letter without SelectDrive, so no Change is
    // emitted and the folder list stays where it is.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        const char drive = drive_;
        FillDrives();
        drive_ = 0;
        if (drive) {
            QSignalBlocker block(this);
            for (size_t i = 0; i < items_.size(); ++i)
                if (items_[i].Letter == drive) setCurrentIndex(static_cast<int>(i));
            drive_ = drive;
        }
    }
}

// --- Folder list ---

TNewDirectoryListBox::TNewDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    // Every row has the same height, so the view can size all rows from the first.
    setItemDelegate(new TFolderItemDelegate(this));
    setUniformItemSizes(true);
    resize(145, height());
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { openSelected(); });
}

void TNewDirectoryListBox::SetDirLabel(TNewPathLabel* label) {
    dirLabel_ = label;
    // The label shows the current folder at once.
    if (label) label->SetCaption(Directory());
}

// Rebuilds every row from the refreshed tree; the current row follows the tree's current index.
void TNewDirectoryListBox::FillTree() {
    tree_.FillTree();
    clear();
    const auto& items = tree_.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        auto* item = new QListWidgetItem(FolderIcon(items[i].Image), Q(tree_.DisplayName(static_cast<int>(i))));
        item->setData(IndentRole, tree_.IndentOf(static_cast<int>(i)));
        addItem(item);
    }
    if (tree_.CurrentIndex() >= 0) setCurrentRow(tree_.CurrentIndex());
}

void TNewDirectoryListBox::NotifyChange() {
    // The label is updated before Change is emitted, so listeners see it already current.
    if (dirLabel_) dirLabel_->SetCaption(Directory());
    emit Change();
}

void TNewDirectoryListBox::GoToFolder(const std::string& path) {
    if (path.empty()) return;
    const std::string before = Directory();
    inGoToFolder_ = true;
    try {
        // If the tree refuses the path, nothing changes. The flag stops the combo's SelectDrive
        // from calling back into this list's SelectDrive.
        if (!tree_.GoToFolder(path)) {
            inGoToFolder_ = false;
            return;
        }
        // Drive letters are compared case-insensitively, and the combo moves only when the drive
        // changed or no folder was set before.
        if (driveCombo_ && (before.empty() || std::toupper(static_cast<unsigned char>(before[0])) !=
                                                  std::toupper(static_cast<unsigned char>(Directory()[0]))))
            driveCombo_->SelectDrive(Directory()[0]);
    } catch (...) {
        inGoToFolder_ = false;
        throw;
    }
    inGoToFolder_ = false;
    // The rows and label are refreshed only after a successful move.
    FillTree();
    NotifyChange();
}

void TNewDirectoryListBox::SelectDrive(char letter) {
    // Called from the combo; ignored while GoToFolder runs, and also when the tree refuses the
    // drive.
    if (inGoToFolder_) return;
    if (!tree_.SelectDrive(letter)) return;
    FillTree();
    NotifyChange();
}

void TNewDirectoryListBox::openSelected() {
    const int row = currentRow();
    if (row < 0) return;
    try {
        GoToFolder(PathOfItem(row));
    } catch (const std::exception& e) {
        ShowHandlerError(e);
    }
}

void TNewDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    // Enter and Return open the current row, as a double-click does; other keys keep their default
    // handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openSelected();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// --- Path label ---

TNewPathLabel::TNewPathLabel(QWidget* parent) : QWidget(parent) {}

void TNewPathLabel::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    update();
}

QString TNewPathLabel::ShownText() const {
    const QFontMetrics fm(font());
    const int width = this->width();
    // ShortenPath receives a test that measures a candidate in the current font against the
    // label's width.
    return Q(ShortenPath(caption_, [&](const std::string& s) { return fm.horizontalAdvance(Q(s)) <= width; }));
}

void TNewPathLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QString text = ShownText();
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextSingleLine;
    // A disabled label looks engraved: a light copy 1 px down and right, then dark text on top. No
    // mnemonic flag is passed, so "&" is drawn as it is.
    if (!isEnabled()) {
        p.setPen(palette().color(QPalette::Light));
        p.drawText(rect().translated(1, 1), flags, text);
        p.setPen(palette().color(QPalette::Dark));
    } else {
        p.setPen(palette().color(QPalette::WindowText));
    }
    p.drawText(rect(), flags, text);
}

// --- Gauge ---

TNewGauge::TNewGauge(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel (2 px edge plus the inner pixmap), so Qt need not clear the
    // background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
}

void TNewGauge::SetMinValue(int32_t value) {
    // The TGaugeValues setters report whether anything changed, and only then is a repaint queued.
    if (values_.SetMinValue(value)) update();
}

void TNewGauge::SetMaxValue(int32_t value) {
    if (values_.SetMaxValue(value)) update();
}

void TNewGauge::SetProgress(int32_t value) {
    if (values_.SetProgress(value)) update();
}

void TNewGauge::AddProgress(int32_t value) {
    // The sum is computed in 64 bits and clamped, so INT32_MAX-5 plus 10 gives INT32_MAX instead
    // of wrapping.
    const int64_t sum = static_cast<int64_t>(values_.Progress) + value;
    SetProgress(static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
}

void TNewGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    DrawStyledEdge(p, rect(), 1);
    const QRect inner(2, 2, width() - 4, height() - 4);
    // Too small for an inner area: only the edge is drawn.
    if (inner.width() <= 0 || inner.height() <= 0) return;
    const QString text = Q(values_.Text());
    const int bar = values_.BarWidth(inner.width());
    // The text is drawn twice with clips, in BackColor over the bar and in ForeColor over the
    // rest. For example, with an inner width of 100 and a bar of 40, columns 0–39 show light text
    // and the others show dark text.
    QPixmap off(inner.size());
    QPainter o(&off);
    o.setFont(font());
    const QRect all(0, 0, inner.width(), inner.height());
    const QRect barRect(0, 0, bar, inner.height());
    const QRect restRect(bar, 0, inner.width() - bar, inner.height());
    o.fillRect(barRect, ForeColor);
    o.fillRect(restRect, BackColor);
    if (ShowText) {
        o.setClipRect(barRect);
        o.setPen(BackColor);
        o.drawText(all, Qt::AlignCenter | Qt::TextSingleLine, text);
        o.setClipRect(restRect);
        o.setPen(ForeColor);
        o.drawText(all, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    o.end();
    // The finished pixmap is copied in one step, which avoids flicker.
    p.drawPixmap(inner.topLeft(), off);
}

}  // namespace zuv::setup
