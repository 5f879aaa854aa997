#pragma once
// The new-mail notice: a small window that stays above other applications' windows, sizes
// itself to its text and closes with its one button. The mail check sets its text, a sender
// rule adds its own. One at a time, in InfoMessageMailForm.
#include <QWidget>
#include <string>

class QFrame;
class QPushButton;
class QTextEdit;

namespace zuv {

class TInfoMessageMailForm : public QWidget {
    Q_OBJECT
public:
    explicit TInfoMessageMailForm(QWidget* owner = nullptr);
    ~TInfoMessageMailForm() override;

    QFrame* Panel = nullptr;
    QTextEdit* InfoText = nullptr;
    QPushButton* BtnCancel = nullptr;

    std::string Text() const;
    void SetText(const std::string& text);  // lines separated by CR, LF or CR LF
    // Sizes the window to its text: 18 pixels a line at the designed font; a text taller
    // than the screen allows scrolls inside the window instead.
    void FormShow();
    void BtnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};

extern TInfoMessageMailForm* InfoMessageMailForm;

// What the mail check and the sender rules do with the notice: create it when there is none
// (owner: the watcher window), then set its text, or add a line unless the text holds it
// already (a visible notice is sized again), and show it without taking it modal.
void ShowNewMailNotice(QWidget* owner, const std::string& text);
void AddNewMailNotice(QWidget* owner, const std::string& text);

}  // namespace zuv
