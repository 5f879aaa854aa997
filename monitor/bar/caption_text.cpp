/*
 * Shows a text strip over the foreground window's caption bar. ForegroundWindow takes that window
 * from the installed source if there is one, else from X11, else from this program's own active
 * window. Paint builds the label on first use, sizes it to the text, places it and restarts a
 * single-shot timer whose timeout calls Clear. Shown, Geometry and Text read the label back and
 * give empty values before the first successful Paint.
 */
#include "monitor/bar/caption_text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include "platform/qt/qt_screens.h"

namespace zuv {

namespace {

TForegroundSource& Source() {
    // Empty until SetForegroundSource stores a function, so ForegroundWindow falls through to X11.
    static TForegroundSource source;
    return source;
}

// This program's own active window, where no window manager tells of others.
std::optional<TForegroundWindow> OwnActiveWindow() {
    QWidget* w = QApplication::activeWindow();
    if (!w) return std::nullopt;
    TForegroundWindow out;
    out.Caption = w->windowTitle().toStdString();
    out.Frame = w->frameGeometry();
    // Frame top to client top, e.g. 100 and 124 give 24; 0 for a frameless window.
    out.CaptionHeight = w->geometry().top() - w->frameGeometry().top();
    return out;
}

constexpr int kExpiryMs = 1500;

}  // namespace

void SetForegroundSource(TForegroundSource source) { Source() = std::move(source); }

std::optional<TForegroundWindow> ForegroundWindow() {
    // A set source decides alone: its nullopt is returned without trying X11.
    if (Source()) return Source()();
    if (auto x11 = X11ForegroundWindow()) return x11;
    return OwnActiveWindow();
}

TCaptionText::TCaptionText() : expiry_(std::make_unique<QTimer>()) {
    expiry_->setSingleShot(true);
    expiry_->setInterval(kExpiryMs);
    QObject::connect(expiry_.get(), &QTimer::timeout, [this] { Clear(); });
}

TCaptionText::~TCaptionText() = default;

bool TCaptionText::Paint(const std::string& text, const QFont& font) {
    const auto window = ForegroundWindow();
    if (!window || window->Caption.empty()) return false;
    // Built once with no parent, so it is its own top-level window; later calls only change font,
    // text and place.
    if (!strip_) {
        strip_ = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                       Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
        strip_->setObjectName("CaptionText");
        strip_->setAttribute(Qt::WA_ShowWithoutActivating);
        strip_->setAutoFillBackground(true);
        QPalette p = strip_->palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::black);
        strip_->setPalette(p);
        strip_->setContentsMargins(0, 0, 0, 0);
    }
    const QString qtext = QString::fromStdString(text);
    const QRect r = window->Frame;
    const int c = window->CaptionHeight > 0 ? window->CaptionHeight
                                            : QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // E.g. right edge 999 and c 24 give 928; a 100-pixel text then spans 828 to 927.
    const int right = r.right() + 1 - 3 * c;
    const int width = QFontMetrics(font).horizontalAdvance(qtext);
    const int left = right - width;
    strip_->setFont(font);
    strip_->setText(qtext);
    // On the screen, even where the foreground window's caption reaches beyond it.
    strip_->setGeometry(KeepOnScreen(QRect(left, r.top() + 5, width, c), ScreenRects()));
    if (!strip_->isVisible()) strip_->show();
    strip_->raise();
    // Each Paint pushes the 1.5 s expiry back, so a strip repainted every second stays up.
    expiry_->start();
    return true;
}

void TCaptionText::Clear() {
    expiry_->stop();
    if (strip_) strip_->hide();
}

bool TCaptionText::Shown() const { return strip_ && strip_->isVisible(); }

QRect TCaptionText::Geometry() const { return strip_ ? strip_->geometry() : QRect(); }

std::string TCaptionText::Text() const { return strip_ ? strip_->text().toStdString() : std::string(); }

}  // namespace zuv
