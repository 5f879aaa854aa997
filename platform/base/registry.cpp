/*
 * Keeps registry-style keys and string values in one profile file under the platform root, each
 * key a section named by its root's name, a backslash and the key path. OpenKey checks and trims
 * the path and keeps it in key_; the value methods then work on that section, each opening the
 * file anew through TIniFile. Names, paths and values the profile format would not give back as
 * written are refused with false instead of stored.
 */
#include "platform/base/registry.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"

namespace zuv {

namespace {

const char* RootName(TRootKey root) {
    // Any root other than LocalMachine maps to the current user's name.
    return root == TRootKey::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

// A value name or key path the profile file could not hold as it is.
bool Storable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == '=' || c == '[' || c == ']') return false;
    return true;
}

// A value the profile file gives back as it was written: one line, no blanks at its ends
// (they are trimmed), not wrapped in quotes (they are taken off), within the read limit.
bool StorableValue(const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos || value.size() > TIniFile::MaxValueBytes) return false;
    if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t'))
        return false;
    // Example: "\"x\"" is refused because the quotes would be taken off, while a lone "\"" passes
    // since it is shorter than two.
    return !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front());
}

bool StoreReadable() {
    const std::string file = TRegistry::StoreFile();
    struct stat st{};
    // A directory or unreadable file is refused, so OpenKey fails rather than treating it as
    // empty.
    if (::stat(file.c_str(), &st) != 0) return true;  // an empty registry
    return S_ISREG(st.st_mode) && ::access(file.c_str(), R_OK) == 0;
}

}  // namespace

std::string TRegistry::StoreFile() { return PlatformRoot() + "/monitor-registry.ini"; }

std::string TRegistry::Section() const { return std::string(RootName(RootKey)) + "\\" + key_; }

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    // Cleared first, so a failed open leaves no key and every value method returns false.
    key_.clear();
    std::string path = key;
    while (!path.empty() && path.front() == '\\') path.erase(path.begin());
    while (!path.empty() && path.back() == '\\') path.pop_back();
    if (path.empty() || !Storable(path) || !StoreReadable()) return false;
    // The run key under LocalMachine opens without its section having to exist.
    const bool wellKnown = RootKey == TRootKey::LocalMachine && AnsiSameText(path, kRunKey);
    TIniFile ini(StoreFile());
    const std::string section = std::string(RootName(RootKey)) + "\\" + path;
    if (!wellKnown && !ini.SectionExists(section)) {
        if (!canCreate) return false;
        try {
            std::filesystem::create_directories(PlatformRoot());
            // The section is made by writing a placeholder "@" value and deleting it again.
            ini.WriteString(section, "@", "");
            ini.DeleteKey(section, "@");
        } catch (...) {
            return false;
        }
    }
    key_ = path;
    return true;
}

bool TRegistry::ValueExists(const std::string& name) const {
    if (key_.empty() || !Storable(name)) return false;
    return TIniFile(StoreFile()).ValueExists(Section(), name);
}

std::string TRegistry::ReadString(const std::string& name) const {
    // A missing value reads as empty; ValueExists tells it from a value stored empty.
    if (!ValueExists(name)) return {};
    return TIniFile(StoreFile()).ReadString(Section(), name, "");
}

bool TRegistry::WriteString(const std::string& name, const std::string& value) {
    if (key_.empty() || !Storable(name) || !StorableValue(value)) return false;
    try {
        std::error_code ec;
        // The error_code form, so a directory that cannot be made does not throw here; the write
        // itself may still fail.
        std::filesystem::create_directories(PlatformRoot(), ec);
        TIniFile(StoreFile()).WriteString(Section(), name, value);
        return true;
    } catch (...) {
        return false;
    }
}

bool TRegistry::DeleteValue(const std::string& name) {
    // False when the key is not open or the value is absent.
    if (!ValueExists(name)) return false;
    try {
        TIniFile(StoreFile()).DeleteKey(Section(), name);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace zuv
