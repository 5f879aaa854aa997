/*
 * The Qt window over TWizard. The constructor builds a fixed 409 by 289 form with two stacked
 * notebooks and fills its texts from the wizard. Each button, close or Logic call first copies the
 * controls into the wizard (toLogic), lets the wizard decide, then copies its state back
 * (fromLogic) and shows the page that View describes. The syncing_ flag keeps the slots quiet
 * while code changes the edits, the lists and the selection, so they do not feed back into one
 * another.
 */
#include "setup/wizard/wizardform.h"

#include <QCloseEvent>
#include <QFrame>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "setup/helpers/syshelpers.h"

namespace zuv::setup {

namespace {

// Turns CRLF line ends into single "\n" for the Qt texts; the edits' values further down are
// converted without this step.
QString Q(const std::string& s) { return QString::fromStdString(s).replace("\r\n", "\n"); }
std::string S(const QString& s) { return s.toStdString(); }

// A word-wrapped label of the form, "&" shown as it is.
QLabel* Label(QWidget* parent, const QRect& r) {
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setGeometry(r);
    return l;
}

// Read-only, with the vertical scroll bar shown even when the text fits.
QPlainTextEdit* Memo(QWidget* parent, const QRect& r) {
    auto* m = new QPlainTextEdit(parent);
    m->setReadOnly(true);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setGeometry(r);
    return m;
}

// A box painted by a function.
class TPaintBox : public QWidget {
public:
    TPaintBox(QWidget* parent, std::function<void(QPainter&, const QRect&)> paint)
        : QWidget(parent), paint_(std::move(paint)) {}

protected:
    // Each repaint calls the stored function with the box's whole rectangle, so the function must
    // draw everything each time.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paint_(p, rect());
    }

private:
    std::function<void(QPainter&, const QRect&)> paint_;
};

// The three icon boxes: the application's icon at the top left.
QWidget* SetupIcon(QWidget* parent, const QRect& r) {
    // The painter ignores its rectangle: the image is drawn at the box's origin and clipped to the
    // size given in r.
    auto* box = new TPaintBox(parent, [](QPainter& p, const QRect&) { p.drawPixmap(0, 0, SetupIconImage()); });
    box->setGeometry(r);
    return box;
}

// One of the information pages (before or after installing).
void InfoPage(QWidget* page, QLabel*& label, QPlainTextEdit*& memo, QLabel*& click) {
    // The three reference parameters receive the new widgets, so the caller's member pointers are
    // set here.
    SetupIcon(page, QRect(8, 8, 32, 32));
    label = Label(page, QRect(48, 8, 353, 32));
    memo = Memo(page, QRect(8, 44, 393, 170));
    click = Label(page, QRect(8, 220, 393, 16));
}

}  // namespace

