#pragma once
// The entry properties window ("Vlastnosti spojení") and the TCP/IP window ("Nastavení
// TCP/IP") opened from it. Both read the entry's property record and write it back through the
// connection list's item of that entry; each is one window at a time, freed when it closes.
#include <QDialog>
#include <functional>
#include <string>

#include "monitor/smallforms/properties_logic.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zuv {

// How the windows reach the entry: read its record afresh, write it back. Both raise the
// phonebook's errors.
struct TEntryAccess {
    std::string EntryName;
    std::function<TRasConnectionProperties()> Read;
    std::function<void(const TRasConnectionProperties&)> Write;
};

class TTCPForm;

class TPropertiesForm : public QDialog {
    Q_OBJECT
public:
    TPropertiesForm(QWidget* owner, TEntryAccess access);
    ~TPropertiesForm() override;

    // Fills the controls from the record read when the window was opened.
    void ShowProperties(const TRasConnectionProperties& p);
    TPropertiesControls Controls() const;

    void PouzTelClick();
    void Button1Click();  // "Nastavit TCP/IP"
    void BtnSaveClick();  // "Použít"

    QTabWidget* PageControl = nullptr;
    QCheckBox* PouzTel = nullptr;
    QLineEdit* TelStat = nullptr;
    QLineEdit* TelOkres = nullptr;
    QLineEdit* Tel = nullptr;
    QComboBox* Zarizeni = nullptr;
    QCheckBox* StavMod = nullptr;
    QCheckBox* TermPVytoc = nullptr;
    QCheckBox* TermZVytoc = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // NetBEUI
    QCheckBox* CheckBox2 = nullptr;  // IPX
    QCheckBox* CheckBox3 = nullptr;  // TCP/IP
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QCheckBox* CheckBox7 = nullptr;
    QCheckBox* CheckBox8 = nullptr;
    QCheckBox* CheckBox9 = nullptr;
    QCheckBox* CheckBox10 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;

    const TEntryAccess& Access() const { return access_; }

private:
    TEntryAccess access_;
};

class TTCPForm : public QDialog {
    Q_OBJECT
public:
    TTCPForm(QWidget* owner, TEntryAccess access);
    ~TTCPForm() override;

    void ShowProperties(const TRasConnectionProperties& p);
    TTcpControls Controls() const;

    void CheckBox1Click();
    void CheckBox2Click();
    void BtnSaveClick();  // "Použít"

    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* IP = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLineEdit* PDNS = nullptr;
    QLineEdit* SDNS = nullptr;
    QLineEdit* PWINS = nullptr;
    QLineEdit* SWINS = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

private:
    TEntryAccess access_;
};

extern TPropertiesForm* PropertiesForm;
extern TTCPForm* TCPForm;

// Shows a window as a command asks: modally with its own event loop, or, in scripted runs
// where nobody can answer a modal window, without it.
void ShowFormModal(QDialog* form);

}  // namespace zuv
