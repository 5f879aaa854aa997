/*
 * Builds and runs the mail settings tool window: four tabs of controls, a row of apply/close
 * buttons, and handlers that move values between the widgets, the program's TSettingMail options,
 * the stored entries that TMailEntries reads and writes, and the optional watcher that
 * SettingMailWatcher() returns. The constructor builds the controls, wires every button through
 * TWindowWait and ReportErrors, and then FormCreate fills the lists and copies the options into
 * the widgets. General and notice options reach the options only through Button2Click. Sender
 * rules, POP3 and SMTP accounts are written at once by their own buttons, and the server tests
 * dial a connection first when none is active.
 */
#include "mail/settings/setting_mail_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <climits>
#include <filesystem>
#include <strings.h>

#include "mail/accounts/accounts.h"
#include "mail/settings/mail_client.h"
#include "mail/settings/watcher_link.h"
#include "monitor/connections/rasconnections.h"
#include "monitor/layout/form_settings.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"
#include "platform/mail/pop3.h"
#include "platform/mail/smtp.h"
#include "platform/qt/window_wait.h"

namespace zuv {

// Set by the constructor and cleared by the destructor, or earlier by closeEvent when the close is
// put off, so ShowSettingMailForm can tell whether a usable window exists.
TSettingMailForm* SettingMailForm = nullptr;

namespace {
// The source lives in a function-local static, so it is built on first use and never depends on
// the order in which globals are initialised.
std::function<TSettingMailWatcher*()>& WatcherSource() {
    static std::function<TSettingMailWatcher*()> source;
    return source;
}
}  // namespace

// Yields null while no source is installed; every caller checks for null before using the watcher.
TSettingMailWatcher* SettingMailWatcher() { return WatcherSource() ? WatcherSource()() : nullptr; }
void SetSettingMailWatcherSource(std::function<TSettingMailWatcher*()> source) { WatcherSource() = std::move(source); }

namespace {

// Texts shared by the three delete handlers; kDefaultNotice is the starting text offered by the
// notice prompts.
const char* const kDeleteQuestion = "Opravdu mám smazat dané informace?";
const char* const kDeleteFailed = "Dané informace se nepodařilo smazat";
const char* const kDefaultNotice = "Přišla nová pošta";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Compares without regard to case, so "Mail" and "MAIL" count as the same entry in every list
// lookup here.
bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Returns the index of the first item matching case-insensitively, or -1 when none does.
int FindText(QComboBox* box, const std::string& text) {
    for (int i = 0; i < box->count(); ++i)
        if (SameText(S(box->itemText(i)), text)) return i;
    return -1;
}

// Adds the text to a sorted box's list when it lacks it.
void AddSorted(QComboBox* box, const std::string& text) {
    // Empty text and text already listed in any letter case leave the list unchanged.
    if (text.empty() || FindText(box, text) >= 0) return;
    const QString t = Q(text);
    int i = 0;
    while (i < box->count() && QString::localeAwareCompare(box->itemText(i), t) < 0) ++i;
    // Inserting can change the current item and so the edit text; the text the user sees is saved
    // and put back afterwards.
    const QString shown = box->currentText();
    box->insertItem(i, t);
    box->setEditText(shown);
}

// The shown text is put back even when the item was not found, because removing the current item
// would otherwise replace it.
void RemoveItem(QComboBox* box, const std::string& text) {
    const QString shown = box->currentText();
    const int i = FindText(box, text);
    if (i >= 0) box->removeItem(i);
    box->setEditText(shown);
}

// NoInsert keeps Enter from adding the typed text to the list, so lists change only through the
// handlers here.
QComboBox* EditableCombo(QWidget* parent, bool sorted) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    if (sorted) box->setProperty("sorted", true);
    return box;
}

// The items are taken by value, so sorting works on a copy. Locale-aware order matches the order
// AddSorted keeps later.
void Fill(QComboBox* box, std::vector<std::string> items, bool sorted) {
    if (sorted)
        std::sort(items.begin(), items.end(),
                  [](const std::string& a, const std::string& b) { return QString::localeAwareCompare(Q(a), Q(b)) < 0; });
    for (const auto& i : items) box->addItem(Q(i));
    // Leaves the edit part blank even though adding items makes the first one current.
    box->setEditText(QString());
}

// Returns the list texts in their shown order; the tray-link calls use this for the sender list.
std::vector<std::string> Items(QComboBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i) out.push_back(S(box->itemText(i)));
    return out;
}

}  // namespace

