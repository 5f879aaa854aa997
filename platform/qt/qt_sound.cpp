#include "platform/qt/qt_sound.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

const char* const kPlayer = "/usr/bin/aplay";

// Plays the file and waits until it has played, running the event loop meanwhile (polls,
// timers, clicks and signals go on, as in any other wait). When the program ends inside the
// wait, the player is stopped.
void Play(const std::vector<std::string>& fields) {
    const std::string file = fields.empty() ? std::string() : fields[0];
    if (file.empty() || !FileExists(file)) {
        QApplication::beep();
        return;
    }
    if (::access(kPlayer, X_OK) != 0) return;
    // The file name goes to the player as one argument, never through a shell.
    QProcess player;
    player.setProgram(QString::fromLatin1(kPlayer));
    player.setArguments({QStringLiteral("-q"), QStringLiteral("--"), QString::fromStdString(file)});
    player.setStandardInputFile(QProcess::nullDevice());
    player.setStandardOutputFile(QProcess::nullDevice());
    player.setStandardErrorFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&player, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&player, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    player.start();
    if (!player.waitForStarted()) return;
    // The end is told only through the event loop, so it cannot come before exec().
    if (player.state() == QProcess::Running) loop.exec();
    if (player.state() != QProcess::NotRunning) {
        player.kill();
        player.waitForFinished(1000);
    }
}

}  // namespace

void InstallSoundPlayer() { SetPlatformEventHook("SOUND", Play); }

}  // namespace zuv
