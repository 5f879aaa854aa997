/*
 * Builds the overview window: a summary page of one entry's running sums, then the three record
 * pages that TRecordPages adds to the same tab widget. ShowSummary looks up the TSuma whose
 * EntryName equals ComboBox1's text and fills the read-only edits. It runs at construction, on
 * returning to tab 0, on a change of any of the four combos, and after "Vynulovat". Button1Click
 * zeroes the chosen sum in the main window's vector, so the change is in the shared data, not a
 * copy.
 */
#include "monitor/views/prehled_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "monitor/recview/totals.h"
#include "monitor/views/record_pages.h"
#include "platform/base/format.h"
#include "platform/base/prompts.h"

namespace zuv {

TPrehledForm* PrehledForm = nullptr;

TPrehledForm::TPrehledForm(QWidget* owner, std::vector<TSuma>* sums, const std::vector<std::string>& entries)
    : TRecordGridsWindow(owner, Qt::Window | Qt::Tool), sums_(sums) {
    setObjectName("PrehledForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Přehled uskutečněných spojení");
    resize(680, 420);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");

    auto* page1 = new QWidget;
    page1->setObjectName("Page1");
    ComboBox1 = new QComboBox(page1);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setMinimumContentsLength(24);
    auto* form = new QFormLayout;
    // The label's ampersand mnemonic focuses its field.
    auto row = [page1, form](const char* text, QWidget* field) {
        auto* label = new QLabel(QString::fromUtf8(text), page1);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row("&Výpis za připojení pomocí:", ComboBox1);
    auto edit = [page1, &row](const char* name, const char* text) {
        auto* e = new QLineEdit(page1);
        e->setObjectName(name);
        e->setReadOnly(true);
        row(text, e);
        return e;
    };
    Edit1 = edit("Edit1", "&Sumarizace od data:");
    Edit2 = edit("Edit2", "Celkem provoláno &minut:");
    Edit3 = edit("Edit3", "Celkem provoláno &impulsů:");
    Edit4 = edit("Edit4", "Celkem provoláno &peněz:");
    Edit5 = edit("Edit5", "Celkem peněz za &zprostředkování spojení:");
    Button1 = new QPushButton("Vynulovat", page1);
    Button1->setObjectName("Button1");
    auto* v1 = new QVBoxLayout(page1);
    v1->addLayout(form);
    v1->addWidget(Button1, 0, Qt::AlignLeft);
    v1->addStretch();
    Pages->addTab(page1, "Sumární výpis připojení");

    // The record pages become tabs 1 to 3, named by the given object names, which the layout
    // settings may refer to.
    Records = new TRecordPages(this, Pages, false, {"Page2", "Page3", "TabSheet2"});
    Records->Tisk1.HeaderFont = Records->Tisk1.ColumnFont = Records->Tisk1.LineFont = Records->Tisk1.BottomFont =
        QFont("MS Sans Serif", 8);

    BtnClose = new QPushButton("Zavřít", this);
    BtnClose->setObjectName("BtnClose");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addWidget(BtnClose, 0, Qt::AlignRight);

    RestoreWindowLayout(this);
    // Filled after RestoreWindowLayout and before the connections, so filling does not trigger
    // ShowSummary on its own.
    for (const auto& name : entries) ComboBox1->addItem(QString::fromStdString(name));
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
    ShowSummary();
    Records->FillCombos(entries);
    Pages->setCurrentIndex(0);

    connect(Pages, &QTabWidget::currentChanged, this, [this](int index) {
        // Returning to the summary tab re-reads the sums, which the main window may have changed
        // meanwhile.
        if (index == 0) ShowSummary();
    });
    // The one change handler of the four combos refreshes the sums.
    for (QComboBox* combo : {ComboBox1, Records->ComboBox2, Records->ComboBox3, Records->ComboBox4})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { ShowSummary(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
}

TPrehledForm::~TPrehledForm() {
    KeepWindowLayout(this);
    if (PrehledForm == this) PrehledForm = nullptr;
}

TSuma* TPrehledForm::ChosenSum() const {
    // Null without a sums vector or with no entries. ShowSummary then leaves the edits as they
    // were.
    if (!sums_ || ComboBox1->count() == 0) return nullptr;
    const std::string name = ComboBox1->currentText().toStdString();
    // The first sum whose name matches wins. An unmatched name gives null.
    for (TSuma& s : *sums_)
        if (s.EntryName == name) return &s;
    return nullptr;
}

void TPrehledForm::ShowSummary() {
    const TSuma* s = ChosenSum();
    if (!s) return;
    Edit1->setText(QString::fromStdString(s->Since));
    Edit2->setText(QString::fromStdString(DaysTimeText(s->TotalTime)));
    Edit3->setText(QString::fromStdString(IntToStr(s->TotalImpulses)));
    Edit4->setText(QString::fromStdString(FormatAmount(s->TotalCost)));
    Edit5->setText(QString::fromStdString(FormatAmount(s->OverFlatCost)));
}

void TPrehledForm::Button1Click() {
    if (MessageBox("Opravdu vynulovat sumu?", "Dotaz", MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes &&
        ComboBox1->currentIndex() >= 0) {
        if (TSuma* s = ChosenSum()) {
            s->TotalTime = 0;
            s->TotalImpulses = 0;
            s->TotalCost = 0;
            s->OverFlatCost = 0;
            // The emptied start date shows as an empty "Sumarizace od data".
            s->Since.clear();
        }
    }
    ShowSummary();
}

}  // namespace zuv
