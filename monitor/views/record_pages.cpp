/*
 * Builds, for a host window, the connection list with totals, the state-change list and the chart
 * launcher as three tabs. Each list is a TGridData shown through a TGridModel. A loader fills the
 * grid, and LoadList then resets the model so the views re-read it. "Zobrazit" loads records into
 * the shared GrafForm and hands it the chosen chart kind. "Tisk" copies a grid, its column widths
 * and alignments into Tisk1 and prints. The free helpers here restore and keep window layouts,
 * turn combos into entry filters, and turn date pickers into encoded dates for the other windows
 * as well.
 */
#include "monitor/views/record_pages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "monitor/recview/totals.h"
#include "monitor/records/records.h"
#include "monitor/views/graf_form.h"
#include "monitor/views/grid_model.h"
#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

// The hourglass while a command works, the normal cursor after it, also when it fails.
struct TBusyCursor {
    TBusyCursor() { PlatformEvent("CURSOR", {"wait"}); }
    ~TBusyCursor() { PlatformEvent("CURSOR", {"normal"}); }
};

// Column headings for grid row 0, seven for connections and four for state changes, matching the
// counts passed to SetHeaders.
const char* const kConnectionHeaders[] = {"Pořadí", "Název připojení", "Čas připojení", "Čas odpojení",
                                          "Trvání",  "Impulsy",         "Protelefonováno"};
const char* const kStateHeaders[] = {"Pořadí", "Název připojení", "Čas změny stavu", "Stav"};

// Sets the column count first so every header cell exists. Row 0 then holds the headings that
// TGridModel serves as headers.
void SetHeaders(TGridData& grid, const char* const* headers, int count) {
    grid.SetColCount(count);
    for (int c = 0; c < count; ++c) grid.SetCell(c, 0, headers[c]);
}

QTableView* NewGridView(QWidget* parent, const char* name, TGridModel* model, const std::vector<int>& widths) {
    auto* view = new QTableView(parent);
    view->setObjectName(name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    // Rows only four pixels taller than the text, so more records fit on screen.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (size_t c = 0; c < widths.size(); ++c) view->setColumnWidth(static_cast<int>(c), widths[c]);
    // The last column takes whatever width the fixed ones leave.
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

QComboBox* NewCombo(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumContentsLength(18);
    return combo;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    return b;
}

// A row of filter controls: the two dates, the connection combo and the buttons.
QHBoxLayout* FilterRow(QWidget* page, QDateEdit* from, QDateEdit* to, QComboBox* combo, const char* fromText,
                       const char* toText, std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    auto* form = new QFormLayout;
    auto label = [page](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), page);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(fromText, from), from);
    form->addRow(label(toText, to), to);
    row->addLayout(form);
    auto* comboBox = new QVBoxLayout;
    comboBox->addWidget(label("Výpis za &připojení pomocí:", combo));
    comboBox->addWidget(combo);
    row->addLayout(comboBox);
    row->addStretch();
    // Buttons sit at the bottom of the row, level with the combo rather than its label.
    for (QPushButton* b : buttons) row->addWidget(b, 0, Qt::AlignBottom);
    return row;
}

}  // namespace

int TRecordGridsWindow::ColumnWidth(int grid, int column) const {
    // Grid 0 is the connection list, and any other number the state list.
    return (grid == 0 ? Records->StrGrid1 : Records->StrGrid2)->columnWidth(column);
}

void TRecordGridsWindow::SetColumnWidth(int grid, int column, int width) {
    (grid == 0 ? Records->StrGrid1 : Records->StrGrid2)->setColumnWidth(column, width);
}

void RestoreWindowLayout(QWidget* window) {
    try {
        // A failure to restore is reported to the user, and the window keeps its built-in layout.
        LoadFormSettings(window);
    } catch (const std::exception& e) {
        ShowApplicationError(e.what());
    }
}

// Errors are swallowed so it can run inside destructors without throwing.
void KeepWindowLayout(QWidget* window) noexcept {
    try {
        SaveFormSettings(window);
    } catch (const std::exception&) {
    }
}

std::string EntryFilterOf(const QComboBox* combo) {
    // Index 0 is "Všechna připojení" as added by FillCombos, and -1 an empty combo. Both give "*",
    // anything else the entry's name.
    return combo->currentIndex() < 1 ? "*" : combo->currentText().toStdString();
}

double PickerDate(const QDateEdit* picker) {
    const QDate d = picker->date();
    // Only the date part, so the value is midnight of the picked day.
    return EncodeDate(d.year(), d.month(), d.day());
}

QDateEdit* NewDatePicker(QWidget* parent, const char* name) {
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setDisplayFormat("d.M.yyyy");
    picker->setCalendarPopup(true);
    int y, m, d;
    // Every picker starts at today's date.
    DecodeDate(Now(), y, m, d);
    picker->setDate(QDate(y, m, d));
    return picker;
}

