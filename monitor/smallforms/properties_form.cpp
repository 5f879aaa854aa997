/*
 * Implements the connection-properties dialog and its TCP/IP settings dialog for one dial-up entry
 * reached through TEntryAccess. Each dialog copies the stored properties into its controls through
 * a flat controls struct in ShowProperties. On save it reads the stored properties again, applies
 * the struct onto them and writes them back, and it closes only when that succeeds. The properties
 * dialog creates the TCP/IP dialog on demand with its own access object and shows it through
 * ShowFormModal. Both dialogs restore and save their layout and clear their global pointer when
 * deleted.
 */
#include "monitor/smallforms/properties_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "monitor/layout/form_settings.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"

namespace zuv {

TPropertiesForm* PropertiesForm = nullptr;
TTCPForm* TCPForm = nullptr;

namespace {

// The addresses' edit mask: three digit places a part, the full stops fixed, blanks kept.
const char* const kAddressMask = "999.999.999.999; ";

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

QLineEdit* AddressEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setInputMask(kAddressMask);
    // Fifteen characters: four three-place parts plus three stops.
    e->setMaxLength(15);
    return e;
}

// The addresses show as the edit mask lays them out: "10.0.0.138" becomes " 10.  0.  0.138".
QString MaskedAddress(const std::string& text) {
    // Text that does not split into exactly four parts, e.g. "10.0.0", is shown as given. Each
    // part is trimmed and padded on the left to three places; a longer part stays whole, because
    // rightJustified does not truncate by default.
    QStringList parts = Q(text).split('.');
    if (parts.size() != 4) return Q(text);
    for (auto& p : parts) p = p.trimmed().rightJustified(3, ' ');
    return parts.join('.');
}

}  // namespace

void ShowFormModal(QDialog* form) {
    // Under scripted prompts the dialog is only shown and the call returns at once, because exec
    // runs its own event loop until the dialog closes. With WA_DeleteOnClose the dialog may
    // already be deleted when exec returns.
    if (dynamic_cast<TScriptedPrompts*>(&Prompts())) {
        form->show();
        return;
    }
    form->exec();
}

// ---- TPropertiesForm ----

