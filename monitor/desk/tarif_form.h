#pragma once
// The tariff editor "Definice tarifů": one tariff for all entries or one per entry; per day
// type a table of time bands with graded impulses; the holidays; the set-up fee and the flat
// rate. It has no save button: each part is written to its file when the focus leaves it (the
// grid, a day button, the fee or flat-rate page); closing the window saves nothing.
#include <QWidget>
#include <string>

#include "monitor/tarif/tarif_editor.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace zuv {

class TTarifForm : public QWidget {
    Q_OBJECT
public:
    explicit TTarifForm(QWidget* owner);
    ~TTarifForm() override;

    // Controls, as the window's designer named them.
    QCheckBox* CheckBox1 = nullptr;
    QComboBox* CBPripojeni = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QRadioButton* DayButtons[8] = {};  // RadioButton2 "Po" … RadioButton9 "Sv"
    QTableWidget* StrGrid = nullptr;
    QComboBox* CBSvatek = nullptr;
    QPushButton* BtnSvatek = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPushButton* BtnClose = nullptr;
    QMenu* PM = nullptr;
    QMenu* PMDay = nullptr;
    QMenu* PMSvatek = nullptr;

    TTarifEditor Editor;

    // Shows the tariff: list 2..9 loads that day; 0 the checked day on "Telefonní", else the
    // set-up fee and flat rate.
    void LoadTarifView(int list);
    // The list of the checked day button (2..9).
    int CheckedDay() const;

    // What the focus changes do (the window calls them from its focus handler).
    void DayButtonEnter(int list);
    void DayButtonExit(int list);
    void GridExit();
    void HeaderPageExit();
    bool HolidayBoxExit();  // false when the text was refused (the focus goes back)

    // Commands.
    void CheckBox1Click();
    void CBPripojeniChange();
    void DeriveDayClick(int fromList);
    void PridatRadekClick();
    void SmazatRadekClick();
    void PridatSloupceClick();
    void SmazatSloupceClick();
    void BtnSvatekClick();
    void SmazatSvatekClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void ShowGrid();
    void ReadGridCell(int row, int column);
    void ShowHeader(const TTarifHeaderView& view);
    TTarifHeaderView HeaderFromControls() const;
    void UpdateEnabled();
    void FocusChanged(QWidget* old, QWidget* now);
    void CommitOpenEditor();
    TTarifName CurrentName() const;
    std::vector<std::string> EntryNames() const;

    std::string refusedHoliday_;  // the text the holiday check last refused
    bool filling_ = false;
    bool inFocusHandler_ = false;
    bool headerShown_ = false;
    int lastPage_ = 0;
};

// The one tariff editor (null when none is open).
extern TTarifForm* TarifForm;

}  // namespace zuv
