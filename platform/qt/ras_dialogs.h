#pragma once
// The remote-access service's own dialogs for the Qt program: the entry editor behind
// RasEditPhonebookEntryA and the new-entry dialog behind RasCreatePhonebookEntryA. They edit
// the stand-in's phonebook through its service functions.
#include <QDialog>
#include <string>

#include "platform/ras/ras.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace zuv {

class TRasEntryDialog : public QDialog {
    Q_OBJECT
public:
    // An empty entry name makes the new-entry dialog.
    TRasEntryDialog(QWidget* parent, const std::string& entryName);
    // Runs the dialog; 0 when it was confirmed and written or cancelled, otherwise the
    // service's error code.
    DWORD run();

private:
    bool load();
    // Checks the form and writes the entry; false (with a box) when something is wrong.
    bool save();

    std::string entryName_;
    RASENTRYA record_{};
    DWORD result_ = 0;
    QLineEdit* name_ = nullptr;
    QCheckBox* useCodes_ = nullptr;
    QLineEdit* countryCode_ = nullptr;
    QLineEdit* areaCode_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QComboBox* device_ = nullptr;
};

// Installs both dialogs as the service's dialog hooks, unless answers are scripted
// (ZUV_ANSWERS): headless runs have no one to fill a dialog in.
void InstallRasDialogs();

}  // namespace zuv
