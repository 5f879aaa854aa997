/*
 * Builds the four-page options dialog, fills its controls from the desk, the notice window and the
 * connections bar, and on apply writes them back and saves the settings. The constructor lays out
 * the pages, wires the buttons and then calls FormCreate, which reads the current values and opens
 * telephony to list the lines. Button1Click refuses a bad time limit before changing anything,
 * then pushes the controls into Desk->Setting, the live windows and every connection, saves and
 * closes. The sample looks live in NoticeColor/NoticeFont and BarColor/BarFont until applied.
 * Telephony opened by FormCreate is shut in closeEvent or else in the destructor, and tapiOpen_
 * records whether it is still open.
 */
#include "monitor/options/settings_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

#include "monitor/bar/connections_form.h"
#include "monitor/desk/desk.h"
#include "monitor/layout/looks.h"
#include "monitor/notice/info_message_form.h"
#include "monitor/options/event_dialogs.h"
#include "monitor/options/options_logic.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"

namespace zuv {

// The open options dialog; the destructor clears it only while it still points at that instance.
TSettingsForm* SettingsForm = nullptr;

namespace {

constexpr const char* kWarning = "Upozornění";

// Shown whenever the Run key cannot be opened or written; the dialog carries on either way.
void RegistryProblem() { MessageBox(kRegistryProblem, kWarning, MsgIcon::Warning, MsgButtons::OK); }

QCheckBox* Check(const char* text, QWidget* parent) { return new QCheckBox(QString::fromUtf8(text), parent); }

// QSpinBox clamps what is typed to low..high, so these ranges are the only values the handlers
// ever see.
QSpinBox* Spin(int low, int high, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(low, high);
    return box;
}

// A row of a label, a control and its unit.
void Row(QGridLayout* grid, int row, const char* label, QWidget* control, const char* unit) {
    // Labels are parented to the control's own parent so they sit on the same page; the buddy lets
    // the label's & shortcut move focus to the control.
    auto* text = new QLabel(QString::fromUtf8(label), control->parentWidget());
    text->setBuddy(control);
    grid->addWidget(text, row, 0);
    grid->addWidget(control, row, 1);
    // A null unit leaves column 2 of that row empty.
    if (unit) grid->addWidget(new QLabel(QString::fromUtf8(unit), control->parentWidget()), row, 2);
}

// The designed default looks: an 8-point font, bold or not, in the given colour; Button8Click
// resets both samples with it and then restores their character sets.
TLooksFont DesignedFont(TColor color, bool bold) {
    TLooksFont font;
    font.Font = QFont("MS Sans Serif");
    font.Font.setPointSize(8);
    font.Font.setBold(bold);
    font.Color = color;
    return font;
}

}  // namespace

TSettingsForm::TSettingsForm(QWidget* owner) : QDialog(owner) {
    setObjectName("SettingsForm");
    // With WA_DeleteOnClose every close destroys the dialog, so the destructor runs after each
    // close and is where the layout is stored and the global cleared.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Možnosti");
    auto* top = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    top->addWidget(PageControl);

    // "Aplikace"
    auto* page1 = new QWidget;
    page1->setObjectName("TabSheet1");
    auto* p1 = new QVBoxLayout(page1);
    CheckStart = Check("Spustit automaticky při startu &Windows", page1);
    // Stays checked when FormCreate cannot open the Run key; otherwise it is replaced by whether
    // the Run value exists.
    CheckStart->setChecked(true);
    p1->addWidget(CheckStart);
    auto* times = new QGridLayout;
    // Scan interval 1..10 seconds; added connection time 0..120 seconds.
    Monitor = Spin(1, 10, page1);
    Pripocitat = Spin(0, 120, page1);
    Row(times, 0, "&Monitorovat připojení v intervalu", Monitor, "[vteřiny]");
    Row(times, 1, "Připočítat čas &nutný pro spojení", Pripocitat, "[vteřiny]");
    times->setColumnStretch(3, 1);
    p1->addLayout(times);
    CheckBox10 = Check("Automaticky ukládat polohu &formulářů", page1);
    CheckBox12 = Check("Spouštět jako &aplikaci", page1);
    CheckBox15 = Check("Zobrazit &hlavní nabídku", page1);
    CheckBox14 = Check("Zobrazit &panel nástrojů", page1);
    CheckBox13 = Check("Zobrazit &stavový řádek", page1);
    for (QCheckBox* box : {CheckBox10, CheckBox12, CheckBox15, CheckBox14, CheckBox13}) p1->addWidget(box);
    p1->addStretch(1);
    PageControl->addTab(page1, "Aplikace");

    // "Formuláře"
    auto* page2 = new QWidget;
    page2->setObjectName("TabSheet2");
    auto* p2 = new QVBoxLayout(page2);
    auto* notices = new QGroupBox("Zprávy", page2);
    auto* n = new QGridLayout(notices);
    // A read-only sample; ShowSamples paints it with the notice looks and forces capitals.
    UkazkaEdit = new QLineEdit("TEXT TEXT TEXT", notices);
    UkazkaEdit->setReadOnly(true);
    auto* noticeLabel = new QLabel("&Ukázka:", notices);
    noticeLabel->setBuddy(UkazkaEdit);
    BtnColor = new QPushButton("Text", notices);
    Button5 = new QPushButton("Pozadí", notices);
    CheckBox7 = Check("&Stále na vrchu", notices);
    CheckBox8 = Check("&Titulkový pruh", notices);
    n->addWidget(noticeLabel, 0, 0);
    n->addWidget(UkazkaEdit, 0, 1, 1, 2);
    n->addWidget(BtnColor, 1, 1);
    n->addWidget(Button5, 1, 2);
    n->addWidget(CheckBox7, 2, 0, 1, 2);
    n->addWidget(CheckBox8, 2, 2);
    p2->addWidget(notices);
    auto* bar = new QGroupBox("Připojení", page2);
    auto* b = new QGridLayout(bar);
    // A non-interactive sample of the connections list with one row, taking neither selection nor
    // focus.
    UkazkaList = new QTreeWidget(bar);
    UkazkaList->setColumnCount(2);
    UkazkaList->setHeaderLabels({"Sloup1", "Sloup2"});
    UkazkaList->setRootIsDecorated(false);
    UkazkaList->setSelectionMode(QAbstractItemView::NoSelection);
    UkazkaList->setFocusPolicy(Qt::NoFocus);
    UkazkaList->addTopLevelItem(new QTreeWidgetItem(QStringList{"Ukázka", "Text"}));
    // Fixed to the header's height plus room for the single sample row.
    UkazkaList->setFixedHeight(UkazkaList->header()->sizeHint().height() + 28);
    auto* barLabel = new QLabel("U&kázka:", bar);
    barLabel->setBuddy(UkazkaList);
    Button7 = new QPushButton("Text", bar);
    Button6 = new QPushButton("Pozadí", bar);
    CheckBox11 = Check("Stále na &vrchu", bar);
    CheckBox9 = Check("Titulkový &pruh", bar);
    CheckBox16 = Check("Typ 1", bar);
    CheckBox17 = Check("Typ 2", bar);
    CheckBox18 = Check("Typ 3", bar);
    Button10 = new QPushButton("Další", bar);
    b->addWidget(barLabel, 0, 0);
    b->addWidget(UkazkaList, 0, 1, 1, 2);
    b->addWidget(Button7, 1, 1);
    b->addWidget(Button6, 1, 2);
    b->addWidget(CheckBox11, 2, 0, 1, 2);
    b->addWidget(CheckBox9, 2, 2);
    auto* types = new QHBoxLayout;
    for (QCheckBox* box : {CheckBox16, CheckBox17, CheckBox18}) types->addWidget(box);
    types->addStretch(1);
    types->addWidget(Button10);
    b->addLayout(types, 3, 0, 1, 3);
    p2->addWidget(bar);
    p2->addStretch(1);
    PageControl->addTab(page2, "Formuláře");

    // "Události"
    auto* page3 = new QWidget;
    page3->setObjectName("TabSheet3");
    auto* p3 = new QGridLayout(page3);
    CheckBox4 = Check("&Zvukovým signálem", page3);
    Button3 = new QPushButton("Nastavit", page3);
    CheckBox5 = Check("&Textovou zprávou", page3);
    Button4 = new QPushButton("Nastavit", page3);
    CheckBox1 = Check("Oznámit &připojení", page3);
    CheckBox2 = Check("Oznámit &odpojení", page3);
    CheckBox6 = Check("Oznámit &konec impulsu", page3);
    // Impuls takes 1..100 seconds and is enabled only while CheckBox6 is checked.
    Impuls = Spin(1, 100, page3);
    CheckBox3 = Check("Nastavit časový &limit spojení na", page3);
    // The full int range lets a negative or oversized limit be entered; MinutyExit warns on
    // negative values and Button1Click refuses both through LimitRefusal.
    Minuty = Spin(INT_MIN, INT_MAX, page3);
    RadioButton1 = new QRadioButton("&Upozornit na vypršení limitu", page3);
    RadioButton2 = new QRadioButton("Upozornit &a odpojit po vypršení limitu", page3);
    RadioButton3 = new QRadioButton("&Odpojit po vypršení limitu", page3);
    p3->addWidget(CheckBox4, 0, 0);
    p3->addWidget(Button3, 0, 1);
    p3->addWidget(CheckBox5, 1, 0);
    p3->addWidget(Button4, 1, 1);
    p3->addWidget(CheckBox1, 2, 0, 1, 3);
    p3->addWidget(CheckBox2, 3, 0, 1, 3);
    p3->addWidget(CheckBox6, 4, 0);
    p3->addWidget(Impuls, 4, 1);
    p3->addWidget(new QLabel("vteřin předem", page3), 4, 2);
    p3->addWidget(CheckBox3, 5, 0);
    p3->addWidget(Minuty, 5, 1);
    p3->addWidget(new QLabel("min.", page3), 5, 2);
    p3->addWidget(RadioButton1, 6, 0, 1, 3);
    p3->addWidget(RadioButton2, 7, 0, 1, 3);
    p3->addWidget(RadioButton3, 8, 0, 1, 3);
    p3->setRowStretch(9, 1);
    p3->setColumnStretch(3, 1);
    PageControl->addTab(page3, "Události");

    // "Telefon"
    auto* page4 = new QWidget;
    page4->setObjectName("TabSheet4");
    auto* p4 = new QVBoxLayout(page4);
    auto* lineLabel = new QLabel("&Zařízení pro hlasové vytáčení:", page4);
    ComboBox1 = new QComboBox(page4);
    lineLabel->setBuddy(ComboBox1);
    Button9 = new QPushButton("Nastavit", page4);
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(ComboBox1, 1);
    lineRow->addWidget(Button9);
    p4->addWidget(lineLabel);
    p4->addLayout(lineRow);
    auto* access = new QGroupBox("Přístup na zařízení", page4);
    auto* a = new QVBoxLayout(access);
    RadioButton4 = new QRadioButton("Přístup přes &systém", access);
    RadioButton5 = new QRadioButton("&Rychlý přístup", access);
    a->addWidget(RadioButton4);
    a->addWidget(RadioButton5);
    // System access and pulse dialling stay the choices when there is no desk to read them from.
    RadioButton4->setChecked(true);
    auto* dialing = new QGroupBox("Vytáčet", page4);
    auto* d = new QVBoxLayout(dialing);
    RadioButton6 = new QRadioButton("&Pulsní volba", dialing);
    RadioButton7 = new QRadioButton("&Tónová volba", dialing);
    d->addWidget(RadioButton6);
    d->addWidget(RadioButton7);
    RadioButton6->setChecked(true);
    auto* groups = new QHBoxLayout;
    groups->addWidget(access);
    groups->addWidget(dialing);
    p4->addLayout(groups);
    p4->addStretch(1);
    PageControl->addTab(page4, "Telefon");

    auto* buttons = new QHBoxLayout;
    Button8 = new QPushButton("Původní nastavení", this);
    Button1 = new QPushButton("Použít", this);
    Button2 = new QPushButton("Zrušit", this);
    Button1->setDefault(true);
    buttons->addWidget(Button8);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    top->addLayout(buttons);

    // The bool that Button1Click returns is dropped here; Button2 closes without applying, so
    // nothing changed on the pages reaches the desk.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
    connect(Button8, &QPushButton::clicked, this, &TSettingsForm::Button8Click);
    connect(CheckBox3, &QCheckBox::clicked, this, &TSettingsForm::CheckBox3Click);
    connect(CheckBox6, &QCheckBox::clicked, this, &TSettingsForm::CheckBox6Click);
    // activated fires only on the user's choice, not on setCurrentIndex, so the index changes made
    // by FormCreate and ComboBox1Change do not run the check again.
    connect(ComboBox1, &QComboBox::activated, this, &TSettingsForm::ComboBox1Change);
    connect(Button9, &QPushButton::clicked, this, &TSettingsForm::Button9Click);
    connect(Button3, &QPushButton::clicked, this, &TSettingsForm::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TSettingsForm::Button4Click);
    connect(Button10, &QPushButton::clicked, this, &TSettingsForm::Button10Click);
    connect(BtnColor, &QPushButton::clicked, this, &TSettingsForm::BtnColorClick);
    connect(Button5, &QPushButton::clicked, this, &TSettingsForm::Button5Click);
    connect(Button7, &QPushButton::clicked, this, &TSettingsForm::Button7Click);
    connect(Button6, &QPushButton::clicked, this, &TSettingsForm::Button6Click);
    // Focus leaving the three number boxes is handled in eventFilter; closeEvent removes these
    // filters first.
    for (QSpinBox* box : {Monitor, Pripocitat, Minuty}) box->installEventFilter(this);

    // The lines come from the installed maker and start with no chosen line (-1) until FormCreate
    // matches the saved line name.
    TapiDial1 = MakeLineDevices();
    TapiDial1->SetDeviceID(-1);
    // Runs last, once every control exists.
    FormCreate();
}

TSettingsForm::~TSettingsForm() {
    // Closed without a close event (Esc): telephony is still shut down.
    if (tapiOpen_) TapiDial1->Shutdown();
    // Pairs with RestoreLayout in FormCreate and runs on every destruction, including deletion by
    // WA_DeleteOnClose.
    StoreLayout(this);
    // A newer options dialog already held in the global is left there.
    if (SettingsForm == this) SettingsForm = nullptr;
}

// Reads the current state into the controls. ShowSamples must follow the four looks, and the two
// enable checks must follow the limit and impulse boxes they depend on.
void TSettingsForm::FormCreate() {
    RestoreLayout(this);
    // A missing Run key keeps CheckStart checked, as the constructor set it, and warns.
    if (const auto start = ReadStartWithSession()) CheckStart->setChecked(*start);
    else RegistryProblem();

    // Without a desk the application page keeps the constructor's values.
    if (Desk) {
        Monitor->setValue(Desk->RasConnectionsList.ScanningTime());
        Pripocitat->setValue(Desk->Setting.TimeForConnection);
        CheckBox10->setChecked(Desk->Setting.SaveFormsPosition);
        CheckBox12->setChecked(Desk->Setting.CreateAsApplication);
        CheckBox15->setChecked(Desk->MainMenuAttached());
        // isHidden reports only an explicit hide, so the box follows the bar's own state even
        // while the main window is not yet shown.
        CheckBox14->setChecked(Desk->ToolBar1 && !Desk->ToolBar1->isHidden());
        CheckBox13->setChecked(Desk->StatusBar1 && !Desk->StatusBar1->isHidden());
    }

    // The notice window's looks, from a window made for reading them when none is open.
    TInfoMessageForm* notice = InfoMessageForm;
    // When no notice window exists, one is created and stored in InfoMessageForm just so its looks
    // can be read.
    if (!notice) notice = InfoMessageForm = new TInfoMessageForm(this);
    NoticeColor = notice->LooksColor();
    NoticeFont = notice->LooksFont();
    CheckBox7->setChecked(notice->StayOnTop());
    CheckBox8->setChecked(notice->BorderStyle() == bsToolWindow);
    // Only a window nobody sees is deleted; a notice on screen stays open.
    if (!notice->isVisible()) delete notice;

    // Without a connections bar, BarColor and BarFont keep their initial values and both bar boxes
    // stay unchecked.
    if (ConnectionsForm) {
        BarColor = ConnectionsForm->LooksColor();
        BarFont = ConnectionsForm->LooksFont();
        CheckBox11->setChecked(ConnectionsForm->StayOnTop());
        // Only the sizeable tool-window border counts as the title bar being on; any other style
        // counts as off.
        CheckBox9->setChecked(ConnectionsForm->BorderStyle() == bsSizeToolWin);
    }
    // Paints both samples now that all four looks are known.
    ShowSamples();
    if (Desk) {
        CheckBox16->setChecked(Desk->Typ11 && Desk->Typ11->isChecked());
        CheckBox17->setChecked(Desk->Typ21 && Desk->Typ21->isChecked());
        CheckBox18->setChecked(Desk->Typ31 && Desk->Typ31->isChecked());
        const TSetting& s = Desk->Setting;
        CheckBox4->setChecked(s.GetSound);
        CheckBox5->setChecked(s.GetMessage);
        CheckBox1->setChecked(s.CheckConnection);
        CheckBox2->setChecked(s.CheckDisconnection);
        CheckBox6->setChecked(s.CheckImpuls);
        Impuls->setValue(s.ImpulsTime);
        CheckBox3->setChecked(s.SetLimit);
        Minuty->setValue(s.LimitTime);
        RadioButton1->setChecked(s.LimitWarning);
        RadioButton2->setChecked(s.LimitWarningAndDisconnecting);
        RadioButton3->setChecked(s.LimitDisconnecting);
    }
    // setChecked does not emit clicked, so the enabled state of the limit controls and Impuls is
    // set here by direct calls.
    CheckBox3Click();
    CheckBox6Click();

    // Telephony: a failure to open it leaves the list empty; a component error stops here.
    try {
        // A failed Initialize only informs and leaves the list empty; an exception goes to the
        // application handler and also skips the access and dialling choices below.
        if (TapiDial1->Initialize()) {
            tapiOpen_ = true;
            // Names are added in device order, so a list index is the device ID passed to
            // SetDeviceID.
            for (const auto& name : TapiDial1->DeviceNames()) ComboBox1->addItem(QString::fromStdString(name));
            // No line is shown until the saved name is matched.
            ComboBox1->setCurrentIndex(-1);
            if (Desk && !Desk->Setting.LineName.empty()) {
                // Exact, case-sensitive match; a saved name that is no longer listed gives -1, so
                // the device ID is also set to none.
                ComboBox1->setCurrentIndex(ComboBox1->findText(QString::fromStdString(Desk->Setting.LineName),
                                                               Qt::MatchExactly | Qt::MatchCaseSensitive));
                TapiDial1->SetDeviceID(ComboBox1->currentIndex());
            }
        } else {
            MessageBox("Bohužel nejde inicializovat TAPI", "Informace", MsgIcon::Information, MsgButtons::OK);
        }
    } catch (...) {
        HandleApplicationException();
        return;
    }
    if (Desk) {
        // Access 1 is through the system and 0 is fast; dialling 0 is pulse and 1 is tone.
        RadioButton4->setChecked(Desk->Setting.LineDialingAccess == 1);
        RadioButton5->setChecked(Desk->Setting.LineDialingAccess == 0);
        RadioButton6->setChecked(Desk->Setting.LineDialingType == 0);
        RadioButton7->setChecked(Desk->Setting.LineDialingType == 1);
    }
}

// Repaints both samples from the held looks; the notice sample is always drawn in capitals,
// whatever font was chosen.
void TSettingsForm::ShowSamples() {
    ApplyBackground(UkazkaEdit, NoticeColor);
    ApplyLooksFont(UkazkaEdit, NoticeFont);
    QFont upper = UkazkaEdit->font();
    upper.setCapitalization(QFont::AllUppercase);
    UkazkaEdit->setFont(upper);
    // The list's background goes on its viewport, the part that shows the rows.
    ApplyBackground(UkazkaList->viewport(), BarColor);
    ApplyLooksFont(UkazkaList, BarFont);
}

// Returns false when refused or when there is no desk; in the no-desk case only the Run value has
// been applied and the dialog stays open.
bool TSettingsForm::Button1Click() {
    // A limit the connections cannot take refuses the whole apply before anything changes.
    if (const std::string refusal = LimitRefusal(CheckBox3->isChecked(), Minuty->value()); !refusal.empty()) {
        MessageBox(refusal, kWarning, MsgIcon::Warning, MsgButtons::OK);
        // Index 2 is the events page, which holds Minuty.
        PageControl->setCurrentIndex(2);
        Minuty->setFocus();
        return false;
    }
    // A registry failure only warns; the apply goes on.
    if (!ApplyStartWithSession(CheckStart->isChecked(), OwnProgramPath())) RegistryProblem();
    if (!Desk) return false;
    TSetting& s = Desk->Setting;
    // Each step that may throw has its own handler, so one failure does not stop the rest of the
    // apply.
    try {
        Desk->RasConnectionsList.SetScanningTime(Monitor->value());
    } catch (...) {
        HandleApplicationException();
    }
    s.TimeForConnection = Pripocitat->value();
    s.SaveFormsPosition = CheckBox10->isChecked();
    s.CreateAsApplication = CheckBox12->isChecked();

    // Each window part and its menu check mark are set together, skipping any that does not exist.
    if (Desk->MainMenu1) Desk->MainMenu1->setVisible(CheckBox15->isChecked());
    if (Desk->mMenuBar) Desk->mMenuBar->setChecked(CheckBox15->isChecked());
    if (Desk->ToolBar1) Desk->ToolBar1->setVisible(CheckBox14->isChecked());
    if (Desk->mToolBar) Desk->mToolBar->setChecked(CheckBox14->isChecked());
    if (Desk->StatusBar1) Desk->StatusBar1->setVisible(CheckBox13->isChecked());
    if (Desk->mStatusBar) Desk->mStatusBar->setChecked(CheckBox13->isChecked());

    TInfoMessageForm* notice = InfoMessageForm;
    if (!notice) notice = InfoMessageForm = new TInfoMessageForm(this);
    notice->SetLooksColor(NoticeColor);
    notice->SetLooksFont(NoticeFont);
    notice->SetStayOnTop(CheckBox7->isChecked());
    // The same mapping FormCreate reads back: checked gives a tool-window border, unchecked none.
    notice->SetBorderStyle(CheckBox8->isChecked() ? bsToolWindow : bsNone);
    if (!notice->isVisible()) delete notice;  // its layout keeps the looks for the next notice

    if (ConnectionsForm) {
        ConnectionsForm->SetLooksColor(BarColor);
        ConnectionsForm->SetLooksFont(BarFont);
        ConnectionsForm->SetStayOnTop(CheckBox11->isChecked());
        ConnectionsForm->SetBorderStyle(CheckBox9->isChecked() ? bsSizeToolWin : bsNone);
    }
    if (Desk->Typ11) Desk->Typ11->setChecked(CheckBox16->isChecked());
    if (Desk->Typ21) Desk->Typ21->setChecked(CheckBox17->isChecked());
    if (Desk->Typ31) Desk->Typ31->setChecked(CheckBox18->isChecked());

    s.GetSound = CheckBox4->isChecked();
    s.GetMessage = CheckBox5->isChecked();
    s.CheckConnection = CheckBox1->isChecked();
    s.CheckDisconnection = CheckBox2->isChecked();
    s.CheckImpuls = CheckBox6->isChecked();
    s.ImpulsTime = Impuls->value();
    s.SetLimit = CheckBox3->isChecked();
    // A switched-off limit goes to every connection as 0, while LimitTime below keeps the typed
    // minutes; with the limit off and 30 typed, connections get 0 and LimitTime stays 30.
    const int limit = s.SetLimit ? Minuty->value() : 0;
    try {
        // Count is read on each pass; an exception stops the loop at that connection and goes to
        // the handler.
        for (int i = 0; i < Desk->RasConnectionsList.Count(); ++i) Desk->RasConnectionsList.Items(i)->SetLimit(limit);
    } catch (...) {
        HandleApplicationException();
    }
    s.LimitTime = Minuty->value();
    s.LimitWarning = RadioButton1->isChecked();
    s.LimitWarningAndDisconnecting = RadioButton2->isChecked();
    s.LimitDisconnecting = RadioButton3->isChecked();

    // With a line chosen its name is saved; with none the saved name is cleared.
    if (ComboBox1->currentIndex() >= 0) {
        TapiDial1->SetDeviceID(ComboBox1->currentIndex());
        s.LineName = ComboBox1->currentText().toStdString();
        // Fast access is kept only for a line that works as a data modem; otherwise it falls back
        // to system access before the choice is stored below.
        if (RadioButton5->isChecked() && !FastAccessAllowed(TapiDial1->MediaModes())) {
            MessageBox("Zařízení neumožňuje přímý přístup!", kWarning, MsgIcon::Warning, MsgButtons::OK);
            RadioButton4->setChecked(true);
        }
    } else {
        s.LineName.clear();
    }
    // When neither button of a group is checked, the stored value is kept.
    s.LineDialingAccess = RadioButton4->isChecked() ? 1 : RadioButton5->isChecked() ? 0 : s.LineDialingAccess;
    s.LineDialingType = RadioButton6->isChecked() ? 0 : RadioButton7->isChecked() ? 1 : s.LineDialingType;

    try {
        // Saves after every field is set; a failure is reported, but the dialog still closes.
        Desk->SaveSettings();
    } catch (...) {
        HandleApplicationException();
    }
    close();
    return true;
}

// Resets the controls only, after a yes; nothing reaches the desk until apply. Pripocitat,
// CheckBox16..18 and the telephone page keep what they show.
void TSettingsForm::Button8Click() {
    if (MessageBox("Opravdu mám obnovit prvotní nastavení?", "Dotaz", MsgIcon::Question, MsgButtons::YesNo) !=
        MsgResult::Yes)
        return;
    CheckStart->setChecked(true);
    Monitor->setValue(1);
    for (QCheckBox* box : {CheckBox10, CheckBox15, CheckBox14, CheckBox13}) box->setChecked(true);
    CheckBox12->setChecked(false);
    // The character sets of the samples keep what they were.
    const int noticeCharset = NoticeFont.Charset, barCharset = BarFont.Charset;
    NoticeColor = clHighlight;
    NoticeFont = DesignedFont(clHighlightText, true);
    NoticeFont.Charset = noticeCharset;
    BarColor = clWindow;
    BarFont = DesignedFont(clWindowText, false);
    BarFont.Charset = barCharset;
    ShowSamples();
    for (QCheckBox* box : {CheckBox7, CheckBox8, CheckBox11, CheckBox9, CheckBox4, CheckBox1}) box->setChecked(true);
    for (QCheckBox* box : {CheckBox5, CheckBox2, CheckBox6}) box->setChecked(false);
    Impuls->setValue(5);
    CheckBox3->setChecked(true);
    Minuty->setValue(30);
    RadioButton2->setChecked(true);
    // Called directly because setChecked does not emit clicked.
    CheckBox3Click();
    CheckBox6Click();
}

// Only informs, from 4 seconds up, and the value stays. It reads Monitor whichever box was left,
// so leaving Pripocitat shows the note too while Monitor is 4 or more.
void TSettingsForm::MonitorExit() {
    if (Monitor->value() >= 4)
        MessageBox("Čím větší časová prodleva, tím menší přesnost sledovaných spojení", kWarning,
                   MsgIcon::Information, MsgButtons::OK);
}

// Warns and takes focus back for negative minutes; the value stays, and Button1Click refuses it
// again through LimitRefusal.
void TSettingsForm::MinutyExit() {
    if (Minuty->value() < 0) {
        MessageBox("Položka nemůže nabývat záporné hodnoty", kWarning, MsgIcon::Warning, MsgButtons::OK);
        Minuty->setFocus();
    }
}

// The minutes and the three limit actions are usable only while a limit is set.
void TSettingsForm::CheckBox3Click() {
    const bool on = CheckBox3->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Minuty, RadioButton1, RadioButton2, RadioButton3}) w->setEnabled(on);
}

