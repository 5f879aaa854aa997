// The main window's layout and tray icon.
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "monitor/desk/desk.h"
#include "monitor/tray/tray_icon.h"

namespace zuv {

void TDesk::RestoreLayout() { LoadFormSettings(this); }

void TDesk::StoreLayout() { SaveFormSettings(this); }

void TDesk::CreateTray() {
    Tray = std::make_shared<TTryIcon>("Tray", this);
    Tray->SetHint("Zuv");
    Tray->SetShowHint(true);
    Tray->PopupRight = PMIcon;
    Tray->OnDblClick = [this] { Otevri1Click(); };
}

void TDesk::SetTrayHint(const std::string& hint) {
    if (Tray) Tray->SetHint(hint);
}

void TDesk::SetTaskHide(bool hide) {
    if (Tray) Tray->SetTaskHide(hide);
}

bool TDesk::TrayAvailable() const { return TTryIcon::TrayAvailable(); }

// The main menu counts as attached while its bar is shown: Qt cannot take a menu bar off a
// window without destroying it.
bool TDesk::MainMenuAttached() const { return MainMenu1 && !MainMenu1->isHidden(); }

void TDesk::DetachMainMenu() {
    if (MainMenu1) MainMenu1->hide();
}

QWidget* TDesk::ToolBarWidget() { return ToolBar1; }

QWidget* TDesk::StatusBarWidget() { return StatusBar1; }

}  // namespace zuv
