#pragma once
// What the mail settings window changes in the mail watcher window while that window exists:
// the check timer's interval, the account chooser, the watched addresses and the links to
// watched messages under its tray menu. Without a watcher none of this happens.
#include <functional>
#include <string>
#include <vector>

namespace zuv {

class TSettingMailWatcher {
public:
    virtual ~TSettingMailWatcher() = default;
    virtual void SetCheckInterval(int milliseconds) = 0;
    virtual bool HasAccount(const std::string& name) const = 0;
    virtual void AddAccount(const std::string& name) = 0;
    virtual void RemoveAccount(const std::string& name) = 0;
    virtual bool HasWatchedAddress(const std::string& address) const = 0;  // letter case ignored
    virtual void AddWatchedAddress(const std::string& address) = 0;
    virtual void RemoveWatchedAddress(const std::string& address) = 0;
    // The tray menu's address items rebuilt for these addresses, each listed message linked
    // under the first address its sender contains; or all of them removed. Both do nothing
    // unless the menu's item at position 4 is a separator.
    virtual void RebuildTrayLinks(const std::vector<std::string>& addresses) = 0;
    virtual void RemoveTrayLinks() = 0;
};

// The watcher while its window exists, else null; the watcher's side installs the source.
TSettingMailWatcher* SettingMailWatcher();
void SetSettingMailWatcherSource(std::function<TSettingMailWatcher*()> source);

}  // namespace zuv
