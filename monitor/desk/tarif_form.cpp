/*
 * The tariff editor window: one tab with a grid of time bands per day list plus the holiday list,
 * one for the set-up fee and one for the flat rate, all read and written through `Editor`.
 * `LoadTarifView` points `Editor` at the shared tariff or the chosen entry's, loads a day list or
 * the header, and `ShowGrid`/`ShowHeader` copy that into the controls. Edits go back cell by cell
 * through `ReadGridCell`, and a part is saved when the application-wide focus signal reports it
 * was left (`FocusChanged`). `filling_` marks fills made by the code, so that they are not read
 * back as edits.
 */
#include "monitor/desk/tarif_form.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "monitor/desk/desk.h"
#include "monitor/layout/form_settings.h"
#include "monitor/options/event_dialogs.h"
#include "platform/base/format.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"

namespace zuv {

// The single window reference; `OpenTarifForm` creates the window only while it is null, and the
// destructor sets it back to null.
TTarifForm* TarifForm = nullptr;

namespace {

// The editor of the "Od" and "Do" cells: the band-time mask, its hour filling from the right.
class TBandTimeEdit : public QLineEdit {
public:
    // The frame follows the style's hint for item-view editors, so the editor looks like the cell
    // it covers.
    explicit TBandTimeEdit(QWidget* parent) : QLineEdit(parent) {
        setFrame(style()->styleHint(QStyle::SH_ItemView_DrawDelegateFrame, nullptr, this));
        setInputMask(QString::fromStdString(BandTimeQtMask()));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The separator typed in the hour moves a one-digit hour to its right place and goes
        // on to the minutes.
        if (event->text() == QString(QChar(FormatSettings().TimeSeparator)) && !hasSelectedText() &&
            cursorPosition() <= 2) {
            // The shown text is read as typed and formatted back, which places a one-digit hour;
            // position 3 is past the two hour places and the separator.
            setText(QString::fromStdString(BandTimeShown(BandTimeTyped(displayText().toStdString()))));
            setCursorPosition(3);
            // Marked modified so that `setModelData` hands the value on even when only the
            // separator key was pressed.
            setModified(true);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// Gives the "Od" and "Do" cells the band-time editor. What it holds when the cell is left is
// always handed on (the grid takes it or refuses it with a warning); an editor left untouched
// changes nothing.
class TBandTimeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Columns up to `ColDo` get the time editor; later columns keep the default editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() <= ColDo) return new TBandTimeEdit(parent);
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* time = dynamic_cast<TBandTimeEdit*>(editor))
            time->setText(QString::fromStdString(BandTimeShown(index.data(Qt::EditRole).toString().toStdString())));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    // An unmodified time editor writes nothing, so merely opening and leaving a cell raises no
    // `cellChanged` and reaches no `ReadGridCell`.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* time = dynamic_cast<TBandTimeEdit*>(editor)) {
            if (time->isModified())
                model->setData(index, QString::fromStdString(BandTimeTyped(time->displayText().toStdString())));
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }
};

// The grid, with its open cell editor reachable so that a pending edit can be committed.
class TTarifGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // Only an open editor is committed: `commitData` runs the delegate's `setModelData`, whose
    // `setData` raises `cellChanged` and so `ReadGridCell`. `NoHint` closes the editor without
    // moving to another cell.
    void CommitEditor() {
        if (state() != QAbstractItemView::EditingState) return;
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

// True for the container itself or any widget inside it; a null on either side gives false, as for
// the null `old` when focus comes from outside the application.
bool Within(const QWidget* widget, const QWidget* container) {
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

// Index i in both arrays is day button i and derive command i; both stand for list i +
// kFirstDayList.
const char* const kDayNames[8] = {"Po", "Út", "St", "Čt", "Pá", "So", "Ne", "Sv"};
const char* const kDeriveNames[8] = {"Pondělí", "Úterý", "Středy", "Čtvrtka", "Pátku", "Soboty", "Neděle", "Svátku"};

}  // namespace

// A tool window deleted on close; its destructor clears `TarifForm`, so the next opening builds it
// anew.
TTarifForm::TTarifForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    setObjectName("TarifForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Definice tarifů");

    auto* top = new QVBoxLayout(this);
    CheckBox1 = new QCheckBox("&Stejné tarify pro všechna připojení", this);
    top->addWidget(CheckBox1);
    auto* entryRow = new QHBoxLayout;
    auto* entryLabel = new QLabel("&Připojení:", this);
    CBPripojeni = new QComboBox(this);
    entryLabel->setBuddy(CBPripojeni);
    entryRow->addWidget(entryLabel);
    entryRow->addWidget(CBPripojeni, 1);
    top->addLayout(entryRow);

    PageControl1 = new QTabWidget(this);
    top->addWidget(PageControl1, 1);

    // "Telefonní": day buttons, the grid and the holidays.
    auto* tab1 = new QWidget;
    tab1->setObjectName("TabSheet1");
    auto* tab1Layout = new QVBoxLayout(tab1);
    auto* days = new QHBoxLayout;
    auto* dayGroup = new QButtonGroup(this);
    PMDay = new QMenu(this);
    PMDay->addSection("Odvodit tarif od:");
    // One derive menu serves all eight buttons: its command i derives the list being edited from
    // list i. The event filter on the buttons lets their keys through, as `eventFilter` tests only
    // the amount and holiday boxes.
    for (int i = 0; i < 8; ++i) {
        DayButtons[i] = new QRadioButton(QString::fromUtf8(kDayNames[i]), tab1);
        DayButtons[i]->setObjectName(QString("RadioButton%1").arg(i + 2));
        DayButtons[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(DayButtons[i], &QWidget::customContextMenuRequested, this,
                [this, i](const QPoint& p) { PMDay->popup(DayButtons[i]->mapToGlobal(p)); });
        DayButtons[i]->installEventFilter(this);
        dayGroup->addButton(DayButtons[i]);
        days->addWidget(DayButtons[i]);
        QAction* derive = PMDay->addAction(QString::fromUtf8(kDeriveNames[i]));
        connect(derive, &QAction::triggered, this, [this, i] { DeriveDayClick(i + kFirstDayList); });
    }
    // A checked first button gives `CheckedDay` its day at the first load.
    DayButtons[0]->setChecked(true);
    tab1Layout->addLayout(days);
    StrGrid = new TTarifGrid(tab1);
    StrGrid->setItemDelegate(new TBandTimeDelegate(StrGrid));
    StrGrid->verticalHeader()->hide();
    StrGrid->horizontalHeader()->setDefaultSectionSize(56);
    StrGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PM = new QMenu(this);
    connect(PM->addAction("Přidat sloupce"), &QAction::triggered, this, &TTarifForm::PridatSloupceClick);
    connect(PM->addAction("Smazat sloupce"), &QAction::triggered, this, &TTarifForm::SmazatSloupceClick);
    connect(PM->addAction("Přidat řádek"), &QAction::triggered, this, &TTarifForm::PridatRadekClick);
    connect(PM->addAction("Smazat řádek"), &QAction::triggered, this, &TTarifForm::SmazatRadekClick);
    connect(StrGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PM->popup(StrGrid->viewport()->mapToGlobal(p)); });
    // Every edit of a cell reaches `Editor` at once; fills made by `ShowGrid` are skipped through
    // `filling_`.
    connect(StrGrid, &QTableWidget::cellChanged, this, &TTarifForm::ReadGridCell);
    tab1Layout->addWidget(StrGrid, 1);
    auto* holidayRow = new QHBoxLayout;
    auto* holidayLabel = new QLabel("&Svátky:", tab1);
    CBSvatek = new QComboBox(tab1);
    CBSvatek->setEditable(true);
    // Typed text never enters the list by itself: holidays are added only through `BtnSvatekClick`
    // and `Editor`.
    CBSvatek->setInsertPolicy(QComboBox::NoInsert);
    // Typing in the holiday box is filtered key by key in `eventFilter`.
    CBSvatek->lineEdit()->installEventFilter(this);
    CBSvatek->setContextMenuPolicy(Qt::CustomContextMenu);
    CBSvatek->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    PMSvatek = new QMenu(this);
    connect(PMSvatek->addAction("Smazat svátek"), &QAction::triggered, this, &TTarifForm::SmazatSvatekClick);
    // The combo and its line edit each report positions in their own coordinates; one handler
    // serves both by opening the menu at the cursor.
    auto popupHolidays = [this](const QPoint&) { PMSvatek->popup(QCursor::pos()); };
    connect(CBSvatek, &QWidget::customContextMenuRequested, this, popupHolidays);
    connect(CBSvatek->lineEdit(), &QWidget::customContextMenuRequested, this, popupHolidays);
    holidayLabel->setBuddy(CBSvatek);
    BtnSvatek = new QPushButton("Přidat", tab1);
    connect(BtnSvatek, &QPushButton::clicked, this, &TTarifForm::BtnSvatekClick);
    holidayRow->addWidget(holidayLabel);
    holidayRow->addWidget(CBSvatek, 1);
    holidayRow->addWidget(BtnSvatek);
    tab1Layout->addLayout(holidayRow);
    PageControl1->addTab(tab1, "Telefonní");

    auto amountBox = [this](QWidget* parent) {
        auto* edit = new QLineEdit(parent);
        // Keys typed in each amount box pass through `eventFilter`, which lets through only what
        // `AmountKeyAllowed` accepts.
        edit->installEventFilter(this);
        return edit;
    };
    auto spin = [](QWidget* parent) {
        auto* box = new QSpinBox(parent);
        // The fee delay and free minutes take 0 to 1000000.
        box->setRange(0, 1000000);
        return box;
    };

    // "Sestavovací": the set-up fee.
    auto* tab2 = new QWidget;
    tab2->setObjectName("TabSheet2");
    auto* tab2Layout = new QGridLayout(tab2);
    CheckBox2 = new QCheckBox("&Připočítávat sestavovací poplatek", tab2);
    tab2Layout->addWidget(CheckBox2, 0, 0, 1, 3);
    auto* feeLabel = new QLabel("&Sestavovací poplatek za spojení", tab2);
    Edit1 = amountBox(tab2);
    feeLabel->setBuddy(Edit1);
    tab2Layout->addWidget(feeLabel, 1, 0, 1, 3);
    tab2Layout->addWidget(Edit1, 2, 0);
    tab2Layout->addWidget(new QLabel("Kč", tab2), 2, 1);
    auto* delayLabel = new QLabel("P&oplatek připočítat", tab2);
    SpinEdit1 = spin(tab2);
    delayLabel->setBuddy(SpinEdit1);
    tab2Layout->addWidget(delayLabel, 3, 0, 1, 3);
    tab2Layout->addWidget(SpinEdit1, 4, 0);
    tab2Layout->addWidget(new QLabel("vteřin po připojení", tab2), 4, 1, 1, 2);
    tab2Layout->setRowStretch(5, 1);
    tab2Layout->setColumnStretch(2, 1);
    PageControl1->addTab(tab2, "Sestavovací");

    // "Paušální": the flat rate.
    auto* tab3 = new QWidget;
    tab3->setObjectName("TabSheet3");
    auto* tab3Layout = new QGridLayout(tab3);
    auto* monthlyLabel = new QLabel("&Měsíční platba činí ", tab3);
    Edit2 = amountBox(tab3);
    monthlyLabel->setBuddy(Edit2);
    tab3Layout->addWidget(monthlyLabel, 0, 0, 1, 3);
    tab3Layout->addWidget(Edit2, 1, 0);
    tab3Layout->addWidget(new QLabel("Kč", tab3), 1, 1);
    CheckBox3 = new QCheckBox("Tato cena je za neomezené připojení", tab3);
    tab3Layout->addWidget(CheckBox3, 2, 0, 1, 3);
    auto* freeLabel = new QLabel("V paušálu je &zahrnuto", tab3);
    SpinEdit2 = spin(tab3);
    freeLabel->setBuddy(SpinEdit2);
    tab3Layout->addWidget(freeLabel, 3, 0, 1, 3);
    tab3Layout->addWidget(SpinEdit2, 4, 0);
    tab3Layout->addWidget(new QLabel("minut zdarma", tab3), 4, 1, 1, 2);
    auto* extraLabel = new QLabel("Každá minuta &nad paušál stojí", tab3);
    Edit3 = amountBox(tab3);
    extraLabel->setBuddy(Edit3);
    tab3Layout->addWidget(extraLabel, 5, 0, 1, 3);
    tab3Layout->addWidget(Edit3, 6, 0);
    tab3Layout->addWidget(new QLabel("Kč", tab3), 6, 1);
    tab3Layout->setRowStretch(7, 1);
    tab3Layout->setColumnStretch(2, 1);
    PageControl1->addTab(tab3, "Paušální");

    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    BtnClose = new QPushButton("&Zavřít", this);
    closeRow->addWidget(BtnClose);
    top->addLayout(closeRow);
    // At least 292 by 323 unless the layout asks for more; `FormCreate` then restores any stored
    // layout.
    resize(std::max(sizeHint().width(), 292), std::max(sizeHint().height(), 323));

    connect(CheckBox1, &QCheckBox::clicked, this, &TTarifForm::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TTarifForm::UpdateEnabled);
    connect(CheckBox3, &QCheckBox::clicked, this, &TTarifForm::UpdateEnabled);
    connect(CBPripojeni, &QComboBox::activated, this, &TTarifForm::CBPripojeniChange);
    // Fills made by `FormCreate` are skipped. Leaving a page other than the first saves the header
    // (`HeaderPageExit` returns when no header was loaded), then list 0 loads the day or header of
    // the page now shown.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
        if (filling_) return;
        if (lastPage_ != 0) HeaderPageExit();
        lastPage_ = page;
        LoadTarifView(0);
    });
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
    // The signal is application-wide; `closeEvent` and the destructor disconnect it so that it
    // never reaches a closing window.
    connect(qApp, &QApplication::focusChanged, this, &TTarifForm::FocusChanged);

    // Run last, when every control and connection exists.
    FormCreate();
}

