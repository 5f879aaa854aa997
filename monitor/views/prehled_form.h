#pragma once
// The overview window: the running sums of one entry with the command to zero them, the
// connection and state-change lists of the live record files, and the chart launcher.
#include <QWidget>
#include <string>
#include <vector>

#include "monitor/records/sums.h"
#include "monitor/views/record_pages.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zuv {


class TPrehledForm : public TRecordGridsWindow {
    Q_OBJECT
public:
    // `sums` are the main window's running sums, `entries` the phonebook entries in the order
    // of the connection list.
    TPrehledForm(QWidget* owner, std::vector<TSuma>* sums, const std::vector<std::string>& entries);
    ~TPrehledForm() override;

    void ShowSummary();
    void Button1Click();  // "Vynulovat"

    QTabWidget* Pages;
    QComboBox* ComboBox1;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    QPushButton *Button1, *BtnClose;

private:
    TSuma* ChosenSum() const;
    std::vector<TSuma>* sums_;
};

// The one overview window (null while none exists).
extern TPrehledForm* PrehledForm;

}  // namespace zuv
