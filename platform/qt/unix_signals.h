#pragma once
// SIGTERM and SIGINT turned into a call on the event loop, so that a logout or Ctrl+C closes
// the program the way the user's close does.
#include <functional>

namespace zuv {

// Installs the handlers; onSignal runs on the GUI thread after a signal arrives.
void InstallTerminationHandler(std::function<void()> onSignal);

}  // namespace zuv