TRecordPages::TRecordPages(QWidget* window, QTabWidget* pages, bool archive, const TRecordPageNames& names)
    : QObject(window), Grid1(7, 2), Grid2(4, 2), window_(window), archive_(archive) {
    SetHeaders(Grid1, kConnectionHeaders, 7);
    SetHeaders(Grid2, kStateHeaders, 4);
    model1_ = new TGridModel(&Grid1, this);
    model2_ = new TGridModel(&Grid2, this);

    // The connection list with its totals.
    auto* page1 = new QWidget;
    page1->setObjectName(names.connections);
    FromDate = NewDatePicker(page1, "FromDate");
    ToDate = NewDatePicker(page1, "ToDate");
    ComboBox3 = NewCombo(page1, "ComboBox3");
    Button3 = NewButton(page1, "Button3", "Výpis");
    Button5 = NewButton(page1, "Button5", "Tisk");
    // Start widths of the seven columns, in kConnectionHeaders order.
    StrGrid1 = NewGridView(page1, "StrGrid1", model1_, {50, 136, 106, 104, 77, 68, 70});
    auto* v1 = new QVBoxLayout(page1);
    v1->addLayout(FilterRow(page1, FromDate, ToDate, ComboBox3, "&Od data:", "&Do data:", {Button3, Button5}));
    v1->addWidget(StrGrid1, 1);
    auto* totals = new QHBoxLayout;
    auto total = [page1, totals](const char* name, const char* text, int width) {
        auto* edit = new QLineEdit(page1);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setMinimumWidth(width);
        totals->addWidget(new QLabel(QString::fromUtf8(text), page1));
        // The width also serves as the stretch factor, so the time field grows most.
        totals->addWidget(edit, width);
        return edit;
    };
    Edit6 = total("Edit6", "Provolaný čas:", 150);
    Edit7 = total("Edit7", "Provolané impulsy:", 60);
    Edit8 = total("Edit8", "Provolané peníze:", 70);
    v1->addLayout(totals);
    pages->addTab(page1, "Výpis připojení");

    // The state-change list.
    auto* page2 = new QWidget;
    page2->setObjectName(names.states);
    DateFrom = NewDatePicker(page2, "DateFrom");
    DateTo = NewDatePicker(page2, "DateTo");
    ComboBox4 = NewCombo(page2, "ComboBox4");
    Button4 = NewButton(page2, "Button4", "Výpis");
    Button6 = NewButton(page2, "Button6", "Tisk");
    StrGrid2 = NewGridView(page2, "StrGrid2", model2_, {64, 160, 106, 158});
    auto* v2 = new QVBoxLayout(page2);
    v2->addLayout(FilterRow(page2, DateFrom, DateTo, ComboBox4, "&Od data:", "&Do data:", {Button4, Button6}));
    v2->addWidget(StrGrid2, 1);
    pages->addTab(page2, "Podrobný výpis připojení");

    // The charts.
    auto* page3 = new QWidget;
    page3->setObjectName(names.charts);
    auto* group = new QGroupBox("Dostupné grafy", page3);
    group->setObjectName("GrafGroup");
    GrafGroup = new QButtonGroup(this);
    auto* g = new QVBoxLayout(group);
    const char* kinds[] = {"Náklady za &období", "Přehled spojení v &impulsech", "Přehled volání v rámci &dne",
                           "Přehled volání v rámci &týdne"};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(QString::fromUtf8(kinds[i]), group);
        // Button ids 0 to 3 follow the kinds' order and become TGrafForm::ChartKind.
        GrafGroup->addButton(r, i);
        g->addWidget(r);
    }
    GrafGroup->button(0)->setChecked(true);
    ComboBox2 = NewCombo(page3, "ComboBox2");
    FromRecord = NewDatePicker(page3, "FromRecord");
    ToRecord = NewDatePicker(page3, "ToRecord");
    Button2 = NewButton(page3, "Button2", "Zobrazit");
    auto* v3 = new QVBoxLayout(page3);
    v3->addWidget(group);
    v3->addLayout(FilterRow(page3, FromRecord, ToRecord, ComboBox2, "Od:", "Do:", {Button2}));
    v3->addStretch();
    pages->addTab(page3, "Grafy");

    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
}

void TRecordPages::FillCombos(const std::vector<std::string>& entries) {
    // With no entries each combo stays empty, and its filter falls back to "*".
    for (QComboBox* combo : {ComboBox3, ComboBox4, ComboBox2}) {
        combo->clear();
        if (entries.empty()) continue;
        combo->addItem("Všechna připojení");
        for (const auto& e : entries) combo->addItem(QString::fromStdString(e));
        // Selects "Všechna připojení" at first.
        combo->setCurrentIndex(0);
    }
}

// Runs a loader for a list; a failure keeps the rows read before it and is shown in the
// application's error box. False when it failed.
template <class Load>
bool LoadList(TGridModel* model, Load load) {
    try {
        load();
    } catch (const std::exception& e) {
        // The model is reset on failure too, so the view shows the rows read before the error.
        model->Reset();
        ShowApplicationError(e.what());
        return false;
    }
    model->Reset();
    return true;
}