TTarifForm::~TTarifForm() {
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The layout is stored on destruction; the reference is cleared only if it still names this
    // window.
    StoreLayout(this);
    if (TarifForm == this) TarifForm = nullptr;
}

void TTarifForm::FormCreate() {
    // Marked as a fill so the page signal neither saves nor loads before the entries are listed.
    filling_ = true;
    PageControl1->setCurrentIndex(0);
    lastPage_ = 0;
    filling_ = false;
    RestoreLayout(this);
    for (const auto& name : EntryNames()) CBPripojeni->addItem(QString::fromStdString(name));
    if (CBPripojeni->count() > 0) CBPripojeni->setCurrentIndex(0);
    CBSvatek->clear();
    const bool oneTarif = Desk && Desk->Setting.OneTarif;
    if (oneTarif) {
        CheckBox1->setChecked(true);
        CBPripojeni->setEnabled(false);
    } else {
        CheckBox1->setChecked(false);
        // Unticking runs the switch's own work: `Setting.OneTarif` false, tariffs derived for the
        // entries and the view loaded.
        CheckBox1Click();
        CBPripojeni->setEnabled(true);
        if (CBPripojeni->count() == 0) {
            MessageBox("Nejsou nadefinována žádna připojení!", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
            // The close is queued because the constructor is still running; it comes after the
            // opener has shown the window.
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return;
        }
    }
    Editor.LoadHolidayList();
    for (const auto& h : Editor.Holidays) CBSvatek->addItem(QString::fromStdString(h));
    CBSvatek->setCurrentText("");
    LoadTarifView(0);
}

std::vector<std::string> TTarifForm::EntryNames() const {
    std::vector<std::string> names;
    if (!Desk) return names;
    for (int i = 0; i < Desk->RasConnectionsList.Count(); ++i)
        names.push_back(Desk->RasConnectionsList.Items(i)->EntryName());
    return names;
}

TTarifName TTarifForm::CurrentName() const {
    return TTarifName::For(CheckBox1->isChecked(), CBPripojeni->currentText().toStdString());
}

// Falls back to the first list if no button is checked.
int TTarifForm::CheckedDay() const {
    for (int i = 0; i < 8; ++i)
        if (DayButtons[i]->isChecked()) return i + kFirstDayList;
    return kFirstDayList;
}

void TTarifForm::LoadTarifView(int list) {
    Editor.SetTarifName(CurrentName());
    try {
        // A list above 1 is loaded as given (as from a day button); 0 picks by the page shown: the
        // checked day on the first page, the header otherwise.
        if (list > 1) {
            Editor.LoadDay(list);
            ShowGrid();
        } else if (PageControl1->currentIndex() == 0) {
            // Cleared so that `HeaderPageExit` never saves header boxes that were not loaded for
            // this tariff.
            headerShown_ = false;
            Editor.LoadDay(CheckedDay());
            ShowGrid();
        } else {
            ShowHeader(Editor.LoadHeader());
            ShowGrid();
        }
    } catch (...) {
        HandleApplicationException();
    }
}

// Row 0 of `Editor.Grid` is the column header; grid rows 1..n become table rows 0..n-1. A grid of
// 3 rows shows 2, and an empty grid shows none instead of -1.
void TTarifForm::ShowGrid() {
    filling_ = true;
    const TGridData& grid = Editor.Grid;
    StrGrid->setColumnCount(grid.ColCount());
    StrGrid->setRowCount(std::max(grid.RowCount() - 1, 0));
    for (int c = 0; c < grid.ColCount(); ++c) {
        StrGrid->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromStdString(grid.Cell(c, 0))));
        for (int r = 1; r < grid.RowCount(); ++r)
            StrGrid->setItem(r - 1, c, new QTableWidgetItem(QString::fromStdString(grid.Cell(c, r))));
    }
    filling_ = false;
}

