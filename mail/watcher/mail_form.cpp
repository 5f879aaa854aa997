#include "mail/watcher/mail_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTextCursor>
#include <QTreeWidget>
#include <QPlainTextEdit>

#include "mail/compose/reply_form.h"
#include "mail/message/message_actions.h"
#include "mail/notice/info_message_mail_form.h"
#include "mail/settings/setting_mail_form.h"
#include "mail/watcher/mail_notice.h"
#include "mail/windows/message_windows.h"
#include "monitor/layout/form_settings.h"
#include "platform/base/format.h"
#include "monitor/tray/tray_icon.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"
#include "platform/mail/transport.h"
#include "platform/qt/window_wait.h"

namespace zuv {

TMailForm* MailForm = nullptr;

TMailFormActions& MailFormActions() {
    static TMailFormActions actions;
    return actions;
}

namespace {

// The state pictures: an envelope in the colour of its state.
QIcon StateImage(int icon) {
    static const QColor colours[] = {QColor(160, 160, 160), QColor(240, 200, 40), QColor(60, 120, 220),
                                     QColor(40, 170, 80), QColor(250, 250, 250)};
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(colours[icon >= 0 && icon < 5 ? icon : 0]);
    p.drawRect(1, 3, 14, 10);
    p.drawLine(1, 3, 8, 9);
    p.drawLine(15, 3, 8, 9);
    if (icon == siForward) {
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(5, 11, 11, 11);
    }
    p.end();
    return QIcon(pm);
}

// A command another window replaced, else its own handling (or only the journal line).
void Run(const char* name, const std::function<void(TMailForm&)>& action, TMailForm& form,
         const std::function<void()>& own = {}) {
    if (action) action(form);
    else if (own) own();
    else Journal().write("MAILACTION", {name});
}

// The new-mail notice window behind the check's and the rules' notices.
class TNoticeWindow : public TMailNoticeWindow {
public:
    QWidget* owner = nullptr;
    TInfoMessageMailForm& Window() const {
        if (!InfoMessageMailForm) new TInfoMessageMailForm(owner);
        return *InfoMessageMailForm;
    }
    std::string Text() const override { return InfoMessageMailForm ? InfoMessageMailForm->Text() : std::string(); }
    void SetText(const std::string& text) override { Window().SetText(text); }
    bool IsVisible() const override { return InfoMessageMailForm && InfoMessageMailForm->isVisible(); }
    void FormShow() override { Window().FormShow(); }
    void Show() override {
        Window().show();
        Window().raise();
    }
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

TListedMessage Listed(const TMailWatcher& w) {
    const TMessageRow& r = w.Rows[static_cast<size_t>(w.Selected)];
    return {r.Item->AccountName, r.Item->MessageNumber, r.From, r.Subject, r.Date, r.Item->UniqueId, r.Item->IdRepeated};
}

}  // namespace

TMailForm::TMailForm(QWidget* owner, TRasConnectionsList* connections, TSettingMail* settings)
    : QMainWindow(owner, Qt::Window),
      Watcher(connections, settings, [] { QCoreApplication::processEvents(); }),
      settings_(settings),
      connections_(connections) {
    MailForm = this;
    SetSettingMailWatcherSource([]() -> TSettingMailWatcher* { return MailForm; });
    // A message's answer opens the compose window filled.
    SetReplyOpener([](QWidget* replyOwner, const TReplyFields& reply) {
        TReplyFill fill{reply.Sender, reply.Recipient, reply.Subject, reply.Quoted};
        TMailForm* form = MailForm;
        OpenReplyForm(replyOwner, form && form->settings_ ? form->settings_->SmtpServer : std::string(),
                      [form] { return MailForm == form && form ? form->Watcher.EnsureDialupConnection() : true; }, &fill);
    });
    SetMailNoticeFactory([](QWidget* noticeOwner) -> TMailNoticeWindow* {
        static TNoticeWindow notice;
        notice.owner = noticeOwner;
        return &notice;
    });
    setObjectName("MailForm");
    setWindowTitle(QStringLiteral("Kontrola došlé pošty"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The mail clients wait with the window messages running.
    if (!MailPumpHook()) SetMailPumpHook([] { QCoreApplication::processEvents(); });
    Watcher.View = this;
    Watcher.NoticeOwner = this;
    // The header lines a check decodes reach an open header window, as those of the views do.
    Watcher.Mime1.OnHeaderLine = [this] {
        if (ShowHeaderForm) ShowHeaderForm->AppendHeaderLine(Watcher.Mime1.CurrentData());
    };
    BuildControls();

    TryIcon = std::make_unique<TTryIcon>("TryIcon", this, nullptr);
    TryIcon->PopupRight = PM;
    TryIcon->OnDblClick = [this] { ObnovitClick(); };
    TrayIconChanged();

    Watcher.FormCreate();
    Button1->setEnabled(Watcher.EmailClientEnabled);
    LoadFormSettings(this);
    Refresh();
}

TMailForm::~TMailForm() {
    // Freed with its owner at the program's end: nothing is closed any more.
    TWindowWait::KeepOpen(this);
    netHold_.reset();
    Watcher.View = nullptr;
    actions_.reset();
    Watcher.Timer.SetEnabled(false);
    try {
        SaveFormSettings(this);
    } catch (...) {
        HandleApplicationException();
    }
    if (MailForm == this) MailForm = nullptr;
}

void TMailForm::BuildControls() {
    resize(720, 380);
    auto* file = menuBar()->addMenu(QStringLiteral("&Soubor"));
    file->addAction(QStringLiteral("Zk&ontrolovat"), this, [this] { Zkontrolovat1Click(); });
    file->addAction(QStringLiteral("&E-mail klient"), this, [this] { EmailKlientClick(); });
    file->addAction(QStringLiteral("&Nová zpráva"), QKeySequence(Qt::CTRL | Qt::Key_N), this, [this] { NovaZpravaClick(); });
    file->addSeparator();
    file->addAction(QStringLiteral("&Konec"), this, [this] { KonecClick(); });
    auto* view = menuBar()->addMenu(QStringLiteral("&Zobrazit"));
    HlavniNabidka = view->addAction(QStringLiteral("&Hlavní nabídka"), this, [this] { HlavniNabidkaClick(); });
    HlavniNabidka->setCheckable(true);
    HlavniNabidka->setChecked(true);
    StavovyRadek = view->addAction(QStringLiteral("&Stavový řádek"), this, [this] { StavovyRadekClick(); });
    StavovyRadek->setCheckable(true);
    StavovyRadek->setChecked(true);
    view->addSeparator();
    view->addAction(QStringLiteral("S&krýt"), QKeySequence(Qt::Key_F12), this, [this] { SkrytClick(); });
    view->addSeparator();
    view->addAction(QStringLiteral("&Záhlaví zprávy"), QKeySequence(Qt::CTRL | Qt::Key_Z), this,
                    [this] { Run("ShowHeader", MailFormActions().ShowHeader, *this, [this] { Zobrazitzhlavzprvy1Click(); }); });
    view->addAction(QStringLiteral("&Obsah zprávy"), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                    [this] { Run("ShowContent", MailFormActions().ShowContent, *this, [this] { Zobrazitobsahzprvy1Click(); }); });
    view->addSeparator();
    view->addAction(QStringLiteral("&Nastavení"), this, [this] { NastaveniClick(); });

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    setCentralWidget(Panel1);
    auto label = [this](const char* text, int x, int y, QWidget* buddy = nullptr) {
        auto* l = new QLabel(QString::fromUtf8(text), Panel1);
        l->move(x, y);
        l->adjustSize();
        if (buddy) l->setBuddy(buddy);
        return l;
    };
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setGeometry(82, 8, 150, 23);
    label("Na &serveru", 8, 12, ComboBox1);
    label("je celkem", 242, 12);
    Edit4 = new QLineEdit(Panel1);
    Edit4->setObjectName("Edit4");
    Edit4->setReadOnly(true);
    Edit4->setGeometry(306, 8, 48, 23);
    label("nových zpráv o velikosti", 362, 12);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName("Edit1");
    Edit1->setReadOnly(true);
    Edit1->setGeometry(516, 8, 70, 23);
    label("bajtů", 592, 12);
    label("Záhlaví zpráv:", 8, 40);
    ListView1 = new QTreeWidget(Panel1);
    ListView1->setObjectName("ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("Server"), QStringLiteral("Odesílatel"), QStringLiteral("Záhlaví"),
                                QStringLiteral("Datum")});
    ListView1->setColumnWidth(0, 110);
    ListView1->setColumnWidth(1, 200);
    ListView1->setColumnWidth(2, 190);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    Button1 = new QPushButton(QStringLiteral("&E-mail klient"), Panel1);
    Button3 = new QPushButton(QStringLiteral("&Zavřít"), Panel1);
    Button5 = new QPushButton(QStringLiteral("&Obnovit"), Panel1);
    for (QPushButton* b : {Button1, Button3, Button5}) b->resize(96, 25);

    RowPopup = new QMenu(this);
    RowPopup->addAction(QStringLiteral("Zobrazit záhlaví zprávy"), this,
                        [this] { Run("ShowHeader", MailFormActions().ShowHeader, *this, [this] { Zobrazitzhlavzprvy1Click(); }); });
    RowPopup->addAction(QStringLiteral("Zobrazit obsah zprávy"), this,
                        [this] { Run("ShowContent", MailFormActions().ShowContent, *this, [this] { Zobrazitobsahzprvy1Click(); }); });
    RowPopup->addAction(QStringLiteral("Smazat zprávu"), this,
                        [this] { Run("DeleteMessage", MailFormActions().DeleteMessage, *this, [this] { Smazatzprvu1Click(); }); });
    PM = new QMenu(this);
    connect(PM, &QMenu::aboutToShow, this, [this] { BuildTrayMenu(); });
    BuildTrayMenu();

    statusBar()->showMessage(Q(Watcher.Status));

    connect(Button1, &QPushButton::clicked, this, [this] { EmailKlientClick(); });
    connect(Button3, &QPushButton::clicked, this, [this] { ZavritClick(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Zkontrolovat1Click(); });
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        Watcher.ChooseEntry(index);
        Watcher.ComboBox1Change();
    });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });
    connect(ListView1, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { RowPopup->popup(ListView1->viewport()->mapToGlobal(pos)); });
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (!filling_) Watcher.Selected = ListView1->indexOfTopLevelItem(ListView1->currentItem());
    });
    ArrangeControls();
}

