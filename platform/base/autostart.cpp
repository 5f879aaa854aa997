/*
 * Builds the paths of desktop autostart entries and writes or removes them. AutostartExec quotes
 * the program path in two layers of escaping. WriteAutostartEntry wraps that Exec value in a fixed
 * entry text and writes it with mode 0644. RemoveAutostartEntry reports success by checking
 * afterwards that the file is gone.
 */
#include "platform/base/autostart.h"

#include <cstdlib>
#include <filesystem>

#include "platform/base/paths.h"
#include "platform/base/replace_file.h"

namespace zuv {

std::string AutostartDir() {
    // Only an absolute XDG_CONFIG_HOME counts; an empty or relative value falls back to HOME, and
    // without HOME to /tmp.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return std::string(xdg) + "/autostart";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config/autostart";
}

std::string AutostartFile(const std::string& name) { return AutostartDir() + "/" + name + ".desktop"; }

std::string AutostartExec(const std::string& program) {
    // Inside the quotes '"', '`', '$' and '\' take a backslash; the value itself then writes
    // every backslash twice, and '%' (a field code) is written twice.
    std::string quoted = "\"";
    for (unsigned char c : program) {
        // A control character yields the empty string, which makes WriteAutostartEntry return
        // false without touching the disk.
        if (c < 0x20 || c == 0x7F) return {};
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += static_cast<char>(c);
    }
    quoted += '"';
    // Example: /opt/a$b%c is first quoted as "/opt/a\$b%c" and then written as "/opt/a\\$b%%c".
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += "\\\\";
        else if (c == '%') value += "%%";
        else value += c;
    }
    return value;
}

bool WriteAutostartEntry(const std::string& name, const std::string& program) {
    const std::string exec = AutostartExec(program);
    if (exec.empty()) return false;
    std::error_code ec;
    // The error is not checked here; the result comes from the write that follows.
    std::filesystem::create_directories(AutostartDir(), ec);
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
                             "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return WriteFileReplacing(AutostartFile(name), text, 0644);
}

bool RemoveAutostartEntry(const std::string& name) {
    std::error_code ec;
    std::filesystem::remove(AutostartFile(name), ec);
    // The removal error is ignored and the answer comes from the existence check, so an entry that
    // never existed also yields true.
    return !AutostartEntryExists(name);
}

bool AutostartEntryExists(const std::string& name) { return FileExists(AutostartFile(name)); }

}  // namespace zuv