void TTarifForm::ReadGridCell(int row, int column) {
    if (filling_) return;
    const QTableWidgetItem* item = StrGrid->item(row, column);
    const std::string text = item ? item->text().toStdString() : std::string();
    // Table row r is grid row r + 1; a cell outside the editor's grid is ignored.
    if (row + 1 >= Editor.Grid.RowCount() || column >= Editor.Grid.ColCount()) return;
    Editor.EditCell(column, row + 1, text);
    // A refused time goes back to what the cell held; an emptied one shows empty.
    const std::string held = Editor.Grid.Cell(column, row + 1);
    // Rewritten as a fill, so the correction raises no second `ReadGridCell`.
    if (held != text) {
        filling_ = true;
        if (QTableWidgetItem* cell = StrGrid->item(row, column)) cell->setText(QString::fromStdString(held));
        filling_ = false;
    }
}

void TTarifForm::ShowHeader(const TTarifHeaderView& view) {
    filling_ = true;
    CheckBox2->setChecked(view.AddSetupFee);
    Edit1->setText(QString::fromStdString(view.SetupFee));
    SpinEdit1->setValue(view.SetupFeeDelay);
    Edit2->setText(QString::fromStdString(view.MonthlyFee));
    CheckBox3->setChecked(view.Unlimited);
    SpinEdit2->setValue(view.FreeMinutes);
    Edit3->setText(QString::fromStdString(view.PricePerExtraMinute));
    UpdateEnabled();
    filling_ = false;
    // Set only after every box is filled, so a later save writes what was loaded.
    headerShown_ = true;
}