void TMailForm::ArrangeControls() {
    if (!Panel1) return;
    const int w = Panel1->width(), h = Panel1->height();
    const int top = h - 10 - Button5->height();
    Button3->move(w - 16 - Button3->width(), top);
    Button5->move(w - 2 * Button5->width() - 22, top);
    Button1->move(8, top);
    ListView1->setGeometry(8, 58, std::max(0, w - 16), std::max(0, top - 8 - 58));
}

void TMailForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ArrangeControls();
}

// ---- showing the model ---------------------------------------------------------------------------

void TMailForm::Refresh() {
    FillCounts();
    FillRows();
    statusBar()->showMessage(Q(Watcher.Status));
}

void TMailForm::FillRows() {
    rowsDirty_ = false;
    lastFill_.start();
    filling_ = true;
    ListView1->clear();
    QList<QTreeWidgetItem*> items;
    for (const TMessageRow& r : Watcher.Rows) {
        auto* item = new QTreeWidgetItem({Q(r.Server), Q(r.From), Q(r.Subject), Q(r.Date)});
        item->setIcon(0, StateImage(r.Image));
        items.push_back(item);
    }
    ListView1->addTopLevelItems(items);
    if (Watcher.Selected >= 0 && Watcher.Selected < items.size()) {
        ListView1->setCurrentItem(items[Watcher.Selected]);
        ListView1->scrollToItem(items[Watcher.Selected]);
    }
    filling_ = false;
}

