#include "monitor/bar/connections_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "monitor/bar/connections_form2.h"
#include "monitor/bar/impulse_strip.h"
#include "monitor/bar/plain_cell.h"
#include "monitor/desk/desk.h"
#include "monitor/layout/looks.h"
#include "monitor/records/sums.h"
#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/qt/qt_screens.h"

namespace zuv {

TConnectionsForm* ConnectionsForm = nullptr;

namespace {

const char* const kFloatingCaption = "Přehled připojení";
// Moving the pointer this close to the grid's lower edge while dragging undocks the bar.
constexpr int kUndockMargin = 20;
// The designed width of the grid's columns together.
constexpr int kGridWidth = TConnectionsForm::DefaultColWidth * TLiveGrid::ColCount;
// The seconds left in the impulse, carried by the view's column 1 beside its text: the view
// repaints a cell when its data changes, and the strip changes every second while the text
// (the impulse count) stays the same.
constexpr int kSecondsLeftRole = Qt::UserRole;

// Milliseconds of a long-time text "H:mm:ss" (whole seconds); -1 when it does not read.
int64_t ElapsedMs(const std::string& text) {
    const char sep = FormatSettings().TimeSeparator;
    int64_t parts[3] = {0, 0, 0};
    int n = 0;
    std::string digits;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == sep) {
            if (digits.empty() || n >= 3) return -1;
            parts[n++] = std::stoll(digits);
            digits.clear();
        } else if (text[i] >= '0' && text[i] <= '9') {
            digits += text[i];
        } else {
            return -1;
        }
    }
    if (n != 3) return -1;
    return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000;
}

}  // namespace

// Column 1 shows under its text the part of the impulse strip that matches the seconds left;
// every cell gets the vertical line on its right.
class TImpulsCellDelegate : public QStyledItemDelegate {
public:
    explicit TImpulsCellDelegate(TConnectionsForm* bar) : QStyledItemDelegate(bar), bar_(bar) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        if (!PaintPlainCellText(*painter, plain)) QStyledItemDelegate::paint(painter, option, index);
        const QRect cell = option.rect;
        // Only the pen changes: a save and restore of the whole painter costs more.
        const QPen pen = painter->pen();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(cell.topRight(), cell.bottomRight());
        painter->setPen(pen);
        if (index.column() != 1 || bar_->ImpulsLength <= 0) return;
        const int left = index.data(kSecondsLeftRole).toInt();
        const double s = static_cast<double>(cell.width()) / bar_->ImpulsLength;
        const int top = cell.top() + option.fontMetrics.height() + 2;
        const QRect dest(cell.left(), top, static_cast<int>(std::lround(left * s)), cell.bottom() + 1 - top);
        DrawImpulsStrip(*painter, bar_->strip_, dest, left, bar_->ImpulsLength);
    }

private:
    TConnectionsForm* bar_;
};

// The header row drawn as the form library's grid draws its fixed cells: the text from 2 pixels
// right of the cell's left edge, cut only by the cell itself, so narrow designed columns show
// as much of their headers as they do there.
class TGridHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid()) return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        option.text.clear();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->save();
        painter->setClipRect(rect);
        painter->setPen(option.palette.color(QPalette::ButtonText));
        painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
        painter->restore();
    }
};