// A Qt::Tool window deleted on close, so closing it runs the destructor.
TSettingMailForm::TSettingMailForm(QWidget* owner, TSettingMail* settings, TRasConnectionsList* connections)
    : QWidget(owner, Qt::Tool), settings_(settings), connections_(connections) {
    SettingMailForm = this;
    setObjectName("SettingMailForm");
    setWindowTitle(QStringLiteral("Nastavení pošty"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The clients are created before the controls, and their OnDisplay callbacks are set only
    // after BuildControls has made Memo1 and Memo2.
    Pop3 = std::make_unique<TPop3Client>();
    Pop3->TimeOut = 15;
    Smtp = std::make_unique<TSmtpClient>();
    Smtp->TimeOut = 15;
    Smtp->CharSet = "iso-8859-2";
    BuildControls();
    Pop3->OnDisplay = [this](const std::string& line) {
        // Each POP3 transcript line goes through MaskTranscriptLine and then WithoutPassword, with
        // the password in use, before it is shown. SMTP lines are shown as received.
        Memo1->appendPlainText(Q(WithoutPassword(MaskTranscriptLine(line), Pop3->PassWord)));
    };
    Smtp->OnDisplay = [this](const std::string& line) { Memo2->appendPlainText(Q(line)); };
    // Runs last because it fills controls that BuildControls has just made.
    FormCreate();
}

TSettingMailForm::~TSettingMailForm() {
    // Saving the window layout runs inside ReportErrors, so a failure is reported there and no
    // exception leaves the destructor.
    ReportErrors([this] { SaveFormSettings(this); });
    // Clears the global only if it still points here, since closeEvent may already have cleared it
    // and a newer window may hold it.
    if (SettingMailForm == this) SettingMailForm = nullptr;
}

// Sets the port fields of both clients; Button14Click and Button18Click use them on their next
// Connect.
void TSettingMailForm::SetPorts(const std::string& pop3, const std::string& smtp) {
    Pop3->Port = pop3;
    Smtp->Port = smtp;
}

// Builds the four tabs (general, notices, POP3, SMTP) and the bottom buttons, stores every widget
// in its public field, and then connects the handlers. The connecting must come last because it
// needs every field already set.
void TSettingMailForm::BuildControls() {
    auto* top = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    top->addWidget(PageControl1);

    auto button = [](const char* text, QWidget* parent) { return new QPushButton(QString::fromUtf8(text), parent); };
    auto browse = [](QWidget* parent) {
        auto* b = new QPushButton(QStringLiteral("..."), parent);
        b->setFixedWidth(28);
        return b;
    };
    auto check = [](const char* text, QWidget* parent) { return new QCheckBox(QString::fromUtf8(text), parent); };

    // Obecné
    auto* general = new QWidget;
    auto* g = new QGridLayout(general);
    auto* interval = new QHBoxLayout;
    interval->addWidget(new QLabel(QStringLiteral("Kontrolovat po"), general));
    SpinEdit1 = new QSpinBox(general);
    // The box takes any int; Button2Click passes only positive values on to the watcher.
    SpinEdit1->setRange(INT_MIN, INT_MAX);
    SpinEdit1->setToolTip(QStringLiteral("Časový interval kontroly došlé pošty"));
    interval->addWidget(SpinEdit1);
    auto* minutes = new QLabel(QStringLiteral("&minutách"), general);
    // The buddy lets the label's mnemonic move focus to the spin box.
    minutes->setBuddy(SpinEdit1);
    interval->addWidget(minutes);
    interval->addStretch();
    g->addLayout(interval, 0, 0, 1, 2);
    CheckBox5 = check("Je-li nová pošta spustit &e-mail klienta", general);
    CheckBox5->setToolTip(QStringLiteral("Při doručení nové zprávy spustí e-mailového klienta"));
    g->addWidget(CheckBox5, 1, 0, 1, 2);
    CheckBox7 = check("Používat &výchozího klienta", general);
    CheckBox7->setToolTip(QStringLiteral("Automaticky doplní defaultního e-mail klienta dle windows"));
    g->addWidget(CheckBox7, 2, 0, 1, 2);
    Edit1 = new QLineEdit(general);
    Edit1->setToolTip(QStringLiteral("Příkazová řádka pro spuštění e-mailového klienta"));
    Button6 = browse(general);
    Button6->setToolTip(QStringLiteral("Vybere program pro spuštění e-mailového klienta"));
    g->addWidget(Edit1, 3, 0);
    g->addWidget(Button6, 3, 1);
    CheckBox10 = check("Je-li nová pošta provést &příkaz", general);
    CheckBox10->setToolTip(QStringLiteral("Při doručení nové zprávy provede příkazový řádek"));
    g->addWidget(CheckBox10, 4, 0, 1, 2);
    Edit2 = new QLineEdit(general);
    Edit2->setToolTip(QStringLiteral("Obsah příkazového řádku"));
    Button11 = browse(general);
    Button11->setToolTip(QStringLiteral("Vybere program pro spuštění"));
    g->addWidget(Edit2, 5, 0);
    g->addWidget(Button11, 5, 1);
    CheckBox6 = check("Z&kontrolovat poštu po připojení", general);
    g->addWidget(CheckBox6, 6, 0, 1, 2);
    CheckBox12 = check("Ignorovat problémy při &spojení se serverem", general);
    CheckBox12->setToolTip(QStringLiteral("Nebudou se hlásit chyby vzniklé při komunikaci se serverem"));
    g->addWidget(CheckBox12, 7, 0, 1, 2);
    CheckBox16 = check("Přidávat odkaz na hlídané &zprávy do menu", general);
    // This default is overwritten by FormCreate from the stored MenuInsert option.
    CheckBox16->setChecked(true);
    g->addWidget(CheckBox16, 8, 0, 1, 2);
    g->setRowStretch(9, 1);
    PageControl1->addTab(general, QStringLiteral("Obecné"));

    // Oznamování
    auto* notices = new QWidget;
    auto* nv = new QVBoxLayout(notices);
    auto* common = new QGroupBox(QStringLiteral("Obecné"), notices);
    // A row of a notice group: the box, its "..." button and, for sounds, a play button.
    auto row = [&](QGridLayout* grid, int r, QCheckBox*& box, const char* text, QPushButton** more,
                   QPushButton** play) {
        // The grid was built on its group box, so the group box becomes the parent of the row's
        // widgets.
        QWidget* group = grid->parentWidget();
        box = check(text, group);
        grid->addWidget(box, r, 0);
        // A null `more` or `play` leaves that column empty; otherwise the new button is written
        // back through the pointer into the form's field.
        if (more) grid->addWidget(*more = browse(group), r, 1);
        if (play) {
            *play = new QPushButton(QString::fromUtf8("▶"), group);
            (*play)->setFixedWidth(28);
            grid->addWidget(*play, r, 2);
        }
    };
    auto* cg = new QGridLayout(common);
    row(cg, 0, CheckBox1, "Oznámit novou poštu &zvukem", &Button1, &SpeedButton1);
    row(cg, 1, CheckBox2, "Oznámit novou poštu z&právou", &Button4, nullptr);
    row(cg, 2, CheckBox3, "Oznámit novou poštu zprávou s &výpisem", &Button5, nullptr);
    row(cg, 3, CheckBox4, "Oznámit novou poštu změnou &ikony", nullptr, nullptr);
    row(cg, 4, CheckBox15, "Oznámit novou poštu zobrazením zá&hlaví ", nullptr, nullptr);
    nv->addWidget(common);
    auto* bySender = new QGroupBox(QStringLiteral("Podle odesilatele"), notices);
    auto* sg = new QGridLayout(bySender);
    auto* addressLabel = new QLabel(QStringLiteral("&Adresa odesilatele:"), bySender);
    ComboBox1 = EditableCombo(bySender, false);
    addressLabel->setBuddy(ComboBox1);
    sg->addWidget(addressLabel, 0, 0, 1, 3);
    sg->addWidget(ComboBox1, 1, 0, 1, 3);
    row(sg, 2, CheckBox8, "Oznámit novou poštu zvu&kem", &Button7, &SpeedButton2);
    row(sg, 3, CheckBox9, "Oznámit novou poštu zp&rávou", &Button8, nullptr);
    row(sg, 4, CheckBox13, "Přesměrovat p&oštu", &Button15, nullptr);
    row(sg, 5, CheckBox14, "Smazat poš&tu", nullptr, nullptr);
    auto* ruleButtons = new QHBoxLayout;
    Button9 = button("Přidat/&Upravit", bySender);
    Button10 = button("&Smazat", bySender);
    ruleButtons->addStretch();
    ruleButtons->addWidget(Button9);
    ruleButtons->addWidget(Button10);
    sg->addLayout(ruleButtons, 6, 0, 1, 3);
    nv->addWidget(bySender);
    nv->addStretch();
    PageControl1->addTab(notices, QStringLiteral("Oznamování"));

    // Pop3 and Smtp: account, host, (name and password), buttons, transcript.
    auto serverPage = [&](bool pop3) {
        auto* page = new QWidget;
        auto* f = new QGridLayout(page);
        auto* nameLabel = new QLabel(QStringLiteral("&Název účtu:"), page);
        QComboBox* name = EditableCombo(page, true);
        nameLabel->setBuddy(name);
        auto* hostLabel = new QLabel(pop3 ? QStringLiteral("Pop &server:") : QStringLiteral("Smtp &server:"), page);
        QComboBox* host = EditableCombo(page, true);
        hostLabel->setBuddy(host);
        f->addWidget(nameLabel, 0, 0);
        f->addWidget(name, 0, 1);
        f->addWidget(hostLabel, 1, 0);
        f->addWidget(host, 1, 1);
        int row = 2;
        if (pop3) {
            auto* userLabel = new QLabel(QStringLiteral("&Jméno:"), page);
            Edit4 = new QLineEdit(page);
            userLabel->setBuddy(Edit4);
            auto* passLabel = new QLabel(QStringLiteral("&Heslo:"), page);
            Edit3 = new QLineEdit(page);
            Edit3->setEchoMode(QLineEdit::Password);
            Edit3->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
            passLabel->setBuddy(Edit3);
            f->addWidget(userLabel, 2, 0);
            f->addWidget(Edit4, 2, 1);
            f->addWidget(passLabel, 3, 0);
            f->addWidget(Edit3, 3, 1);
            row = 4;
        }
        auto* buttons = new QHBoxLayout;
        QPushButton* store = button("&Přidat/Upravit", page);
        QPushButton* remove = button("S&mazat", page);
        QPushButton* test = button("&Test", page);
        auto* anim = new QLabel(page);
        anim->setMinimumWidth(90);
        buttons->addWidget(store);
        buttons->addWidget(remove);
        buttons->addStretch();
        buttons->addWidget(anim);
        buttons->addWidget(test);
        f->addLayout(buttons, row, 0, 1, 2);
        f->addWidget(new QLabel(QStringLiteral("Komunikace mail serveru:"), page), row + 1, 0, 1, 2);
        auto* memo = new QPlainTextEdit(page);
        memo->setReadOnly(true);
        f->addWidget(memo, row + 2, 0, 1, 2);
        f->setRowStretch(row + 2, 1);
        if (pop3) {
            // The new widgets are stored in the fields for the page's protocol, so later handlers
            // find them by field name.
            ComboBox3 = name, ComboBox2 = host, Button12 = store, Button13 = remove, Button14 = test, Memo1 = memo,
            AnimatePop = anim;
        } else {
            ComboBox5 = name, ComboBox4 = host, Button16 = store, Button17 = remove, Button18 = test, Memo2 = memo,
            AnimateSmtp = anim;
        }
        return page;
    };
    PageControl1->addTab(serverPage(true), QStringLiteral("Pop3 "));
    PageControl1->addTab(serverPage(false), QStringLiteral("Smtp"));

    auto* bottom = new QHBoxLayout;
    Button2 = button("&Použít", this);
    Button3 = button("&Zavřít", this);
    bottom->addStretch();
    bottom->addWidget(Button2);
    bottom->addWidget(Button3);
    top->addLayout(bottom);
    resize(440, 430);

    // Every button's handler may wait in a box, a file dialog or a test: the window is held
    // meanwhile, and a close of it or its owner is carried out after the handler.
    auto on = [this](QPushButton* b, void (TSettingMailForm::*h)()) {
        connect(b, &QPushButton::clicked, this, [this, h] {
            TWindowWait wait(this);
            ReportErrors([this, h] { (this->*h)(); });
        });
    };
    on(Button2, &TSettingMailForm::Button2Click);
    on(Button3, &TSettingMailForm::Button3Click);
    on(Button1, &TSettingMailForm::Button1Click);
    on(SpeedButton1, &TSettingMailForm::SpeedButton1Click);
    on(Button4, &TSettingMailForm::Button4Click);
    on(Button5, &TSettingMailForm::Button5Click);
    on(Button6, &TSettingMailForm::Button6Click);
    on(Button11, &TSettingMailForm::Button11Click);
    on(Button7, &TSettingMailForm::Button7Click);
    on(SpeedButton2, &TSettingMailForm::SpeedButton2Click);
    on(Button8, &TSettingMailForm::Button8Click);
    on(Button15, &TSettingMailForm::Button15Click);
    on(Button9, &TSettingMailForm::Button9Click);
    on(Button10, &TSettingMailForm::Button10Click);
    on(Button12, &TSettingMailForm::Button12Click);
    on(Button13, &TSettingMailForm::Button13Click);
    on(Button14, &TSettingMailForm::Button14Click);
    on(Button16, &TSettingMailForm::Button16Click);
    on(Button17, &TSettingMailForm::Button17Click);
    on(Button18, &TSettingMailForm::Button18Click);
    // `clicked` fires only on user clicks, not on setChecked, so FormCreate calls these two
    // handlers itself when loading.
    connect(CheckBox7, &QCheckBox::clicked, this, [this] { ReportErrors([this] { CheckBox7Click(); }); });
    connect(CheckBox16, &QCheckBox::clicked, this, [this] { ReportErrors([this] { CheckBox16Click(); }); });
    // editTextChanged also fires on setEditText from code, so filling and restoring texts here can
    // run these handlers.
    connect(ComboBox1, &QComboBox::editTextChanged, this, [this] { ReportErrors([this] { ComboBox1Change(); }); });
    connect(ComboBox3, &QComboBox::editTextChanged, this, [this] { ReportErrors([this] { ComboBox3Change(); }); });
    connect(ComboBox5, &QComboBox::editTextChanged, this, [this] { ReportErrors([this] { ComboBox5Change(); }); });
    // Leaving a host box.
    for (QComboBox* box : {ComboBox2, ComboBox4})
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box] {
            // Leaving a host box sends its typed text to AddSorted, which adds it to that box's
            // list.
            box == ComboBox2 ? ComboBox2Exit() : ComboBox4Exit();
        });
}