void TMailForm::FillCounts() {
    ComboBox1->clear();
    for (const TPopServer& s : Watcher.Servers) ComboBox1->addItem(Q(s.AccountName));
    ComboBox1->setCurrentIndex(Watcher.ItemIndex);
    Edit4->setText(Q(Watcher.Edit4));
    Edit1->setText(Q(Watcher.Edit1));
}

void TMailForm::StatusChanged() { statusBar()->showMessage(Q(Watcher.Status)); }

void TMailForm::RowsChanged() {
    // Rows come one by one during a check: the list is filled once the window messages run.
    // The check lets them run after every message, and each filling makes the whole list
    // again; meanwhile the list is filled a few times a second, not for every row (which
    // would cost the square of the rows). The end of the check fills it (CountsChanged).
    rowsDirty_ = true;
    if (refreshQueued_) return;
    refreshQueued_ = true;
    int delay = 0;
    if (Watcher.NetworkBusy() && lastFill_.isValid() && lastFill_.elapsed() < kBusyFillMs)
        delay = kBusyFillMs - static_cast<int>(lastFill_.elapsed());
    QTimer::singleShot(delay, this, [this] {
        refreshQueued_ = false;
        if (rowsDirty_) FillRows();
    });
}

void TMailForm::CountsChanged() {
    FillCounts();
    if (rowsDirty_) FillRows();
    else if (Watcher.Selected >= 0 && Watcher.Selected < ListView1->topLevelItemCount()) {
        filling_ = true;
        ListView1->setCurrentItem(ListView1->topLevelItem(Watcher.Selected));
        ListView1->scrollToItem(ListView1->topLevelItem(Watcher.Selected));
        filling_ = false;
    }
}

