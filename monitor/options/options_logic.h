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
// Makes the Run value and the desktop's autostart entry follow the choice, each on its own:
// on, one that is missing is written with `ownPath`; off, one that exists is removed. An
// existing value or entry is never rewritten, so another installation's stays as it is while
// the choice stays on. False when the key cannot be opened or a write or removal fails (what
// could be done is done).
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