// RefreshPage passes View's numbers straight to setCurrentIndex, so the order of addWidget calls
// is the page numbering: Notebook1 holds page 0, license, info before, info after; Notebook2 holds
// welcome, folder, group, ready, finished. Every widget exists before the connects and FormCreate,
// which writes into all of them.
TWizardForm::TWizardForm(TWizardContext context, QWidget* owner)
    : TSetupChildForm(owner), wizard_(std::move(context)) {
    setFixedSize(409, 289);

    Notebook1 = new QStackedWidget(this);
    Notebook1->setGeometry(0, 0, 409, 246);

    // Page 0: the picture and the pages of the second notebook.
    auto* page0 = new QWidget;
    // A 1-pixel inset is filled, then the image is centred with integer division; a 100-pixel-wide
    // image in the 119-pixel box starts at x 9.
    PicturePaintBox = new TPaintBox(page0, [](QPainter& p, const QRect& r) {
        DrawStyledEdge(p, r, 5);
        p.fillRect(r.adjusted(1, 1, -1, -1), QColor(0, 128, 128));
        const QPixmap image = WizardImage();
        p.drawPixmap(r.left() + (r.width() - image.width()) / 2, r.top() + (r.height() - image.height()) / 2, image);
    });
    PicturePaintBox->setGeometry(8, 8, 119, 233);
    Notebook2 = new QStackedWidget(page0);
    Notebook2->setGeometry(136, 8, 265, 212);
    // Sits under the second notebook, so every page of it shares one click hint.
    ClickLabel = Label(page0, QRect(136, 224, 265, 16));
    auto* bevel = new QFrame(page0);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, 244, 409, 2);
    Notebook1->addWidget(page0);

    auto* license = new QWidget;
    SetupIcon(license, QRect(8, 8, 32, 32));
    LicenseLabel1 = Label(license, QRect(48, 6, 353, 42));
    LicenseMemo = Memo(license, QRect(8, 50, 393, 146));
    LicenseLabel2 = Label(license, QRect(8, 200, 393, 42));
    Notebook1->addWidget(license);
    auto* before = new QWidget;
    InfoPage(before, InfoBeforeLabel, InfoBeforeMemo, InfoBeforeClickLabel);
    Notebook1->addWidget(before);
    auto* after = new QWidget;
    InfoPage(after, InfoAfterLabel, InfoAfterMemo, InfoAfterClickLabel);
    Notebook1->addWidget(after);

    // The second notebook: welcome, folder, group, ready, finished.
    auto* welcome = new QWidget;
    // The welcome text is read from the wizard at each paint rather than stored.
    WelcomeBox = new TPaintBox(welcome, [this](QPainter& p, const QRect& r) {
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Q(wizard_.WelcomeText()));
    });
    WelcomeBox->setGeometry(0, 0, 265, 212);
    Notebook2->addWidget(welcome);

    auto* folder = new QWidget;
    SelectFolderLabel = Label(folder, QRect(0, 0, 265, 30));
    DirEdit = new QLineEdit(folder);
    DirEdit->setGeometry(0, 32, 265, 21);
    DirEdit->setMaxLength(255);
    DirList = new TNewDirectoryListBox(folder);
    DirList->setGeometry(0, 57, 265, 98);
    DriveList = new TNewDriveComboBox(folder);
    DriveList->setGeometry(0, 158, 265, 22);
    // Linking the drive box to the folder list lets a drive choice move the list.
    DriveList->SetDirList(DirList);
    DiskSpaceLabel = Label(folder, QRect(0, 184, 265, 28));
    Notebook2->addWidget(folder);

    auto* group = new QWidget;
    IconsLabel = Label(group, QRect(0, 0, 265, 30));
    GroupEdit = new QLineEdit(group);
    GroupEdit->setGeometry(0, 32, 265, 21);
    GroupEdit->setMaxLength(63);
    GroupList = new QListWidget(group);
    GroupList->setGeometry(0, 58, 265, 128);
    NoIconsCheck = new QCheckBox(group);
    NoIconsCheck->setGeometry(0, 192, 265, 18);
    Notebook2->addWidget(group);

    auto* ready = new QWidget;
    ReadyLabel = Label(ready, QRect(0, 0, 265, 212));
    Notebook2->addWidget(ready);

    auto* finished = new QWidget;
    FinishedLabel = Label(finished, QRect(0, 0, 265, 110));
    // The check box and the Yes radio share one place; the wizard's visibility flags, applied in
    // fromLogic, decide which one shows.
    ShowReadmeCheck = new QCheckBox(finished);
    ShowReadmeCheck->setGeometry(0, 112, 265, 18);
    YesRadio = new QRadioButton(finished);
    YesRadio->setGeometry(0, 112, 265, 18);
    NoRadio = new QRadioButton(finished);
    NoRadio->setGeometry(0, 134, 265, 18);
    ShowReadmeCheck->hide();
    YesRadio->hide();
    NoRadio->hide();
    Notebook2->addWidget(finished);

    BackButton = new QPushButton(this);
    NextButton = new QPushButton(this);
    CancelButton = new QPushButton(this);
    // Enter presses Next.
    NextButton->setDefault(true);
    NextButton->setAutoDefault(true);

    connect(NextButton, &QPushButton::clicked, this, &TWizardForm::NextButtonClick);
    connect(BackButton, &QPushButton::clicked, this, &TWizardForm::BackButtonClick);
    // Cancel goes through close(), so closeEvent and the wizard's close query run.
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(DirList, &TNewDirectoryListBox::Change, this, &TWizardForm::DirListChange);
    connect(GroupEdit, &QLineEdit::textChanged, this, &TWizardForm::GroupEditChange);
    connect(GroupList, &QListWidget::itemClicked, this, &TWizardForm::GroupListClick);
    // currentRowChanged also fires for keyboard moves and for setCurrentRow from code; the
    // syncing_ test stops the latter from overwriting the edit.
    connect(GroupList, &QListWidget::currentRowChanged, this, [this] {
        if (!syncing_) GroupListClick();
    });
    connect(NoIconsCheck, &QCheckBox::toggled, this, &TWizardForm::NoIconsCheckClick);
    FormCreate();
}

// The controls are copied in first, so the caller sees the user's current edits.
TWizard& TWizardForm::Logic() {
    toLogic();
    return wizard_;
}

