#include "monitor/options/options_logic.h"

#include <filesystem>

#include "platform/base/autostart.h"
#include "platform/base/format.h"
#include "platform/base/registry.h"

namespace zuv {

std::string OwnProgramPath() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::optional<bool> ReadStartWithSession() {
    TRegistry registry;
    registry.RootKey = TRootKey::LocalMachine;
    if (!registry.OpenKey(kRunKey, false)) return std::nullopt;
    return registry.ValueExists(kRunValueName);
}

bool ApplyStartWithSession(bool on, const std::string& ownPath) {
    TRegistry registry;
    registry.RootKey = TRootKey::LocalMachine;
    if (!registry.OpenKey(kRunKey, false)) return false;
    // The desktop's entry is written and removed with the Run value and never on its own: an
    // entry without a Run value may be another installation's, sharing the autostart folder.
    if (on && !registry.ValueExists(kRunValueName)) {
        if (!registry.WriteString(kRunValueName, ownPath)) return false;
        return WriteAutostartEntry(kRunValueName, ownPath);
    }
    if (!on && registry.ValueExists(kRunValueName)) {
        if (!registry.DeleteValue(kRunValueName)) return false;
        return RemoveAutostartEntry(kRunValueName);
    }
    return true;
}

std::string LimitRefusal(bool setLimit, int minutes) {
    if (!setLimit) return {};
    if (minutes < 0) return "Položka nemůže nabývat záporné hodnoty";
    if (minutes > kMaxLimitMinutes)
        return "Časový limit spojení může být nejvýše " + IntToStr(kMaxLimitMinutes) + " min.";
    return {};
}

}  // namespace zuv