void TMailForm::TrayIconChanged() {
    if (TryIcon) TryIcon->SetIcon(StateImage(Watcher.TrayIcon), StateIconName(Watcher.TrayIcon));
}

void TMailForm::TrayHintChanged() {
    if (TryIcon) TryIcon->SetHint(Watcher.TrayHint);
}

void TMailForm::ShowWatcher() {
    if (TryIcon) TryIcon->SetTaskHide(false);
    show();
    raise();
}

void TMailForm::NetworkTaken() {
    // The window is held while the operation waits. Closed meanwhile, it hides and the
    // operation runs on to its end without a word (closeEvent marks the watcher closed); the
    // close is carried out after it.
    netHold_ = std::make_unique<TWindowWait>(this);
}

void TMailForm::NetworkIdle() { netHold_.reset(); }

void TMailForm::BuildTrayMenu() {
    PM->clear();
    for (size_t i = 0; i < Watcher.PM.size(); ++i) {
        const TTrayMenuItem& item = Watcher.PM[i];
        if (item.Kind == TTrayMenuItem::Separator) {
            PM->addSeparator();
            continue;
        }
        if (item.Kind == TTrayMenuItem::Address) {
            QMenu* sub = PM->addMenu(Q(item.Caption));
            for (const TTrayLink& link : item.Links) {
                const int tag = link.Tag;
                sub->addAction(Q(link.Caption), this, [this, tag] { MessageMenuClick(tag); });
            }
            continue;
        }
        QAction* a = PM->addAction(Q(item.Caption));
        const std::string caption = item.Caption;
        if (caption == "Obnovit") {
            PM->setDefaultAction(a);
            connect(a, &QAction::triggered, this, [this] { ObnovitClick(); });
        } else if (caption == "Zkontrolovat") {
            connect(a, &QAction::triggered, this, [this] { Zkontrolovat1Click(); });
        } else if (caption == "E-mail klient") {
            a->setEnabled(!Watcher.Settings().EmailClient.empty());
            connect(a, &QAction::triggered, this, [this] { EmailKlientClick(); });
        } else if (caption == "Nová zpráva") {
            connect(a, &QAction::triggered, this, [this] { NovaZpravaClick(); });
        } else if (caption == "Možnosti") {
            a->setProperty("Tag", 1);
            connect(a, &QAction::triggered, this, [this] { NastaveniClick(); });
        } else if (caption == "Ukončit") {
            connect(a, &QAction::triggered, this, [this] { ZavritClick(); });
        }
    }
}