void TWizardForm::FormCreate() {
    const TWizard& w = wizard_;
    LicenseMemo->setPlainText(Q(w.LicenseText()));
    InfoBeforeMemo->setPlainText(Q(w.InfoBeforeText()));
    InfoAfterMemo->setPlainText(Q(w.InfoAfterText()));

    // Buttons from the right: Storno at the margin, Next a gap left of it, Back next to Next.
    const int dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // At 96 DPI: width 75, margin 8, gap 10, top 289-23-10 = 256; Cancel at x 326, Next at
    // 326-10-75 = 241, Back at 241-75 = 166. The height 23 and the form width stay unscaled.
    const int width = MulDiv(75, dpi, 96).value_or(75), margin = MulDiv(8, dpi, 96).value_or(8),
              gap = MulDiv(10, dpi, 96).value_or(10);
    const int top = 289 - 23 - 10;
    CancelButton->setGeometry(409 - margin - width, top, width, 23);
    NextButton->setGeometry(CancelButton->x() - gap - width, top, width, 23);
    BackButton->setGeometry(NextButton->x() - width, top, width, 23);

    LicenseLabel1->setText(Q(w.LicenseLabel1()));
    LicenseLabel2->setText(Q(w.LicenseLabel2()));
    InfoBeforeLabel->setText(Q(w.InfoLabel()));
    InfoAfterLabel->setText(Q(w.InfoLabel()));
    InfoBeforeClickLabel->setText(Q(w.InfoClickLabel()));
    InfoAfterClickLabel->setText(Q(w.InfoClickLabel()));
    DiskSpaceLabel->setText(Q(w.DiskSpaceLabel()));
    NoIconsCheck->setText(Q(w.NoIconsCheckCaption()));
    ReadyLabel->setText(Q(w.ReadyLabel()));
    FinishedLabel->setText(Q(wizard_.FinishedLabel));
    ShowReadmeCheck->setText(Q(w.ShowReadmeCheckCaption()));
    YesRadio->setText(Q(w.YesRadioCaption()));
    NoRadio->setText(Q(w.NoRadioCaption()));
    SelectFolderLabel->setText(Q(w.SelectFolderLabel()));
    IconsLabel->setText(Q(w.IconsLabel()));
    CentreOnBackground();
}

// The wizard's FormShow runs only on the first showing; the later show() in ShowFinished keeps the
// wizard's state.
void TWizardForm::showEvent(QShowEvent* event) {
    TSetupChildForm::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}

void TWizardForm::FormShow() {
    // Keeps DirListChange and the group list's row slot from running while the folder list moves
    // and the groups are filled.
    syncing_ = true;
    wizard_.FormShow([this](const std::string& path) {
        // An exception from GoToFolder is reported to the wizard as false instead of leaving this
        // call.
        try {
            DirList->GoToFolder(path);
            return true;
        } catch (...) {
            return false;
        }
    });
    GroupList->clear();
    for (const auto& g : wizard_.GroupList) GroupList->addItem(Q(g));
    syncing_ = false;
    // The edits receive the proposed folder and group before the page is shown.
    fromLogic();
    RefreshPage();
}

// Must run before every wizard call that tests or reports the controls' state.
void TWizardForm::toLogic() {
    wizard_.DirEdit = S(DirEdit->text());
    wizard_.GroupEdit = S(GroupEdit->text());
    wizard_.NoIconsCheck = NoIconsCheck->isChecked();
    wizard_.ShowReadmeCheck = ShowReadmeCheck->isChecked();
    wizard_.YesRadio = YesRadio->isChecked();
    wizard_.NoRadio = NoRadio->isChecked();
}

// syncing_ stops the setText calls from reaching GroupEditChange; it is then called once, after
// the flag is cleared, to select the group matching the new text.
void TWizardForm::fromLogic() {
    syncing_ = true;
    DirEdit->setText(QString::fromStdString(wizard_.DirEdit));
    GroupEdit->setText(QString::fromStdString(wizard_.GroupEdit));
    NoIconsCheck->setChecked(wizard_.NoIconsCheck);
    NoIconsCheck->setVisible(wizard_.NoIconsCheckVisible);
    FinishedLabel->setText(Q(wizard_.FinishedLabel));
    ShowReadmeCheck->setVisible(wizard_.ShowReadmeCheckVisible);
    ShowReadmeCheck->setChecked(wizard_.ShowReadmeCheck);
    YesRadio->setVisible(wizard_.RadiosVisible);
    NoRadio->setVisible(wizard_.RadiosVisible);
    YesRadio->setChecked(wizard_.YesRadio);
    NoRadio->setChecked(wizard_.NoRadio);
    syncing_ = false;
    GroupEditChange();
}