// Loads the window layout, then fills the five lists from TMailEntries. Sender addresses keep
// their stored order, while account names and hosts are sorted.
void TSettingMailForm::FormCreate() {
    ReportErrors([this] { LoadFormSettings(this); });
    TMailEntries entries;
    Fill(ComboBox1, entries.SenderAddresses(), false);
    Fill(ComboBox3, entries.Pop3AccountNames(), true);
    Fill(ComboBox2, entries.Pop3Hosts(), true);
    Fill(ComboBox5, entries.SmtpAccountNames(), true);
    Fill(ComboBox4, entries.SmtpHosts(), true);
    // Selects the stored SMTP server among the SMTP account names. With no match the index is -1
    // and the text is blank, and ComboBox5Change then returns without touching the host box.
    if (ComboBox5->count() > 0) {
        const int i = FindText(ComboBox5, settings_->SmtpServer);
        ComboBox5->setCurrentIndex(i);
        ComboBox5->setEditText(i >= 0 ? ComboBox5->itemText(i) : QString());
        ReportErrors([this] { ComboBox5Change(); });
    }
    const TSettingMail& m = *settings_;
    SpinEdit1->setValue(m.CheckMail);
    CheckBox1->setChecked(m.GetSound);
    CheckBox2->setChecked(m.GetMessage);
    CheckBox3->setChecked(m.GetDetailedMessage);
    CheckBox4->setChecked(m.GetIcon);
    CheckBox15->setChecked(m.GetHeaders);
    CheckBox5->setChecked(m.RunClient);
    Edit1->setText(Q(m.EmailClient));
    CheckBox10->setChecked(m.GetCommand);
    Edit2->setText(Q(m.CommandText));
    CheckBox12->setChecked(m.ErrorIgnore);
    CheckBox16->setChecked(m.MenuInsert);
    // Only the unchecked case needs a call: CheckBox16Click then removes the tray links. The
    // checked case would rebuild them instead.
    if (!m.MenuInsert) ReportErrors([this] { CheckBox16Click(); });
    CheckBox7->setChecked(m.DefaultClient);
    // This runs after Edit1 has been set from EmailClient, so a found default client command
    // replaces the stored one.
    if (m.DefaultClient) ReportErrors([this] { CheckBox7Click(); });
    CheckBox6->setChecked(m.Kontrola);
    // Name and password start blank and are filled only when a listed POP3 account is chosen in
    // ComboBox3.
    Edit4->clear();
    Edit3->clear();
    PageControl1->setCurrentIndex(0);
}