// ---- commands ------------------------------------------------------------------------------------------

void TMailForm::Zkontrolovat1Click() { Watcher.Zkontrolovat1Click(); }

void TMailForm::EmailKlientClick() {
    // A missing command is said in a box, which waits.
    TWindowWait wait(this);
    Watcher.RunCommand(Watcher.Settings().EmailClient);
    Watcher.SetTrayIcon(siOld);
}

void TMailForm::NovaZpravaClick() {
    Run("NewMessage", MailFormActions().NewMessage, *this, [this] {
        OpenReplyForm(this, settings_ ? settings_->SmtpServer : std::string(),
                      [this] { return Watcher.EnsureDialupConnection(); });
    });
}

void TMailForm::NastaveniClick() {
    Run("OpenSettings", MailFormActions().OpenSettings, *this, [this] { ShowSettingMailForm(this, settings_, connections_); });
}

void TMailForm::KonecClick() { close(); }

void TMailForm::ZavritClick() {
    // A session in use by a waiting operation is left to it: that operation ends it.
    if (Watcher.ActiveCount() > 0 && !Watcher.NetworkBusy()) {
        // The window hides at once and its close follows the QUIT, as a close during any wait
        // does: opened again meanwhile, it stays.
        TWindowWait wait(this);
        close();
        Watcher.Pop3.Quit();
        return;
    }
    close();
}

void TMailForm::SkrytClick() { HideToTray(); }

void TMailForm::HideToTray() {
    if (!TTryIcon::TrayAvailable()) {
        showMinimized();
        return;
    }
    TryIcon->SetTaskHide(true);
    hide();
}

void TMailForm::ObnovitClick() {
    TryIcon->SetTaskHide(false);
    show();
    raise();
    Watcher.SetTrayIcon(siOld);
}

void TMailForm::OpenFromDesk() {
    if (TWindowWait::KeepOpen(this) || Watcher.Closed) {
        // Closed while a wait ran in it, and opened again before the wait returned: the window
        // stays, the waits go on as if it had not been closed, and its timer runs as a newly
        // opened watcher's does.
        Watcher.Closed = false;
        Watcher.SetTimerEnabled(Watcher.ActiveCount() > 0);
    }
    if (Watcher.ItemIndex < 0) Watcher.ChooseEntry(0);
    show();
    raise();
    activateWindow();
}

void TMailForm::StavovyRadekClick() {
    statusBar()->setVisible(StavovyRadek->isChecked());
    ArrangeControls();
}

void TMailForm::HlavniNabidkaClick() {
    // The item changes only its own check mark: the menu bar holds the item itself.
}

void TMailForm::MessageMenuClick(int tag) {
    if (tag >= 0 && tag < static_cast<int>(Watcher.Rows.size())) {
        Watcher.Selected = tag;
        CountsChanged();
        Run("ShowContent", MailFormActions().ShowContent, *this, [this] { Zobrazitobsahzprvy1Click(); });
    }
}

void TMailForm::ListView1DblClick() {
    if (SelectedItem()) Run("ShowContent", MailFormActions().ShowContent, *this, [this] { Zobrazitobsahzprvy1Click(); });
}

const TMessageItem* TMailForm::SelectedItem() const {
    const int i = Watcher.Selected;
    if (i < 0 || i >= static_cast<int>(Watcher.Rows.size()) || !Watcher.Rows[static_cast<size_t>(i)].Item) return nullptr;
    return &*Watcher.Rows[static_cast<size_t>(i)].Item;
}

// ---- message actions ------------------------------------------------------------------------------

