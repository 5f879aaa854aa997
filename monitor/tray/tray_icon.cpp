#include "monitor/tray/tray_icon.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>
#include <vector>

#include "platform/base/prompts.h"

namespace zuv {

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// The menu's visible items as the journal lists them.
void ListItems(const QMenu& menu, const QString& path, std::vector<std::string>& out) {
    for (const QAction* a : menu.actions()) {
        if (!a->isVisible()) continue;
        if (a->isSeparator()) {
            out.push_back(S(path + "-"));
            continue;
        }
        QString item = path;
        if (a->isCheckable()) item += a->isChecked() ? "[x] " : "[ ] ";
        item += a->text();
        if (!a->isEnabled()) item += " (disabled)";
        if (menu.defaultAction() == a) item += " (default)";
        out.push_back(S(item));
        if (const QMenu* sub = a->menu()) ListItems(*sub, path + a->text() + ">", out);
    }
}

// What the shell shows for an entry whose picture is empty. The style's stand-in is loaded once
// per style: every poll sets the tip, and so updates the entry.
QIcon EmptyEntryPicture() {
    const QIcon application = QApplication::windowIcon();
    if (!application.isNull()) return application;
    static QPointer<QStyle> style;
    static QIcon standIn;
    if (style != QApplication::style() || standIn.isNull()) {
        style = QApplication::style();
        standIn = style->standardIcon(QStyle::SP_DriveNetIcon);
    }
    return standIn;
}

}  // namespace

TTryIcon::TTryIcon(std::string name, QWidget* applicationWindow, QObject* owner)
    : QObject(owner), name_(std::move(name)), appWindow_(applicationWindow) {
    RegisterNotifyIconMessage();
    if (applicationWindow) savedExStyle_ = applicationWindow->windowFlags();
    shell_ = new QSystemTrayIcon(this);
    connect(shell_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        using M = TTrayMouseMessage;
        switch (reason) {
            case QSystemTrayIcon::Trigger:
                HandleMouseMessage(M::LButtonDown);
                HandleMouseMessage(M::LButtonUp);
                break;
            case QSystemTrayIcon::Context:
                HandleMouseMessage(M::RButtonDown);
                HandleMouseMessage(M::RButtonUp);
                break;
            case QSystemTrayIcon::MiddleClick:
                HandleMouseMessage(M::MButtonDown);
                HandleMouseMessage(M::MButtonUp);
                break;
            case QSystemTrayIcon::DoubleClick:
                HandleMouseMessage(M::LButtonDblClk);
                HandleMouseMessage(M::LButtonUp);
                break;
            case QSystemTrayIcon::Unknown:
                HandleMouseMessage(M::Other);
                break;
        }
    });
    UpdateEntry("add");
}

TTryIcon::~TTryIcon() {
    PlatformEvent("TRAY", {"delete", name_});
    shell_->hide();
}

// Journals the operation and hands picture and tip to the shell. The tip goes only while
// ShowHint is on. The entry is in the notification area from the start, also while its
// picture is empty: the desktop shows no entry without a picture, so an empty one is handed
// over as the application's icon (or a stand-in), and the icon stays within the user's reach.
void TTryIcon::UpdateEntry(const char* operation) {
    std::vector<std::string> fields{operation, name_, iconName_};
    if (showHint_) fields.push_back(TrayTip(hint_));
    PlatformEvent("TRAY", fields);
    // The shell is handed only what changed.
    const QIcon picture = icon_.isNull() ? EmptyEntryPicture() : icon_;
    if (picture.cacheKey() != shell_->icon().cacheKey()) shell_->setIcon(picture);
    if (showHint_) {
        const QString tip = QString::fromStdString(TrayTip(hint_));
        if (tip != shell_->toolTip()) shell_->setToolTip(tip);
    }
    if (!shell_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()) shell_->show();
}

void TTryIcon::SetIcon(const QIcon& icon, const std::string& iconName) {
    icon_ = icon;
    iconName_ = iconName;
    UpdateEntry("modify");
}

void TTryIcon::SetHint(const std::string& hint) {
    hint_ = hint;
    UpdateEntry("modify");
}

void TTryIcon::SetShowHint(bool on) {
    showHint_ = on;
    UpdateEntry("modify");
}

void TTryIcon::SetTaskHide(bool on) {
    taskHide_ = on;
    PlatformEvent("TASKHIDE", {name_, on ? "1" : "0"});
    QWidget* window = appWindow_.data();
    if (!window) return;
    if (on) {
        window->hide();
        window->setWindowFlags(Qt::Tool);
    } else {
        window->setWindowFlags(savedExStyle_);
        window->show();
    }
}

namespace {
std::optional<bool> g_trayAvailableForTesting;
}  // namespace

bool TTryIcon::TrayAvailable() {
    return g_trayAvailableForTesting ? *g_trayAvailableForTesting : QSystemTrayIcon::isSystemTrayAvailable();
}

void TTryIcon::SetTrayAvailableForTesting(std::optional<bool> available) { g_trayAvailableForTesting = available; }

void TTryIcon::HandleMouseMessage(TTrayMouseMessage message) { HandleMouseMessage(message, QCursor::pos()); }

void TTryIcon::HandleMouseMessage(TTrayMouseMessage message, const QPoint& pos) {
    mouse_.Handle(message, pos.x(), pos.y(), *this);
}

void TTryIcon::Popup(TMouseButton button, int x, int y) {
    QPointer<QMenu> menu = button == TMouseButton::mbLeft ? PopupLeft : PopupRight;
    if (!menu) return;
    // Journalled once the owner's handlers have filled the menu for this opening.
    auto journal = [this, menu, button, x, y] {
        if (!menu) return;
        std::vector<std::string> fields{name_, button == TMouseButton::mbLeft ? "left" : "right",
                                        std::to_string(x), std::to_string(y)};
        ListItems(*menu, QString(), fields);
        PlatformEvent("TRAYMENU", fields);
    };
    // The menu is shown where a desktop can show it; elsewhere it is built and journalled only.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        const auto shown = connect(menu, &QMenu::aboutToShow, this, journal, Qt::SingleShotConnection);
        menu->exec(QPoint(x, y));
        disconnect(shown);
    } else {
        emit menu->aboutToShow();
        journal();
        if (menu) emit menu->aboutToHide();
    }
}

void TTryIcon::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(shift, x, y);
}

void TTryIcon::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(button, shift, x, y);
}

void TTryIcon::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(button, shift, x, y);
}

void TTryIcon::Click() {
    if (OnClick) OnClick();
}

void TTryIcon::DblClick() {
    if (OnDblClick) OnDblClick();
}

}  // namespace zuv