void TSettingMailForm::Button2Click() {
    const int value = SpinEdit1->value();
    // The spin box counts minutes and the watcher takes milliseconds; for example, 5 becomes
    // 5*60*1000 = 300000. Zero or negative values are still stored below but not sent to the
    // watcher.
    if (value > 0 && SettingMailWatcher()) SettingMailWatcher()->SetCheckInterval(value * 60 * 1000);
    TSettingMail& m = *settings_;
    m.CheckMail = value;
    m.SmtpServer = S(ComboBox5->currentText());
    m.GetSound = CheckBox1->isChecked();
    m.GetMessage = CheckBox2->isChecked();
    m.GetDetailedMessage = CheckBox3->isChecked();
    m.GetIcon = CheckBox4->isChecked();
    m.GetHeaders = CheckBox15->isChecked();
    m.RunClient = CheckBox5->isChecked();
    m.DefaultClient = CheckBox7->isChecked();
    m.EmailClient = S(Edit1->text());
    m.GetCommand = CheckBox10->isChecked();
    m.CommandText = S(Edit2->text());
    m.ErrorIgnore = CheckBox12->isChecked();
    m.MenuInsert = CheckBox16->isChecked();
    m.Kontrola = CheckBox6->isChecked();
    // Sound file and notice text are not copied here, because their buttons write them into the
    // options at once.
    close();
}

