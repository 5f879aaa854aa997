#pragma once
// The compose window "Psaní nové zprávy": the SMTP account to send through, sender,
// recipient, subject, body and attached files, sent through its compose engine. One at a time
// (ReplyForm); opened empty by the watcher's "Nová zpráva" and filled by a message's answer.
#include <QWidget>
#include <functional>
#include <string>

#include "mail/compose/compose_engine.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace zuv {

class TReplyForm : public QWidget {
    Q_OBJECT
public:
    // `ensureConnection` offers to dial when no connection is up (empty: none is needed).
    TReplyForm(QWidget* owner, std::string defaultAccount, std::function<bool()> ensureConnection);
    ~TReplyForm() override;

    TComposeEngine Engine;

    QFrame* Panel = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // sender
    QLineEdit* Edit2 = nullptr;  // recipient
    QLineEdit* Edit3 = nullptr;  // subject
    QPlainTextEdit* Memo1 = nullptr;
    QListWidget* ListView = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr, *Button6 = nullptr;

    void ComboBox1Change();
    // Sends; true when the message went out.
    bool Button1Click();
    void Button2Click();
    void Button3Click();
    void Button6Click();
    // Adds one file to the attachments.
    void AddAttachment(const std::string& path);
    // Removes the selected attachments (the Delete key).
    void RemoveSelectedAttachments();
    void ArrangeAttachmentList();
    // A send waits for its server ("Odeslat" and "Nová zpráva" are refused meanwhile).
    bool Sending() const { return sending_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<bool()> ensureConnection_;
    bool sending_ = false;  // Button1Click runs
};

extern TReplyForm* ReplyForm;

// Opens the compose window (owned by `owner` when it has to be made): without `fill`, a
// visible one is cleared for a new message, a hidden one shown. While its send waits, the
// window is only shown: neither cleared nor filled. With `fill` (an answer),
// sender, recipient and subject are set from it and its lines appended to the text, which
// is not emptied first; the attachments stay.
struct TReplyFill {
    std::string Sender, Recipient, Subject;
    std::vector<std::string> Body;
};
void OpenReplyForm(QWidget* owner, const std::string& defaultAccount, std::function<bool()> ensureConnection,
                   const TReplyFill* fill = nullptr);

}  // namespace zuv
