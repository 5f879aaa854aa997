/*
 * Starts the program under test as a child process with an environment rebuilt from the parent's,
 * pointing it at answer, journal and output files under the platform root. WithoutAnswers and
 * OnDisplay must run before Start, which reads answers_, input_ and display_ to choose the
 * environment, standard input and output redirection. Type and EndInput feed the child's standard
 * input through inputFd_, while Output and Journal re-read their files on every call and WaitFor
 * polls them. Stop reaps the child and clears pid_; the destructor kills and reaps any child still
 * recorded.
 */
#include "tests/app/zuv_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zuvtest {

ZuvProcess::ZuvProcess(const std::string& programDir, const std::string& platformRoot, const std::string& answers)
    : programDir_(programDir),
      platformRoot_(platformRoot),
      answersPath_(platformRoot + "/answers"),
      journalPath_(platformRoot + "/journal"),
      outputPath_(platformRoot + "/output") {
    // The answer file exists before Start whether or not the run ends up using it.
    WriteFile(answersPath_, answers);
}

ZuvProcess::~ZuvProcess() {
    // pid_ is -1 when never started, when spawning failed or after Stop reaped the child; SIGKILL
    // then a blocking waitpid leaves no zombie.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    EndInput();
}

void ZuvProcess::WithoutAnswers(Input input) {
    // Clearing answers_ makes Start leave ZUV_ANSWERS unset and send standard output and error to
    // outputPath_.
    answers_ = false;
    input_ = input;
}

void ZuvProcess::OnDisplay(const std::string& display) {
    answers_ = false;
    display_ = display;
}

void ZuvProcess::Type(const std::string& text) {
    if (inputFd_ >= 0) {
        // The result is ignored, so a partial write is not retried.
        const ssize_t n = ::write(inputFd_, text.data(), text.size());
        (void)n;
    }
}

void ZuvProcess::EndInput() {
    if (inputFd_ >= 0) ::close(inputFd_);
    // Reset so later calls, including the destructor's, do not close the descriptor twice.
    inputFd_ = -1;
}

std::string ZuvProcess::Output() const { return ReadFile(outputPath_); }

namespace {

// Waits (up to the deadline) until what `read` gives holds `text`.
bool WaitFor(const std::function<std::string()>& read, const std::string& text, int deadlineMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    // Checks before each 50 ms sleep; a deadline of 0 returns false without reading, and 30000 ms
    // allows about 600 reads.
    while (std::chrono::steady_clock::now() < until) {
        if (read().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

bool ZuvProcess::WaitForOutput(const std::string& text, int deadlineMs) const {
    return WaitFor([this] { return Output(); }, text, deadlineMs);
}

void ZuvProcess::Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

void ZuvProcess::Start() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // Inherited ZUV_ and platform settings are dropped so only the values appended below reach
        // the child.
        if (v.rfind("ZUV_", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0) continue;
        if (!display_.empty() && v.rfind("DISPLAY=", 0) == 0) continue;
        // Qt's X11 platform calls a library that reads past a string it duplicates: the strict
        // string checks of a sanitizer build stay off on a display.
        if (!display_.empty() && v.rfind("ASAN_OPTIONS=", 0) == 0) {
            env.push_back(v + ":strict_string_checks=0");
            continue;
        }
        env.push_back(v);
    }
    env.push_back("ZUV_PROGRAM_DIR=" + programDir_);
    env.push_back("ZUV_PLATFORM_ROOT=" + platformRoot_);
    if (answers_) env.push_back("ZUV_ANSWERS=" + answersPath_);
    env.push_back("ZUV_JOURNAL=" + journalPath_);
    if (display_.empty()) {
        env.push_back("QT_QPA_PLATFORM=offscreen");
    } else {
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("DISPLAY=" + display_);
    }
    std::vector<char*> envp;
    // envp points into env's strings, which stay alive until posix_spawn returns.
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string bin = ZUV_BIN;
    char* argv[] = {bin.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int childEnd = -1;
    if (input_ == Input::Pipe) {
        int fds[2];
        // O_CLOEXEC keeps both ends out of the child; the dup2 onto descriptor 0 gives it a copy
        // without that flag.
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            childEnd = fds[0];
            inputFd_ = fds[1];
            posix_spawn_file_actions_adddup2(&actions, childEnd, 0);
        }
    } else if (input_ == Input::Terminal) {
        inputFd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The child opens the pseudo-terminal's slave side by name as its standard input; if a
        // step fails, input stays inherited.
        if (inputFd_ >= 0 && ::grantpt(inputFd_) == 0 && ::unlockpt(inputFd_) == 0)
            posix_spawn_file_actions_addopen(&actions, 0, ::ptsname(inputFd_), O_RDWR | O_NOCTTY, 0);
    }
    if (!answers_) {
        // Standard error is duplicated from the truncated output file, so Output() shows both
        // streams.
        posix_spawn_file_actions_addopen(&actions, 1, outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (posix_spawn(&pid_, bin.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's read end closed, EndInput closing the write end gives the child end of
    // file.
    if (childEnd >= 0) ::close(childEnd);
}

bool ZuvProcess::WaitForJournal(const std::string& text, int deadlineMs) const {
    return WaitFor([this] { return Journal(); }, text, deadlineMs);
}

int ZuvProcess::Stop(int signal, int deadlineMs) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        // WNOHANG keeps polling without blocking; on a timeout pid_ stays set so the destructor
        // still kills the child.
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            // Death by a signal yields -1, the same as a timeout.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

std::string ZuvProcess::Journal() const { return ReadFile(journalPath_); }

std::vector<std::string> ZuvProcess::JournalLines() const {
    std::vector<std::string> lines;
    std::istringstream in(Journal());
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace zuvtest
