#pragma once
// One icon in the desktop's notification area (QSystemTrayIcon) with its picture, tip, pop-up
// menus and mouse events, and the switch that hides a window's taskbar presence.
//
// Every shell operation is journalled (platform/base/prompts.h), also where no notification
// area exists (headless runs), where the component keeps its state all the same:
//   TRAY<TAB>add|modify<TAB>name<TAB>icon name<TAB>tip   (no tip field when ShowHint is off)
//   TRAY<TAB>delete<TAB>name
//   TRAYMENU<TAB>name<TAB>left|right<TAB>x<TAB>y<TAB>item<TAB>item…
//       an item is its text, "-" for a separator, "[x] " or "[ ] " before a checkable item,
//       " (disabled)" and " (default)" after; items of a submenu follow it as "Parent>item"
//   TASKHIDE<TAB>name<TAB>1|0
//
// The shell's clicks arrive as activations; each becomes the mouse messages of tray_mouse.h:
// a click of the left, right or middle button is its down and its up, a double click is a
// left double click and the up that follows it. A pop-up menu is shown modally at the cursor;
// with no notification area (nobody can click) it is opened and closed at once, so that its
// items are built and journalled.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <optional>
#include <functional>
#include <string>

#include "monitor/tray/tray_mouse.h"

class QMenu;
class QPoint;
class QSystemTrayIcon;
class QWidget;

namespace zuv {

class TTryIcon : public QObject, private TTrayMouseSink {
public:
    // name: the component's name in the journal ("Tray", "TryIcon"); applicationWindow: the
    // window whose taskbar presence TaskHide hides (its window flags are saved now and restored
    // when TaskHide goes off; null: TaskHide only journals); owner: the QObject parent. The icon
    // is added to the notification area at once, with an empty picture and an empty tip.
    explicit TTryIcon(std::string name, QWidget* applicationWindow = nullptr, QObject* owner = nullptr);
    // Removes the icon from the notification area.
    ~TTryIcon() override;

    const std::string& Name() const { return name_; }

    const QIcon& Icon() const { return icon_; }
    const std::string& IconName() const { return iconName_; }
    // Copies the picture (iconName names it in the journal), then updates the entry.
    void SetIcon(const QIcon& icon, const std::string& iconName = {});

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);  // the shell shows the first 63 bytes
    bool ShowHint() const { return showHint_; }
    // Off: later updates carry no tip, and the shell keeps the tip it had.
    void SetShowHint(bool on);

    bool TaskHide() const { return taskHide_; }
    // Acts on every assignment. True hides the application window and makes it a tool window
    // alone (no taskbar entry); False gives it back the flags it had when this component was
    // made and shows it.
    void SetTaskHide(bool on);
    Qt::WindowFlags SavedExStyle() const { return savedExStyle_; }

    QPointer<QMenu> PopupLeft;
    QPointer<QMenu> PopupRight;

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseDown;
    std::function<void(TMouseButton button, TShiftState shift, int x, int y)> OnMouseUp;
    std::function<void(TShiftState shift, int x, int y)> OnMouseMove;

    // A mouse message from the shell, at the cursor's position.
    void HandleMouseMessage(TTrayMouseMessage message);
    // The same at a given screen position.
    void HandleMouseMessage(TTrayMouseMessage message, const QPoint& pos);
    bool ButtonDown() const { return mouse_.Down(); }
    TShiftState Shift() const { return mouse_.Shift(); }

    // Whether the desktop has a notification area. Without one, a program that hides its
    // window into the tray would leave it out of reach.
    static bool TrayAvailable();
    // Makes TrayAvailable() answer as given instead of asking the desktop (nullopt: ask it);
    // for headless tests of what the program does with and without a notification area.
    static void SetTrayAvailableForTesting(std::optional<bool> available);

private:
    void UpdateEntry(const char* operation);
    void Popup(TMouseButton button, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Click() override;
    void DblClick() override;

    std::string name_;
    QIcon icon_;
    std::string iconName_;
    std::string hint_;
    bool showHint_ = true;
    bool taskHide_ = false;
    QPointer<QWidget> appWindow_;
    Qt::WindowFlags savedExStyle_;
    TTrayMouseState mouse_;
    QSystemTrayIcon* shell_ = nullptr;
};

}  // namespace zuv