TConnectionsForm::TConnectionsForm(QWidget* parent) : TAppBar(parent) {
    ConnectionsForm = this;
    setObjectName("ConnectionsForm");
    AlwaysOnTop = true;  // as designed: stay on top, sizeable tool-window border

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar takes the sizes it is given, down to one row.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    table_ = new QTableWidget(0, TLiveGrid::ColCount, this);
    table_->setObjectName("StrGrid");
    table_->setHorizontalHeader(new TGridHeader(Qt::Horizontal, table_));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setMinimumSectionSize(1);
    table_->verticalHeader()->setDefaultSectionSize(DefaultRowHeight);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->horizontalHeader()->setMinimumSectionSize(1);
    table_->horizontalHeader()->setDefaultSectionSize(DefaultColWidth);
    table_->horizontalHeader()->setFixedHeight(DefaultRowHeight);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setMinimumSize(1, 1);
    table_->setItemDelegate(new TImpulsCellDelegate(this));
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->viewport()->installEventFilter(this);
    table_->horizontalHeader()->viewport()->installEventFilter(this);
    layout->addWidget(table_, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    statusText_ = new QLabel(StatusBar);
    StatusBar->addWidget(statusText_, 1);
    layout->addWidget(StatusBar);

    PM = new QMenu(this);
    PM->setObjectName("PM");
    Autohide1 = PM->addAction(QStringLiteral("Automatické schovávání"));
    Autohide1->setCheckable(true);
    Autohide1->setChecked(true);
    AlwaysOnTop1 = PM->addAction(QStringLiteral("Stále navrchu"));
    AlwaysOnTop1->setCheckable(true);
    Konec1 = PM->addAction(QStringLiteral("Vypnout"));
    connect(PM, &QMenu::aboutToShow, this, [this] { PMPopup(); });
    connect(Autohide1, &QAction::triggered, this, [this] { Autohide1Click(); });
    connect(AlwaysOnTop1, &QAction::triggered, this, [this] { AlwaysOnTop1Click(); });
    connect(Konec1, &QAction::triggered, this, [this] { Konec1Click(); });
    auto popup = [this](const QPoint&) { PM->popup(QCursor::pos()); };
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, popup);
    connect(table_, &QWidget::customContextMenuRequested, this, popup);

    font_.Font = table_->font();
    StrGrid.OnChanged = [this](int row, int col) { SyncCell(row, col); };
    Timer.SetInterval(1000);
    Timer.Coarse = true;  // falls together with the poll
    Timer.OnTimer = [this](TTimer*) { TimerTimer(); };
    FormCreate();
}

TConnectionsForm::~TConnectionsForm() {
    Timer.SetEnabled(false);
    StrGrid.OnChanged = nullptr;
    try {
        SaveFormSettings(this);
    } catch (...) {
        HandleApplicationException();
    }
    if (ConnectionsForm == this) ConnectionsForm = nullptr;
}

void TConnectionsForm::FormCreate() {
    // 1. Window layout.
    try {
        LoadFormSettings(this);
    } catch (...) {
        HandleApplicationException();
    }
    // 2. Header.
    static const char* const headers[TLiveGrid::ColCount] = {"Připojení",    "Impulsy",       "Provoláno",
                                                            "Za připojení", "Čas připojení", "Stav zařízení"};
    for (int c = 0; c < TLiveGrid::ColCount; ++c) StrGrid.SetCell(c, 0, headers[c]);
    // 3. The impulse strip.
    strip_ = MakeImpulsStrip();
    // 4. Frame height: what a sizeable tool-window border adds above and below the client area.
    frameHeight_ = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) +
                   2 * QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // 5 to 10. The docked-bar properties.
    Flags = abfAllowTop | abfAllowBottom | abfAllowFloat;
    const int rows = StrGrid.RowCount();
    VertDockSize = DefaultRowHeight * rows;
    FloatLeft = x();
    FloatTop = y();
    SizeFloatRect(kGridWidth, DefaultRowHeight * rows);
    TaskEntry = abtHide;
    SetAutoHide(true);
    SetEdge(static_cast<TAppBarEdge>(docking_.Edge));  // the top edge unless the layout kept another
    HorzDockSize = DockSize(rows);
    SlideEffect = docking_.SlideEffect;
    SlideTime = docking_.SlideTime;
    UpdateBar();
    dragging_ = false;
}

TBarDocking TConnectionsForm::Docking() const { return {static_cast<int>(Edge()), SlideEffect, SlideTime}; }

int TConnectionsForm::StatusBarHeight(bool floating) const {
    // The grip shows only while floating; its height is measured with it, whatever the bar
    // shows now, so that a bar turning to float gets room for the taller strip.
    const bool shown = StatusBar->isSizeGripEnabled();
    if (shown == floating) return StatusBar->sizeHint().height();
    StatusBar->setSizeGripEnabled(floating);
    const int height = StatusBar->sizeHint().height();
    StatusBar->setSizeGripEnabled(shown);
    return height;
}

int TConnectionsForm::DockSize(int rows) const { return DefaultRowHeight * rows + 10 + StatusBarHeight(false); }

void TConnectionsForm::SizeFloatRect(int width, int gridHeight) {
    FloatRight = FloatLeft + width;
    FloatBottom = FloatTop + gridHeight + StatusBarHeight(true);
}