void TWizardForm::RefreshPage() {
    const TWizardPageView v = wizard_.View();
    Notebook1->setCurrentIndex(v.Notebook1Page);
    // -1 leaves the second notebook on its current page.
    if (v.Notebook2Page >= 0) Notebook2->setCurrentIndex(v.Notebook2Page);
    BackButton->setVisible(v.BackVisible);
    CancelButton->setVisible(v.CancelVisible);
    BackButton->setText(QString::fromStdString(v.BackCaption));
    NextButton->setText(QString::fromStdString(v.NextCaption));
    CancelButton->setText(QString::fromStdString(v.CancelCaption));
    setWindowTitle(QString::fromStdString(v.Caption));
    ClickLabel->setText(Q(v.ClickLabel));
    QWidget* focus = NextButton;
    switch (v.Focus) {
    case TWizardFocus::LicenseMemo: focus = LicenseMemo; break;
    case TWizardFocus::InfoBeforeMemo: focus = InfoBeforeMemo; break;
    case TWizardFocus::DirEdit: focus = DirEdit; break;
    case TWizardFocus::GroupEdit: focus = GroupEdit; break;
    case TWizardFocus::NoIconsCheck: focus = NoIconsCheck; break;
    case TWizardFocus::InfoAfterMemo: focus = InfoAfterMemo; break;
    case TWizardFocus::ShowReadmeCheck: focus = ShowReadmeCheck; break;
    case TWizardFocus::YesRadio: focus = YesRadio; break;
    case TWizardFocus::NoRadio: focus = NoRadio; break;
    case TWizardFocus::NextButton: break;
    }
    focus->setFocus();
}

// The close callback hides the form and sets the hidden mark instead of closing, so closeEvent and
// its quit question do not run. fromLogic runs for every result because the tests write the
// trimmed folder and group back; only Moved changes the page.
void TWizardForm::NextButtonClick() {
    toLogic();
    const auto result = wizard_.NextButtonClick([this] {
        HiddenMark = true;
        hide();
    });
    fromLogic();
    if (result == TWizard::TNextResult::Moved) RefreshPage();
}

void TWizardForm::BackButtonClick() {
    toLogic();
    if (wizard_.BackButtonClick()) RefreshPage();
}

// The hidden mark is cleared before show(), after the wizard has chosen page 6 or 7 and the
// finished controls.
void TWizardForm::ShowFinished(bool rebootNeeded, bool readmeToShow) {
    toLogic();
    wizard_.PrepareFinished(rebootNeeded, readmeToShow);
    HiddenMark = false;
    fromLogic();
    RefreshPage();
    show();
}

// Escape takes the same path as Cancel.
void TWizardForm::reject() { close(); }

// When the query refuses, the ignored event keeps the window open. Closed is emitted only when the
// wizard is not closing itself.
void TWizardForm::closeEvent(QCloseEvent* event) {
    toLogic();
    if (!wizard_.FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    if (!wizard_.Closing) emit Closed();
}

// Example: moving the list to "D:\Apps" with a default ending in "\Zuv" puts "D:\Apps\Zuv" in the
// edit.
void TWizardForm::DirListChange() {
    if (syncing_) return;
    wizard_.DirListChange(DirList->Directory());
    DirEdit->setText(QString::fromStdString(wizard_.DirEdit));
}

// Typing "accessories" selects "Accessories"; no match gives row -1 and no selection. syncing_
// stops setCurrentRow from copying the item's text back into the edit while the user types.
void TWizardForm::GroupEditChange() {
    if (syncing_) return;
    syncing_ = true;
    const int index = wizard_.GroupIndexOf(S(GroupEdit->text()));
    GroupList->setCurrentRow(index);
    if (index < 0) GroupList->clearSelection();
    syncing_ = false;
}

void TWizardForm::GroupListClick() {
    if (syncing_) return;
    QListWidgetItem* item = GroupList->currentItem();
    // Only a selected current item is copied; a current but deselected row changes nothing.
    if (!item || !item->isSelected()) return;
    syncing_ = true;
    GroupEdit->setText(item->text());
    syncing_ = false;
}

// The group text is kept; the edit and list are disabled and given the button colour as
// background. The selection is cleared under syncing_ so the edit is not overwritten.
void TWizardForm::NoIconsCheckClick() {
    const bool enabled = !NoIconsCheck->isChecked();
    GroupEdit->setEnabled(enabled);
    GroupList->setEnabled(enabled);
    for (QWidget* w : {static_cast<QWidget*>(GroupEdit), static_cast<QWidget*>(GroupList)}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, enabled ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
        w->setPalette(pal);
    }
    if (!enabled) {
        syncing_ = true;
        GroupList->clearSelection();
        GroupList->setCurrentRow(-1);
        syncing_ = false;
    }
}

}  // namespace zuv::setup
