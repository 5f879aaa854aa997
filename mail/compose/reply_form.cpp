#include "mail/compose/reply_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <filesystem>
#include <optional>

#include "mail/accounts/accounts.h"
#include "monitor/layout/form_settings.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"
#include "platform/qt/window_wait.h"

namespace zuv {

TReplyForm* ReplyForm = nullptr;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TReplyForm::TReplyForm(QWidget* owner, std::string defaultAccount, std::function<bool()> ensureConnection)
    : QWidget(owner, Qt::Tool), ensureConnection_(std::move(ensureConnection)) {
    ReplyForm = this;
    setObjectName("ReplyForm");
    setWindowTitle(QStringLiteral("Psaní nové zprávy"));
    setAttribute(Qt::WA_DeleteOnClose);
    LoadFormSettings(this);
    // A restored width stays; the client height is always 403 (the controls are laid out for
    // the designed width of 470).
    const int width = testAttribute(Qt::WA_Resized) ? this->width() : 470;
    const int w = 470;
    Panel = new QFrame(this);
    Panel->setGeometry(0, 0, w, 359);
    auto label = [this](const char* text, int x, int y, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), Panel);
        l->move(x, y);
        l->adjustSize();
        l->setBuddy(buddy);
    };
    ComboBox1 = new QComboBox(Panel);
    ComboBox1->setEditable(true);
    ComboBox1->setGeometry(130, 8, 200, 23);
    label("Odeslat přes účet:", 8, 12, ComboBox1);
    Edit1 = new QLineEdit(Panel);
    Edit1->setGeometry(130, 36, 200, 23);
    label("Odesilatel zprávy:", 8, 40, Edit1);
    Edit2 = new QLineEdit(Panel);
    Edit2->setGeometry(130, 64, 200, 23);
    label("Příjemce zprávy:", 8, 68, Edit2);
    Edit3 = new QLineEdit(Panel);
    Edit3->setGeometry(130, 92, w - 138, 23);
    label("Předmět zprávy:", 8, 96, Edit3);
    Memo1 = new QPlainTextEdit(Panel);
    Memo1->setGeometry(8, 138, w - 16, 168);
    label("Zpráva:", 8, 120, Memo1);
    ListView = new QListWidget(Panel);
    ListView->setViewMode(QListView::ListMode);
    ListView->setFlow(QListView::LeftToRight);
    ListView->setWrapping(true);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setGeometry(8, 330, w - 50, 25);
    label("Přílohy:", 8, 312, ListView);
    Button3 = new QPushButton(QStringLiteral("..."), Panel);
    Button3->setGeometry(w - 38, 330, 30, 25);
    Button1 = new QPushButton(QStringLiteral("&Odeslat"), Panel);
    Button1->setGeometry(w - 118, 8, 110, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Z&rušit"), Panel);
    Button2->setGeometry(w - 118, 38, 110, 25);
    Button6 = new QPushButton(QStringLiteral("&Nová zpráva"), this);
    Button6->setGeometry(w - 240, 370, 110, 25);
    Button4 = new QPushButton(QStringLiteral("&Zavřít"), this);
    Button4->setGeometry(w - 118, 370, 110, 25);
    resize(width, 403);

    connect(ComboBox1, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ComboBox1Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connect(Button4, &QPushButton::clicked, this, [this] { close(); });

    for (const std::string& name : TMailEntries().SmtpAccountNames()) ComboBox1->addItem(Q(name));
    ComboBox1->setCurrentIndex(-1);
    if (ComboBox1->count() > 0) {
        for (int i = 0; i < ComboBox1->count(); ++i)
            if (ComboBox1->itemText(i).compare(Q(defaultAccount), Qt::CaseInsensitive) == 0) ComboBox1->setCurrentIndex(i);
        ComboBox1Change();
    }
}

TReplyForm::~TReplyForm() {
    try {
        SaveFormSettings(this);
    } catch (...) {
        HandleApplicationException();
    }
    if (ReplyForm == this) ReplyForm = nullptr;
}

void TReplyForm::ComboBox1Change() {
    const int i = ComboBox1->currentIndex();
    Engine.ChooseAccount(i >= 0 ? ComboBox1->itemText(i).toStdString() : std::string());
}

bool TReplyForm::Button1Click() {
    // Pressed again while the send waits: nothing happens.
    if (sending_) return false;
    Engine.Sender = Edit1->text().toStdString();
    Engine.Recipient = Edit2->text().toStdString();
    Engine.Subject = Edit3->text().toStdString();
    Engine.Body.clear();
    const QString body = Memo1->toPlainText();
    if (!body.isEmpty())
        for (const QString& line : body.split('\n')) Engine.Body.push_back(line.toStdString());
    // The send the user asked for goes on, the dial before it included, whoever closes the
    // window or its owner meanwhile: it tells its result (the failure box whether or not the
    // window is still seen), and the close is carried out after it. Only the program's end
    // cuts it.
    std::optional<TWindowWait> wait(std::in_place, this, std::function<void()>{}, TWindowWait::TOnClose::GoOn);
    bool sent = false;
    {
        sending_ = true;
        struct TSent {
            bool& sending;
            ~TSent() { sending = false; }
        } done{sending_};
        if (ensureConnection_ && !ensureConnection_()) return false;
        if (wait->Going()) return false;
        // A sender that is not one address fails the send before anything goes out (the engine
        // guards the envelope), with the box of any failed send and the question that follows it.
        Engine.EnsureConnection = nullptr;
        Engine.Visible = [this] { return isVisible(); };
        sent = Engine.Send();
        // Cut by the program's end, or the window or its owner closed meanwhile (the close
        // follows now): no question follows.
        if (wait->Going() || wait->Closed()) return sent;
    }
    if (!isVisible()) return sent;
    const MsgResult another =
        MessageBox("Chcete napsat další zprávu?", "Dotaz", MsgIcon::Question, MsgButtons::YesNo, MsgResult::No);
    if (wait->Going()) return sent;
    // Answered: the window's own close below ends the session with QUIT.
    wait.reset();
    if (another == MsgResult::Yes) Button6Click();
    else close();
    return sent;
}

void TReplyForm::Button2Click() {
    TWindowWait wait(this, [this] { Engine.Smtp.Abort(); });
    if (!Engine.Smtp.Reset() && !Engine.Smtp.Aborted())
        MessageBox("Odesílání pošty nemohlo být zrušeno", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
}

void TReplyForm::Button3Click() {
    // The file dialog waits: the window is held meanwhile.
    TWindowWait wait(this);
    FileDialogRequest request;
    request.caption = "Přílohy";
    request.filter = "Všechny soubory (*.*)|*.*";
    request.multiple = true;
    std::string paths;
    if (!FileDialog(request, paths) || wait.Going()) return;
    // The chosen files, one a line.
    for (size_t at = 0; at < paths.size();) {
        const size_t end = std::min(paths.find('\n', at), paths.size());
        if (end > at) AddAttachment(paths.substr(at, end - at));
        at = end + 1;
    }
}

void TReplyForm::AddAttachment(const std::string& path) {
    static QFileIconProvider icons;
    auto* item = new QListWidgetItem(icons.icon(QFileInfo(Q(path))), Q(std::filesystem::path(path).filename().string()));
    ListView->addItem(item);
    Engine.AttachmentPaths.push_back(path);
    ArrangeAttachmentList();
}

void TReplyForm::RemoveSelectedAttachments() {
    for (int i = ListView->count() - 1; i >= 0; --i) {
        if (!ListView->item(i)->isSelected()) continue;
        delete ListView->takeItem(i);
        if (i < static_cast<int>(Engine.AttachmentPaths.size()))
            Engine.AttachmentPaths.erase(Engine.AttachmentPaths.begin() + i);
    }
    ArrangeAttachmentList();
}

void TReplyForm::ArrangeAttachmentList() {
    ListView->setFixedHeight(25);
    ListView->doItemsLayout();
    int h = 21;
    if (ListView->count() > 0) {
        const QRect last = ListView->visualItemRect(ListView->item(ListView->count() - 1));
        h = std::max(21, last.bottom() + 1 + ListView->verticalScrollBar()->value());
    }
    if (h == 25) return;
    ListView->setFixedHeight(h + 4);
    Panel->setFixedHeight(h + 338);
    Button6->move(Button6->x(), h + 349);
    Button4->move(Button4->x(), h + 349);
    resize(width(), h + 382);
}

void TReplyForm::Button6Click() {
    // Refused while a send waits, as "Odeslat" is: what the user writes meanwhile would be
    // wiped when the send ends (its question, or the close that follows it).
    if (sending_) return;
    Engine.Clear();
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    Memo1->clear();
    for (int i = ListView->count() - 1; i >= 0; --i) delete ListView->takeItem(i);
}

void TReplyForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && ListView->hasFocus()) {
        RemoveSelectedAttachments();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TReplyForm::closeEvent(QCloseEvent* event) {
    if (TWindowWait::PutOffClose(this, event)) {
        // The window is on its way out: the next compose window is a new one.
        if (ReplyForm == this) ReplyForm = nullptr;
        return;
    }
    {
        // The session's QUIT waits; the owner closed meanwhile ends it.
        TWindowWait wait(this, [this] { Engine.Smtp.Abort(); });
        Engine.Close();
    }
    event->accept();
}

void OpenReplyForm(QWidget* owner, const std::string& defaultAccount, std::function<bool()> ensureConnection,
                   const TReplyFill* fill) {
    if (!ReplyForm) new TReplyForm(owner, defaultAccount, std::move(ensureConnection));
    else if (ReplyForm->Sending()) {
        // A send waits: the window keeps the message it sends, and is only brought forward.
        ReplyForm->show();
        ReplyForm->raise();
        return;
    } else if (ReplyForm->isVisible() && !fill) {
        ReplyForm->Button6Click();
    }
    if (fill) {
        // An answer fills the fields and adds its lines below the text the window holds; its
        // attachments stay.
        ReplyForm->Edit1->setText(Q(fill->Sender));
        ReplyForm->Edit2->setText(Q(fill->Recipient));
        ReplyForm->Edit3->setText(Q(fill->Subject));
        QTextCursor end(ReplyForm->Memo1->document());
        end.movePosition(QTextCursor::End);
        bool first = ReplyForm->Memo1->document()->isEmpty();
        for (const auto& l : fill->Body) {
            if (!first) end.insertBlock();
            end.insertText(Q(l));
            first = false;
        }
    }
    ReplyForm->show();
    ReplyForm->raise();
}

}  // namespace zuv
