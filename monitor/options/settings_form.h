#pragma once
// The options dialog "Možnosti": start with the session, the poll interval, the main window's
// bars, the looks of the notice window and of the connections bar, the display modes, the
// announcements and the time limit, and the telephone line for voice dialling. It changes
// nothing until "Použít", which applies every page to the live objects and the settings,
// writes "Zuv.ini" and closes.
#include <QDialog>
#include <memory>

#include "monitor/layout/form_settings.h"
#include "monitor/options/line_devices.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace zuv {

class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    // Creates the dialog and loads its controls from the live objects.
    explicit TSettingsForm(QWidget* owner);
    ~TSettingsForm() override;

    QTabWidget* PageControl = nullptr;
    // "Aplikace"
    QCheckBox* CheckStart = nullptr;
    QSpinBox* Monitor = nullptr;
    QSpinBox* Pripocitat = nullptr;
    QCheckBox* CheckBox10 = nullptr;  // SaveFormsPosition
    QCheckBox* CheckBox12 = nullptr;  // CreateAsApplication
    QCheckBox* CheckBox15 = nullptr;  // main menu
    QCheckBox* CheckBox14 = nullptr;  // tool bar
    QCheckBox* CheckBox13 = nullptr;  // status bar
    // "Formuláře"
    QLineEdit* UkazkaEdit = nullptr;
    QPushButton* BtnColor = nullptr;
    QPushButton* Button5 = nullptr;
    QCheckBox* CheckBox7 = nullptr;  // notice on top
    QCheckBox* CheckBox8 = nullptr;  // notice title bar
    QTreeWidget* UkazkaList = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button6 = nullptr;
    QCheckBox* CheckBox11 = nullptr;  // bar on top
    QCheckBox* CheckBox9 = nullptr;   // bar title bar
    QCheckBox* CheckBox16 = nullptr;  // Typ 1
    QCheckBox* CheckBox17 = nullptr;  // Typ 2
    QCheckBox* CheckBox18 = nullptr;  // Typ 3
    QPushButton* Button10 = nullptr;  // "Další"
    // "Události"
    QCheckBox* CheckBox4 = nullptr;  // GetSound
    QPushButton* Button3 = nullptr;
    QCheckBox* CheckBox5 = nullptr;  // GetMessage
    QPushButton* Button4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // CheckConnection
    QCheckBox* CheckBox2 = nullptr;  // CheckDisconnection
    QCheckBox* CheckBox6 = nullptr;  // CheckImpuls
    QSpinBox* Impuls = nullptr;
    QCheckBox* CheckBox3 = nullptr;  // SetLimit
    QSpinBox* Minuty = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    // "Telefon"
    QComboBox* ComboBox1 = nullptr;
    QPushButton* Button9 = nullptr;
    QRadioButton* RadioButton4 = nullptr;  // system access
    QRadioButton* RadioButton5 = nullptr;  // fast access
    QRadioButton* RadioButton6 = nullptr;  // pulse
    QRadioButton* RadioButton7 = nullptr;  // tone
    // Buttons.
    QPushButton* Button1 = nullptr;  // "Použít"
    QPushButton* Button2 = nullptr;  // "Zrušit"
    QPushButton* Button8 = nullptr;  // "Původní nastavení"

    std::unique_ptr<TLineDevices> TapiDial1;
    // The looks of the two samples.
    TColor NoticeColor = clHighlight;
    TLooksFont NoticeFont;
    TColor BarColor = clWindow;
    TLooksFont BarFont;

    // Applies the options; false when a value was refused and nothing changed.
    bool Button1Click();
    void Button8Click();
    void MonitorExit();
    void MinutyExit();
    void CheckBox3Click();
    void CheckBox6Click();
    void ComboBox1Change();
    void Button9Click();
    void Button3Click();
    void Button4Click();
    void Button10Click();
    void BtnColorClick();
    void Button5Click();
    void Button7Click();
    void Button6Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void ShowSamples();
    bool tapiOpen_ = false;
};

// The dialog while one is open through the main window's reference.
extern TSettingsForm* SettingsForm;

}  // namespace zuv
