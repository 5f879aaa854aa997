/*
 * Implements the small per-connection window: a frameless tool window whose label shows one line
 * of text, with a band of kImpulsStripHeight pixels under it for the impulse countdown. The
 * constructor builds the label and popup menu, then FormCreate loads the saved layout under the
 * current object name, builds the strip image and sizes the window. Find and CloseAll walk the
 * application's top-level widgets and match by object name. For that reason closeEvent blanks the
 * name, and the destructor puts it back so the layout is saved under the row's name.
 */
#include "monitor/bar/connections_form2.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

#include "monitor/bar/impulse_strip.h"
#include "monitor/layout/looks.h"
#include "platform/base/timer.h"

namespace zuv {

TConnectionsForm2::TConnectionsForm2(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("ConnectionsForm2");
    // Qt deletes the window after it closes, so holders look it up again with Find instead of
    // keeping the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setAutoFillBackground(true);
    // Presses on the label are routed through eventFilter to mousePressEvent, so dragging the text
    // also moves the window.
    Label1->installEventFilter(this);
    PopupMenu1 = new QMenu(this);
    QAction* vypnout = PopupMenu1->addAction(QStringLiteral("Vypnout"));
    vypnout->setObjectName("Vypnout1");
    connect(vypnout, &QAction::triggered, this, [this] {
        if (OnVypnout) OnVypnout();
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    Label1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both the window and the label ask for this menu. It opens at the cursor because the reported
    // point is in the sender's own coordinates.
    auto popup = [this](const QPoint&) { PopupMenu1->popup(QCursor::pos()); };
    connect(this, &QWidget::customContextMenuRequested, this, popup);
    connect(Label1, &QWidget::customContextMenuRequested, this, popup);
    font_.Font = Label1->font();
    FormCreate();
}

TConnectionsForm2::~TConnectionsForm2() {
    if (!savedName_.empty()) setObjectName(QString::fromStdString(savedName_));
    try {
        SaveFormSettings(this);
    } catch (...) {
        // A destructor reports what it cannot write and goes on.
        HandleApplicationException();
    }
}

void TConnectionsForm2::FormCreate() {
    setWindowTitle(QString());
    try {
        LoadFormSettings(this);
    } catch (...) {
        HandleApplicationException();
    }
    strip_ = MakeImpulsStrip();
    Label1->move(0, 0);
    FitToWidth(TextWidth());
}

TConnectionsForm2* TConnectionsForm2::Find(const std::string& name) {
    const QString qname = QString::fromStdString(name);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TConnectionsForm2*>(w); f && f->objectName() == qname) return f;
    return nullptr;
}

void TConnectionsForm2::CloseAll() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TConnectionsForm2*>(w); f && !f->objectName().isEmpty()) f->close();
}

int TConnectionsForm2::TextWidth() const { return QFontMetrics(Label1->font()).horizontalAdvance(Label1->text()); }

void TConnectionsForm2::SetText(const std::string& text) {
    Label1->setText(QString::fromStdString(text));
    const int w = TextWidth();
    // Refits only on a change of width, so a countdown ticking through digits of equal advance
    // leaves the window's size alone.
    if (w != Label1->width()) FitToWidth(w);
}

std::string TConnectionsForm2::Text() const { return Label1->text().toStdString(); }

void TConnectionsForm2::FitToWidth(int w) {
    Label1->resize(w, QFontMetrics(Label1->font()).height());
    // The window is exactly the label plus the band, so paintEvent's band at h −
    // kImpulsStripHeight starts right under the label.
    resize(w, Label1->height() + kImpulsStripHeight);
}

void TConnectionsForm2::DrawStrip(int secondsLeft, int length) {
    // A length of 0 or less keeps the last strip drawn instead of clearing it.
    if (length <= 0) return;
    stripLeft_ = secondsLeft;
    stripLength_ = length;
    update();
}

void TConnectionsForm2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int h = height(), w = width();
    // The band under the label: the strip's part, the rest in the window's colour.
    p.fillRect(QRect(0, h - kImpulsStripHeight, w, kImpulsStripHeight), ColorToQColor(windowColor_));
    if (stripLength_ <= 0) return;
    // s is window pixels per second. For example, a 200-pixel window with 15 of 60 seconds left
    // gives s ≈ 3.33 and a 50-pixel strip, into which DrawImpulsStrip stretches the image's first
    // 25 columns.
    const double s = static_cast<double>(w) / stripLength_;
    const int right = static_cast<int>(std::lround(stripLeft_ * s));
    DrawImpulsStrip(p, strip_, QRect(0, h - kImpulsStripHeight, right, kImpulsStripHeight), stripLeft_, stripLength_);
}

void TConnectionsForm2::closeEvent(QCloseEvent* event) {
    // Closing frees the window; from now on it is not found by its name.
    savedName_ = objectName().toStdString();
    setObjectName(QString());
    event->accept();
}

void TConnectionsForm2::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && StayOnTop()) raise();
}

bool TConnectionsForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label1 && event->type() == QEvent::MouseButtonPress) {
        mousePressEvent(static_cast<QMouseEvent*>(event));
        // A left press is accepted and stops here; other buttons are ignored and go on to the
        // label as usual.
        return event->isAccepted();
    }
    return QWidget::eventFilter(watched, event);
}

void TConnectionsForm2::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The window has no caption: dragging its body moves it.
    if (QWindow* handle = windowHandle()) handle->startSystemMove();
    event->accept();
}

bool TConnectionsForm2::StayOnTop() const { return IsStayOnTop(this); }

void TConnectionsForm2::SetStayOnTop(bool on) { zuv::SetStayOnTop(this, on); }

void TConnectionsForm2::SetLooksColor(TColor color) {
    labelColor_ = color;
    ApplyBackground(Label1, color);
}

void TConnectionsForm2::SetLooksFont(const TLooksFont& font) {
    font_ = font;
    ApplyLooksFont(Label1, font);
}

void TConnectionsForm2::SetWindowColor(TColor color) {
    windowColor_ = color;
    ApplyBackground(this, color);
}

}  // namespace zuv
