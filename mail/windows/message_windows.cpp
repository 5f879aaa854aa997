/*
 * Builds the three windows that show a listed message: the message window with its Text, Html and
 * Attachments tabs, the header window and the source window. Each one registers itself in its
 * global pointer when built, and clears that pointer on destruction only while it still points at
 * itself. Each loads its stored layout when built and saves it when destroyed. The message and
 * header windows are filled through their view methods by the message decoding, and are withdrawn
 * from it with TMessageDecoding::Forget before they go. Attachment saves go through
 * TMessageActions, replies through the reply opener, and links through ShellOpen.
 */
#include "mail/windows/message_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <filesystem>
#include <strings.h>

#include "monitor/layout/form_settings.h"
#include "platform/mail/codec.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"
#include "platform/qt/window_wait.h"

namespace zuv {

// Button4Click reuses the source window through OriginalForm instead of building a second one.
TShowMessageForm* ShowMessageForm = nullptr;
TShowHeaderForm* ShowHeaderForm = nullptr;
TOriginalForm* OriginalForm = nullptr;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Empty until SetReplyOpener sets it; while it is empty, Button3Click writes the reply to the
// journal instead of opening it.
TReplyOpener& ReplyOpener() {
    static TReplyOpener opener;
    return opener;
}

void LoadLayout(QWidget* w) { ReportErrors([w] { LoadFormSettings(w); }); }
void SaveLayout(QWidget* w) { ReportErrors([w] { SaveFormSettings(w); }); }

// A read-only text view with both scroll bars and a popup item that switches word wrap.
QPlainTextEdit* TextView(QWidget* parent, const char* wrapCaption, QAction*& wrapItem) {
    // The wrap item is owned by the edit and starts checked, matching the WidgetWidth wrap set
    // here; the custom popup menu holds only that item.
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    wrapItem = new QAction(QString::fromUtf8(wrapCaption), edit);
    wrapItem->setCheckable(true);
    wrapItem->setChecked(true);
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(edit, &QWidget::customContextMenuRequested, edit, [edit, wrapItem](const QPoint& at) {
        QMenu menu;
        menu.addAction(wrapItem);
        menu.exec(edit->mapToGlobal(at));
    });
    return edit;
}

// ToggleWrap flips the check itself, so the triggered handlers of the checkable item first undo
// the flip the trigger made, leaving one net change.
void ToggleWrap(QAction* item, QPlainTextEdit* edit) {
    item->setChecked(!item->isChecked());
    edit->setLineWrapMode(item->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// The extension of a filter entry (counted from 1) whose one pattern is "*.ext", else `other`.
std::string TypeExtension(const std::string& filter, int entry, const std::string& other) {
    const QStringList parts = Q(filter).split('|');
    // Entries take two parts each, caption then pattern. With "Text (*.txt)|*.txt|RTF
    // (*.rtf)|*.rtf", entry 2 gives at = 3, the pattern *.rtf and the result rtf. Entry 0, an
    // entry past the end, or a pattern such as *.txt;*.log or *.* gives `other`.
    const int at = 2 * entry - 1;
    if (entry < 1 || at >= parts.size()) return other;
    const QString pattern = parts[at];
    if (!pattern.startsWith("*.") || pattern.size() < 3 || pattern.contains(';') || pattern.indexOf('*', 1) >= 0)
        return other;
    return pattern.mid(2).toStdString();
}

std::string Joined(const std::vector<std::string>& lines, const char* end) {
    std::string s;
    // Every line, the last one too, gets the terminator: {a, b} with "\n" gives "a\nb\n".
    for (const auto& l : lines) s += l + end;
    return s;
}

QFont ToQFont(const THtmlFont& f) {
    QFont font(Q(f.Name));
    font.setPointSize(f.Size);
    font.setBold(f.Bold);
    font.setUnderline(f.Underline);
    return font;
}

// Sizes of texts from the screen's font metrics.
class TQtMeasure : public THtmlMeasure {
public:
    explicit TQtMeasure(double dpi) : dpi_(dpi) {}
    // Converts points to pixels: size 10 at 96 dpi gives 10 * 96 / 72 = 13.33, rounded to 13.
    int FontHeight(const THtmlFont& font) override { return static_cast<int>(std::lround(font.Size * dpi_ / 72.0)); }
    int TextHeight(const THtmlFont& font, const std::string& text, int width, bool wordWrap) override {
        const QFontMetrics m(ToQFont(font));
        // Without word wrap the box is wide enough that the text never breaks, so the height
        // counts only its hard lines.
        return m.boundingRect(QRect(0, 0, wordWrap ? width : INT_MAX / 4, INT_MAX / 4),
                              (wordWrap ? Qt::TextWordWrap : 0) | Qt::TextExpandTabs, Q(text))
            .height();
    }
    int TextWidth(const THtmlFont& font, const std::string& text) override {
        const QFontMetrics m(ToQFont(font));
        return m.boundingRect(QRect(0, 0, INT_MAX / 4, INT_MAX / 4), Qt::TextExpandTabs, Q(text)).width();
    }

private:
    double dpi_;
};

// A label of a link: blue, underlined, a hand cursor, the target as its hint; a click opens it.
class TLinkLabel : public QLabel {
public:
    TLinkLabel(QWidget* parent, std::function<void()> click) : QLabel(parent), click_(std::move(click)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Only a left release over the label opens the link, so pressing and then dragging off the
        // label cancels the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) click_();
    }

private:
    std::function<void()> click_;
};

}  // namespace

void SetReplyOpener(TReplyOpener opener) { ReplyOpener() = std::move(opener); }

// ---- the message window ----

TShowMessageForm::TShowMessageForm(QWidget* owner, TMessageActions* actions)
    : QWidget(owner, Qt::Tool), actions_(actions) {
    ShowMessageForm = this;
    setObjectName("ShowMessageForm");
    setWindowTitle(QString::fromUtf8("Zobrazení obsahu zprávy"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(367, 404);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(8, 8, 8, 0);
    PageControl1 = new QTabWidget(this);
    top->addWidget(PageControl1, 1);

    // Made without a parent: addTab reparents it into the tab widget.
    RichEdit = TextView(nullptr, "Zalamovat řádky", Zalamovat);
    connect(Zalamovat, &QAction::triggered, this, [this] {
        Zalamovat->setChecked(!Zalamovat->isChecked());  // the trigger toggled it already
        ZalamovatClick();
    });
    PageControl1->addTab(RichEdit, QStringLiteral("Text"));

    ScrollBox = new QScrollArea;
    canvas_ = new QWidget;
    canvas_->setAutoFillBackground(true);
    QPalette white = canvas_->palette();
    white.setColor(QPalette::Window, Qt::white);
    canvas_->setPalette(white);
    ScrollBox->setWidget(canvas_);
    // The canvas keeps the size that RenderHtml and resizeEvent give it, so a drawing taller than
    // the view scrolls.
    ScrollBox->setWidgetResizable(false);
    PageControl1->addTab(ScrollBox, QStringLiteral("Html"));

    auto* attachments = new QWidget;
    auto* av = new QVBoxLayout(attachments);
    auto* splitter = new QSplitter(attachments);
    CheckListBox = new QListWidget(splitter);
    auto* right = new QWidget(splitter);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(new QLabel(QString::fromUtf8("Cílový adresář:"), right));
    folders_ = new QFileSystemModel(this);
    // The tree shows folders only, starting from the file-system root, with just the name column.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    folders_->setRootPath(QStringLiteral("/"));
    DirectoryList = new QTreeView(right);
    DirectoryList->setModel(folders_);
    for (int c = 1; c < folders_->columnCount(); ++c) DirectoryList->hideColumn(c);
    DirectoryList->header()->hide();
    rv->addWidget(DirectoryList);
    // folder_ follows the tree's current item, so attachments are saved to the folder the user
    // clicks.
    connect(DirectoryList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { folder_ = folders_->filePath(index).toStdString(); });
    SetSaveFolder(QDir::homePath().toStdString());
    av->addWidget(splitter, 1);
    CheckBox1 = new QCheckBox(QString::fromUtf8("Vybrat všechny přílohy"), attachments);
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    av->addWidget(CheckBox1);
    PageControl1->addTab(attachments, QString::fromUtf8("Přílohy"));
    // All three tabs start hidden; ShowPage reveals the ones the decoded message has.
    for (int i = 0; i < 3; ++i) PageControl1->setTabVisible(i, false);

    auto* buttons = new QHBoxLayout;
    Button2 = new QPushButton(QString::fromUtf8("&Uložit"), this);
    Button3 = new QPushButton(QString::fromUtf8("&Odpovědět"), this);
    Button4 = new QPushButton(QString::fromUtf8("Zdroj z&právy"), this);
    Button1 = new QPushButton(QString::fromUtf8("&Zavřít"), this);
    for (QPushButton* b : {Button2, Button3, Button4}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(Button1);
    top->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Saving waits in its dialogs and boxes: the window is held meanwhile (TWindowWait).
    connect(Button2, &QPushButton::clicked, this, [this] {
        TWindowWait wait(this);
        ReportErrors([this] { Button2Click(); });
    });
    connect(Button3, &QPushButton::clicked, this, [this] { ReportErrors([this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // Panel 0 shows the message size, panel 1 the attachment count and panel 2 the state text; the
    // progress bar takes the remaining width.
    const int widths[3] = {75, 70, 65};
    for (int i = 0; i < 3; ++i) {
        Panels[i] = new QLabel(StatusBar);
        Panels[i]->setFixedWidth(widths[i]);
        Panels[i]->setFrameShape(QFrame::StyledPanel);
        StatusBar->addWidget(Panels[i]);
    }
    Panels[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Panels[1]->setAlignment(Qt::AlignCenter);
    Progress = new QProgressBar(StatusBar);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    Panels[3] = nullptr;
    StatusBar->addWidget(Progress, 1);
    top->addWidget(StatusBar);
    LoadLayout(this);
}

TShowMessageForm::~TShowMessageForm() {
    // The view leaves the decoding first; after that the drawn HTML widgets are deleted, and then
    // the layout is stored.
    TMessageDecoding::Forget(static_cast<TMessageView*>(this));
    ClearDrawing();
    SaveLayout(this);
    if (ShowMessageForm == this) ShowMessageForm = nullptr;
}

void TShowMessageForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The canvas width follows the viewport on each resize; its height is kept, but never drops
    // below 1.
    if (canvas_) canvas_->resize(ScrollBox->viewport()->width(), std::max(canvas_->height(), 1));
}

void TShowMessageForm::Button1Click() { close(); }

void TShowMessageForm::closeEvent(QCloseEvent* event) {
    // Closed while the attachment save waits: hidden now, closed once the save has returned.
    if (TWindowWait::PutOffClose(this, event)) return;
    QWidget::closeEvent(event);
}

void TShowMessageForm::SetMessage(const TShownMessage& shown, const TListedMessage& item) {
    MessageFrom = shown.From;
    MessageTo = shown.To;
    // Only the address part of the Return-Path is kept, for the reply; an absent one stays empty.
    MessageReturnPath = shown.ReturnPath.empty() ? "" : mail::AddressPart(shown.ReturnPath);
    MessageSubject = shown.Subject;
    SourceLines = shown.SourceLines;
    MessageItem = item;
    Panels[0]->setText(QString::number(shown.Size) + " B");
    // The attachment count is read from the list, so it counts only the attachments added before
    // this call.
    Panels[1]->setText(QString::number(CheckListBox->count()) + QString::fromUtf8(" příloh"));
}

void TShowMessageForm::CheckBox1Click() {
    // Ticking the box checks every attachment; unticking it leaves the checks as they are.
    if (!CheckBox1->isChecked()) return;
    for (int i = 0; i < CheckListBox->count(); ++i) CheckListBox->item(i)->setCheckState(Qt::Checked);
}

void TShowMessageForm::ZalamovatClick() { ToggleWrap(Zalamovat, RichEdit); }

void TShowMessageForm::SetSaveFolder(const std::string& folder) {
    // folder_ is set even when the model has no index for the folder, so saves go there while the
    // tree shows no selection.
    folder_ = folder;
    const QModelIndex index = folders_->index(Q(folder));
    if (index.isValid()) DirectoryList->setCurrentIndex(index);
    // Selecting the tree item above sets folder_ to the model's path through currentChanged; this
    // sets it back to the folder as given.
    folder_ = folder;
}

std::string TShowMessageForm::SaveFolder() const { return folder_; }

bool TShowMessageForm::ChooseSaveFile(const std::string& filter, const std::string& extension, std::string& path) {
    FileDialogRequest request;
    request.caption = "Uložit e-mail";
    request.filter = filter;
    request.save = true;
    // The dialog opens with the type chosen last time, as the dialog keeps it.
    request.filterIndex = saveType_;
    if (!FileDialog(request, path)) return false;
    const bool typeChanged = request.filterIndex != saveType_;
    saveType_ = request.filterIndex;
    // A name without extension takes the chosen type's (else the default one).
    if (std::filesystem::path(path).extension().empty()) path += "." + TypeExtension(filter, saveType_, extension);
    // Example: a typed name "brief" with the RTF type chosen becomes "brief.rtf".
    // SaveDialogTypeChange runs only when the type differs from last time, so otherwise
    // saveRichText_ keeps its earlier value.
    if (typeChanged) SaveDialogTypeChange(path);
    return true;
}

void TShowMessageForm::SaveDialogTypeChange(const std::string& fileName) {
    // Only the text page uses it, and the extension decides: the RTF type with a typed name x.txt
    // writes plain text.
    if (PageControl1->currentIndex() == 0) saveRichText_ = std::filesystem::path(fileName).extension() == ".rtf";
}

void TShowMessageForm::Button2Click() {
    const int page = PageControl1->currentIndex();
    TActionResult failed = TActionResult::Done;
    // The dialog waits, and a view may show another message in this window meanwhile: what
    // is saved is taken before it, as the window showed it when the user asked.
    if (page == 0) {
        std::vector<std::string> lines;
        if (!RichEdit->toPlainText().isEmpty())
            for (const QString& l : RichEdit->toPlainText().split('\n')) lines.push_back(l.toStdString());
        const std::string source = Joined(SourceLines, "\r\n");
        std::string path;
        if (!ChooseSaveFile("Textové soubory (*.txt)|*.txt|Formát RTF (*.rtf)|*.rtf|Pošta outlook (*.eml)|*.eml", "txt",
                            path))
            return;
        const std::string ext = std::filesystem::path(path).extension().string();
        // An .eml file gets the source lines with CRLF endings, whatever the text page shows.
        if (ext == ".eml") {
            WriteFileNoFollow(path, source);
            return;
        }
        // Otherwise the text page's lines go out as RTF or as plain text with \n endings, as
        // saveRichText_ chooses.
        WriteFileNoFollow(path, saveRichText_ ? LinesToRtf(lines) : Joined(lines, "\n"));
    } else if (page == 1) {
        // Nothing is saved when the window holds no HTML lines.
        if (!HtmlLines) return;
        const std::string html = Joined(*HtmlLines, "\n");
        std::string path;
        if (!ChooseSaveFile("HTML soubory(*.htm)|*.htm", "htm", path)) return;
        WriteFileNoFollow(path, html);
    } else if (page == 2) {
        if (!actions_) return;
        // The save holds the watcher's POP3 client as the views do: a check asked for while it
        // waits is refused, and the list stays. The client is let go before an error is shown.
        if (actions_->TakeClient && !actions_->TakeClient()) return;
        struct TRelease {
            TMessageActions* a;
            ~TRelease() {
                if (a->ReleaseClient) a->ReleaseClient();
            }
        } release{actions_};
        // A window closed while the save waits is closed once the save has returned, before
        // the client is let go. The save runs on: it writes what the user asked for.
        TWindowWait wait(this);
        std::vector<int> declined;
        // Declared after the wait, so its destructor runs first, while the window and its list
        // still exist. It restores the cursor and ticks again the attachments the user declined to
        // overwrite, which are unticked only for the save.
        struct TRestore {
            TShowMessageForm* f;
            std::vector<int>& declined;
            bool cursor = false;
            ~TRestore() {
                if (cursor) QApplication::restoreOverrideCursor();
                for (int i : declined) f->CheckListBox->item(i)->setCheckState(Qt::Checked);
            }
        } restore{this, declined};
        // Nothing is asked or changed before the connection check passed.
        auto prepare = [this, &restore, &declined] {
            // A ticked attachment whose file is there already is written over only when allowed.
            for (int i = 0; i < CheckListBox->count(); ++i) {
                QListWidgetItem* item = CheckListBox->item(i);
                const std::string file = (std::filesystem::path(folder_) / item->text().toStdString()).string();
                // symlink_status does not follow links, so a link, even a dangling one, counts as
                // an existing file.
                if (item->checkState() != Qt::Checked || !std::filesystem::exists(std::filesystem::symlink_status(file)))
                    continue;
                // The question defaults to No; declining unticks the item and records its index in
                // declined.
                if (MessageBox("Soubor \"" + file + "\" již existuje. Chcete ho přepsat?", "Dotaz", MsgIcon::Question,
                               MsgButtons::YesNo, MsgResult::No) != MsgResult::Yes) {
                    item->setCheckState(Qt::Unchecked);
                    declined.push_back(i);
                }
            }
            QApplication::setOverrideCursor(Qt::WaitCursor);
            restore.cursor = true;
            // The bar's value goes back to 0 while its maximum is kept.
            ResetProgress(false);
            Panels[2]->setText(QString::fromUtf8("Načítání"));
        };
        TMessageView* shown = actions_->Decoding.MessageWindow;
        // During the save the decoding reports progress and state to this window; afterwards it
        // goes back to the window it reported to before.
        actions_->Decoding.MessageWindow = this;
        const TActionResult result = actions_->SaveAttachments(MessageItem, prepare);
        actions_->Decoding.MessageWindow = shown;
        // restore.cursor is set only inside prepare, so the panels are touched only when the save
        // got as far as prepare.
        if (restore.cursor) {
            // After NotConnected or Gone the state panel returns to Nečinný; other results keep
            // the text the save left there.
            if (result == TActionResult::NotConnected || result == TActionResult::Gone)
                Panels[2]->setText(QString::fromUtf8("Nečinný"));
            Panels[1]->setText(QString::number(CheckListBox->count()) + QString::fromUtf8(" příloh"));
        }
        failed = result;
    }
    // A failed fetch reaches the error box once the watcher's state is restored.
    if (actions_) actions_->Report(failed);
}

void TShowMessageForm::Button3Click() {
    std::vector<std::string> text;
    if (!RichEdit->toPlainText().isEmpty())
        for (const QString& l : RichEdit->toPlainText().split('\n')) text.push_back(l.toStdString());
    // The reply is built from the stored headers, the text page's lines and the captions of the
    // drawn HTML labels.
    const TReplyFields reply = MakeReply(MessageFrom, MessageTo, MessageReturnPath, MessageSubject, text, LabelCaptions());
    if (ReplyOpener()) {
        ReplyOpener()(this, reply);
        return;
    }
    std::string quoted;
    // The quoted lines are joined by \r into one field of the journal record: {"> a", "> b"} gives
    // "> a\r> b".
    for (const auto& l : reply.Quoted) quoted += (quoted.empty() ? "" : "\r") + l;
    Journal().write("WINDOW", {"ReplyForm", "open", "reply", reply.Sender, reply.Recipient, reply.Subject, quoted});
}

void TShowMessageForm::Button4Click() {
    // The source window registers itself in OriginalForm when built; an existing one is only shown
    // and raised.
    if (!OriginalForm) new TOriginalForm(this, &SourceLines);
    OriginalForm->show();
    OriginalForm->raise();
}

void TShowMessageForm::LinkClick(const std::string& target) {
    // Links that IsOpenableLink refuses only get a warning. The others open through ShellOpen
    // after a question that defaults to No.
    if (!IsOpenableLink(target)) {
        MessageBox("Odkaz \"" + target + "\" nelze otevřít: otevírají se jen odkazy http, https a mailto.",
                   "Upozornění", MsgIcon::Warning, MsgButtons::OK);
        return;
    }
    if (MessageBox("Linking to \"" + target + "\"", "Zuv", MsgIcon::Question, MsgButtons::YesNo, MsgResult::No) ==
        MsgResult::Yes)
        ShellOpen(target);
}

void TShowMessageForm::AppendText(const std::string& line) { RichEdit->appendPlainText(Q(line)); }

// The page's value is used as the tab index, which follows the order the tabs were added: text,
// html, attachments.
void TShowMessageForm::ShowPage(TMessagePage page) { PageControl1->setTabVisible(static_cast<int>(page), true); }

void TShowMessageForm::AddAttachment(const std::string& name) {
    auto* item = new QListWidgetItem(Q(name), CheckListBox);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

std::vector<TAttachmentEntry> TShowMessageForm::Attachments() const {
    std::vector<TAttachmentEntry> out;
    for (int i = 0; i < CheckListBox->count(); ++i)
        out.push_back({CheckListBox->item(i)->text().toStdString(), CheckListBox->item(i)->checkState() == Qt::Checked});
    return out;
}

// The value stops at the bar's maximum.
void TShowMessageForm::AdvanceProgress(int64_t by) {
    Progress->setValue(static_cast<int>(std::min<int64_t>(Progress->maximum(), Progress->value() + by)));
}

// The bar's range never becomes 0 to 0, which would show it as busy.
void TShowMessageForm::AddProgressMaximum(int64_t by) {
    progressMaximum_ += by;
    // The running sum is kept in 64 bits; the bar's maximum is that sum held between 1 and
    // INT_MAX.
    Progress->setMaximum(static_cast<int>(std::clamp<int64_t>(progressMaximum_, 1, INT_MAX)));
}

void TShowMessageForm::ResetProgress(bool maximumToo) {
    Progress->setValue(0);
    if (!maximumToo) return;
    progressMaximum_ = 0;
    Progress->setMaximum(1);
}

void TShowMessageForm::SetState(const std::string& text) { Panels[2]->setText(Q(text)); }

void TShowMessageForm::ClearDrawing() {
    // Deletes every widget child of the canvas, that is, the labels and frames RenderHtml drew.
    for (QWidget* w : DrawnControls()) delete w;
}

std::vector<QWidget*> TShowMessageForm::DrawnControls() const {
    std::vector<QWidget*> out;
    for (QObject* o : canvas_->children())
        if (auto* w = qobject_cast<QWidget*>(o)) out.push_back(w);
    return out;
}

std::vector<std::string> TShowMessageForm::LabelCaptions() const {
    std::vector<std::string> out;
    // Link labels are labels too, so they count; the captions come in the canvas's child order.
    for (QWidget* w : DrawnControls())
        if (auto* l = qobject_cast<QLabel*>(w)) out.push_back(l->text().toStdString());
    return out;
}

void TShowMessageForm::RenderHtml(const std::vector<std::string>& htmlLines) {
    ClearDrawing();
    // The layout is 4 pixels narrower than the viewport; it uses the screen's logical dpi, or 96
    // when none is reported.
    const int width = ScrollBox->viewport()->width() - 4;
    TQtMeasure measure(logicalDpiY() > 0 ? logicalDpiY() : 96);
    const THtmlLayout layout = zuv::RenderHtml(htmlLines, width, measure);
    QPalette palette = canvas_->palette();
    palette.setColor(QPalette::Window, layout.Background ? QColor::fromRgb(*layout.Background) : QColor(Qt::white));
    canvas_->setPalette(palette);
    int bottom = 0;
    for (const THtmlItem& item : layout.Items) {
        QWidget* w;
        if (item.Kind == THtmlItem::Rectangle) {
            auto* rect = new QFrame(canvas_);
            rect->setStyleSheet(QStringLiteral("background: white; border: 1px solid rgb(128,128,128);"));
            w = rect;
        } else {
            QLabel* label;
            if (item.Link) {
                // The target is copied so that the click handler keeps its own copy after the
                // layout is gone.
                const std::string target = item.LinkTarget;
                label = new TLinkLabel(canvas_, [this, target] {
                    // The link's questions wait: the window is held meanwhile.
                    TWindowWait wait(this);
                    ReportErrors([this, target] { LinkClick(target); });
                });
                label->setCursor(Qt::PointingHandCursor);
                label->setToolTip(Q(target));
            } else {
                label = new QLabel(canvas_);
            }
            label->setTextFormat(Qt::PlainText);  // mail text is never markup here
            label->setText(Q(item.Caption));
            label->setWordWrap(item.WordWrap);
            label->setFont(ToQFont(item.Font));
            if (item.Font.Color) {
                QPalette p = label->palette();
                p.setColor(QPalette::WindowText, QColor::fromRgb(*item.Font.Color));
                label->setPalette(p);
            }
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = label;
        }
        w->setGeometry(item.Left, item.Top, item.Width, item.Height);
        w->show();
        bottom = std::max(bottom, item.Top + item.Height);
    }
    // The canvas gets the layout width (at least 1) and a height 4 below the lowest item: an item
    // at Top 100 with Height 20 gives 124.
    canvas_->resize(std::max(width, 1), bottom + 4);
    // The warning comes after the drawing, so whatever was laid out is still shown.
    if (layout.Failed)
        MessageBox("Došlo k chybě při dekódování HTML", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
}

// ---- the header window ----

TShowHeaderForm::TShowHeaderForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
    ShowHeaderForm = this;
    setObjectName("ShowHeaderForm");
    setWindowTitle(QString::fromUtf8("Zobrazení záhlaví zprávy"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(338, 342);
    auto* v = new QVBoxLayout(this);
    RichEdit = TextView(this, "Zalamování řádek", Zalamovat);
    connect(Zalamovat, &QAction::triggered, this, [this] {
        Zalamovat->setChecked(!Zalamovat->isChecked());
        ZalamovatClick();
    });
    v->addWidget(RichEdit, 1);
    auto* h = new QHBoxLayout;
    Button1 = new QPushButton(QString::fromUtf8("&Zavřít"), this);
    connect(Button1, &QPushButton::clicked, this, [this] { close(); });
    h->addStretch();
    h->addWidget(Button1);
    v->addLayout(h);
    LoadLayout(this);
}

TShowHeaderForm::~TShowHeaderForm() {
    // The window leaves the decoding as a header view before its widgets go.
    TMessageDecoding::Forget(static_cast<THeaderView*>(this));
    SaveLayout(this);
    if (ShowHeaderForm == this) ShowHeaderForm = nullptr;
}

void TShowHeaderForm::AppendHeaderLine(const std::string& line) { RichEdit->appendPlainText(Q(line)); }

void TShowHeaderForm::ZalamovatClick() { ToggleWrap(Zalamovat, RichEdit); }

// ---- the source window ----

TOriginalForm::TOriginalForm(QWidget* owner, const std::vector<std::string>* sourceLines) : QWidget(owner, Qt::Window) {
    // A separate top-level window (Qt::Window), not a tool window like the other two.
    OriginalForm = this;
    setObjectName("OriginalForm");
    setWindowTitle(QString::fromUtf8("Zdroj zprávy"));
    setToolTip(QString::fromUtf8("Originální výpis zprávy"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(480, 400);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    v->addWidget(RichEdit1);
    LoadLayout(this);
    // The lines are copied at construction and joined by \n without a trailing one: {a, b} gives
    // "a\nb". The cursor goes to the start so the view opens at the top.
    if (sourceLines) {
        QString text;
        for (const auto& l : *sourceLines) text += Q(l) + '\n';
        if (text.endsWith('\n')) text.chop(1);
        RichEdit1->setPlainText(text);
        RichEdit1->moveCursor(QTextCursor::Start);
    }
}

TOriginalForm::~TOriginalForm() {
    SaveLayout(this);
    if (OriginalForm == this) OriginalForm = nullptr;
}

}  // namespace zuv
