/*
 * Registers a hook that hands the first field of each SHELLOPEN event to xdg-open as a detached
 * process.
 */
#include "platform/qt/shell_open.h"

#include <QProcess>
#include <QString>

#include "platform/base/prompts.h"

namespace zuv {

void InstallShellOpener() {
    SetPlatformEventHook("SHELLOPEN", [](const std::vector<std::string>& fields) {
        // An event without fields, or with an empty target, starts nothing.
        if (fields.empty() || fields[0].empty()) return;
        QProcess opener;
        opener.setProgram("xdg-open");
        opener.setArguments({QString::fromStdString(fields[0])});
        opener.setStandardOutputFile(QProcess::nullDevice());
        opener.setStandardErrorFile(QProcess::nullDevice());
        opener.startDetached();
    });
}

}  // namespace zuv