void TSettingMailForm::Button3Click() { close(); }

// Opens the dialog on the current file when it exists. On cancel it returns false and leaves
// `file` as it was; otherwise it stores the chosen path.
bool TSettingMailForm::PickSound(std::string& file) {
    FileDialogRequest request;
    request.caption = "Vyberte zvukový soubor";
    request.filter = "Zvukové soubory (*.wav)|*.wav";
    if (!file.empty() && FileExists(file)) {
        request.fileName = file;
        request.initialDir = std::filesystem::path(file).parent_path().string();
    }
    std::string chosen;
    if (!FileDialog(request, chosen)) return false;
    file = chosen;
    return true;
}

// Writes the chosen file straight into the options, without waiting for "Použít".
void TSettingMailForm::Button1Click() { PickSound(settings_->SoundName); }

void TSettingMailForm::SpeedButton1Click() {
    if (!settings_->SoundName.empty() && FileExists(settings_->SoundName)) PlaySoundFile(settings_->SoundName);
}

void TSettingMailForm::Button4Click() {
    // Starts from the stored text, or from kDefaultNotice when none is stored; only a confirmed
    // prompt replaces it.
    std::string text = settings_->MessageText.empty() ? kDefaultNotice : settings_->MessageText;
    if (InputQuery("Text oznámení", "Zadejte oznámení nové pošty", text)) settings_->MessageText = text;
}

void TSettingMailForm::Button5Click() {
    // Unlike Button4Click, always starts from kDefaultNotice, and it writes the same MessageText
    // field.
    std::string text = kDefaultNotice;
    if (InputQuery("Text oznámení", "Zadejte oznámení nové pošty", text)) settings_->MessageText = text;
}

void TSettingMailForm::CheckBox7Click() {
    // Unchecking does nothing, so Edit1 keeps the command last filled in. An empty result from
    // DefaultMailClientCommand shows an error and leaves Edit1 as it is.
    if (!CheckBox7->isChecked()) return;
    const std::string command = DefaultMailClientCommand();
    if (command.empty()) {
        MessageBox("Problémy s registrem!", "Chyba", MsgIcon::Error, MsgButtons::OK);
        return;
    }
    Edit1->setText(Q(command));
}

