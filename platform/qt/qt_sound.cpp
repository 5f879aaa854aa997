#include "platform/qt/qt_sound.h"

#include <QApplication>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/paths.h"
#include "platform/base/prompts.h"

extern char** environ;

namespace zuv {

namespace {

const char* const kPlayer = "/usr/bin/aplay";

void Play(const std::vector<std::string>& fields) {
    const std::string file = fields.empty() ? std::string() : fields[0];
    if (file.empty() || !FileExists(file)) {
        QApplication::beep();
        return;
    }
    if (::access(kPlayer, X_OK) != 0) return;
    // The file name goes to the player as one argument, never through a shell.
    std::string player = kPlayer, quiet = "-q", end = "--", path = file;
    char* argv[] = {player.data(), quiet.data(), end.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, kPlayer, &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

void InstallSoundPlayer() { SetPlatformEventHook("SOUND", Play); }

}  // namespace zuv
