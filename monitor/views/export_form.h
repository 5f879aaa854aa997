#pragma once
// The export window: a record table, its fields and a filter, handed to the spreadsheet or the
// word processor (monitor/export).
#include <QWidget>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace zuv {

class TDialogExportForm : public QWidget {
    Q_OBJECT
public:
    TDialogExportForm(QWidget* owner, const std::vector<std::string>& entries);
    ~TDialogExportForm() override;

    void ComboBox1Change();
    void SpeedButton1Click();  // ">"  add the selected fields
    void SpeedButton2Click();  // ">>" add every field
    void SpeedButton3Click();  // "<"  remove the selected chosen fields
    void SpeedButton4Click();  // "<<" remove every chosen field
    void CheckBox2Click();
    void Button2Click();  // "&Použít": the export

    QTabWidget* PageControl1;
    QComboBox *ComboBox1, *ComboBox2;
    QListWidget *ListBox1, *ListBox2;
    QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4, *Button1, *Button2;
    QCheckBox *CheckBox1, *CheckBox2;
    QDateEdit *FromDate, *ToDate;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    QLineEdit* Edit2;
    QSpinBox *SpinEdit1, *SpinEdit2;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool transferring_ = false;
    bool* alive_ = nullptr;  // set to false when the window closes while a transfer runs
};

// The one export window (null while none exists).
extern TDialogExportForm* DialogExportForm;

}  // namespace zuv
