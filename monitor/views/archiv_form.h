#pragma once
// The archive window: the lists, charts and prints of the archived records, and the page that
// moves records from the live files into the archives.
#include <string>
#include <vector>

#include "monitor/views/record_pages.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zuv {

class TArchivForm : public TRecordGridsWindow {
    Q_OBJECT
public:
    TArchivForm(QWidget* owner, const std::vector<std::string>& entries);
    ~TArchivForm() override;

    void CheckBox1Click();
    void Button1Click();  // "Archivovat"

    QTabWidget* PageControl1;
    QRadioButton *RadioButton1, *RadioButton2;
    QCheckBox* CheckBox1;
    QDateEdit *DatePicker1, *DatePicker2;
    QComboBox* ComboBox1;
    QProgressBar* ProgressBar1;
    QPushButton *Button1, *BtnClose;
};

// The one archive window (null while none exists).
extern TArchivForm* ArchivForm;

}  // namespace zuv