void TSettingsForm::CheckBox6Click() { Impuls->setEnabled(CheckBox6->isChecked()); }

// Runs on the user's choice. A line that cannot make voice calls is unselected, and the device ID
// keeps the rejected index until Button1Click sets it again from the list.
void TSettingsForm::ComboBox1Change() {
    TapiDial1->SetDeviceID(ComboBox1->currentIndex());
    if (!TapiDial1->CheckDevice()) ComboBox1->setCurrentIndex(-1);
}

// Does nothing while telephony is shut; otherwise it needs a chosen line and points the device at
// it before the configuration dialog opens.
void TSettingsForm::Button9Click() {
    if (!tapiOpen_) return;
    if (ComboBox1->currentIndex() < 0) {
        MessageBox("Není vybráno žádné zařízení!", kWarning, MsgIcon::Warning, MsgButtons::OK);
        return;
    }
    TapiDial1->SetDeviceID(ComboBox1->currentIndex());
    TapiDial1->ConfigDialog();
}

void TSettingsForm::Button3Click() {
    // Each event dialog is made on first use and kept in its global for later clicks.
    if (!SoundForm) SoundForm = new TSoundForm(this);
    ShowDialog(SoundForm);
}

void TSettingsForm::Button4Click() {
    if (!MessageForm) MessageForm = new TMessageForm(this);
    ShowDialog(MessageForm);
}

