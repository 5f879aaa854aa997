/*
 * Edits one phone-book entry in a modal Qt form. The constructor builds the fields and the device
 * list. load() fills the record and the fields from the stored entry, or sets defaults for a new
 * one. save() checks the input and writes it back when OK is pressed. run() loads, records the
 * window in the journal, runs exec() and returns result_, the last service code. InstallRasDialogs
 * gives the service two such dialogs as its edit and new-entry hooks.
 */
#include "platform/qt/ras_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/format.h"
#include "platform/base/prompts.h"
#include "platform/ras/store.h"
#include "platform/ras/fields.h"

namespace zuv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

std::vector<RASDEVINFOA> Devices() {
    DWORD size = 0, count = 0;
    // The first call only asks for the buffer size; any other answer, or a failure of the second
    // call, gives an empty list and so an empty device box.
    if (RasEnumDevicesA(nullptr, &size, &count) != ERROR_BUFFER_TOO_SMALL) return {};
    // Rounds the entry count up by one: a size of two and a half entries' worth gets three
    // entries. Only the first entry's dwSize is set.
    std::vector<RASDEVINFOA> devices(size / sizeof(RASDEVINFOA) + 1, RASDEVINFOA{});
    devices[0].dwSize = sizeof(RASDEVINFOA);
    size = static_cast<DWORD>(devices.size() * sizeof(RASDEVINFOA));
    if (RasEnumDevicesA(devices.data(), &size, &count) != 0) return {};
    // Keeps no more entries than the service reported and no more than were allocated.
    devices.resize(count < devices.size() ? count : devices.size());
    return devices;
}

void Problem(const std::string& text) {
    MessageBox(text, "Připojení", MsgIcon::Warning, MsgButtons::OK);
}

}  // namespace

