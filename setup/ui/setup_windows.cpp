/*
 * Provides the windowed front end of the installer: a full-screen background form that paints the
 * product title and runs the step machine through posted Qt events, and a small progress dialog
 * used during installation. TMainForm owns the wizard pages, the progress form and the step
 * machine. Its first show posts the first step event, and each step asks for the next through
 * PostStepMessage, so steps run one per event-loop turn. Close requests on either window go
 * through the machine's FormCloseQuery, except when the machine closes the main form itself.
 * RunSetupWindows returns the machine's exit code once the event loop ends.
 */
#include "setup/ui/setup_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include "platform/qt/qt_prompts.h"
#include "setup/install/installer.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_messages.h"
#include "platform/qt/qt_translations.h"
#include "setup/wizard/childform.h"
#include "setup/wizard/dialogs.h"
#include "setup/wizard/newfctrl.h"
#include "setup/wizard/diskprompt.h"
#include "setup/wizard/wizardpages.h"
#include "setup/wizard/wizardwindowpages.h"
#include "setup/install/stepmachine.h"

namespace zuv::setup {

namespace {

// A custom event type offset from QEvent::User by StepMessageId, used only for step messages to
// this form.
const QEvent::Type StepEvent = static_cast<QEvent::Type>(QEvent::User + StepMessageId);

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The background window: the product's title on a gradient, and the step machine.
class TMainForm : public QWidget {
public:
    // pages_ and installForm_ are declared before machine_, so both are built before the machine
    // receives them. The constructor then connects the machine's callbacks to this form.
    TMainForm() : installForm_(this), machine_(pages_, &installForm_) {
        const TSetupData& d = Installer().Data;
        setWindowTitle(Q("Setup - " + d.Header.ProductTitle));
        setAttribute(Qt::WA_OpaquePaintEvent);
        installForm_.setWindowModality(Qt::NonModal);
        installForm_.CloseQuery = [this] { return machine_.FormCloseQuery(); };
        machine_.PostStepMessage = [this] { QCoreApplication::postEvent(this, new QEvent(StepEvent)); };
        // Setting closing_ first lets closeEvent accept without asking the machine again.
        machine_.CloseMainForm = [this] {
            closing_ = true;
            close();
        };
        machine_.ProcessEvents = [] { QCoreApplication::processEvents(); };
        machine_.AskForDisk = AskForDisk;
        SetBackgroundWindow(this);
        UseInstallerConfirmQuit();
        InstallDiskPromptWindow();
    }

    int ExitCode() const { return machine_.ExitCode; }

protected:
    bool event(QEvent* e) override {
        if (e->type() == StepEvent) {
            machine_.HandleStepMessage();
            return true;
        }
        return QWidget::event(e);
    }
    // Runs once on the first show. It starts the machine at step 0 by posting the first step
    // event.
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        if (activated_) return;
        activated_ = true;
        machine_.StepNo = 0;
        QCoreApplication::postEvent(this, new QEvent(StepEvent));
    }
    void closeEvent(QCloseEvent* e) override {
        if (closing_ || machine_.FormCloseQuery()) {
            closing_ = true;
            e->accept();
        } else {
            e->ignore();
        }
    }
    // Every key press is swallowed, so keys have no effect on the background window.
    void keyPressEvent(QKeyEvent* e) override { e->accept(); }
    // The form is marked opaque, so this paint covers the whole area: either one flat colour or 64
    // bands dimmed by (4*i) XOR 255. That gives factor 255 for band 0, 251 for band 1 and 3 for
    // band 63, so the bands darken downward. Band i starts at (h*i+31)/63: with h 630, band 1
    // spans 10 to 20.
    void paintEvent(QPaintEvent*) override {
        const TSetupData& d = Installer().Data;
        QPainter p(this);
        const unsigned rgb = BackdropRgb(d.Header.BackdropColor);
        const int h = height();
        if (d.Header.HeaderFlags2 & CatalogHeader::PlainBackdrop) {
            p.fillRect(rect(), QColor::fromRgb(rgb));
        } else {
            for (int i = 0; i < 64; ++i) {
                int top = (h * i + 31) / 63, bottom = (h * (i + 1) + 31) / 63;
                p.fillRect(0, top, width(), bottom - top, QColor::fromRgb(DimColor(rgb, (4 * i) ^ 255)));
            }
        }
        QFont title("Liberation Sans");
        title.setPointSize(29);
        title.setBold(true);
        title.setItalic(true);
        p.setFont(title);
        const QRect area = rect().adjusted(8, 8, -8, -8);
        p.setPen(Qt::black);
        // The title and the notice are each drawn twice, black offset by 4 and 1 pixels
        // respectively, then white on top, for a shadow.
        p.drawText(area.translated(4, 4), Qt::TextWordWrap, Q(d.Header.ProductTitle));
        p.setPen(Qt::white);
        p.drawText(area, Qt::TextWordWrap, Q(d.Header.ProductTitle));
        QFont small("Liberation Sans");
        small.setPointSize(8);
        p.setFont(small);
        const QRect notice = rect().adjusted(6, 6, -6, -6);
        p.setPen(Qt::black);
        p.drawText(notice.translated(1, 1), Qt::AlignRight | Qt::AlignBottom | Qt::TextWordWrap, Q(d.Header.NoticeText));
        p.setPen(Qt::white);
        p.drawText(notice, Qt::AlignRight | Qt::AlignBottom | Qt::TextWordWrap, Q(d.Header.NoticeText));
    }

private:
    TWizardWindowPages pages_;
    TInstallForm installForm_;
    TStepMachine machine_;
    bool activated_ = false;
    bool closing_ = false;
};

}  // namespace