void TSettingMailForm::BrowseProgram(QLineEdit* edit) {
    FileDialogRequest request;
    request.caption = "Vyberte e-mailového klienta";
    request.filter = "Spustitelné soubory (*)|*";
    // The dialog opens on the program that ProgramOfCommandLine takes from the edit's text, when
    // that file exists.
    const std::string program = ProgramOfCommandLine(S(edit->text()));
    if (!program.empty() && FileExists(program)) {
        request.fileName = program;
        request.initialDir = std::filesystem::path(program).parent_path().string();
    }
    std::string chosen;
    // A chosen file replaces the whole edit text, arguments included.
    if (FileDialog(request, chosen)) edit->setText(Q(chosen));
}

void TSettingMailForm::Button6Click() { BrowseProgram(Edit1); }
void TSettingMailForm::Button11Click() { BrowseProgram(Edit2); }

// With no watcher nothing happens. Unchecking removes the links, and checking rebuilds them from
// the sender list, but only when that list is not empty.
void TSettingMailForm::CheckBox16Click() {
    TSettingMailWatcher* watcher = SettingMailWatcher();
    if (!watcher) return;
    if (!CheckBox16->isChecked()) watcher->RemoveTrayLinks();
    else if (ComboBox1->count() > 0) watcher->RebuildTrayLinks(Items(ComboBox1));
}

void TSettingMailForm::ComboBox1Change() {
    // Reads the stored rule for the typed address. Its parts are buffered in RuleSound,
    // RuleMessage and RuleAddress until Button9Click stores them, and each box is ticked exactly
    // when its part is not empty.
    const SenderRule rule = TMailEntries().ReadSenderRule(S(ComboBox1->currentText()));
    RuleSound = rule.Sound;
    CheckBox8->setChecked(!RuleSound.empty());
    RuleMessage = rule.Message;
    CheckBox9->setChecked(!RuleMessage.empty());
    RuleAddress = rule.ForwardAddress;
    CheckBox13->setChecked(!RuleAddress.empty());
    CheckBox14->setChecked(rule.Delete);
}

void TSettingMailForm::Button7Click() {
    // On cancel RuleSound is unchanged, so the box still shows whether a sound was set before.
    PickSound(RuleSound);
    CheckBox8->setChecked(!RuleSound.empty());
}

void TSettingMailForm::SpeedButton2Click() {
    if (!RuleSound.empty() && FileExists(RuleSound)) PlaySoundFile(RuleSound);
}

void TSettingMailForm::Button8Click() {
    std::string text = RuleMessage.empty() ? kDefaultNotice : RuleMessage;
    if (InputQuery("Text oznámení", "Zadejte oznámení nové pošty", text)) RuleMessage = text;
    CheckBox9->setChecked(!RuleMessage.empty());
}

void TSettingMailForm::Button15Click() {
    // Starts from the buffered address; a confirmed prompt, even an empty one, replaces it, and an
    // empty address unticks the box.
    std::string text = RuleAddress;
    if (InputQuery("E-mailová adresa", "Zadejte adresu pro přesměrování", text)) RuleAddress = text;
    CheckBox13->setChecked(!RuleAddress.empty());
}

// Stores a rule for the typed address, with an empty address ignored. A part whose box is unticked
// is stored empty, which clears it even when a value is buffered.
void TSettingMailForm::Button9Click() {
    const std::string address = S(ComboBox1->currentText());
    if (address.empty()) return;
    SenderRule rule;
    rule.Address = address;
    rule.Message = CheckBox9->isChecked() ? RuleMessage : "";
    rule.Sound = CheckBox8->isChecked() ? RuleSound : "";
    rule.ForwardAddress = CheckBox13->isChecked() ? RuleAddress : "";
    rule.Delete = CheckBox14->isChecked();
    TMailEntries().StoreSenderRule(rule);
    if (SettingMailWatcher() && !SettingMailWatcher()->HasWatchedAddress(address))
        SettingMailWatcher()->AddWatchedAddress(address);
    // A new address is appended unsorted, keeping the list's stored order, and the text is shown
    // again because adding can change it.
    if (FindText(ComboBox1, address) < 0) {
        ComboBox1->addItem(Q(address));
        ComboBox1->setEditText(Q(address));
    }
    // Checks the applied MenuInsert option in settings_, not the current state of CheckBox16.
    if (settings_->MenuInsert && SettingMailWatcher() && ComboBox1->count() > 0)
        SettingMailWatcher()->RebuildTrayLinks(Items(ComboBox1));
}

void TSettingMailForm::Button10Click() {
    // The question defaults to No; any answer but Yes leaves everything unchanged.
    if (MessageBox(kDeleteQuestion, "Dotaz", MsgIcon::Question, MsgButtons::YesNo, MsgResult::No) != MsgResult::Yes)
        return;
    const std::string address = S(ComboBox1->currentText());
    if (address.empty()) return;
    // Steps finished before an exception stay done, and any exception only shows kDeleteFailed.
    try {
        if (SettingMailWatcher() && SettingMailWatcher()->HasWatchedAddress(address))
            SettingMailWatcher()->RemoveWatchedAddress(address);
        TMailEntries().RemoveSenderRule(address);
        RemoveItem(ComboBox1, address);
    } catch (...) {
        MessageBox(kDeleteFailed, "Upozornění", MsgIcon::Warning, MsgButtons::OK);
    }
}

