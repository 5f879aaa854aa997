// The main window's layout and tray icon.
#include "monitor/desk/desk.h"

namespace zuv {

void TDesk::RestoreLayout() {}
void TDesk::StoreLayout() {}
void TDesk::CreateTray() {}
void TDesk::SetTrayHint(const std::string&) {}
void TDesk::SetTaskHide(bool) {}
bool TDesk::TrayAvailable() const { return false; }

}  // namespace zuv
