#pragma once
// The options dialog's rules that need no window.
#include <optional>
#include <string>

namespace zuv {

// The Run value that starts the program with the session.
inline constexpr const char* kRunValueName = "Zuv";
inline constexpr const char* kRegistryProblem = "Problémy s registrem!";

// The full path of the running executable.
std::string OwnProgramPath();

// Whether the program starts with the session: the Run value exists, whatever path it names
// (another installation's value counts too). None when the Run key cannot be opened.
std::optional<bool> ReadStartWithSession();
// Makes the Run value follow the choice: on, a missing value is written with `ownPath`; off,
// an existing value is removed; an existing value is never rewritten. The desktop's autostart
// entry is written (replacing one that is there) exactly when the value is written, and removed
// exactly when the value is removed; otherwise it is left alone. False when the key cannot be
// opened or a write or removal fails.
bool ApplyStartWithSession(bool on, const std::string& ownPath);

// The longest time limit the connection timers can hold, in minutes.
inline constexpr int kMaxLimitMinutes = 71582;
// The box text that refuses applying a time limit, or empty when it can be applied. A limit
// that is switched off is not applied and never refused.
std::string LimitRefusal(bool setLimit, int minutes);

// Whether fast (direct) access can be chosen for a line with these media modes: only for a
// line that works as a data modem.
inline constexpr unsigned kMediaModeDataModem = 0x10;
inline bool FastAccessAllowed(unsigned mediaModes) { return (mediaModes & kMediaModeDataModem) != 0; }

}  // namespace zuv