TTarifHeaderView TTarifForm::HeaderFromControls() const {
    // The order follows `TTarifHeaderView` as `ShowHeader` reads it.
    return {CheckBox2->isChecked(),  Edit1->text().toStdString(), SpinEdit1->value(),           Edit2->text().toStdString(),
            CheckBox3->isChecked(),  SpinEdit2->value(),           Edit3->text().toStdString()};
}

void TTarifForm::UpdateEnabled() {
    // The fee boxes only with the fee ticked; free minutes and the extra price only without
    // unlimited use.
    Edit1->setEnabled(CheckBox2->isChecked());
    SpinEdit1->setEnabled(CheckBox2->isChecked());
    SpinEdit2->setEnabled(!CheckBox3->isChecked());
    Edit3->setEnabled(!CheckBox3->isChecked());
}

// ---- focus ----

void TTarifForm::DayButtonEnter(int list) { LoadTarifView(list); }

void TTarifForm::DayButtonExit(int list) {
    try {
        Editor.SaveDay(list);
    } catch (...) {
        HandleApplicationException();
    }
}

void TTarifForm::GridExit() {
    // The open cell editor is committed first, so the last typed cell is in the list before it is
    // saved.
    CommitOpenEditor();
    DayButtonExit(CheckedDay());
}

void TTarifForm::HeaderPageExit() {
    if (!headerShown_) return;
    TTarifHeaderView view = HeaderFromControls();
    try {
        Editor.SaveHeader(view);
    } catch (...) {
        HandleApplicationException();
    }
    // Empty boxes now show the "0" that was saved.
    filling_ = true;
    Edit1->setText(QString::fromStdString(view.SetupFee));
    Edit2->setText(QString::fromStdString(view.MonthlyFee));
    Edit3->setText(QString::fromStdString(view.PricePerExtraMinute));
    filling_ = false;
}

