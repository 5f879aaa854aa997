#pragma once
// The dial window ("Vytočit"): a keypad with the telephone list as a drop-down, over the
// telephone line chosen in the settings (it places no call), and the telephone list editor
// ("Telefonní seznam"). Each is one window at a time, freed when it closes.
#include <QDialog>
#include <QWidget>
#include <string>

#include "monitor/phone/phonelist.h"
#include "monitor/tapi/tapidial.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace zuv {

// The telephone-line settings the dial window uses.
struct TLineSetting {
    std::string LineName;
    int LineDialingType = 0;
    int LineDialingAccess = 0;
};

class TDialForm : public QDialog {
    Q_OBJECT
public:
    TDialForm(QWidget* owner, const TLineSetting& line);
    ~TDialForm() override;

    void FormActivate();
    void SpeedButtonClick(int index);  // 0..9: "&1" … "&9", "&0"
    void SeznamChange();
    void PridatPolozku1Click();
    void SmazatPolozku1Click();
    void Button1Click();  // "&Vytočit"

    QLineEdit* Number = nullptr;
    QComboBox* Seznam = nullptr;
    QToolButton* SpeedButtons[10] = {};
    QPushButton* Button1 = nullptr;
    QPushButton* BtnOK = nullptr;
    TTapiDial TapiDial1;
    TPhoneBook Book;

protected:
    bool event(QEvent* e) override;

private:
    // Shows the book's entries and selects index (none for -1).
    void ShowList(int index);
};

class TSeznamForm : public QWidget {
    Q_OBJECT
public:
    explicit TSeznamForm(QWidget* owner);
    ~TSeznamForm() override;

    void FormActivate();
    void SeznamClick();
    void BtnNewClick();     // "Přidat"
    void BtnChangeClick();  // "Upravit"
    void SmazatPolozku1Click();  // "Odstranit"

    QListWidget* Seznam = nullptr;
    QLineEdit* Nazev = nullptr;
    QLineEdit* TelCislo = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button2 = nullptr;
    TPhoneBook Book;

protected:
    bool event(QEvent* e) override;

private:
    void ShowList(int index);
};

extern TDialForm* DialForm;
extern TSeznamForm* SeznamForm;

}  // namespace zuv
