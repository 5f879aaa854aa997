/*
 * Builds a tool window with two tabs, "Data" and "Aplikace", and turns its settings into one
 * export request. On "Data", the chosen table fills ListBox1 with its fields. The four arrow
 * buttons copy fields into ListBox2 or remove them, and CheckBox2 enables the entry and date
 * filter. "Použít" gathers both tabs into a TExportRequest and runs RunExport. RunExport gets a
 * callback that handles pending window events and reports whether the window is still open, so
 * closing the window ends the transfer. DialogExportForm tracks the one instance, and the
 * destructor resets it.
 */
#include "monitor/views/export_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "monitor/export/export.h"
#include "monitor/layout/form_settings.h"
#include "monitor/views/record_pages.h"
#include "platform/base/prompts.h"

namespace zuv {

// Reset to null only by the destructor of the instance it points to, so a stale pointer never
// survives that window.
TDialogExportForm* DialogExportForm = nullptr;

namespace {

// An ampersand in the text makes a mnemonic, and that key moves focus to the buddy widget.
QLabel* Label(QWidget* parent, const char* text, QWidget* buddy) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

TDialogExportForm::TDialogExportForm(QWidget* owner, const std::vector<std::string>& entries)
    : QWidget(owner, Qt::Window | Qt::Tool) {
    setObjectName("DialogExportForm");
    // Closing frees the window, so the destructor saves the layout and clears DialogExportForm.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Export");
    PageControl1 = new QTabWidget(this);

    // "Data": the table, its fields and the filter.
    auto* data = new QWidget;
    ComboBox1 = new QComboBox(data);
    // The row of the combo is the index into kExportTables. It is passed both to ExportFields and
    // as the request's Table.
    for (const char* t : kExportTables) ComboBox1->addItem(QString::fromUtf8(t));
    ListBox1 = new QListWidget(data);
    // Shift and control selection feed the ">" and "<" buttons, which act on every selected row.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox2 = new QListWidget(data);
    ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto button = [data](const char* text, const char* tip) {
        auto* b = new QPushButton(text, data);
        b->setToolTip(QString::fromUtf8(tip));
        b->setFixedWidth(36);
        return b;
    };
    SpeedButton1 = button(">", "Přidat vybrané");
    SpeedButton2 = button(">>", "Přidat vše");
    SpeedButton3 = button("<", "Odebrat vybrané");
    SpeedButton4 = button("<<", "Odebrat vše");
    CheckBox1 = new QCheckBox("S &popisem položek", data);
    CheckBox2 = new QCheckBox("Použít &filtr", data);
    ComboBox2 = new QComboBox(data);
    FromDate = NewDatePicker(data, "FromDate");
    ToDate = NewDatePicker(data, "ToDate");
    auto* grid = new QGridLayout(data);
    grid->addWidget(Label(data, "&Tabulka:", ComboBox1), 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 3);
    grid->addWidget(new QLabel("Položky:", data), 1, 0);
    grid->addWidget(Label(data, "&Vybrané položky:", ListBox2), 1, 2);
    grid->addWidget(ListBox1, 2, 0, 1, 1);
    auto* moves = new QVBoxLayout;
    for (QPushButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) moves->addWidget(b);
    moves->addStretch();
    grid->addLayout(moves, 2, 1);
    grid->addWidget(ListBox2, 2, 2, 1, 2);
    grid->addWidget(CheckBox1, 3, 0, 1, 2);
    grid->addWidget(CheckBox2, 4, 0, 1, 2);
    auto* filter = new QFormLayout;
    filter->addRow(Label(data, "Výpis za &připojení pomocí:", ComboBox2), ComboBox2);
    filter->addRow(Label(data, "&Od data:", FromDate), FromDate);
    filter->addRow(Label(data, "&Do data:", ToDate), ToDate);
    grid->addLayout(filter, 5, 0, 1, 4);
    PageControl1->addTab(data, "Data");

    // "Aplikace": the target and the worksheet options.
    auto* target = new QWidget;
    RadioButton1 = new QRadioButton("Microsoft &Excel", target);
    RadioButton2 = new QRadioButton("Microsoft &Word", target);
    RadioButton1->setChecked(true);
    Edit2 = new QLineEdit(target);
    auto* orientation = new QGroupBox("Orientace:", target);
    RadioButton3 = new QRadioButton("Datové položky ve &sloupcích", orientation);
    RadioButton4 = new QRadioButton("Datové položky v řá&dcích", orientation);
    RadioButton3->setChecked(true);
    auto* o = new QVBoxLayout(orientation);
    o->addWidget(RadioButton3);
    o->addWidget(RadioButton4);
    auto* place = new QGroupBox("Umístění", target);
    SpinEdit1 = new QSpinBox(place);
    SpinEdit2 = new QSpinBox(place);
    for (QSpinBox* s : {SpinEdit1, SpinEdit2}) {
        // Start row and column of the output, 1 to 1000, both starting at 1.
        s->setRange(1, 1000);
        s->setValue(1);
    }
    auto* p = new QFormLayout(place);
    p->addRow(Label(place, "Řáde&k:", SpinEdit1), SpinEdit1);
    p->addRow(Label(place, "Slou&pec:", SpinEdit2), SpinEdit2);
    auto* t = new QVBoxLayout(target);
    auto* apps = new QHBoxLayout;
    apps->addWidget(RadioButton1);
    apps->addWidget(RadioButton2);
    t->addLayout(apps);
    auto* name = new QFormLayout;
    name->addRow(Label(target, "Název &listu:", Edit2), Edit2);
    t->addLayout(name);
    t->addWidget(orientation);
    t->addWidget(place);
    t->addStretch();
    PageControl1->addTab(target, "Aplikace");

    Button2 = new QPushButton("&Použít", this);
    Button1 = new QPushButton("Zavřít", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    // Runs before the signals below are connected, so any widget change it makes reaches no
    // handler.
    RestoreWindowLayout(this);
    // With no entries ComboBox2 stays empty, its index is -1, and EntryFilterOf then yields "*"
    // just as for the first row.
    if (!entries.empty()) {
        ComboBox2->addItem("Všechna připojení");
        for (const auto& e : entries) ComboBox2->addItem(QString::fromStdString(e));
        ComboBox2->setCurrentIndex(0);
    }
    ComboBox1->setCurrentIndex(0);
    // Called directly because the connections come later. It fills ListBox1 for table 0, and
    // CheckBox2Click disables the filter controls while CheckBox2 is unchecked.
    ComboBox1Change();
    CheckBox2Click();

    // A table change refills ListBox1 only. Fields already in ListBox2 stay there.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
}

TDialogExportForm::~TDialogExportForm() {
    // If the window is destroyed during a transfer, the callback's flag turns false and the export
    // loop is told to stop.
    if (alive_) *alive_ = false;
    KeepWindowLayout(this);
    if (DialogExportForm == this) DialogExportForm = nullptr;
}

void TDialogExportForm::closeEvent(QCloseEvent* event) {
    // Cleared at close rather than at destruction, so the very next progress callback already
    // returns false.
    if (alive_) *alive_ = false;
    QWidget::closeEvent(event);
}

void TDialogExportForm::ComboBox1Change() {
    // Rebuilt from scratch each time, so fields of the previous table never mix in.
    ListBox1->clear();
    for (const auto& f : ExportFields(ComboBox1->currentIndex())) ListBox1->addItem(QString::fromStdString(f));
}

void TDialogExportForm::SpeedButton1Click() {
    // Copies in ListBox1 order. A field already in ListBox2 is appended again.
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected()) ListBox2->addItem(ListBox1->item(i)->text());
}

void TDialogExportForm::SpeedButton2Click() {
    // Appends every field even if some are already chosen.
    for (int i = 0; i < ListBox1->count(); ++i) ListBox2->addItem(ListBox1->item(i)->text());
}

void TDialogExportForm::SpeedButton3Click() {
    // Walks backwards so removing row i leaves the indices of rows not yet visited unchanged. For
    // example, with rows 1 and 2 of 4 selected, row 2 goes first and row 1 is still at index 1.
    // takeItem hands the item over, hence the delete.
    for (int i = ListBox2->count() - 1; i >= 0; --i)
        if (ListBox2->item(i)->isSelected()) delete ListBox2->takeItem(i);
}

void TDialogExportForm::SpeedButton4Click() { ListBox2->clear(); }

void TDialogExportForm::CheckBox2Click() {
    // One flag enables or disables the entry combo and both dates together.
    const bool on = CheckBox2->isChecked();
    ComboBox2->setEnabled(on);
    FromDate->setEnabled(on);
    ToDate->setEnabled(on);
}

void TDialogExportForm::Button2Click() {
    // A second "Použít" while a transfer runs (window messages are handled meanwhile) is refused.
    if (transferring_) return;
    // Field order in the request is the order of ListBox2, not the table's order.
    TExportRequest r;
    r.Table = ComboBox1->currentIndex();
    for (int i = 0; i < ListBox2->count(); ++i) r.Fields.push_back(ListBox2->item(i)->text().toStdString());
    r.Captions = CheckBox1->isChecked();
    r.Filter = CheckBox2->isChecked();
    // "*" when the first row, meaning all entries, or nothing is chosen, otherwise the entry's
    // name.
    r.EntryFilter = EntryFilterOf(ComboBox2);
    r.FromDate = PickerDate(FromDate);
    r.ToDate = PickerDate(ToDate);
    r.Spreadsheet = RadioButton1->isChecked();
    r.SheetName = Edit2->text().toStdString();
    r.FieldsInColumns = RadioButton3->isChecked();
    r.StartRow = SpinEdit1->value();
    r.StartColumn = SpinEdit2->value();
    // The flag lives on this handler's stack. alive_ lets closeEvent and the destructor reach it
    // while RunExport runs.
    bool alive = true;
    alive_ = &alive;
    transferring_ = true;
    // The disabled button and transferring_ both keep a nested click from starting a second
    // export.
    Button2->setEnabled(false);
    // While it runs, window messages are handled; closing this window stops the transfer (the
    // window itself is freed only after this handler returned).
    RunExport(r, [&alive] {
        // Handles pending events so the window redraws and a close can be seen. The returned flag
        // tells RunExport whether to go on.
        QCoreApplication::processEvents();
        return alive;
    });
    // After a close, members are left untouched, and the button stays disabled until the window
    // goes away.
    if (!alive) return;
    alive_ = nullptr;
    transferring_ = false;
    Button2->setEnabled(true);
}

}  // namespace zuv
