#include "tests/app/zuv_process.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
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
      journalPath_(platformRoot + "/journal") {
    WriteFile(answersPath_, answers);
}

ZuvProcess::~ZuvProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void ZuvProcess::Start() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("ZUV_", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0) continue;
        env.push_back(v);
    }
    env.push_back("ZUV_PROGRAM_DIR=" + programDir_);
    env.push_back("ZUV_PLATFORM_ROOT=" + platformRoot_);
    env.push_back("ZUV_ANSWERS=" + answersPath_);
    env.push_back("ZUV_JOURNAL=" + journalPath_);
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string bin = ZUV_BIN;
    char* argv[] = {bin.data(), nullptr};
    if (posix_spawn(&pid_, bin.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
}

bool ZuvProcess::WaitForJournal(const std::string& text, int deadlineMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    while (std::chrono::steady_clock::now() < until) {
        if (Journal().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int ZuvProcess::Stop(int signal, int deadlineMs) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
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
