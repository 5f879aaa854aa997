/*
 * Finds the desktop's mailto handler without a shell. DefaultMailClientCommand runs xdg-mime and
 * takes the first output line as a desktop file id. It looks that id up in XdgDataDirs through
 * FindDesktopFile, then reads the [Desktop Entry] Exec value through CommandFromDesktopFile, which
 * cleans it with StripFieldCodes. Separate helpers take the program part of a command line and
 * hide passwords in POP3 transcripts and error texts.
 */
#include "mail/settings/mail_client.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

extern char** environ;

namespace zuv {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    // Keeps empty fields: "a::b" gives "a", "" and "b", and "" gives one empty field.
    while (start <= s.size()) {
        const size_t end = s.find(sep, start);
        out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

// Runs a program (looked up on PATH, no shell) and returns what it wrote to standard output.
bool RunForOutput(const std::vector<std::string>& argv, std::string& output) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the pipe's write end, the read end is closed and
    // standard error goes to /dev/null.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end before reading; otherwise read would never see end of file.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0 && output.size() < 65536) output.append(buf, n);
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Success means the pipe was read and the program exited normally with status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::vector<std::string> XdgDataDirs() {
    std::vector<std::string> dirs;
    std::string home = Env("XDG_DATA_HOME");
    // Example: with HOME=/home/u and neither XDG variable set, the result is /home/u/.local/share,
    // /usr/local/share, /usr/share.
    if (home.empty() && !Env("HOME").empty()) home = Env("HOME") + "/.local/share";
    if (!home.empty()) dirs.push_back(home);
    std::string system = Env("XDG_DATA_DIRS");
    if (system.empty()) system = "/usr/local/share:/usr/share";
    for (const auto& d : Split(system, ':'))
        if (!d.empty()) dirs.push_back(d);
    return dirs;
}

std::string FindDesktopFile(const std::string& id, const std::vector<std::string>& dataDirs) {
    // Rejecting ".." and '/' keeps the lookup inside the applications folders.
    if (id.empty() || id.find("..") != std::string::npos || id.find('/') != std::string::npos) return "";
    std::vector<std::string> names{id};
    std::string nested = id;
    for (char& c : nested)
        if (c == '-') c = '/';
    if (nested != id) names.push_back(nested);
    // Each folder is tried in order, with the plain id before its nested form:
    // "org-x-Mail.desktop" is also tried as "org/x/Mail.desktop".
    for (const auto& dir : dataDirs)
        for (const auto& name : names) {
            const std::string path = dir + "/applications/" + name;
            if (std::ifstream(path)) return path;
        }
    return "";
}

std::string StripFieldCodes(const std::string& exec) {
    std::string out;
    for (size_t i = 0; i < exec.size(); ++i) {
        // A '%' at the very end has no code after it and is kept.
        if (exec[i] != '%' || i + 1 >= exec.size()) {
            out += exec[i];
            continue;
        }
        const char code = exec[++i];
        // Example: "mailer %u" gives "mailer", and "a %% b" gives "a % b".
        if (code == '%') out += '%';
        // Every other field code (%f %F %u %U %i %c %k and the deprecated ones) is dropped.
    }
    // Blanks that stood around a dropped code.
    std::string squeezed;
    for (char c : out) {
        // Drops leading blanks and collapses runs of blanks.
        if (c == ' ' && (squeezed.empty() || squeezed.back() == ' ')) continue;
        squeezed += c;
    }
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    return squeezed;
}

std::string CommandFromDesktopFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return "";
    bool inEntry = false;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (!line.empty() && line[0] == '[') {
            // Only keys inside the [Desktop Entry] group count; keys in any other group are
            // skipped.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || line.rfind("Exec", 0) != 0) continue;
        const size_t eq = line.find('=');
        // Only blanks may stand between "Exec" and '=', so keys such as "ExecX" or "Exec[cs]" are
        // skipped.
        if (eq == std::string::npos || Trim(line.substr(4, eq - 4)) != "") continue;
        std::string command = StripFieldCodes(Trim(line.substr(eq + 1)));
        // Strips the quote characters only; text that was quoted stays in place.
        std::erase(command, '"');
        return command;
    }
    return "";
}

std::string DefaultMailClientCommand() {
    std::string output;
    if (!RunForOutput({"xdg-mime", "query", "default", "x-scheme-handler/mailto"}, output)) return "";
    // Only the first output line, trimmed, is used as the id.
    const std::string id = Trim(output.substr(0, output.find('\n')));
    const std::string file = FindDesktopFile(id, XdgDataDirs());
    return file.empty() ? "" : CommandFromDesktopFile(file);
}

std::string ProgramOfCommandLine(const std::string& commandLine) {
    // Example: "mailer /a /b" gives "mailer"; "/usr/bin/mailer" has no blank before its slashes
    // and is returned whole.
    const size_t pos = commandLine.find(" /");
    return pos == std::string::npos ? commandLine : commandLine.substr(0, pos);
}

std::string MaskTranscriptLine(const std::string& line) {
    // "PASS" in any case, alone or followed by a blank, hides the whole line; "PASSWORD x" is left
    // as it is.
    if (line.size() >= 4 && strncasecmp(line.c_str(), "PASS", 4) == 0 && (line.size() == 4 || line[4] == ' '))
        return "PASS ********";
    return line;
}

std::string WithoutPassword(const std::string& text, const std::string& password) {
    // Without this check an empty password would match at position 0 on every pass of the loop
    // below.
    if (password.empty()) return text;
    std::string out = text;
    // Each pass searches again from the start of the text.
    for (size_t pos; (pos = out.find(password)) != std::string::npos;) out.replace(pos, password.size(), "********");
    return out;
}

}  // namespace zuv