void TSettingMailForm::ComboBox3Change() {
    // Acts only when the typed text matches a listed account in any case, and reads the account
    // under the listed spelling.
    const int i = FindText(ComboBox3, S(ComboBox3->currentText()));
    if (i < 0) return;
    const Pop3Account account = TMailEntries().ReadPop3Account(S(ComboBox3->itemText(i)));
    // Sets only the host box's text; the host is added to its list when that box is left or the
    // account is stored.
    ComboBox2->setEditText(Q(account.Server));
    Edit4->setText(Q(account.UserName));
    Edit3->setText(Q(account.PassWord));
}

void TSettingMailForm::ComboBox2Exit() { AddSorted(ComboBox2, S(ComboBox2->currentText())); }

// Saves the typed account, registers its name with the watcher if it is missing, and adds host and
// name to their lists. AddSorted skips empty and duplicate texts.
void TSettingMailForm::Button12Click() {
    Pop3Account account;
    account.Name = S(ComboBox3->currentText());
    account.Server = S(ComboBox2->currentText());
    account.UserName = S(Edit4->text());
    account.PassWord = S(Edit3->text());
    TMailEntries().StorePop3Account(account);
    if (SettingMailWatcher() && !SettingMailWatcher()->HasAccount(account.Name)) SettingMailWatcher()->AddAccount(account.Name);
    AddSorted(ComboBox2, account.Server);
    AddSorted(ComboBox3, account.Name);
}

void TSettingMailForm::Button13Click() {
    if (MessageBox(kDeleteQuestion, "Dotaz", MsgIcon::Question, MsgButtons::YesNo, MsgResult::No) != MsgResult::Yes)
        return;
    const std::string name = S(ComboBox3->currentText());
    if (name.empty()) return;
    try {
        // The account leaves the watcher before it leaves storage and the list; a second question
        // decides whether the host shown in ComboBox2 goes too.
        if (SettingMailWatcher() && SettingMailWatcher()->HasAccount(name)) SettingMailWatcher()->RemoveAccount(name);
        TMailEntries().RemovePop3Account(name);
        RemoveItem(ComboBox3, name);
        Edit4->clear();
        Edit3->clear();
        if (MessageBox("Mám smazat i pop3 server?", "Dotaz", MsgIcon::Question, MsgButtons::YesNo, MsgResult::No) ==
            MsgResult::Yes) {
            const std::string host = S(ComboBox2->currentText());
            TMailEntries().RemovePop3Host(host);
            RemoveItem(ComboBox2, host);
            ComboBox2->setEditText(QString());
        }
    } catch (...) {
        MessageBox(kDeleteFailed, "Upozornění", MsgIcon::Warning, MsgButtons::OK);
    }
}

void TSettingMailForm::ComboBox5Change() {
    const int i = FindText(ComboBox5, S(ComboBox5->currentText()));
    if (i < 0) return;
    // Looks up the listed SMTP account and shows its server in the host box.
    ComboBox4->setEditText(Q(TMailEntries().ReadSmtpAccount(S(ComboBox5->itemText(i))).Server));
}

void TSettingMailForm::ComboBox4Exit() { AddSorted(ComboBox4, S(ComboBox4->currentText())); }

// Works like Button12Click but stores only name and server, and nothing is registered with the
// watcher.
void TSettingMailForm::Button16Click() {
    SmtpAccount account;
    account.Name = S(ComboBox5->currentText());
    account.Server = S(ComboBox4->currentText());
    TMailEntries().StoreSmtpAccount(account);
    AddSorted(ComboBox4, account.Server);
    AddSorted(ComboBox5, account.Name);
}

void TSettingMailForm::Button17Click() {
    if (MessageBox(kDeleteQuestion, "Dotaz", MsgIcon::Question, MsgButtons::YesNo, MsgResult::No) != MsgResult::Yes)
        return;
    const std::string name = S(ComboBox5->currentText());
    if (name.empty()) return;
    try {
        // Works like Button13Click without any watcher step, and the second question removes the
        // host shown in ComboBox4.
        TMailEntries().RemoveSmtpAccount(name);
        RemoveItem(ComboBox5, name);
        if (MessageBox("Mám smazat i smtp server?", "Dotaz", MsgIcon::Question, MsgButtons::YesNo, MsgResult::No) ==
            MsgResult::Yes) {
            const std::string host = S(ComboBox4->currentText());
            TMailEntries().RemoveSmtpHost(host);
            RemoveItem(ComboBox4, host);
            ComboBox4->setEditText(QString());
        }
    } catch (...) {
        MessageBox(kDeleteFailed, "Upozornění", MsgIcon::Warning, MsgButtons::OK);
    }
}

