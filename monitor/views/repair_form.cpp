/*
 * Builds a tool dialog where the user picks one of four record files with radio buttons and starts
 * its repair with "Opravit" while a progress bar tracks it. The constructor lays out the form and
 * restores its saved layout, and the destructor saves that layout again. Button1Click maps the
 * checked button to a TRepairFile and hands RepairRecordFile a callback that scales each progress
 * report onto the bar. Any exception it raises goes to the application's error box.
 */
#include "monitor/views/repair_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "monitor/layout/form_settings.h"
#include "monitor/views/record_pages.h"
#include "monitor/recview/repair.h"
#include "platform/base/prompts.h"

namespace zuv {

// The destructor resets this only while it still points at the window being destroyed, so a
// pointer to another window is left alone.
TRepairForm* RepairForm = nullptr;

TRepairForm::TRepairForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName("RepairForm");
    // Closing the dialog, also through Zavřít's reject, deletes it; the destructor then saves the
    // layout and clears RepairForm.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Oprava dat");
    auto* group = new QGroupBox("Výběr dat", this);
    auto radio = [group](const char* name, const char* text) {
        auto* r = new QRadioButton(QString::fromUtf8(text), group);
        r->setObjectName(name);
        return r;
    };
    RadioButton1 = radio("RadioButton1", "Výpis připojení");
    RadioButton2 = radio("RadioButton2", "Podrobný výpis připojení");
    RadioButton3 = radio("RadioButton3", "Archivní výpis připojení");
    RadioButton4 = radio("RadioButton4", "Archivní podrobný výpis připojení");
    RadioButton1->setChecked(true);
    auto* g = new QVBoxLayout(group);
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) g->addWidget(r);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setValue(0);
    Button1 = new QPushButton("Opravit", this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton("Zavřít", this);
    Button2->setObjectName("Button2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(new QLabel("Průběh:", this));
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    RestoreWindowLayout(this);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TRepairForm::~TRepairForm() {
    KeepWindowLayout(this);
    if (RepairForm == this) RepairForm = nullptr;
}

void TRepairForm::Button1Click() {
    ProgressBar1->setValue(0);
    // The buttons are tested in this order; RadioButton1, or no checked button at all, falls
    // through to TRepairFile::Entry.
    const TRepairFile file = RadioButton2->isChecked()   ? TRepairFile::Status
                             : RadioButton3->isChecked() ? TRepairFile::EntryArchive
                             : RadioButton4->isChecked() ? TRepairFile::StatusArchive
                                                         : TRepairFile::Entry;
    ProgressBar1->setRange(0, 1000);
    try {
        RepairRecordFile(file, [this](int64_t position, int64_t size) {
            // Progress is scaled to the 0..1000 range set above: position 250 of size 1000 shows
            // 250, and a size of 0 keeps the bar at 0 instead of dividing by zero.
            ProgressBar1->setValue(size > 0 ? static_cast<int>(position * 1000 / size) : 0);
        });
    } catch (const std::exception& e) {
        ShowApplicationError(e.what());
    }
}

}  // namespace zuv
