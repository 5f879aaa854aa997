#pragma once
// The windows that show what the watcher fetches: the message window "Zobrazení obsahu
// zprávy" (text, HTML rendering, attachments; save, answer, source), the header window
// "Zobrazení záhlaví zprávy" and the source window "Zdroj zprávy". Each frees itself when
// closed and empties its global reference when destroyed.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "mail/html/html_layout.h"
#include "mail/message/message_actions.h"
#include "mail/message/message_decoding.h"
#include "mail/message/message_text.h"

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTreeView;
class QAction;

namespace zuv {

class TOriginalForm;

class TShowMessageForm : public QWidget, public TMessageView {
    Q_OBJECT
public:
    // `actions` fetch the message again to save its attachments (may be null: then nothing
    // is fetched).
    TShowMessageForm(QWidget* owner, TMessageActions* actions);
    ~TShowMessageForm() override;

    QTabWidget* PageControl1 = nullptr;
    QPlainTextEdit* RichEdit = nullptr;
    QAction* Zalamovat = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QListWidget* CheckListBox = nullptr;
    QTreeView* DirectoryList = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* Panels[4] = {};
    QProgressBar* Progress = nullptr;

    // Filled by the content view.
    std::string MessageFrom, MessageTo, MessageReturnPath, MessageSubject;
    std::vector<std::string> SourceLines;
    TListedMessage MessageItem;

    // Takes over what the content view fetched: the decoded headers (Return-Path without its
    // angle brackets), the raw lines and the listed message; shows the size and attachment
    // count in the status bar.
    void SetMessage(const TShownMessage& shown, const TListedMessage& item);

    // The HTML lines as received (saved from the page "Html"); the watcher's list.
    const std::vector<std::string>* HtmlLines = nullptr;

    void Button1Click();  // "Zavřít"
    void Button2Click();  // "Uložit"
    void Button3Click();  // "Odpovědět"
    void Button4Click();  // "Zdroj zprávy"
    void CheckBox1Click();
    // The file type was changed in the save dialog: on the page "Text", the text is saved as
    // rich text from now on when the dialog's file name ends in ".rtf", else as plain text.
    void SaveDialogTypeChange(const std::string& fileName);
    void ZalamovatClick();
    void LinkClick(const std::string& target);
    // Progress back to 0, and its maximum (the attachment bytes of the message) too unless an
    // attachment save is under way.
    void ResetProgress(bool maximumToo);
    // The folder the attachments are saved into (the folder list's choice).
    void SetSaveFolder(const std::string& folder);
    // What the rendering drew, in order (labels and rectangles).
    std::vector<QWidget*> DrawnControls() const;
    // The captions of the drawn text labels, in order.
    std::vector<std::string> LabelCaptions() const;

    // TMessageView
    void AppendText(const std::string& line) override;
    void ShowPage(TMessagePage page) override;
    void AddAttachment(const std::string& name) override;
    std::vector<TAttachmentEntry> Attachments() const override;
    void AdvanceProgress(int64_t by) override;
    void AddProgressMaximum(int64_t by) override;
    void SetState(const std::string& text) override;
    void RenderHtml(const std::vector<std::string>& htmlLines) override;
    std::string SaveFolder() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Closed while an attachment save waits: hidden now, closed once the save has returned.
    void closeEvent(QCloseEvent* event) override;

private:
    void ClearDrawing();
    bool ChooseSaveFile(const std::string& filter, const std::string& extension, std::string& path);

    TMessageActions* actions_;
    QWidget* canvas_ = nullptr;
    QFileSystemModel* folders_ = nullptr;
    std::string folder_;
    int64_t progressMaximum_ = 0;
    int saveType_ = 1;            // the save dialog's file type, kept between saves
    bool saveRichText_ = false;   // the page "Text" is saved as rich text
};

class TShowHeaderForm : public QWidget, public THeaderView {
    Q_OBJECT
public:
    explicit TShowHeaderForm(QWidget* owner);
    ~TShowHeaderForm() override;
    QPlainTextEdit* RichEdit = nullptr;
    QAction* Zalamovat = nullptr;
    QPushButton* Button1 = nullptr;
    void AppendHeaderLine(const std::string& line) override;
    void ZalamovatClick();
};

class TOriginalForm : public QWidget {
    Q_OBJECT
public:
    TOriginalForm(QWidget* owner, const std::vector<std::string>* sourceLines);
    ~TOriginalForm() override;
    QPlainTextEdit* RichEdit1 = nullptr;
};

extern TShowMessageForm* ShowMessageForm;
extern TShowHeaderForm* ShowHeaderForm;
extern TOriginalForm* OriginalForm;

// Opens the compose window filled as an answer, owned by `owner`. Until the compose window
// plugs itself in, the request is journalled as WINDOW<TAB>ReplyForm<TAB>open<TAB>reply<TAB>
// sender<TAB>recipient<TAB>subject<TAB>quoted lines joined by "\r".
using TReplyOpener = std::function<void(QWidget* owner, const TReplyFields& reply)>;
void SetReplyOpener(TReplyOpener opener);

}  // namespace zuv
