#pragma once
// The repair window: rebuilds one of the four record files from the records it still holds.
#include <QDialog>

class QProgressBar;
class QPushButton;
class QRadioButton;

namespace zuv {

class TRepairForm : public QDialog {
    Q_OBJECT
public:
    explicit TRepairForm(QWidget* owner);
    ~TRepairForm() override;

    void Button1Click();  // "Opravit"

    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    QProgressBar* ProgressBar1;
    QPushButton *Button1, *Button2;
};

// The one repair window (null while none exists).
extern TRepairForm* RepairForm;

}  // namespace zuv