TMessageActions& TMailForm::Actions() {
    if (!actions_) {
        actions_ = std::make_unique<TMessageActions>(Watcher.Pop3);
        actions_->EnsureDialupConnection = [this] { return Watcher.EnsureDialupConnection(); };
        actions_->SetStatus = [this](const std::string& text) { Watcher.SetStatus(text); };
        actions_->IdleStatus = [this] {
            const int total = Watcher.Servers.empty() ? 0 : Watcher.Servers.front().MessageCount;
            return "Nečinný - Celkem je " + std::to_string(total) + " nových zpráv";
        };
        // After the closing steps: a command the client failed reaches the application error
        // box; nothing is reported once the watcher is closing or the program ends.
        actions_->MayReport = [this] { return !Watcher.Closed && !Watcher.Aborted(); };
        actions_->ReportFailure = [](const std::string& error) { ReportApplicationError(error); };
        // The attachment save of the message window holds the client as the views do.
        actions_->TakeClient = [this] { return Watcher.BeginNetworkUse(); };
        actions_->ReleaseClient = [this] { Watcher.EndNetworkUse(); };
    }
    return *actions_;
}

namespace {

// A view's mode flag, on while the view runs; an error that ends the view leaves it off.
class TModeOn {
public:
    explicit TModeOn(bool& flag) : flag_(flag) { flag_ = true; }
    ~TModeOn() { flag_ = false; }
    TModeOn(const TModeOn&) = delete;
    TModeOn& operator=(const TModeOn&) = delete;

private:
    bool& flag_;
};

}  // namespace

void TMailForm::Zobrazitzhlavzprvy1Click() {
    if (!SelectedItem()) return;
    TActionResult result;
    {
        TMailWatcher::TNetworkUse use(Watcher);
        if (!use) return;
        const TListedMessage listed = Listed(Watcher);
        TMessageActions& a = Actions();
        {
            TModeOn mode(Watcher.HeaderViewMode);
            // Nothing is made or emptied before the connection check passed.
            result = a.HeaderView(listed, [this, &a] {
                if (!ShowHeaderForm) new TShowHeaderForm(this);
                ShowHeaderForm->RichEdit->clear();
                a.Decoding.HeaderWindow = ShowHeaderForm;
            });
        }
        if (result == TActionResult::Done && ShowHeaderForm && !Watcher.Closed) {
            ShowHeaderForm->RichEdit->moveCursor(QTextCursor::Start);
            ShowHeaderForm->show();
            ShowHeaderForm->raise();
        }
    }
    // The view has ended and the client is free: a check may run while the error box waits.
    TWindowWait wait(this);
    Actions().Report(result);
}

void TMailForm::Zobrazitobsahzprvy1Click() {
    if (!SelectedItem()) return;
    TActionResult result;
    {
        TMailWatcher::TNetworkUse use(Watcher);
        if (!use) return;
        const TListedMessage listed = Listed(Watcher);
        const int row = Watcher.Selected;
        TMessageActions& a = Actions();
        TContentViewSteps steps;
        // Nothing is made, emptied or marked before the connection check passed.
        steps.Prepare = [this, &a] {
            if (!ShowMessageForm) new TShowMessageForm(this, &a);
            // A window shown again starts with an empty text page and progress.
            ShowMessageForm->ResetProgress(!a.Decoding.SaveAttachmentsMode);
            ShowMessageForm->RichEdit->clear();
            a.Decoding.MessageWindow = ShowMessageForm;
            ShowMessageForm->HtmlLines = &a.Decoding.HtmlLines;
        };
        // The row is marked read before the message is fetched, even when it is not shown then.
        steps.LoggedOut = [this, row] {
            // The list stays as it is while this view holds the client (a check waits for it).
            Watcher.Rows[static_cast<size_t>(row)].Image = siReaded;
            RowsChanged();
        };
        TShownMessage shown;
        {
            TModeOn mode(Watcher.ContentViewMode);
            result = a.ContentView(listed, shown, steps);
        }
        if (result == TActionResult::Done && ShowMessageForm && !Watcher.Closed) {
            // A window closed while a wait of its own runs is shown again: it stays open.
            TWindowWait::KeepOpen(ShowMessageForm);
            ShowMessageForm->SetMessage(shown, listed);
            ShowMessageForm->show();
            ShowMessageForm->raise();
        }
    }
    // The view has ended and the client is free: a check may run while the error box waits.
    TWindowWait wait(this);
    Actions().Report(result);
}

