/*
 * Three tool dialogs edit settings kept elsewhere: the four sound files and the four notice texts
 * in Desk->Setting, and the connections bar's docking, auto-hide and slide animation, read from
 * and written to ConnectionsForm. Each dialog builds its widgets in code, fills them from the
 * current values, restores its stored layout at the end of its constructor and stores it in its
 * destructor, which runs on close because of WA_DeleteOnClose. Nothing is written back until the
 * apply button is pressed; the cancel button only closes. Shared helpers open a dialog modally, or
 * without blocking under scripted prompts, and skip the font and colour pickers when scripted.
 */
#include "monitor/options/event_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include "monitor/bar/connections_form.h"
#include "monitor/desk/desk.h"
#include "monitor/layout/looks.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/timer.h"

namespace zuv {

// Each destructor clears its own pointer only while it still points at that dialog.
TSoundForm* SoundForm = nullptr;
TMessageForm* MessageForm = nullptr;
TConnectionsSettingForm* ConnectionsSettingForm = nullptr;

namespace {

// Scripted prompts are recognised by the dynamic type of the object that Prompts() returns.
bool Scripted() { return dynamic_cast<TScriptedPrompts*>(&Prompts()) != nullptr; }

// Label i belongs to row i + 1 in SoundSetting and MessageSetting, so this list and both field
// lists must keep the same order.
const char* const kRowLabels[4] = {"&Připojení:", "&Odpojení:", "&Dosažení limitu:", "&Konec impulsu:"};

// The four settings of a dialog's rows, in row order.
std::string* SoundSetting(int row) {
    // Without a Desk there is no setting: callers leave the edit empty and skip saving that row.
    if (!Desk) return nullptr;
    TSetting& s = Desk->Setting;
    std::string* fields[4] = {&s.SoundPripojeni, &s.SoundOdpojeni, &s.SoundLimit, &s.SoundImpuls};
    // Rows are counted from 1: row 1 maps to fields[0] and row 4 to fields[3].
    return fields[row - 1];
}
std::string* MessageSetting(int row) {
    if (!Desk) return nullptr;
    TSetting& s = Desk->Setting;
    std::string* fields[4] = {&s.MessagePripojeni, &s.MessageOdpojeni, &s.MessageLimit, &s.MessageImpuls};
    return fields[row - 1];
}

QHBoxLayout* ButtonRow(QPushButton* apply, QPushButton* cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(apply);
    row->addWidget(cancel);
    return row;
}

}  // namespace

void RestoreLayout(QWidget* window) {
    try {
        LoadFormSettings(window);
    } catch (...) {
        HandleApplicationException();
    }
}

void StoreLayout(QWidget* window) {
    try {
        SaveFormSettings(window);
    } catch (...) {
        HandleApplicationException();
    }
}

bool LeftForAControl(const QFocusEvent* event) {
    // Focus lost to another window or to a popup does not count, so the missing-file check runs
    // only when focus moves on in other ways.
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

void ShowDialog(QDialog* dialog) {
    // Every opening is written to the journal with the dialog's object name before the dialog
    // runs.
    Journal().write("WINDOW", {dialog->objectName().toStdString(), "open", "modal"});
    // Under scripted prompts, show() returns at once, so the caller goes on while the dialog is
    // open; otherwise exec() blocks until the dialog closes.
    if (Scripted()) dialog->show();
    else dialog->exec();
}

bool ChooseFont(TLooksFont& font) {
    // Scripted runs never open a picker and report that nothing was chosen, so the font stays
    // unchanged.
    if (Scripted()) return false;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font.Font, nullptr, "Písmo");
    if (ok) font.Font = chosen;
    return ok;
}

bool ChooseColor(TColor& color) {
    if (Scripted()) return false;
    const QColor chosen = QColorDialog::getColor(ColorToQColor(color), nullptr, "Barva");
    // Cancelling the colour dialog returns an invalid colour, and the stored colour is then left
    // unchanged.
    if (!chosen.isValid()) return false;
    color = QColorToColor(chosen);
    return true;
}

// ---- sounds ----

TSoundForm::TSoundForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName("SoundForm");
    // Closing deletes the dialog, so its destructor stores the layout and clears SoundForm.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Nastavení zvuků");
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        const int row = i + 1;
        Edits[i] = new QLineEdit(this);
        Edits[i]->setObjectName(QString("Edit%1").arg(row));
        Edits[i]->setMinimumWidth(220);
        // The filter sees each edit lose focus, so a path that does not exist gets a warning.
        Edits[i]->installEventFilter(this);
        auto* label = new QLabel(QString::fromUtf8(kRowLabels[i]), this);
        label->setBuddy(Edits[i]);
        PlayButtons[i] = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), "", this);
        PlayButtons[i]->setObjectName(QString("SpeedButton%1").arg(row));
        // Because the play button takes no focus, clicking it does not move focus out of the edit,
        // so the focus-out check does not run before the sound plays.
        PlayButtons[i]->setFocusPolicy(Qt::NoFocus);
        BrowseButtons[i] = new QPushButton("...", this);
        BrowseButtons[i]->setObjectName(QString("Button%1").arg(row));
        BrowseButtons[i]->setFixedWidth(30);
        grid->addWidget(label, i, 0);
        grid->addWidget(Edits[i], i, 1);
        grid->addWidget(PlayButtons[i], i, 2);
        grid->addWidget(BrowseButtons[i], i, 3);
        connect(PlayButtons[i], &QPushButton::clicked, this, [this, row] { PlayClick(row); });
        connect(BrowseButtons[i], &QPushButton::clicked, this, [this, row] { BrowseClick(row); });
        // Filled from the current setting; with no Desk the edit stays empty.
        if (std::string* setting = SoundSetting(row)) Edits[i]->setText(QString::fromStdString(*setting));
    }
    top->addLayout(grid);
    Button5 = new QPushButton("Použít", this);
    Button6 = new QPushButton("Zrušit", this);
    top->addLayout(ButtonRow(Button5, Button6));
    connect(Button5, &QPushButton::clicked, this, &TSoundForm::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &QWidget::close);
    // The layout is restored only after every widget exists.
    RestoreLayout(this);
}