void TSettingsForm::Button10Click() {
    if (!ConnectionsSettingForm) ConnectionsSettingForm = new TConnectionsSettingForm(this);
    ShowDialog(ConnectionsSettingForm);
}

void TSettingsForm::BtnColorClick() {
    // The font and colour buttons change only the held looks and repaint the samples when not
    // cancelled; apply writes them out.
    if (ChooseFont(NoticeFont)) ShowSamples();
}
void TSettingsForm::Button5Click() {
    if (ChooseColor(NoticeColor)) ShowSamples();
}
void TSettingsForm::Button7Click() {
    if (ChooseFont(BarFont)) ShowSamples();
}
void TSettingsForm::Button6Click() {
    if (ChooseColor(BarColor)) ShowSamples();
}

bool TSettingsForm::eventFilter(QObject* watched, QEvent* event) {
    // Leaving a box for another control of the dialog; focus taken by another window (a box
    // this check shows, among others) is no leaving.
    if (event->type() == QEvent::FocusOut && LeftForAControl(static_cast<QFocusEvent*>(event))) {
        // Monitor and Pripocitat share MonitorExit.
        if (watched == Monitor || watched == Pripocitat) MonitorExit();
        else if (watched == Minuty) MinutyExit();
    }
    // The event is always passed on, so the box still loses focus as usual.
    return QDialog::eventFilter(watched, event);
}

void TSettingsForm::closeEvent(QCloseEvent* event) {
    // The filters go first, so focus leaving the boxes while closing raises no box. Telephony is
    // then shut once, and tapiOpen_ is cleared so the destructor does not shut it again.
    for (QSpinBox* box : {Monitor, Pripocitat, Minuty}) box->removeEventFilter(this);
    if (tapiOpen_) {
        TapiDial1->Shutdown();
        tapiOpen_ = false;
    }
    QDialog::closeEvent(event);
}

}  // namespace zuv
