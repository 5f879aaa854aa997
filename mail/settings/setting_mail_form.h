#pragma once
// The mail settings window "Nastavení pošty": the mail options (copied into the program's
// options by "Použít", which also closes it), the sender rules, the POP3 and SMTP accounts
// with their host lists (written to "Zuv.ini" at once by their pages' buttons) and a test of
// each kind of server with its transcript. One instance, in SettingMailForm.
#include <QWidget>
#include <memory>
#include <string>

#include "monitor/settings/settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QLabel;

namespace zuv {

class TPop3Client;
class TSmtpClient;
class TRasConnectionsList;

class TSettingMailForm : public QWidget {
    Q_OBJECT
public:
    // `settings` are the program's mail options; `connections` the connection list the tests
    // dial through (may be null: then no connection is ever up).
    TSettingMailForm(QWidget* owner, TSettingMail* settings, TRasConnectionsList* connections);
    ~TSettingMailForm() override;

    QTabWidget* PageControl1 = nullptr;
    // Obecné
    QSpinBox* SpinEdit1 = nullptr;
    QCheckBox *CheckBox5 = nullptr, *CheckBox7 = nullptr, *CheckBox10 = nullptr, *CheckBox6 = nullptr,
              *CheckBox12 = nullptr, *CheckBox16 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QPushButton *Button6 = nullptr, *Button11 = nullptr;
    // Oznamování
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
              *CheckBox15 = nullptr;
    QPushButton *Button1 = nullptr, *SpeedButton1 = nullptr, *Button4 = nullptr, *Button5 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox *CheckBox8 = nullptr, *CheckBox9 = nullptr, *CheckBox13 = nullptr, *CheckBox14 = nullptr;
    QPushButton *Button7 = nullptr, *SpeedButton2 = nullptr, *Button8 = nullptr, *Button15 = nullptr,
                *Button9 = nullptr, *Button10 = nullptr;
    // Pop3
    QComboBox *ComboBox3 = nullptr, *ComboBox2 = nullptr;
    QLineEdit *Edit4 = nullptr, *Edit3 = nullptr;
    QPushButton *Button12 = nullptr, *Button13 = nullptr, *Button14 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* AnimatePop = nullptr;
    // Smtp
    QComboBox *ComboBox5 = nullptr, *ComboBox4 = nullptr;
    QPushButton *Button16 = nullptr, *Button17 = nullptr, *Button18 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QLabel* AnimateSmtp = nullptr;
    QPushButton *Button2 = nullptr, *Button3 = nullptr;

    std::unique_ptr<TPop3Client> Pop3;
    std::unique_ptr<TSmtpClient> Smtp;

    std::string RuleSound, RuleMessage, RuleAddress;

    // Handlers.
    void Button2Click();  // "Použít"
    void Button3Click();  // "Zavřít"
    void Button1Click();
    void SpeedButton1Click();
    void Button4Click();
    void Button5Click();
    void CheckBox7Click();
    void Button6Click();
    void Button11Click();
    void CheckBox16Click();
    void ComboBox1Change();
    void Button7Click();
    void SpeedButton2Click();
    void Button8Click();
    void Button15Click();
    void Button9Click();
    void Button10Click();
    void ComboBox3Change();
    void ComboBox2Exit();
    void Button12Click();
    void Button13Click();
    void Button14Click();
    void ComboBox5Change();
    void ComboBox4Exit();
    void Button16Click();
    void Button17Click();
    void Button18Click();

    // The port the servers are reached on ("pop3" and "smtp" unless changed; tests).
    void SetPorts(const std::string& pop3, const std::string& smtp);

protected:
    // Closed while a test waits: hidden now, closed once the test has returned.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void FormCreate();
    bool DialupPrompt();
    void BrowseProgram(QLineEdit* edit);
    bool PickSound(std::string& file);
    void ShowConnectFailure(const std::string& host, const std::string& error);
    // Ends the test that waits: the window or its owner is closing.
    void EndTest();

    TSettingMail* settings_;
    TRasConnectionsList* connections_;
};

// The window while one exists.
extern TSettingMailForm* SettingMailForm;

// Creates the window (owner: `owner`) when none exists, otherwise shows the existing one.
void ShowSettingMailForm(QWidget* owner, TSettingMail* settings, TRasConnectionsList* connections);

}  // namespace zuv
