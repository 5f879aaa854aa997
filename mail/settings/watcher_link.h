#pragma once
// What the mail settings window changes in the mail watcher window while that window exists:
// the check timer's interval, the account chooser, the watched addresses and the links to
// watched messages under its tray menu. The watcher installs its link when it is created and
// removes it when it is destroyed; without a watcher none of this happens.
#include <string>
#include <vector>

class QMenu;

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
    // The tray menu (positions from 0: "Obnovit", "Zkontrolovat", "E-mail klient",
    // "Nová zpráva", separator, [address items, separator,] "Možnosti" with the property
    // "Tag" 1, separator, "Ukončit"), the listed rows (sender, subject) and what a link's
    // click does with the row index it carries.
    virtual QMenu* TrayMenu() = 0;
    virtual std::vector<std::pair<std::string, std::string>> MessageRows() const = 0;
    virtual void MessageMenuClick(int rowIndex) = 0;
};

// The watcher while it exists, else null.
extern TSettingMailWatcher* SettingMailWatcher;

// The links under the tray menu's address items: rebuilt for the addresses (each row linked
// under the first address its sender contains), or removed, leaving the separator at
// position 4 followed by "Možnosti". Both do nothing unless position 4 is a separator.
void RebuildTrayLinks(TSettingMailWatcher& watcher, const std::vector<std::string>& addresses);
void RemoveTrayLinks(TSettingMailWatcher& watcher);

}  // namespace zuv