TRasEntryDialog::TRasEntryDialog(QWidget* parent, const std::string& entryName)
    : QDialog(parent), entryName_(entryName) {
    // The name tells a new entry from an edited one, and run() writes it to the journal.
    setObjectName(entryName.empty() ? "RasNewEntryDialog" : "RasEntryDialog");
    setWindowTitle(entryName.empty() ? "Nové připojení" : Q(entryName));
    auto* form = new QFormLayout(this);
    name_ = new QLineEdit(this);
    name_->setMaxLength(static_cast<int>(RAS_MaxEntryName));
    // An existing entry keeps its name: save() writes under entryName_, not the field's text.
    name_->setReadOnly(!entryName.empty());
    form->addRow("&Název připojení:", name_);
    useCodes_ = new QCheckBox("&Použít kód země a předvolbu", this);
    form->addRow(useCodes_);
    countryCode_ = new QLineEdit(this);
    countryCode_->setValidator(new QIntValidator(0, 9999, countryCode_));
    form->addRow("&Kód země:", countryCode_);
    areaCode_ = new QLineEdit(this);
    areaCode_->setMaxLength(static_cast<int>(RAS_MaxAreaCode));
    form->addRow("Př&edvolba:", areaCode_);
    phone_ = new QLineEdit(this);
    phone_->setMaxLength(static_cast<int>(RAS_MaxPhoneNumber));
    form->addRow("&Telefonní číslo:", phone_);
    device_ = new QComboBox(this);
    for (const RASDEVINFOA& d : Devices()) device_->addItem(Q(FromField(d.szDeviceName)), Q(FromField(d.szDeviceType)));
    form->addRow("&Zařízení:", device_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText("Storno");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto enableCodes = [this](bool on) {
        countryCode_->setEnabled(on);
        areaCode_->setEnabled(on);
    };
    connect(useCodes_, &QCheckBox::toggled, this, enableCodes);
    // The code fields start disabled; load() enables them through toggled when the entry uses
    // codes.
    enableCodes(false);
}

bool TRasEntryDialog::load() {
    // Zeroes the whole record so fields the form does not show go to the service empty; a new
    // entry gets IP over PPP.
    std::memset(&record_, 0, sizeof record_);
    record_.dwSize = sizeof record_;
    if (entryName_.empty()) {
        record_.dwfNetProtocols = RASNP_Ip;
        record_.dwFramingProtocol = RASFP_Ppp;
        useCodes_->setChecked(false);
        return true;
    }
    DWORD size = sizeof record_;
    result_ = RasGetEntryPropertiesA(nullptr, entryName_.c_str(), &record_, &size, nullptr, nullptr);
    // On failure run() returns this code without showing the dialog.
    if (result_ != 0) return false;
    name_->setText(Q(entryName_));
    useCodes_->setChecked((record_.dwfOptions & RASEO_UseCountryAndAreaCodes) != 0);
    countryCode_->setText(QString::number(record_.dwCountryCode));
    areaCode_->setText(Q(FromField(record_.szAreaCode)));
    phone_->setText(Q(FromField(record_.szLocalPhoneNumber)));
    const int index = device_->findText(Q(FromField(record_.szDeviceName)));
    // A device not in the list gives index -1, no selection; save() then keeps the record's device
    // fields as loaded.
    device_->setCurrentIndex(index);
    return true;
}

bool TRasEntryDialog::save() {
    std::string name = entryName_;
    if (entryName_.empty()) {
        name = S(name_->text().trimmed());
        // A warning keeps the dialog open for another try.
        if (name.empty() || !ras::ValidEntryName(name)) {
            Problem("Zadejte platný název připojení.");
            return false;
        }
        DWORD size = 0;
        // Only the not-found answer means the name is free; any other result is reported as an
        // existing entry.
        if (RasGetEntryPropertiesA(nullptr, name.c_str(), nullptr, &size, nullptr, nullptr) !=
            ERROR_CANNOT_FIND_PHONEBOOK_ENTRY) {
            Problem("Připojení s názvem " + name + " už existuje.");
            return false;
        }
    }
    if (phone_->text().trimmed().isEmpty()) {
        Problem("Zadejte telefonní číslo.");
        return false;
    }
    if (useCodes_->isChecked()) record_.dwfOptions |= RASEO_UseCountryAndAreaCodes;
    else record_.dwfOptions &= ~RASEO_UseCountryAndAreaCodes;
    // The field is read even while disabled; empty or non-numeric text gives 0.
    record_.dwCountryCode = static_cast<DWORD>(StrToIntDef(S(countryCode_->text()), 0));
    ToField(record_.szAreaCode, S(areaCode_->text().trimmed()));
    ToField(record_.szLocalPhoneNumber, S(phone_->text().trimmed()));
    if (device_->currentIndex() >= 0) {
        ToField(record_.szDeviceName, S(device_->currentText()));
        ToField(record_.szDeviceType, S(device_->currentData().toString()));
    }
    result_ = RasSetEntryPropertiesA(nullptr, name.c_str(), &record_, sizeof record_, nullptr, 0);
    if (result_ != 0) {
        // The service's failure ends the dialog; the caller reports it.
        done(QDialog::Rejected);
        return false;
    }
    return true;
}

DWORD TRasEntryDialog::run() {
    result_ = 0;
    if (!load()) return result_;
    Journal().write("WINDOW", {objectName().toStdString(), "open", "modal"});
    exec();
    return result_;
}

void InstallRasDialogs() {
    // With an answer file the service's own behaviour stays and no Qt dialog is installed.
    if (const char* answers = std::getenv("ZUV_ANSWERS"); answers && *answers) return;
    RasSetDialogHooks(
        [](const std::string& entryName) {
            TRasEntryDialog dialog(QApplication::activeWindow(), entryName);
            return dialog.run();
        },
        [] {
            TRasEntryDialog dialog(QApplication::activeWindow(), "");
            return dialog.run();
        });
}

}  // namespace zuv