int TConnectionsForm::GridHeight() const { return table_->height(); }

void TConnectionsForm::SyncCell(int row, int col) {
    const int first = col < 0 ? 0 : col, last = col < 0 ? TLiveGrid::ColCount - 1 : col;
    if (row == 0) {
        for (int c = first; c <= last; ++c)
            table_->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(StrGrid.Cell(c, 0))));
        return;
    }
    if (table_->rowCount() < StrGrid.RowCount() - 1) {
        table_->setRowCount(StrGrid.RowCount() - 1);
        // A bar on screen makes room for the new row at once, as it would on its next
        // activation: every live row shows whole.
        if (isVisible()) {
            FitToRows();
            UpdateBar();
        }
    }
    for (int c = first; c <= last; ++c) {
        QTableWidgetItem* item = table_->item(row - 1, c);
        if (!item) table_->setItem(row - 1, c, item = new QTableWidgetItem);
        item->setText(QString::fromStdString(StrGrid.Cell(c, row)));
        if (c == 1) item->setData(kSecondsLeftRole, static_cast<int>(StrGrid.Object(1, row).value_or(0)));
    }
}

void TConnectionsForm::SetStatusText(const std::string& text) { statusText_->setText(QString::fromStdString(text)); }

std::string TConnectionsForm::StatusText() const { return statusText_->text().toStdString(); }

std::string TConnectionsForm::RowText(int row) const {
    std::string text;
    for (int c = 0; c <= 4; ++c) {
        if (c > 0) text += " - ";
        text += StrGrid.Cell(c, row);
    }
    return text;
}

void TConnectionsForm::RaiseWhenFloatingOnTop() {
    if (AlwaysOnTop && Floating()) raise();
}

void TConnectionsForm::FormActivate() {
    RaiseWhenFloatingOnTop();
    FitToRows();
    UpdateBar();
}

void TConnectionsForm::FitToRows() {
    const int rows = StrGrid.RowCount();
    VertDockSize = HorzDockSize = DockSize(rows);
    // Docked, the float rectangle starts where the bar shows, not where it hides; floating,
    // where its frame is.
    TakeFloatPosition();
    const QPoint origin = Floating() ? QPoint(FloatLeft, FloatTop) : DockedRect().topLeft();
    FloatLeft = origin.x();
    FloatTop = origin.y();
    SizeFloatRect(kGridWidth, DefaultRowHeight * rows);
}

void TConnectionsForm::WindowPosChanged() {
    StatusBar->setSizeGripEnabled(Floating());
    setWindowTitle(Floating() ? QString::fromUtf8(kFloatingCaption) : QString());
}

void TConnectionsForm::showEvent(QShowEvent* event) {
    TAppBar::showEvent(event);
    // Showing the bar activates it.
    FormActivate();
}

void TConnectionsForm::changeEvent(QEvent* event) {
    TAppBar::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TConnectionsForm::FormClose() {
    Hidden = AutoHide();
    if (!Hidden) {
        // A docked bar gives its screen space back.
        SetAutoHide(true);
        UpdateBar();
    }
}

void TConnectionsForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();  // hidden, not freed
}

void TConnectionsForm::PMPopup() {
    Autohide1->setChecked(AutoHide());
    AlwaysOnTop1->setChecked(AlwaysOnTop);
}

void TConnectionsForm::Autohide1Click() {
    SetAutoHide(Autohide1->isChecked());
    UpdateBar();
}

void TConnectionsForm::AlwaysOnTop1Click() {
    AlwaysOnTop = AlwaysOnTop1->isChecked();
    UpdateBar();
}

void TConnectionsForm::Konec1Click() { close(); }

void TConnectionsForm::StrGridMouseDown() {
    dragging_ = true;
    // Without a border, dragging the body moves the window.
    if (BorderStyle() == bsNone && Floating())
        if (QWindow* handle = windowHandle()) handle->startSystemMove();
}

void TConnectionsForm::StrGridMouseMove(int y) {
    if (!dragging_ || y <= GridHeight() - kUndockMargin) return;
    SizeFloatRect(kGridWidth + 15, GridHeight() + frameHeight_);
    UpdateBar();
    SetEdge(abeFloat);
    dragging_ = false;
    RaiseWhenFloatingOnTop();
}

