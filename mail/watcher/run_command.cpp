/*
 * Turns a command line from the mail settings into a program and an argument vector, and starts
 * that program detached from this process. ParseCommandLine tries three readings in turn: the text
 * before the first " /" as the program, then the whole line as an existing file, then words split
 * at blanks by SplitWords. StartProgram journals the call and resolves the program through PATH
 * with Resolve. It then forks twice: the first child exits at once, and the grandchild execs and
 * reports a failed exec back through a close-on-exec pipe.
 */
#include "mail/watcher/run_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/base/prompts.h"

namespace zuv {

namespace fs = std::filesystem;

namespace {

// Empty paths and anything but a regular file (folders, devices, missing paths) give false; stat
// follows links, so a link to a file counts.
bool IsFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Words split at blanks; double or single quotes group a word; field codes are dropped.
std::vector<std::string> SplitWords(const std::string& text) {
    // Example: a "b c" %u %%x gives a, b c and %x. The quoted part keeps its blank, the lone %u is
    // dropped with its word, and %% becomes one %. A % at the very end of the text stays as it is.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, fieldCode = false;
    char quote = 0;
    auto finish = [&] {
        if (inWord && !fieldCode) words.push_back(word);
        word.clear();
        inWord = fieldCode = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            else word += c;
            continue;
        }
        if (c == ' ' || c == '\t') {
            finish();
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
            continue;
        }
        if (c == '%' && i + 1 < text.size()) {
            if (text[i + 1] == '%') {
                word += '%';
                inWord = true;
                ++i;
                continue;
            }
            // A field code of its own ("%u") is dropped with its word; inside a word it goes.
            if (std::string("fFuUdDnNickvm").find(text[i + 1]) != std::string::npos) {
                // The code drops its word only when it stands alone, as in "x %u y"; in "a%ub" or
                // "%ux" just the two characters go and the rest of the word stays.
                if (!inWord && (i + 2 >= text.size() || text[i + 2] == ' ' || text[i + 2] == '\t')) fieldCode = true;
                inWord = true;
                ++i;
                continue;
            }
        }
        word += c;
        inWord = true;
    }
    finish();
    return words;
}

// Trims blanks and tabs, then removes one pair of matching outer quotes: "  'a b' " gives a b; an
// all-blank text gives an empty string.
std::string Unquoted(std::string text) {
    const size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    text = text.substr(b, text.find_last_not_of(" \t") - b + 1);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

// The program's full path: as given when it names a folder, else found in PATH.
std::string Resolve(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The loop runs until start passes the size, so a trailing colon yields one more empty entry;
    // empty entries, as in "a::b", stand for the current folder.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (IsFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

TCommandLine ParseCommandLine(const std::string& line) {
    TCommandLine command;
    // Example: "/opt/My App/run /x /y" gives the program "/opt/My App/run" and the arguments /x
    // and /y, each keeping its slash. Because the program part has a blank, it is kept only when
    // it is a file; otherwise the readings below are tried.
    const size_t slash = line.find(" /");
    if (slash != std::string::npos) {
        const std::string program = Unquoted(line.substr(0, slash));
        if (IsFile(program) || program.find(' ') == std::string::npos) {
            command.Program = program;
            command.Arguments = SplitWords(line.substr(slash + 1));
            return command;
        }
    }
    if (IsFile(Unquoted(line))) {
        command.Program = Unquoted(line);
        return command;
    }
    std::vector<std::string> words = SplitWords(line);
    if (words.empty()) return command;
    command.Program = words.front();
    command.Arguments.assign(words.begin() + 1, words.end());
    return command;
}

bool StartProgram(const TCommandLine& command) {
    std::vector<std::string> fields{command.Program};
    fields.insert(fields.end(), command.Arguments.begin(), command.Arguments.end());
    Journal().write("RUN", fields);

    const std::string path = Resolve(command.Program);
    // Resolve returns a name with a slash unchecked, so the execute permission is tested here as
    // well.
    if (path.empty() || ::access(path.c_str(), X_OK) != 0) return false;
    const std::string folder = fs::path(path).parent_path().string();

    // Everything the child needs is prepared before the fork.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.Program.c_str()));
    for (const auto& a : command.Arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The exec's failure comes back through a pipe that a successful exec closes.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // A grandchild runs the program, so that it is nobody's zombie when it ends.
        ::setsid();
        const pid_t grandchild = ::fork();
        // The intermediate child exits with 0 only when the grandchild was forked; waitpid below
        // reaps it, and the orphaned grandchild is adopted and reaped by the system.
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            // The program still runs, in the folder it was started from.
        }
        // The program reads from /dev/null; its output streams stay those of this process.
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
        ::execv(path.c_str(), argv.data());
        const int error = errno;
        if (::write(report[1], &error, sizeof error) < 0) {
        }
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        // This process closed its own write end above, so the read blocks until the grandchild's
        // exec closes the last one (0 bytes read) or it writes its errno (an int).
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // True only when the intermediate child forked the grandchild and no exec error came back.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

}  // namespace zuv
