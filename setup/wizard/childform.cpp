/*
 * Supplies the setup dialogs' shared parent and their drawn images. A background window registered
 * once becomes the default owner and the centring area of every TSetupChildForm. The diskette,
 * icon and wizard pictures are painted into transparent pixmaps of fixed sizes, and
 * ShowHandlerError shows an exception as an error message box.
 */
#include "setup/wizard/childform.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <functional>

#include "setup/helpers/syshelpers.h"

namespace zuv::setup {

namespace {

// A QPointer turns null by itself when the background window is destroyed, so later dialogs fall
// back to no owner and the primary screen.
QPointer<QWidget> background;

// A 3.5" diskette in a square.
void PaintDiskette(QPainter& p, const QRectF& r) {
    p.setRenderHint(QPainter::Antialiasing);
    // The shape is laid out on a 16 by 16 grid scaled to the rectangle's width, so it fits 48, 40
    // or 16 pixels alike.
    const qreal u = r.width() / 16.0;
    QPainterPath body;
    body.moveTo(r.left() + u, r.top() + u);
    body.lineTo(r.right() - 3 * u, r.top() + u);
    body.lineTo(r.right() - u, r.top() + 3 * u);
    body.lineTo(r.right() - u, r.bottom() - u);
    body.lineTo(r.left() + u, r.bottom() - u);
    body.closeSubpath();
    p.setPen(QPen(QColor(10, 10, 40), u * 0.6));
    p.setBrush(QColor(40, 60, 140));
    p.drawPath(body);
    // The metal shutter and the label.
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(r.left() + 4 * u, r.top() + u, 7 * u, 4.5 * u));
    p.setBrush(QColor(40, 60, 140));
    p.drawRect(QRectF(r.left() + 8.5 * u, r.top() + 1.8 * u, 1.6 * u, 3 * u));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r.left() + 3 * u, r.top() + 8 * u, 10 * u, 6 * u));
    p.setPen(QPen(QColor(120, 120, 140), u * 0.4));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(r.left() + 4 * u, r.top() + (9.6 + 1.5 * i) * u),
                   QPointF(r.left() + 12 * u, r.top() + (9.6 + 1.5 * i) * u));
}

QPixmap Square(int size, const std::function<void(QPainter&, const QRectF&)>& paint) {
    QPixmap pm(size, size);
    // Filled transparent so that only the painted shape shows.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, size, size));
    return pm;
}

}  // namespace

void SetBackgroundWindow(QWidget* window) { background = window; }
QWidget* BackgroundWindow() { return background; }

// Without an owner, the registered background becomes the parent; if that is also null, the dialog
// is top-level.
TSetupChildForm::TSetupChildForm(QWidget* owner)
    : QDialog(owner ? owner : background.data(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                     Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {}

void TSetupChildForm::CentreOnBackground() {
    QRect area;
    if (background && background->isVisible()) {
        // A visible background gives its on-screen rectangle, and otherwise the primary screen's
        // free area is used; with neither, the dialog stays where it is.
        area = QRect(background->mapToGlobal(QPoint(0, 0)), background->size());
    } else if (QScreen* s = QGuiApplication::primaryScreen()) {
        area = s->availableGeometry();
    }
    if (area.isEmpty()) return;
    const QSize frame = frameGeometry().size().expandedTo(size());
    // Example: an 800 by 600 area at 0,0 and a 400 by 300 frame give position 200,150; a frame
    // larger than the area is clamped to 0 instead of going negative.
    move(std::max(0, area.left() + (area.width() - frame.width()) / 2),
         std::max(0, area.top() + (area.height() - frame.height()) / 2));
}

QPixmap DiskImage() { return Square(48, PaintDiskette); }

QPixmap SetupIconImage() {
    return Square(32, [](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        // A box with a diskette going in.
        p.setPen(QPen(QColor(60, 40, 10), 1));
        p.setBrush(QColor(214, 170, 90));
        p.drawRect(QRectF(r.left() + 3, r.top() + 14, 26, 16));
        p.setBrush(QColor(180, 130, 60));
        p.drawRect(QRectF(r.left() + 3, r.top() + 14, 26, 4));
        // The diskette takes the top 16 by 16 pixels and overlaps the box's lid, which starts at
        // 14.
        PaintDiskette(p, QRectF(r.left() + 8, r.top() + 1, 16, 16));
    });
}

QPixmap WizardImage() {
    QPixmap pm(96, 150);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A computer: screen, stand and keyboard.
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(225, 222, 210));
    p.drawRoundedRect(QRectF(8, 40, 80, 62), 4, 4);
    p.setBrush(QColor(0, 40, 110));
    p.drawRect(QRectF(15, 47, 66, 46));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 4; ++i) p.drawRect(QRectF(21, 54 + 9 * i, 30 + 12 * (i % 2), 3));
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(QColor(225, 222, 210));
    p.drawRect(QRectF(38, 102, 20, 8));
    p.drawRoundedRect(QRectF(4, 112, 88, 16), 3, 3);
    p.setPen(QPen(QColor(150, 150, 140), 1));
    for (int i = 0; i < 10; ++i) p.drawLine(QPointF(10 + 8 * i, 117), QPointF(15 + 8 * i, 117));
    // The diskette sits at the top right, above the screen, which starts at 40.
    PaintDiskette(p, QRectF(50, 2, 40, 40));
    return pm;
}

void ShowHandlerError(const std::exception& e) {
    std::string text = e.what();
    // A period is added only when the last character's code is above '.', so text ending in a
    // letter gets one while text ending in '.', '!' or a blank does not.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    ModalMessageBox(text, "", BoxError, MB_OK);
}

}  // namespace zuv::setup