void TConnectionsForm::StrGridMouseUp() { dragging_ = false; }

void TConnectionsForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) StrGridMouseDown();
    TAppBar::mousePressEvent(event);
}

bool TConnectionsForm::eventFilter(QObject* watched, QEvent* event) {
    const bool onGrid = watched == table_->viewport() || watched == table_->horizontalHeader()->viewport();
    const QEvent::Type type = event->type();
    const bool mouseEvent =
        type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (onGrid && mouseEvent) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Grid pixels: the header is the grid's first row.
        const int y = static_cast<int>(mouse->position().y()) +
                      (watched == table_->viewport() ? table_->horizontalHeader()->height() : 0);
        switch (type) {
            case QEvent::MouseButtonPress:
                if (mouse->button() == Qt::LeftButton) StrGridMouseDown();
                break;
            case QEvent::MouseMove: StrGridMouseMove(y); break;
            case QEvent::MouseButtonRelease: StrGridMouseUp(); break;
            default: break;
        }
    }
    return TAppBar::eventFilter(watched, event);
}

void TConnectionsForm::TimerTimer() {
    const int timeForConnection = Desk ? Desk->Setting.TimeForConnection : 0;
    const bool typ2 = Desk && Desk->Typ21 && Desk->Typ21->isChecked();
    const bool typ3 = Desk && Desk->Typ31 && Desk->Typ31->isChecked();
    for (int row = 1; row < StrGrid.RowCount(); ++row) {
        // 1. Seconds left in this row's impulse.
        int secondsLeft = 0;
        // 2. Elapsed time of the call.
        if (const auto start = StrGrid.Object(4, row))
            StrGrid.SetCell(4, row, TimeToStr(Now() - (*start - timeForConnection / 86400.0)));
        // 3. Impulse countdown; writing the text back repaints the cell with its strip.
        if (const auto left = StrGrid.Object(1, row); left && *left > 0) {
            StrGrid.SetObject(1, row, *left - 1);
            secondsLeft = static_cast<int>(*left - 1);
            StrGrid.SetCell(1, row, StrGrid.Cell(1, row));
        }
        // 4. Flat-rate amount of this connection, above the free minutes.
        const double perMinute = StrGrid.Object(3, row).value_or(0);
        if (perMinute != 0 && Desk) {
            const TSuma* sum = nullptr;
            for (const TSuma& s : Desk->Sums)
                if (s.EntryName == StrGrid.Cell(0, row)) {
                    sum = &s;
                    break;
                }
            if (sum && !StrGrid.Cell(4, row).empty()) {
                const int64_t e = ElapsedMs(StrGrid.Cell(4, row));
                const int64_t t = DateTimeToMSecs(sum->TotalTime);
                const int64_t f = static_cast<int64_t>(StrGrid.Object(2, row).value_or(0)) * 60000;
                if (e >= 0 && t + e > f) {
                    const int64_t chargeable = t > f ? e : t + e - f;
                    const int64_t minutes = chargeable / 60000 + (chargeable % 60000 ? 1 : 0);
                    StrGrid.SetCell(3, row, FormatFloat("0.00", perMinute * static_cast<double>(minutes) * 0.01));
                }
            }
        }
        // 5. This row's small window.
        if (typ2) {
            if (TConnectionsForm2* small = TConnectionsForm2::Find(TConnectionsForm2::NameOfRow(row))) {
                small->SetText(RowText(row));
                small->DrawStrip(secondsLeft, ImpulsLength);
            }
        }
    }
    // 6. The first row's text over the foreground window's caption.
    if (typ3 && StrGrid.RowCount() > 1) CaptionText.Paint(RowText(1), table_->font());
    else if (!typ3) CaptionText.Clear();
}

void TConnectionsForm::SetStayOnTop(bool on) {
    AlwaysOnTop = on;
    UpdateBar();
}

void TConnectionsForm::SetLooksColor(TColor color) {
    color_ = color;
    ApplyBackground(table_, color);
}

void TConnectionsForm::SetLooksFont(const TLooksFont& font) {
    font_ = font;
    ApplyLooksFont(table_, font);
}

int TConnectionsForm::ColumnWidth(int column) const { return table_->columnWidth(column); }

void TConnectionsForm::SetColumnWidth(int column, int width) { table_->setColumnWidth(column, width); }

}  // namespace zuv