// The gauge's maximum is 1000, so SetGauge passes progress in thousandths.
TInstallForm::TInstallForm(QWidget* owner) : QDialog(owner) {
    setWindowTitle("Setup");
    setFixedSize(313, 113);
    statusLabel_ = new QLabel(this);
    statusLabel_->setGeometry(8, 8, 297, 16);
    filenameLabel_ = new TNewPathLabel(this);
    filenameLabel_->setGeometry(8, 28, 297, 16);
    gauge_ = new TNewGauge(this);
    gauge_->setGeometry(8, 50, 297, 21);
    gauge_->SetMaxValue(1000);
    QFont bold = gauge_->font();
    bold.setBold(true);
    gauge_->setFont(bold);
    cancel_ = new QPushButton("Storno", this);
    cancel_->setGeometry(119, 80, 75, 25);
    // Cancel only asks to close. closeEvent turns that into the machine's quit query.
    connect(cancel_, &QPushButton::clicked, this, [this] { close(); });
}

// Centres the dialog on its owner, clamped so it never starts left of or above the screen origin.
void TInstallForm::Begin() {
    if (parentWidget()) {
        QRect owner = parentWidget()->geometry();
        move(std::max(0, owner.x() + (owner.width() - width()) / 2), std::max(0, owner.y() + (owner.height() - height()) / 2));
    }
    show();
}

void TInstallForm::End() { hide(); }

void TInstallForm::SetStatus(const std::string& text) {
    statusLabel_->setText(Q(text));
    statusLabel_->repaint();
}

void TInstallForm::SetFilename(const std::string& text) { filenameLabel_->SetCaption(text); }

// Scales to thousandths: 250 of 1000 bytes gives 250, 3 of 4 gives 750, and a maximum of 0 or less
// gives 0.
void TInstallForm::SetGauge(int64_t position, int64_t maximum) {
    gauge_->SetProgress(maximum > 0 ? static_cast<int32_t>(position * 1000 / maximum) : 0);
}

void TInstallForm::ProcessEvents() { QCoreApplication::processEvents(); }

// The dialog never closes itself. Every close request, including Cancel and Escape through reject,
// is passed to CloseQuery, and End hides the dialog.
void TInstallForm::closeEvent(QCloseEvent* e) {
    e->ignore();
    if (CloseQuery) CloseQuery();
}

void TInstallForm::reject() { close(); }

// A negative colour picks a system colour by its low byte. Any other colour has its byte order
// reversed: 0x0000FF becomes 0xFF0000.
unsigned BackdropRgb(int32_t color) {
    if (color < 0) {
        // System colours: the usual values of the classic scheme.
        switch (color & 0xFF) {
        case 1: return 0x008080;   // desktop
        case 5: return 0xFFFFFF;   // window
        case 15: return 0xC0C0C0;  // button face
        default: return 0x000080;
        }
    }
    const unsigned c = static_cast<unsigned>(color);
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

// Scales each channel by factor/255: 0x808080 with factor 128 gives 0x404040.
unsigned DimColor(unsigned rgb, int factor) {
    const unsigned r = (rgb >> 16 & 0xFF) * static_cast<unsigned>(factor) / 255;
    const unsigned g = (rgb >> 8 & 0xFF) * static_cast<unsigned>(factor) / 255;
    const unsigned b = (rgb & 0xFF) * static_cast<unsigned>(factor) / 255;
    return r << 16 | g << 8 | b;
}

// The static pointer creates the application once and keeps it until exit. argc is passed by
// reference because QApplication keeps referring to it.
void InstallSetupWindowsPlatform(int& argc, char** argv) {
    zuv::InstallQuietQtMessages();
    static QApplication* app = new QApplication(argc, argv);
    QApplication::setApplicationName("Setup");
    QApplication::setApplicationDisplayName("");
    (void)app;
    zuv::InstallFormFonts();
    zuv::InstallQtTranslations();
    InstallPromptServiceFromEnvironment();
}

// Covers the primary screen, and returns only after the event loop ends.
int RunSetupWindows() {
    TMainForm form;
    form.setGeometry(QGuiApplication::primaryScreen()->geometry());
    form.showMaximized();
    QApplication::exec();
    return form.ExitCode();
}

}  // namespace zuv::setup