TPropertiesForm::TPropertiesForm(QWidget* owner, TEntryAccess access) : QDialog(owner), access_(std::move(access)) {
    setObjectName("PropertiesForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Vlastnosti spojení");
    auto* top = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    top->addWidget(PageControl);

    // "Obecné"
    auto* general = new QWidget(PageControl);
    auto* gl = new QVBoxLayout(general);
    PouzTel = new QCheckBox("&Používat směrové číslo státu a okresu", general);
    gl->addWidget(PouzTel);
    auto* form = new QFormLayout();
    TelStat = new QLineEdit(general);
    TelOkres = new QLineEdit(general);
    Tel = new QLineEdit(general);
    Zarizeni = new QComboBox(general);
    // Each label becomes its field's buddy, so its & shortcut moves focus to the field.
    auto addRow = [&](const char* label, QWidget* field) {
        auto* l = new QLabel(label, general);
        l->setBuddy(field);
        form->addRow(l, field);
    };
    addRow("Směrové číslo &státu:", TelStat);
    addRow("Směrové číslo &okresu:", TelOkres);
    addRow("&Telefonní číslo:", Tel);
    addRow("Přípojné &zařízení:", Zarizeni);
    gl->addLayout(form);
    StavMod = new QCheckBox("Zobrazovat stav &modemu", general);
    TermPVytoc = new QCheckBox("Zobrazit te&rminálové okno před vytáčením", general);
    TermZVytoc = new QCheckBox("Zobrazit termi&nálové okno po vytočení", general);
    for (auto* c : {StavMod, TermPVytoc, TermZVytoc}) gl->addWidget(c);
    gl->addStretch();
    PageControl->addTab(general, "Obecné");

    // "Síť"
    auto* net = new QWidget(PageControl);
    auto* nl = new QVBoxLayout(net);
    auto* protocols = new QGroupBox("Síťové protokoly", net);
    auto* pl = new QHBoxLayout(protocols);
    CheckBox1 = new QCheckBox("Net&BEUI", protocols);
    CheckBox2 = new QCheckBox("&IPX", protocols);
    CheckBox3 = new QCheckBox("&TCP/IP", protocols);
    for (auto* c : {CheckBox1, CheckBox2, CheckBox3}) pl->addWidget(c);
    nl->addWidget(protocols);
    auto* kind = new QGroupBox("Typ připojení", net);
    auto* kl = new QHBoxLayout(kind);
    // The four connection kinds share one group box, so Qt keeps at most one of them checked.
    RadioButton1 = new QRadioButton("&NRN", kind);
    RadioButton2 = new QRadioButton("&PPP", kind);
    RadioButton3 = new QRadioButton("&SLIP", kind);
    RadioButton4 = new QRadioButton("&RAS", kind);
    for (auto* r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4}) kl->addWidget(r);
    nl->addWidget(kind);
    CheckBox7 = new QCheckBox("Přihlásit se &k síti", net);
    CheckBox8 = new QCheckBox("Požadovat šifrované &heslo", net);
    CheckBox9 = new QCheckBox("Požadovat šifrování &dat", net);
    CheckBox10 = new QCheckBox("Použít softwarovou &kompresi", net);
    for (auto* c : {CheckBox7, CheckBox8, CheckBox9, CheckBox10}) nl->addWidget(c);
    Button1 = new QPushButton("Nastavit TCP/IP", net);
    auto* bl = new QHBoxLayout();
    bl->addWidget(Button1);
    bl->addStretch();
    nl->addLayout(bl);
    nl->addStretch();
    PageControl->addTab(net, "Síť");

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    Button2 = new QPushButton("Použít", this);
    Button3 = new QPushButton("Zrušit", this);
    Button2->setDefault(true);
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    top->addLayout(buttons);

    // clicked fires on a user's click but not on setChecked, which is why ShowProperties calls
    // PouzTelClick itself.
    connect(PouzTel, &QCheckBox::clicked, this, [this] { PouzTelClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(Button3, &QPushButton::clicked, this, [this] { close(); });

    ReportErrors([this] { LoadFormSettings(this); });
    // The device list, its drop-down as wide as the widest name.
    std::vector<std::string> devices;
    try {
        // A failing device listing is reported and leaves the drop-down empty; the dialog still
        // opens.
        ListRasDevices(&devices);
    } catch (...) {
        HandleApplicationException();
    }
    Zarizeni->clear();
    int widest = 0;
    const QFontMetrics metrics(font());
    for (const auto& d : devices) {
        Zarizeni->addItem(Q(d));
        widest = std::max(widest, metrics.horizontalAdvance(Q(d)));
    }
    // The pop-up list's width is the widest device name plus 5 pixels, e.g. names 120 and 180
    // pixels wide give 185; with no devices it is 5.
    Zarizeni->view()->setMinimumWidth(widest + 5);
    // The general tab is selected last, so it is the one shown on opening.
    PageControl->setCurrentIndex(0);
}

TPropertiesForm::~TPropertiesForm() {
    ReportErrors([this] { SaveFormSettings(this); });
    if (PropertiesForm == this) PropertiesForm = nullptr;
}

void TPropertiesForm::ShowProperties(const TRasConnectionProperties& p) {
    const TPropertiesControls c = PropertiesToControls(p);
    PouzTel->setChecked(c.PouzTel);
    TelStat->setText(Q(c.TelStat));
    TelOkres->setText(Q(c.TelOkres));
    Tel->setText(Q(c.Tel));
    // findText gives -1 for a device name not in the list, which leaves nothing selected; Controls
    // then reads an empty device name.
    Zarizeni->setCurrentIndex(Zarizeni->findText(Q(c.Zarizeni), Qt::MatchExactly));
    StavMod->setChecked(c.StavMod);
    TermPVytoc->setChecked(c.TermPVytoc);
    TermZVytoc->setChecked(c.TermZVytoc);
    CheckBox1->setChecked(c.NetBEUI);
    CheckBox2->setChecked(c.IPX);
    CheckBox3->setChecked(c.IP);
    // Because the buttons are exclusive, when several flags are true only the last one set stays
    // checked.
    RadioButton1->setChecked(c.NRN);
    RadioButton2->setChecked(c.PPP);
    RadioButton3->setChecked(c.SLIP);
    RadioButton4->setChecked(c.RAS);
    CheckBox7->setChecked(c.NetworkLogon);
    CheckBox8->setChecked(c.RequireEncryptedPw);
    CheckBox9->setChecked(c.RequireDataEncryption);
    CheckBox10->setChecked(c.SwCompression);
    // setChecked emits no clicked, so the enabled state of the country and area fields is synced
    // here.
    PouzTelClick();
}

TPropertiesControls TPropertiesForm::Controls() const {
    TPropertiesControls c;
    c.PouzTel = PouzTel->isChecked();
    c.TelStat = S(TelStat->text());
    c.TelOkres = S(TelOkres->text());
    c.Tel = S(Tel->text());
    // With nothing selected the device name is empty rather than any text the combo box shows.
    c.Zarizeni = Zarizeni->currentIndex() >= 0 ? S(Zarizeni->currentText()) : std::string();
    c.StavMod = StavMod->isChecked();
    c.TermPVytoc = TermPVytoc->isChecked();
    c.TermZVytoc = TermZVytoc->isChecked();
    c.NetBEUI = CheckBox1->isChecked();
    c.IPX = CheckBox2->isChecked();
    c.IP = CheckBox3->isChecked();
    c.NRN = RadioButton1->isChecked();
    c.PPP = RadioButton2->isChecked();
    c.SLIP = RadioButton3->isChecked();
    c.RAS = RadioButton4->isChecked();
    c.NetworkLogon = CheckBox7->isChecked();
    c.RequireEncryptedPw = CheckBox8->isChecked();
    c.RequireDataEncryption = CheckBox9->isChecked();
    c.SwCompression = CheckBox10->isChecked();
    return c;
}

void TPropertiesForm::PouzTelClick() {
    // The country and area code fields can be edited only while the box for using them is ticked.
    TelStat->setEnabled(PouzTel->isChecked());
    TelOkres->setEnabled(PouzTel->isChecked());
}

void TPropertiesForm::Button1Click() {
    try {
        // The TCP/IP dialog is created once and reused while it exists, since its destructor
        // resets TCPForm. The stored properties are read anew each time; a failure in either step
        // is reported and the dialog is not shown.
        if (!TCPForm) TCPForm = new TTCPForm(this, access_);
        TCPForm->ShowProperties(access_.Read());
    } catch (...) {
        HandleApplicationException();
        return;
    }
    ShowFormModal(TCPForm);
}

void TPropertiesForm::BtnSaveClick() {
    try {
        // The controls are applied onto a fresh read of the stored entry. On any failure the error
        // is shown and the dialog stays open with the user's edits.
        TRasConnectionProperties p = access_.Read();
        ApplyPropertiesControls(Controls(), p);
        access_.Write(p);
    } catch (...) {
        HandleApplicationException();
        return;
    }
    close();
}

// ---- TTCPForm ----

TTCPForm::TTCPForm(QWidget* owner, TEntryAccess access) : QDialog(owner), access_(std::move(access)) {
    setObjectName("TCPForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Nastavení TCP/IP");
    auto* top = new QVBoxLayout(this);
    CheckBox1 = new QCheckBox("Zadat &IP adresu ručně", this);
    IP = AddressEdit(this);
    top->addWidget(CheckBox1);
    auto* ipRow = new QHBoxLayout();
    // The address edit is indented 20 pixels under its checkbox.
    ipRow->addSpacing(20);
    ipRow->addWidget(IP);
    top->addLayout(ipRow);
    CheckBox2 = new QCheckBox("Zadat &adresy názvových serverů ručně", this);
    top->addWidget(CheckBox2);
    auto* servers = new QFormLayout();
    PDNS = AddressEdit(this);
    SDNS = AddressEdit(this);
    PWINS = AddressEdit(this);
    SWINS = AddressEdit(this);
    auto addRow = [&](const char* label, QLineEdit* field) {
        auto* l = new QLabel(label, this);
        l->setBuddy(field);
        servers->addRow(l, field);
    };
    addRow("&1 Primární DNS:", PDNS);
    addRow("&2 Sekundární DNS:", SDNS);
    addRow("&3 Primární WINS:", PWINS);
    addRow("&4 Sekundární WINS:", SWINS);
    top->addLayout(servers);
    CheckBox3 = new QCheckBox("&Komprimovat záhlaví IP adresy", this);
    CheckBox4 = new QCheckBox("&Použít výchozí bránu vzdálené sítě", this);
    top->addWidget(CheckBox3);
    top->addWidget(CheckBox4);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    Button1 = new QPushButton("Použít", this);
    Button2 = new QPushButton("Zrušit", this);
    Button1->setDefault(true);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    top->addLayout(buttons);

    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { close(); });
    ReportErrors([this] { LoadFormSettings(this); });
}