TSoundForm::~TSoundForm() {
    StoreLayout(this);
    if (SoundForm == this) SoundForm = nullptr;
}

void TSoundForm::BrowseClick(int row) {
    FileDialogRequest request;
    request.filter = "Zvukové soubory (*.wav)|*.wav";
    request.fileName = Edits[row - 1]->text().toStdString();
    std::string path;
    // A cancelled file dialog leaves the edit as it was.
    if (FileDialog(request, path)) Edits[row - 1]->setText(QString::fromStdString(path));
}

void TSoundForm::EditExit(int row) {
    const std::string file = Edits[row - 1]->text().toStdString();
    // An empty edit means no sound for that event and is not checked.
    if (!file.empty() && !FileExists(file))
        MessageBox("Uvedený soubor neexistuje", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
}

void TSoundForm::PlayClick(int row) {
    const std::string file = Edits[row - 1]->text().toStdString();
    if (file.empty()) return;
    if (FileExists(file)) {
        PlaySoundFile(file);
        return;
    }
    MessageBox("Uvedený soubor neexistuje", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
    // Focus returns to the edit holding the missing path, so it can be corrected.
    Edits[row - 1]->setFocus();
}

void TSoundForm::Button5Click() {
    // All four rows are written together on apply; rows without a setting are skipped.
    for (int row = 1; row <= 4; ++row)
        if (std::string* setting = SoundSetting(row)) *setting = Edits[row - 1]->text().toStdString();
    close();
}

bool TSoundForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && LeftForAControl(static_cast<QFocusEvent*>(event)))
        for (int i = 0; i < 4; ++i)
            if (watched == Edits[i]) EditExit(i + 1);
    // The base result is returned, so the edit still handles its own focus-out.
    return QDialog::eventFilter(watched, event);
}

// ---- notice texts ----

