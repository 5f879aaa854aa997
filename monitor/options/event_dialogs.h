#pragma once
// The three small dialogs the options dialog opens: the event sounds ("Nastavení zvuků"), the
// notice texts ("Nastavení zpráv") and how the connections bar docks, hides and slides
// ("Další vlastnosti"). The first two change the settings in memory; the third changes the
// live bar, whose layout keeps its docking choices.
#include <QDialog>

#include "monitor/layout/form_settings.h"

class QCheckBox;
class QFocusEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace zuv {

// The window's layout restored or saved; a failure goes to the application error box.
void RestoreLayout(QWidget* window);
void StoreLayout(QWidget* window);

// Whether a focus-out event leaves for another control of the same window (not for another
// window, such as a box, or a popup menu).
bool LeftForAControl(const QFocusEvent* event);

// Shows the dialog modally; where boxes are answered by a script it is only shown, so that
// nothing waits unseen.
void ShowDialog(QDialog* dialog);
// The font and colour dialogs; false when cancelled (always where boxes are scripted).
bool ChooseFont(TLooksFont& font);
bool ChooseColor(TColor& color);

class TSoundForm : public QDialog {
    Q_OBJECT
public:
    explicit TSoundForm(QWidget* owner);
    ~TSoundForm() override;
    QLineEdit* Edits[4] = {};          // Edit1 … Edit4
    QPushButton* PlayButtons[4] = {};  // SpeedButton1 … 4
    QPushButton* BrowseButtons[4] = {};  // Button1 … 4
    QPushButton* Button5 = nullptr;    // "Použít"
    QPushButton* Button6 = nullptr;    // "Zrušit"
    // Row n is 1..4, as the buttons' tags.
    void BrowseClick(int row);
    void PlayClick(int row);
    void EditExit(int row);
    void Button5Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageForm(QWidget* owner);
    ~TMessageForm() override;
    QLineEdit* Edits[4] = {};
    QPushButton* Button1 = nullptr;  // "Použít"
    QPushButton* Button2 = nullptr;  // "Zrušit"
    void Button1Click();
};

class TConnectionsSettingForm : public QDialog {
    Q_OBJECT
public:
    explicit TConnectionsSettingForm(QWidget* owner);
    ~TConnectionsSettingForm() override;
    QRadioButton* RadioButton3 = nullptr;  // "Volně pohyblivý"
    QRadioButton* RadioButton4 = nullptr;  // "Přichycený k okraji"
    QRadioButton* RadioButton1 = nullptr;  // "Nahoře"
    QRadioButton* RadioButton2 = nullptr;  // "Dole"
    QCheckBox* CheckBox3 = nullptr;        // "Automaticky schovávat"
    QCheckBox* CheckBox4 = nullptr;        // "Animovat schovávání"
    QLabel* Label1 = nullptr;
    QSlider* TrackBar = nullptr;
    QPushButton* Button1 = nullptr;  // "Použít"
    QPushButton* Button2 = nullptr;  // "Zrušit"
    // Reads the bar into the controls (each activation).
    void FormActivate();
    void DockChoiceClick();
    void TrackBarChange();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

extern TSoundForm* SoundForm;
extern TMessageForm* MessageForm;
extern TConnectionsSettingForm* ConnectionsSettingForm;

}  // namespace zuv
