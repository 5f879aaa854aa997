/*
 * Implements the dial window and the telephone-list editor, each holding its own TPhoneBook.
 * Whenever either window is activated it reloads its book, keeps the earlier selection by the
 * entry's name when Reselect finds it, and rebuilds its list from the book. The dial window fills
 * its number field from the chosen entry or from its ten digit buttons, and sets up the TAPI
 * dialler from the line settings in its constructor and shuts it down in its destructor. The
 * editor adds, changes and removes entries from its two text fields, rebuilding the list after
 * each book operation.
 */
#include "monitor/smallforms/phone_forms.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "monitor/layout/form_settings.h"
#include "platform/base/format.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"

namespace zuv {

TDialForm* DialForm = nullptr;
TSeznamForm* SeznamForm = nullptr;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The entry's name remembered across a reload; its index in the reloaded list, or -1.
int Reselect(TPhoneBook& book, int selected) {
    std::string remembered;
    const bool had = selected >= 0 && selected < static_cast<int>(book.Items.size());
    if (had) remembered = book.Items[static_cast<size_t>(selected)].Name;
    book.Reload();
    return had ? FindPhoneEntry(book.Items, remembered) : -1;
}

}  // namespace

// ---- TDialForm ----

TDialForm::TDialForm(QWidget* owner, const TLineSetting& line) : QDialog(owner) {
    setObjectName("DialForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Vytočit");
    auto* top = new QVBoxLayout(this);
    Number = new QLineEdit(this);
    top->addWidget(Number);
    Seznam = new QComboBox(this);
    // The add and remove actions appear only as the combo box's right-click menu.
    Seznam->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* add = new QAction("&Přidat položku", Seznam);
    auto* remove = new QAction("&Odstranit položku", Seznam);
    Seznam->addAction(add);
    Seznam->addAction(remove);
    top->addWidget(Seznam);
    auto* keypad = new QGridLayout();
    static const char* const kCaptions[10] = {"&1", "&2", "&3", "&4", "&5", "&6", "&7", "&8", "&9", "&0"};
    for (int i = 0; i < 10; ++i) {
        SpeedButtons[i] = new QToolButton(this);
        SpeedButtons[i]->setText(kCaptions[i]);
        SpeedButtons[i]->setMinimumSize(40, 28);
        // The first nine buttons fill a 3 by 3 grid row by row, e.g. i = 4 ("&5") lands at row 1,
        // column 1; the tenth ("&0") sits alone in row 3, middle column.
        keypad->addWidget(SpeedButtons[i], i < 9 ? i / 3 : 3, i < 9 ? i % 3 : 1);
        connect(SpeedButtons[i], &QToolButton::clicked, this, [this, i] { SpeedButtonClick(i); });
    }
    top->addLayout(keypad);
    auto* buttons = new QHBoxLayout();
    Button1 = new QPushButton("&Vytočit", this);
    BtnOK = new QPushButton("Zavřít", this);
    Button1->setAutoDefault(true);
    // As the default button, Button1 is pressed by Enter.
    Button1->setDefault(true);
    buttons->addWidget(Button1);
    buttons->addWidget(BtnOK);
    top->addLayout(buttons);

    // activated is emitted only for a user's choice, so ShowList's own setCurrentIndex never
    // re-enters SeznamChange.
    connect(Seznam, &QComboBox::activated, this, [this] { SeznamChange(); });
    // The menu handlers run inside ReportErrors, so a failing book operation is reported rather
    // than escaping the slot.
    connect(add, &QAction::triggered, this, [this] { ReportErrors([this] { PridatPolozku1Click(); }); });
    connect(remove, &QAction::triggered, this, [this] { ReportErrors([this] { SmazatPolozku1Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { close(); });

    // The dial window streams pulse dialling as its design default.
    TapiDial1.DialingType = dtPulse;
    ReportErrors([this] { LoadFormSettings(this); });
    Number->clear();
    try {
        // If TAPI cannot start, the user is told and construction ends here, leaving the pulse
        // default and no device choice.
        if (!TapiDial1.Initialize()) {
            MessageBox("Bohužel nejde inicializovat TAPI", "Informace", MsgIcon::Information, MsgButtons::OK);
            return;
        }
        const std::vector<std::string> names = TapiDial1.DeviceNames();
        if (!names.empty()) {
            // DeviceID becomes the index of the first listed device whose name matches the line
            // setting's name under AnsiSameText, or stays -1 with a warning. When no devices are
            // listed it is left as it was.
            TapiDial1.DeviceID = -1;
            for (size_t i = 0; i < names.size(); ++i)
                if (AnsiSameText(names[i], line.LineName)) {
                    TapiDial1.DeviceID = static_cast<int32_t>(i);
                    break;
                }
            if (TapiDial1.DeviceID < 0)
                MessageBox("Není vybráno žádné zařízení pro telefonování!", "Upozornění", MsgIcon::Warning,
                           MsgButtons::OK);
        }
        // A setting of 0 selects pulse dialling and any other value tone; likewise 0 selects
        // direct access and any other value system access.
        TapiDial1.DialingType = line.LineDialingType == 0 ? dtPulse : dtTone;
        TapiDial1.DialingAccess = line.LineDialingAccess == 0 ? daDirect : daSystem;
    } catch (...) {
        // No line at all: the error is shown and the window opens without one.
        HandleApplicationException();
    }
}

TDialForm::~TDialForm() {
    // The dialler is shut down before the layout is saved and the global pointer cleared.
    TapiDial1.Shutdown();
    ReportErrors([this] { SaveFormSettings(this); });
    if (DialForm == this) DialForm = nullptr;
}

bool TDialForm::event(QEvent* e) {
    // Every activation reloads the book; the event is still passed on to QDialog.
    if (e->type() == QEvent::WindowActivate) ReportErrors([this] { FormActivate(); });
    return QDialog::event(e);
}

void TDialForm::ShowList(int index) {
    Seznam->clear();
    // Entries are listed in book order, so a combo index is also an index into Book.Items; with -1
    // nothing is selected and the number field is left alone.
    for (const auto& entry : Book.Items) Seznam->addItem(Q(entry.Name));
    Seznam->setCurrentIndex(index);
    if (index >= 0)
        Number->setText(Q(Book.Items[static_cast<size_t>(index)].Number));
}

void TDialForm::FormActivate() {
    const int index = Reselect(Book, Seznam->currentIndex());
    ShowList(index);
    // ShowList fills the number only for a found entry, so the field is cleared here when the
    // selection is lost.
    if (index < 0) Number->clear();
}

void TDialForm::SpeedButtonClick(int index) {
    // The digit after the "&" of the button's caption.
    const QString caption = SpeedButtons[index]->text();
    // E.g. the caption "&7" appends '7', turning "12" into "127"; a caption shorter than two
    // characters adds nothing.
    if (caption.size() >= 2) Number->setText(Number->text() + caption.at(1));
}

void TDialForm::SeznamChange() {
    const int index = Seznam->currentIndex();
    // An index outside Book.Items, including -1, changes nothing.
    if (index >= 0 && index < static_cast<int>(Book.Items.size()))
        Number->setText(Q(Book.Items[static_cast<size_t>(index)].Number));
}

void TDialForm::PridatPolozku1Click() {
    std::string name, number;
    // Cancelling either prompt adds nothing; otherwise the new entry is selected at the index Add
    // returns.
    if (!InputQuery("Zadání jména", "Zadejte jméno", name)) return;
    if (!InputQuery("Zadání čísla", "Zadejte telefonní číslo", number)) return;
    const int index = Book.Add({name, number});
    ShowList(index);
}

void TDialForm::SmazatPolozku1Click() {
    const int index = Seznam->currentIndex();
    // With no selection nothing is removed; after a removal the list is rebuilt with no selection.
    if (index < 0) return;
    Book.Remove(index);
    ShowList(-1);
}

void TDialForm::Button1Click() {
    MessageBox("V této verzi tato volba nefunguje.", "Zuv", MsgIcon::None, MsgButtons::OK);
}

// ---- TSeznamForm ----

TSeznamForm::TSeznamForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("SeznamForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Telefonní seznam");
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    Seznam = new QListWidget(this);
    auto* listLabel = new QLabel("&Seznam:", this);
    listLabel->setBuddy(Seznam);
    left->addWidget(listLabel);
    left->addWidget(Seznam);
    auto* fields = new QFormLayout();
    Nazev = new QLineEdit(this);
    TelCislo = new QLineEdit(this);
    auto* nameLabel = new QLabel("&Popis:", this);
    nameLabel->setBuddy(Nazev);
    auto* numberLabel = new QLabel("&Telefon:", this);
    numberLabel->setBuddy(TelCislo);
    fields->addRow(nameLabel, Nazev);
    fields->addRow(numberLabel, TelCislo);
    left->addLayout(fields);
    top->addLayout(left, 1);
    auto* right = new QVBoxLayout();
    Button1 = new QPushButton("Přidat", this);
    Button3 = new QPushButton("Upravit", this);
    Button4 = new QPushButton("Odstranit", this);
    Button2 = new QPushButton("Zavřít", this);
    for (auto* b : {Button1, Button3, Button4}) right->addWidget(b);
    right->addStretch();
    right->addWidget(Button2);
    top->addLayout(right);

    // itemClicked covers a click on the row that is already current, which emits no
    // currentRowChanged; currentRowChanged covers moves made with the keyboard. Both only refill
    // the two fields.
    connect(Seznam, &QListWidget::itemClicked, this, [this] { SeznamClick(); });
    connect(Seznam, &QListWidget::currentRowChanged, this, [this] { SeznamClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { ReportErrors([this] { BtnNewClick(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { ReportErrors([this] { BtnChangeClick(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { ReportErrors([this] { SmazatPolozku1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { close(); });

    // The designed size, kept where no layout is restored: room for the list and for a name
    // and a number typed beside their captions.
    resize(400, 300);
    ReportErrors([this] { LoadFormSettings(this); });
    // The fields start empty; they are filled only once an entry is picked.
    Nazev->clear();
    TelCislo->clear();
}

TSeznamForm::~TSeznamForm() {
    ReportErrors([this] { SaveFormSettings(this); });
    if (SeznamForm == this) SeznamForm = nullptr;
}

bool TSeznamForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ReportErrors([this] { FormActivate(); });
    return QWidget::event(e);
}

void TSeznamForm::ShowList(int index) {
    // Signals are blocked while the list is rebuilt, so clear and setCurrentRow never call
    // SeznamClick; callers refill the fields themselves where needed.
    const QSignalBlocker quiet(Seznam);
    Seznam->clear();
    for (const auto& entry : Book.Items) Seznam->addItem(Q(entry.Name));
    Seznam->setCurrentRow(index);
}

void TSeznamForm::FormActivate() {
    const int index = Reselect(Book, Seznam->currentRow());
    ShowList(index);
    if (index >= 0) {
        // Called directly because the blocked rebuild emitted no row change.
        SeznamClick();
    } else {
        Nazev->clear();
        TelCislo->clear();
    }
}

void TSeznamForm::SeznamClick() {
    const int index = Seznam->currentRow();
    // A row of -1 or past the book's end leaves the fields as they are.
    if (index < 0 || index >= static_cast<int>(Book.Items.size())) return;
    Nazev->setText(Q(Book.Items[static_cast<size_t>(index)].Name));
    TelCislo->setText(Q(Book.Items[static_cast<size_t>(index)].Number));
}

void TSeznamForm::BtnNewClick() {
    // The entry is added with the fields' text as typed and selected at the index Add returns;
    // with signals blocked in ShowList, the fields keep their text.
    const int index = Book.Add({S(Nazev->text()), S(TelCislo->text())});
    ShowList(index);
}

void TSeznamForm::BtnChangeClick() {
    const int index = Seznam->currentRow();
    if (index < 0) return;
    // The list is rebuilt with the entry selected at the index Change returns.
    ShowList(Book.Change(index, {S(Nazev->text()), S(TelCislo->text())}));
}

void TSeznamForm::SmazatPolozku1Click() {
    const int index = Seznam->currentRow();
    if (index < 0) return;
    // The list then shows no selection; the two fields keep their text.
    Book.Remove(index);
    ShowList(-1);
}

}  // namespace zuv