TMessageForm::TMessageForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName("MessageForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Nastavení zpráv");
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        Edits[i] = new QLineEdit(this);
        Edits[i]->setObjectName(QString("Edit%1").arg(i + 1));
        Edits[i]->setMinimumWidth(260);
        auto* label = new QLabel(QString::fromUtf8(kRowLabels[i]), this);
        label->setBuddy(Edits[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(Edits[i], i, 1);
        // As in the sound dialog, each edit starts from the setting of its row, or stays empty
        // without a Desk.
        if (std::string* setting = MessageSetting(i + 1)) Edits[i]->setText(QString::fromStdString(*setting));
    }
    top->addLayout(grid);
    Button1 = new QPushButton("Použít", this);
    Button2 = new QPushButton("Zrušit", this);
    top->addLayout(ButtonRow(Button1, Button2));
    connect(Button1, &QPushButton::clicked, this, &TMessageForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
    RestoreLayout(this);
}

TMessageForm::~TMessageForm() {
    StoreLayout(this);
    if (MessageForm == this) MessageForm = nullptr;
}

void TMessageForm::Button1Click() {
    for (int row = 1; row <= 4; ++row)
        if (std::string* setting = MessageSetting(row)) *setting = Edits[row - 1]->text().toStdString();
    close();
}

// ---- bar settings ----

TConnectionsSettingForm::TConnectionsSettingForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName("ConnectionsSettingForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Další vlastnosti");
    auto* top = new QVBoxLayout(this);
    RadioButton3 = new QRadioButton("Volně pohyblivý", this);
    RadioButton4 = new QRadioButton("Přichycený k okraji", this);
    // Defaults that stay in place only until FormActivate copies the bar's state when the dialog
    // is shown.
    RadioButton4->setChecked(true);
    top->addWidget(RadioButton3);
    top->addWidget(RadioButton4);
    auto* docked = new QWidget(this);
    auto* d = new QVBoxLayout(docked);
    d->setContentsMargins(20, 0, 0, 0);
    RadioButton1 = new QRadioButton("Nahoře", docked);
    RadioButton2 = new QRadioButton("Dole", docked);
    RadioButton1->setChecked(true);
    d->addWidget(RadioButton1);
    d->addWidget(RadioButton2);
    top->addWidget(docked);
    CheckBox3 = new QCheckBox("Automaticky schovávat", this);
    CheckBox4 = new QCheckBox("Animovat schovávání", this);
    top->addWidget(CheckBox3);
    top->addWidget(CheckBox4);
    Label1 = new QLabel(this);
    top->addWidget(Label1);
    TrackBar = new QSlider(Qt::Horizontal, this);
    // The slide time in milliseconds, from 100 to 2000 in steps of 100, matching the end labels
    // below.
    TrackBar->setRange(100, 2000);
    TrackBar->setTickInterval(100);
    TrackBar->setSingleStep(100);
    TrackBar->setPageStep(100);
    TrackBar->setTickPosition(QSlider::TicksBelow);
    TrackBar->setValue(100);
    top->addWidget(TrackBar);
    auto* ends = new QHBoxLayout;
    ends->addWidget(new QLabel("100 ms", this));
    ends->addStretch(1);
    ends->addWidget(new QLabel("2 s", this));
    top->addLayout(ends);
    Button1 = new QPushButton("Použít", this);
    Button2 = new QPushButton("Zrušit", this);
    top->addLayout(ButtonRow(Button1, Button2));
    // Run once so that Label1 shows the starting 100 ms before any change signal arrives.
    TrackBarChange();
    // Only clicks call DockChoiceClick, since setChecked emits no clicked signal; FormActivate
    // therefore calls it itself after setting the radios.
    connect(RadioButton3, &QRadioButton::clicked, this, &TConnectionsSettingForm::DockChoiceClick);
    connect(RadioButton4, &QRadioButton::clicked, this, &TConnectionsSettingForm::DockChoiceClick);
    connect(TrackBar, &QSlider::valueChanged, this, &TConnectionsSettingForm::TrackBarChange);
    connect(Button1, &QPushButton::clicked, this, &TConnectionsSettingForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
    RestoreLayout(this);
}

TConnectionsSettingForm::~TConnectionsSettingForm() {
    StoreLayout(this);
    if (ConnectionsSettingForm == this) ConnectionsSettingForm = nullptr;
}

void TConnectionsSettingForm::FormActivate() {
    if (ConnectionsForm) {
        TConnectionsForm* bar = ConnectionsForm;
        RadioButton3->setChecked(bar->Edge() == abeFloat);
        RadioButton4->setChecked(bar->Edge() != abeFloat);
        RadioButton1->setChecked(bar->Edge() == abeTop);
        RadioButton2->setChecked(bar->Edge() == abeBottom);
        // A visible bar shows its live auto-hide state, a hidden one its stored Hidden flag;
        // Button1Click writes back in the same way.
        CheckBox3->setChecked(bar->isVisible() ? bar->AutoHide() : bar->Hidden);
        CheckBox4->setChecked(bar->SlideEffect);
        TrackBar->setValue(bar->SlideTime);
        TrackBarChange();
    }
    // Runs even without a bar, so the docking controls' enabled state always follows the radio
    // buttons.
    DockChoiceClick();
}

void TConnectionsSettingForm::DockChoiceClick() {
    const bool docked = RadioButton4->isChecked();
    // Choosing floating disables every docked-only control, including the animation-time label.
    for (QWidget* w : std::initializer_list<QWidget*>{RadioButton1, RadioButton2, CheckBox3, CheckBox4, TrackBar, Label1})
        w->setEnabled(docked);
}

void TConnectionsSettingForm::TrackBarChange() {
    Label1->setText(QString("Čas animace: %1 ms").arg(TrackBar->value()));
}

void TConnectionsSettingForm::Button1Click() {
    TConnectionsForm* bar = ConnectionsForm;
    if (!bar) return;
    // Choosing floating changes only the edge; the bar keeps its auto-hide and animation values.
    if (RadioButton3->isChecked()) {
        bar->SetEdge(abeFloat);
    } else if (RadioButton4->isChecked()) {
        bar->SetEdge(RadioButton1->isChecked() ? abeTop : abeBottom);
        if (bar->isVisible()) bar->SetAutoHide(CheckBox3->isChecked());
        else bar->Hidden = CheckBox3->isChecked();
        bar->SlideEffect = CheckBox4->isChecked();
        bar->SlideTime = TrackBar->value();
        // A hidden bar only has its fields set; UpdateBar runs only while the bar is visible.
        if (bar->isVisible()) bar->UpdateBar();
    }
}

void TConnectionsSettingForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Refilled from the bar each time the dialog is shown and, through changeEvent, each time it
    // becomes active, so edits not yet applied are replaced by the bar's current state.
    FormActivate();
}

void TConnectionsSettingForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

}  // namespace zuv