bool TTarifForm::HolidayBoxExit() {
    const std::string text = CBSvatek->currentText().toStdString();
    if (Editor.CheckHoliday(text, QDate::currentDate().year())) return true;
    // The refused text is kept so that `BtnSvatekClick` does not report it again; focus goes back
    // to the box.
    refusedHoliday_ = text;
    CBSvatek->setFocus();
    return false;
}

void TTarifForm::FocusChanged(QWidget* old, QWidget* now) {
    // Only moves between the editor's own controls: focus taken by a box or another window
    // leaves nothing.
    if (inFocusHandler_ || !isVisible() || !now || now->window() != this) return;
    // Guards against re-entry: `HolidayBoxExit` moves focus itself, and a message box raised
    // inside can move it too.
    inFocusHandler_ = true;
    // Exits run before the entry into a day button, so the list left is saved before the next one
    // is loaded.
    if (Within(old, StrGrid) && !Within(now, StrGrid)) GridExit();
    for (int i = 0; i < 8; ++i)
        if (old == DayButtons[i] && now != old) DayButtonExit(i + kFirstDayList);
    for (QWidget* page : {PageControl1->widget(1), PageControl1->widget(2)})
        if (Within(old, page) && !Within(now, page)) HeaderPageExit();
    // Moving into the holiday menu is not a leaving, so the delete command still acts on the typed
    // text.
    if (Within(old, CBSvatek) && !Within(now, CBSvatek) && !Within(now, PMSvatek)) HolidayBoxExit();
    for (int i = 0; i < 8; ++i)
        if (now == DayButtons[i] && old != now) DayButtonEnter(i + kFirstDayList);
    inFocusHandler_ = false;
}