bool TSettingMailForm::DialupPrompt() {
    // Returns true at once when a connection is already active. With no list, or an empty one,
    // there is nothing to dial, so the test does not run.
    if (connections_ && connections_->ActiveCount > 0) return true;
    if (MessageBox("Není aktivní žádné připojení. Chcete se připojit?", "Upozornění", MsgIcon::Warning,
                   MsgButtons::YesNoCancel) != MsgResult::Yes)
        return false;
    if (!connections_ || connections_->Count() == 0) return false;
    TRasConnection* chosen = nullptr;
    // A single entry is dialled without asking. With several, each is offered in turn and the
    // first Yes wins; if none is accepted the test is skipped.
    if (connections_->Count() == 1) {
        chosen = connections_->Items(0);
    } else {
        for (int i = 0; i < connections_->Count() && !chosen; ++i) {
            TRasConnection* item = connections_->Items(i);
            if (MessageBox("Chcete se připojit pomocí \"" + item->EntryName() + "\"?", "Dotaz", MsgIcon::Question,
                           MsgButtons::YesNo) == MsgResult::Yes)
                chosen = item;
        }
    }
    if (!chosen) return false;
    const std::string entry = chosen->EntryName();
    chosen->Dial();
    // The list may rebuild its items while the messages run: find the entry anew each time.
    while (true) {
        TRasConnection* item = nullptr;
        for (int i = 0; i < connections_->Count(); ++i)
            if (connections_->Items(i)->EntryName() == entry) item = connections_->Items(i);
        // Waiting stops when the entry is gone, its handle is 0, its State is 8192, or the program
        // is ending. True is returned either way, and the test's own Connect shows whether the
        // server can be reached.
        if (!item || item->RasHandle == 0 || item->State == 8192 || ProgramEnding()) break;
        // Handling events keeps the window live and lets the list update while the dial runs; the
        // 20 ms sleep keeps the loop from spinning.
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    return true;
}

void TSettingMailForm::ShowConnectFailure(const std::string& host, const std::string& error) {
    // An empty error shows nothing, so a failure that gives no text goes unreported.
    if (error.empty()) return;
    MessageBox("Bohužel se nepodařilo připojit na server " + host + "\r" + "Vyskytla se chyba: " + error, "Upozornění",
               MsgIcon::Warning, MsgButtons::OK);
}

void TSettingMailForm::EndTest() {
    // Both clients are aborted, since only one test can be waiting at a time and EndTest does not
    // know which.
    Pop3->Abort();
    Smtp->Abort();
}

void TSettingMailForm::closeEvent(QCloseEvent* event) {
    // When the close is put off, the global is cleared so ShowSettingMailForm builds a fresh
    // window instead of reusing this one, which will close.
    if (TWindowWait::PutOffClose(this, event)) {
        // The window is on its way out: the next one opened is a new one.
        if (SettingMailForm == this) SettingMailForm = nullptr;
        return;
    }
    QWidget::closeEvent(event);
}

void TSettingMailForm::Button14Click() {
    // Closing the window or its owner ends the test at once (nothing is reported); the close
    // is carried out after it.
    TWindowWait wait(this, [this] { EndTest(); });
    // Returns without testing when no connection is wanted or available, or when a close arrived
    // during DialupPrompt's questions.
    if (!DialupPrompt() || wait.Going()) return;
    AnimatePop->setText(QString::fromUtf8("Probíhá test…"));
    // The destructor clears the "Probíhá test…" label on every exit, exceptions included.
    struct TStop {
        QLabel* l;
        ~TStop() { l->clear(); }
    } stop{AnimatePop};
    Memo1->clear();
    Pop3->Host = S(ComboBox2->currentText());
    Pop3->UserName = S(Edit4->text());
    Pop3->PassWord = S(Edit3->text());
    if (Pop3->Connect()) {
        Pop3->MsgNum = 0;
        Pop3->List();
        Pop3->Quit();
    } else if (!Pop3->Aborted()) {
        ShowConnectFailure(Pop3->Host, WithoutPassword(Pop3->ErrorMessage(), Pop3->PassWord));
    }
}

void TSettingMailForm::Button18Click() {
    // Works like Button14Click, but the SMTP test only connects and quits, with no login.
    TWindowWait wait(this, [this] { EndTest(); });
    if (!DialupPrompt() || wait.Going()) return;
    AnimateSmtp->setText(QString::fromUtf8("Probíhá test…"));
    struct TStop {
        QLabel* l;
        ~TStop() { l->clear(); }
    } stop{AnimateSmtp};
    Memo2->clear();
    Smtp->Host = S(ComboBox4->currentText());
    if (Smtp->Connect()) Smtp->Quit();
    else if (!Smtp->Aborted()) ShowConnectFailure(Smtp->Host, Smtp->ErrorMessage());
}

void ShowSettingMailForm(QWidget* owner, TSettingMail* settings, TRasConnectionsList* connections) {
    // The constructor stores itself in SettingMailForm, so the global is set before it is shown,
    // raised and activated.
    if (!SettingMailForm) new TSettingMailForm(owner, settings, connections);
    SettingMailForm->show();
    SettingMailForm->raise();
    SettingMailForm->activateWindow();
}

}  // namespace zuv