TTCPForm::~TTCPForm() {
    ReportErrors([this] { SaveFormSettings(this); });
    if (TCPForm == this) TCPForm = nullptr;
}

void TTCPForm::ShowProperties(const TRasConnectionProperties& p) {
    const TTcpControls c = TcpToControls(p);
    CheckBox1->setChecked(c.SpecificIpAddr);
    // Each address is padded to the mask's three-place parts before it is set.
    IP->setText(MaskedAddress(c.IP));
    CheckBox2->setChecked(c.SpecificNameServers);
    PDNS->setText(MaskedAddress(c.PDNS));
    SDNS->setText(MaskedAddress(c.SDNS));
    PWINS->setText(MaskedAddress(c.PWINS));
    SWINS->setText(MaskedAddress(c.SWINS));
    CheckBox3->setChecked(c.IpHeaderCompression);
    CheckBox4->setChecked(c.RemoteDefaultGateway);
    // setChecked emits no clicked, so the enabled states are synced with the boxes just set.
    CheckBox1Click();
    CheckBox2Click();
}

TTcpControls TTCPForm::Controls() const {
    TTcpControls c;
    c.SpecificIpAddr = CheckBox1->isChecked();
    // displayText is read, so blank places stay as spaces in the stored text.
    c.IP = S(IP->displayText());
    c.SpecificNameServers = CheckBox2->isChecked();
    c.PDNS = S(PDNS->displayText());
    c.SDNS = S(SDNS->displayText());
    c.PWINS = S(PWINS->displayText());
    c.SWINS = S(SWINS->displayText());
    c.IpHeaderCompression = CheckBox3->isChecked();
    c.RemoteDefaultGateway = CheckBox4->isChecked();
    return c;
}

void TTCPForm::CheckBox1Click() { IP->setEnabled(CheckBox1->isChecked()); }

void TTCPForm::CheckBox2Click() {
    // All four name-server edits follow the one checkbox.
    for (auto* e : {PDNS, SDNS, PWINS, SWINS}) e->setEnabled(CheckBox2->isChecked());
}

void TTCPForm::BtnSaveClick() {
    const TTcpControls c = Controls();
    // A part above 255 would be stored wrapped: it is refused before anything is written.
    for (const std::string& text : {c.IP, c.PDNS, c.SDNS, c.PWINS, c.SWINS}) {
        // Every address is checked, including those whose checkbox is unticked. The first part
        // found out of range stops the save with an error naming that part.
        const std::string part = AddressPartOutOfRange(text);
        if (!part.empty()) {
            MessageBox(AddressRangeText(part), "Chyba", MsgIcon::Error, MsgButtons::OK);
            return;
        }
    }
    try {
        // The stored entry is read again and only then overlaid and written; a failure keeps the
        // dialog open.
        TRasConnectionProperties p = access_.Read();
        ApplyTcpControls(c, p);
        access_.Write(p);
    } catch (...) {
        HandleApplicationException();
        return;
    }
    close();
}

}  // namespace zuv