void TRecordPages::Button3Click() {
    TBusyCursor busy;
    if (!LoadList(model1_, [this] {
            LoadConnectionRecords(Grid1, EntryFilterOf(ComboBox3), archive_, PickerDate(FromDate), PickerDate(ToDate));
        }))
        return;
    // Totals come from the rows just loaded, so they always match the list shown.
    const TConnectionTotals t = ConnectionTotals(Grid1);
    Edit6->setText(QString::fromStdString(SecondsTimeText(t.Seconds)));
    Edit7->setText(QString::fromStdString(IntToStr(t.Impulses)));
    Edit8->setText(QString::fromStdString(MoneyText(t)));
}

void TRecordPages::Button4Click() {
    TBusyCursor busy;
    LoadList(model2_, [this] {
        LoadStateChangeRecords(Grid2, EntryFilterOf(ComboBox4), archive_, PickerDate(DateFrom), PickerDate(DateTo));
    });
}

void TRecordPages::Button2Click() {
    TBusyCursor busy;
    // Created on demand with the host window as owner, and reused while it exists.
    if (!GrafForm) GrafForm = new TGrafForm(window_);
    TGrafForm* form = GrafForm;
    try {
        LoadConnectionRecords(form->RecordGrid, EntryFilterOf(ComboBox2), archive_, PickerDate(FromRecord),
                              PickerDate(ToRecord));
    } catch (const std::exception& e) {
        ShowApplicationError(e.what());
        // A failed load neither shows the window nor changes its chart kind.
        return;
    }
    form->ChartKind = GrafGroup->checkedId();
    // Activation then rebuilds the chart from the records just loaded.
    form->ShowModal();
}

void TRecordPages::PrintGrid(const TGridData& grid, QTableView* view, const std::vector<TAlignment>& cellAlignments,
                             const std::string& header, const std::vector<std::string>& bottom) {
    // Nothing is printed when the grid holds only its header row, or while a print is still
    // running.
    if (grid.RowCount() < 2 || Tisk1.Printing()) return;
    Tisk1.Header = header;
    Tisk1.ColumnNames.clear();
    Tisk1.Lines.clear();
    Tisk1.Bottom.clear();
    Tisk1.ColumnNameSettings.Clear();
    Tisk1.LineSettings.Clear();
    Tisk1.BottomSettings.Clear();
    // The number of alignments decides how many columns are printed.
    const int columns = static_cast<int>(cellAlignments.size());
    for (int c = 0; c < columns; ++c) {
        Tisk1.ColumnNames.push_back(grid.Cell(c, 0));
        // Column widths come from the view as the user left them. Headings are always
        // left-aligned.
        Tisk1.ColumnNameSettings.Add(view->columnWidth(c), TAlignment::Left);
        Tisk1.LineSettings.Add(view->columnWidth(c), cellAlignments[static_cast<size_t>(c)]);
        Tisk1.BottomSettings.Add(view->columnWidth(c), cellAlignments[static_cast<size_t>(c)]);
    }
    // Lines is one flat list, row by row. For example, 3 records of 7 columns give 21 strings, and
    // the cell at record 2, column 4 sits at index 1 * 7 + 4 = 11.
    Tisk1.Lines.reserve(static_cast<size_t>(grid.RowCount() - 1) * static_cast<size_t>(columns));
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int c = 0; c < columns; ++c) Tisk1.Lines.push_back(grid.Cell(c, row));
    // The bottom line follows the same column settings as the cells.
    Tisk1.Bottom = bottom;
    Tisk1.Print();
}

void TRecordPages::Button5Click() {
    const std::string header = "Výpis připojení \"" + ComboBox3->currentText().toStdString() + "\" od " +
                               DateToStr(PickerDate(FromDate)) + " do" + DateToStr(PickerDate(ToDate));
    using A = TAlignment;
    // The bottom row has one cell per column: "Celkem" under the name, and the three totals under
    // time, impulses and money, taken from the edits as displayed.
    PrintGrid(Grid1, StrGrid1, {A::Right, A::Left, A::Right, A::Right, A::Right, A::Right, A::Right}, header,
              {"", "Celkem", "", "", Edit6->text().toStdString(), Edit7->text().toStdString(),
               Edit8->text().toStdString()});
}

void TRecordPages::Button6Click() {
    const std::string header = "Podrobný výpis připojení \"" + ComboBox4->currentText().toStdString() + "\" od " +
                               DateToStr(PickerDate(DateFrom)) + " do" + DateToStr(PickerDate(DateTo));
    using A = TAlignment;
    // The state list prints with no bottom line.
    PrintGrid(Grid2, StrGrid2, {A::Right, A::Left, A::Right, A::Left}, header, {});
}

}  // namespace zuv
