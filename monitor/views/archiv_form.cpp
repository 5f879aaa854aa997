/*
 * Builds the archive window: the record pages through TRecordPages, and a last tab for archiving.
 * That tab holds the kind of record, an optional filter by dates and entry, a progress bar and the
 * "Archivovat" button. Button1Click collects these controls into a TArchiveRequest, runs
 * ArchiveRecords, feeds its progress into the bar and shows any exception as an application error.
 * The window layout is restored when the window is built and kept when it is destroyed, and the
 * global ArchivForm is cleared when this window goes.
 */
#include "monitor/views/archiv_form.h"

#include <exception>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "monitor/recview/archive.h"
#include "monitor/views/record_pages.h"
#include "platform/base/prompts.h"

namespace zuv {

TArchivForm* ArchivForm = nullptr;

TArchivForm::TArchivForm(QWidget* owner, const std::vector<std::string>& entries)
    : TRecordGridsWindow(owner, Qt::Window | Qt::Tool) {
    setObjectName("ArchivForm");
    // Closing the window deletes it, so the destructor runs and clears ArchivForm.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Archiv záznamů");
    resize(680, 420);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    Records = new TRecordPages(this, PageControl1, true, {"TabSheet1", "TabSheet2", "TabSheet4"});

    auto* page = new QWidget;
    page->setObjectName("TabSheet5");
    auto* kind = new QGroupBox("Archivovat", page);
    RadioButton1 = new QRadioButton("Výpis připojení", kind);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton2 = new QRadioButton("Podrobný výpis připojení", kind);
    RadioButton2->setObjectName("RadioButton2");
    // Connection records are archived unless the user picks the detailed listing.
    RadioButton1->setChecked(true);
    auto* k = new QVBoxLayout(kind);
    k->addWidget(RadioButton1);
    k->addWidget(RadioButton2);
    CheckBox1 = new QCheckBox("Filtrovat data", page);
    CheckBox1->setObjectName("CheckBox1");
    auto* filter = new QGroupBox(page);
    DatePicker1 = NewDatePicker(filter, "DatePicker1");
    DatePicker2 = NewDatePicker(filter, "DatePicker2");
    ComboBox1 = new QComboBox(filter);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setMinimumContentsLength(18);
    auto* f = new QFormLayout(filter);
    // Each label is the buddy of its field, so its '&' shortcut moves focus to that field.
    auto row = [filter, f](const char* text, QWidget* field) {
        auto* label = new QLabel(QString::fromUtf8(text), filter);
        label->setBuddy(field);
        f->addRow(label, field);
    };
    row("&Od data:", DatePicker1);
    row("&Do data:", DatePicker2);
    row("Výpis za &připojení pomocí:", ComboBox1);
    ProgressBar1 = new QProgressBar(page);
    ProgressBar1->setObjectName("ProgressBar1");
    // This range only covers the idle bar; Button1Click switches it to 0..1000 when archiving
    // starts.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Button1 = new QPushButton("Archivovat", page);
    Button1->setObjectName("Button1");
    auto* v = new QVBoxLayout(page);
    v->addWidget(kind);
    v->addWidget(CheckBox1);
    v->addWidget(filter);
    v->addWidget(new QLabel("Průběh archivace", page));
    v->addWidget(ProgressBar1);
    v->addWidget(Button1, 0, Qt::AlignLeft);
    v->addStretch();
    PageControl1->addTab(page, "Archivovat data");

    BtnClose = new QPushButton("Zavřít", this);
    BtnClose->setObjectName("BtnClose");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(BtnClose, 0, Qt::AlignRight);

    RestoreWindowLayout(this);
    Records->FillCombos(entries);
    // The combo lists "Všechna připojení" first and then the entries in their given order, so
    // entry i sits at index i+1. With no entries the combo stays empty.
    if (!entries.empty()) {
        ComboBox1->addItem("Všechna připojení");
        for (const auto& e : entries) ComboBox1->addItem(QString::fromStdString(e));
        ComboBox1->setCurrentIndex(0);
    }
    // Called once before the toggled connection, so the pickers and the combo start disabled to
    // match the unchecked box.
    CheckBox1Click();
    // The archive tab was added last, so index 0 opens on a record page.
    PageControl1->setCurrentIndex(0);

    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
}

TArchivForm::~TArchivForm() {
    KeepWindowLayout(this);
    // The global is cleared only when it still points to this window.
    if (ArchivForm == this) ArchivForm = nullptr;
}

void TArchivForm::CheckBox1Click() {
    const bool on = CheckBox1->isChecked();
    DatePicker1->setEnabled(on);
    DatePicker2->setEnabled(on);
    ComboBox1->setEnabled(on);
}

void TArchivForm::Button1Click() {
    ProgressBar1->setValue(0);
    TArchiveRequest request;
    request.Kind = RadioButton1->isChecked() ? TRecordKind::Connection : TRecordKind::StateChange;
    request.Filtered = CheckBox1->isChecked();
    request.FromDate = PickerDate(DatePicker1);
    request.ToDate = PickerDate(DatePicker2);
    request.EntryFilter = EntryFilterOf(ComboBox1);
    // The bar counts in per mille of the file, so that files beyond 2 GB fit it too.
    ProgressBar1->setRange(0, 1000);
    request.Progress = [this](int64_t position, int64_t size) {
        // For example, position 1 073 741 824 of size 4 294 967 296 gives 250. The product is
        // taken in int64_t, and a size of 0 leaves the bar at 0.
        ProgressBar1->setValue(size > 0 ? static_cast<int>(position * 1000 / size) : 0);
    };
    try {
        // On an exception the bar stays at the last value reported.
        ArchiveRecords(request);
    } catch (const std::exception& e) {
        ShowApplicationError(e.what());
    }
}

}  // namespace zuv