void TMailForm::Smazatzprvu1Click() {
    if (!SelectedItem()) return;
    bool deleted = false;
    {
        TMailWatcher::TNetworkUse use(Watcher);
        if (!use) return;
        const int row = Watcher.Selected;
        if (Actions().Delete(Listed(Watcher)) == TActionResult::Done) {
            if (Watcher.Closed) {
                // The window was closed while the server answered: no check follows, so the
                // session ends here, and its QUIT makes the server carry the deletion out.
                if (Watcher.ActiveCount() > 0 && !Watcher.Aborted()) Watcher.Pop3.Quit();
            } else {
                Watcher.DropRowLinks(row);
                Watcher.RemoveRow(row);
                deleted = true;
            }
        }
    }
    // The check's first QUIT carries the deletion out; the list is made anew.
    if (deleted) Watcher.Zkontrolovat1Click();
}

// ---- the mail settings window's side ----------------------------------------------------------------

void TMailForm::SetCheckInterval(int milliseconds) {
    Watcher.Timer.SetInterval(milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0u);
}

bool TMailForm::HasAccount(const std::string& name) const {
    for (size_t i = 1; i < Watcher.Servers.size(); ++i)
        if (AnsiSameText(Watcher.Servers[i].AccountName, name)) return true;
    return false;
}

void TMailForm::AddAccount(const std::string& name) {
    auto& servers = Watcher.Servers;
    size_t pos = 1;
    while (pos < servers.size() && !(AnsiUpperCase(name) < AnsiUpperCase(servers[pos].AccountName))) ++pos;
    servers.insert(servers.begin() + static_cast<std::ptrdiff_t>(pos), TPopServer{name, 0, 0});
    if (Watcher.ItemIndex >= static_cast<int>(pos)) ++Watcher.ItemIndex;
    FillCounts();
}

void TMailForm::RemoveAccount(const std::string& name) {
    auto& servers = Watcher.Servers;
    for (size_t i = 1; i < servers.size(); ++i) {
        if (!AnsiSameText(servers[i].AccountName, name)) continue;
        servers.erase(servers.begin() + static_cast<std::ptrdiff_t>(i));
        if (Watcher.ItemIndex == static_cast<int>(i)) Watcher.ItemIndex = 0;
        else if (Watcher.ItemIndex > static_cast<int>(i)) --Watcher.ItemIndex;
        break;
    }
    FillCounts();
}

bool TMailForm::HasWatchedAddress(const std::string& address) const {
    for (const auto& a : Watcher.WatchedAddresses)
        if (AnsiSameText(a, address)) return true;
    return false;
}

void TMailForm::AddWatchedAddress(const std::string& address) { Watcher.WatchedAddresses.push_back(address); }

void TMailForm::RemoveWatchedAddress(const std::string& address) {
    std::erase_if(Watcher.WatchedAddresses, [&](const std::string& a) { return AnsiSameText(a, address); });
}

void TMailForm::RebuildTrayLinks(const std::vector<std::string>& addresses) { Watcher.RebuildAddressItems(addresses); }

void TMailForm::RemoveTrayLinks() { Watcher.RemoveAddressItems(); }

// ---- window events ---------------------------------------------------------------------------------

void TMailForm::closeEvent(QCloseEvent* event) {
    Watcher.SetTimerEnabled(false);
    // Closed while a wait runs in it or in a window it owns: hidden now, closed after the wait.
    // Whichever wait put the close off, what is left of the waits checks nothing and shows no
    // window, until the window is opened again.
    if (TWindowWait::PutOffClose(this, event)) {
        Watcher.Closed = true;
        return;
    }
    Watcher.PreviousKeys.clear();
    Watcher.MessageLines.clear();
    Watcher.WatchedAddresses.clear();
    event->accept();
}

void TMailForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && TTryIcon::TrayAvailable()) {
        // Minimising hides the window into the notification area.
        QTimer::singleShot(0, this, [this] {
            if (!isMinimized()) return;
            setWindowState(windowState() & ~Qt::WindowMinimized);
            HideToTray();
        });
    }
}

}  // namespace zuv
