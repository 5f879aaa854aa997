/*
 * Rebuilds or removes the block of address submenus in the watcher's tray menu, which runs from
 * position 5 up to the item tagged 1. LastAddressPosition finds the end of that block and
 * RemoveFrom clears it. RebuildTrayLinks then adds one submenu per address and links each message
 * row under the first address its sender contains.
 */
#include <QAction>
#include <QMenu>
#include <algorithm>

#include "mail/settings/watcher_link.h"

namespace zuv {

TSettingMailWatcher* SettingMailWatcher = nullptr;

namespace {

int TagOf(QAction* a) { return a->property("Tag").toInt(); }

// The position just before "Možnosti" (the item tagged 1), starting from 4.
int LastAddressPosition(QMenu* pm) {
    const auto items = pm->actions();
    // Example: separator at 4, addresses at 5 and 6, tagged item at 7 gives 6; with no tagged item
    // the last index is returned.
    int p = 4;
    while (p + 1 < items.size() && TagOf(items[p + 1]) != 1) ++p;
    return p;
}

bool HasAddressSeparator(QMenu* pm) {
    const auto items = pm->actions();
    return items.size() > 4 && items[4]->isSeparator();
}

void RemoveFrom(QMenu* pm, int p) {
    // Goes from the end down, so each index still names the same item while earlier ones are
    // removed; items 0 to 4 stay.
    for (int i = p; i >= 5; --i) {
        QAction* a = pm->actions()[i];
        pm->removeAction(a);
        if (a->menu()) a->menu()->deleteLater();
        a->deleteLater();
    }
}

}  // namespace

void RebuildTrayLinks(TSettingMailWatcher& watcher, const std::vector<std::string>& addresses) {
    QMenu* pm = watcher.TrayMenu();
    if (!pm || !HasAddressSeparator(pm) || addresses.empty()) return;
    const int p = LastAddressPosition(pm);
    auto insertAt = [pm](int pos, QAction* a) {
        const auto items = pm->actions();
        pm->insertAction(pos < items.size() ? items[pos] : nullptr, a);
    };
    auto* separator = new QAction(pm);
    separator->setSeparator(true);
    // Inserted past the old block first, so the block's indices stay put while it is removed, and
    // the new submenus land before this separator.
    insertAt(p + 1, separator);
    if (p >= 5) RemoveFrom(pm, p);
    std::vector<QMenu*> submenus;
    for (size_t i = 0; i < addresses.size(); ++i) {
        auto* sub = new QMenu(QString::fromStdString(addresses[i]), pm);
        insertAt(5 + static_cast<int>(i), sub->menuAction());
        submenus.push_back(sub);
    }
    const auto rows = watcher.MessageRows();
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string& sender = rows[r].first;
        auto match = std::find_if(addresses.begin(), addresses.end(),
                                  [&](const std::string& a) { return sender.find(a) != std::string::npos; });
        if (match == addresses.end()) continue;
        const auto items = pm->actions();
        QMenu* target = nullptr;
        // Submenus are matched by exact caption, so a duplicated address gets all its links in the
        // first one.
        for (int i = 5; i < items.size(); ++i)
            if (items[i]->text().toStdString() == *match && items[i]->menu()) {
                target = items[i]->menu();
                break;
            }
        if (!target) continue;
        QAction* link = target->addAction(QString::fromStdString(sender + " | " + rows[r].second));
        // The row index is stored on the action and read back when it is clicked.
        link->setProperty("Tag", static_cast<int>(r));
        TSettingMailWatcher* w = &watcher;
        QObject::connect(link, &QAction::triggered, link, [w, link] { w->MessageMenuClick(TagOf(link)); });
    }
}

void RemoveTrayLinks(TSettingMailWatcher& watcher) {
    QMenu* pm = watcher.TrayMenu();
    if (!pm || !HasAddressSeparator(pm)) return;
    const int p = LastAddressPosition(pm);
    if (p >= 5) RemoveFrom(pm, p);
}

}  // namespace zuv
