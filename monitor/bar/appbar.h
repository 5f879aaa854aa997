#pragma once
// A window that docks to an edge of the screen like a desktop tool bar, or floats.
//
// Docked, it is a frameless window spanning the screen's width at the top or bottom edge
// (HorzDockSize high) or its height at the left or right edge (VertDockSize wide). Docked
// without auto-hide it reserves its edge on desktops that honour that (X11 struts); with
// auto-hide it leaves only a 2-pixel line on screen and slides out while the pointer is over
// it. Floating, it is an ordinary tool window with the border the window asks for: its frame's
// top-left at (FloatLeft, FloatTop) and a client area FloatRight - FloatLeft wide and
// FloatBottom - FloatTop high, so that the contents the rectangle was measured for show
// whole under any frame. Once shown floating it stays where the user or the window manager
// keeps it. UpdateBar applies the properties; changing Edge applies at once.
#include <QRect>
#include <QWidget>
#include <memory>

#include "monitor/layout/form_settings.h"

class QPropertyAnimation;
class QTimer;

namespace zuv {

enum TAppBarEdge { abeLeft = 0, abeTop = 1, abeRight = 2, abeBottom = 3, abeUnknown = 4, abeFloat = 5 };

enum TAppBarFlag {
    abfAllowLeft = 1,
    abfAllowTop = 2,
    abfAllowRight = 4,
    abfAllowBottom = 8,
    abfAllowFloat = 16,
};

enum TAppBarTaskEntry { abtShow, abtHide, abtFloatDependent };

class TAppBar : public QWidget {
    Q_OBJECT
public:
    explicit TAppBar(QWidget* parent = nullptr);
    ~TAppBar() override;

    int Flags = abfAllowTop | abfAllowBottom | abfAllowFloat;
    bool AlwaysOnTop = false;
    bool SlideEffect = false;
    int SlideTime = 300;  // ms
    int HorzDockSize = 40;
    int VertDockSize = 80;
    int FloatLeft = 0, FloatTop = 0, FloatRight = 200, FloatBottom = 100;
    TAppBarTaskEntry TaskEntry = abtShow;

    // Stored only; UpdateBar applies it.
    bool AutoHide() const { return autoHide_; }
    void SetAutoHide(bool on) { autoHide_ = on; }

    TAppBarEdge Edge() const { return edge_; }
    // An edge the flags do not allow is ignored; a new edge is applied at once.
    void SetEdge(TAppBarEdge edge);
    bool Floating() const { return edge_ == abeFloat; }

    // The border the window has while floating (docked it has none).
    TFormBorderStyle FloatBorder() const { return floatBorder_; }
    void SetFloatBorder(TFormBorderStyle style);

    // Applies every property to the window.
    void UpdateBar();
    // A floating bar on screen: the float rectangle moves to where its frame is now.
    void TakeFloatPosition();

    // The rectangle the bar takes while docked and shown, and while auto-hidden.
    QRect DockedRect() const;
    QRect HiddenRect() const;
    // True while an auto-hiding docked bar is slid off screen.
    bool AutoHidden() const { return autoHidden_; }
    // Slides an auto-hiding docked bar onto the screen or off it.
    void SlideIn();
    void SlideOut();

    // Hidden, a floating bar first takes where it is, so that it is shown there again.
    void setVisible(bool visible) override;

protected:
    // Called after the bar has handled a change of its position or size.
    virtual void WindowPosChanged() {}

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Qt::WindowFlags WantedFlags() const;
    QRect ScreenArea() const;
    void MoveTo(const QRect& rect, bool slide);
    // Reserves the docked strip through the window manager (an empty one gives it back).
    void SetStrut(const QRect& strip);
    // The desktop hint: on every virtual desktop, or on the current one only.
    void SetOnAllDesktops(bool all);
    // Docked: the panel window type, written again to the native window there is now.
    void GivePanelType();

    TAppBarEdge edge_ = abeTop;
    bool autoHide_ = false;
    TFormBorderStyle floatBorder_ = bsSizeToolWin;
    bool autoHidden_ = false;
    bool updating_ = false;
    bool updateAgain_ = false;
    bool floatingShown_ = false;  // on screen floating since the last UpdateBar
    bool onAllDesktops_ = false;  // the desktop hint given last
    QRect strip_;  // the strip reserved now, empty when none
    bool stripAtTop_ = true;
    std::unique_ptr<QPropertyAnimation> slide_;
    std::unique_ptr<QTimer> hideCheck_;
};

}  // namespace zuv