bool TTarifForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool amount = watched == Edit1 || watched == Edit2 || watched == Edit3;
        const bool holiday = watched == CBSvatek->lineEdit();
        // Only printable keys are checked; editing keys such as Backspace or arrows pass.
        if ((amount || holiday) && !text.isEmpty() && text.at(0).isPrint()) {
            const char32_t c = text.toUcs4().value(0);
            if (!(amount ? AmountKeyAllowed(c) : HolidayKeyAllowed(c))) {
                // A refused key beeps and is swallowed.
                QApplication::beep();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The cast holds because `StrGrid` is created as a `TTarifGrid` in the constructor.
void TTarifForm::CommitOpenEditor() { static_cast<TTarifGrid*>(StrGrid)->CommitEditor(); }

// ---- commands ----

void TTarifForm::CheckBox1Click() {
    const bool on = CheckBox1->isChecked();
    // The shared-tariff choice goes into the main window's settings at once.
    if (Desk) Desk->Setting.OneTarif = on;
    CBPripojeni->setEnabled(!on);
    try {
        DeriveTarifsOnSwitch(on, EntryNames());
    } catch (...) {
        HandleApplicationException();
    }
    LoadTarifView(0);
}

void TTarifForm::CBPripojeniChange() { LoadTarifView(0); }

void TTarifForm::DeriveDayClick(int fromList) {
    try {
        // The derived list reaches its file only when the grid or its day button is left.
        Editor.DeriveDay(fromList);
    } catch (...) {
        HandleApplicationException();
    }
    ShowGrid();
}

void TTarifForm::PridatRadekClick() {
    CommitOpenEditor();
    Editor.AddRow();
    ShowGrid();
}

void TTarifForm::SmazatRadekClick() {
    CommitOpenEditor();
    // Grid rows are one below the table's; with no current row this passes 0, and
    // `Editor.DeleteRow` decides what follows.
    Editor.DeleteRow(StrGrid->currentRow() + 1);
    ShowGrid();
}

void TTarifForm::PridatSloupceClick() {
    CommitOpenEditor();
    Editor.AddColumns();
    ShowGrid();
}

void TTarifForm::SmazatSloupceClick() {
    CommitOpenEditor();
    // The grid is redrawn only when `DeleteColumns` reports a change.
    if (Editor.DeleteColumns(StrGrid->currentColumn())) ShowGrid();
}

void TTarifForm::BtnSvatekClick() {
    // A text the focus change has just refused is not reported a second time.
    const std::string typed = CBSvatek->currentText().toStdString();
    // A non-empty invalid text is reported unless it was just refused; the stored refusal is
    // cleared either way, so a second click reports again.
    if (!HolidayTextValid(typed, QDate::currentDate().year()) && !typed.empty()) {
        if (typed != refusedHoliday_) HolidayBoxExit();
        refusedHoliday_.clear();
        return;
    }
    try {
        Editor.AddHoliday(CBSvatek->currentText().toStdString());
    } catch (...) {
        HandleApplicationException();
    }
    // The list is rebuilt from `Editor.Holidays` and the typed text put back.
    const QString text = CBSvatek->currentText();
    CBSvatek->clear();
    for (const auto& h : Editor.Holidays) CBSvatek->addItem(QString::fromStdString(h));
    CBSvatek->setCurrentText(text);
}

void TTarifForm::SmazatSvatekClick() {
    // Matched without regard to case; a text not in the list gives -1, which goes to
    // `RemoveHoliday` as it is.
    const int index = CBSvatek->findText(CBSvatek->currentText(), Qt::MatchFixedString);
    try {
        Editor.RemoveHoliday(index);
    } catch (...) {
        HandleApplicationException();
    }
    CBSvatek->clear();
    for (const auto& h : Editor.Holidays) CBSvatek->addItem(QString::fromStdString(h));
    CBSvatek->setCurrentText("");
}

void TTarifForm::closeEvent(QCloseEvent* event) {
    // Closing saves nothing and asks nothing: each part reached its file when it was left.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The disconnection comes first, so the focus moves made while the window closes run no exit
    // handlers.
    event->accept();
}

}  // namespace zuv
