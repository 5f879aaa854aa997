#pragma once
// The connection monitor's registry: keys holding named string values, kept in one profile
// file under the platform root ("monitor-registry.ini": one section per key path, one entry per
// value). Key paths and value names compare without regard to letter case, as on the desktop
// the program was designed for. Keys every such system has (the per-machine Run key) exist
// from the start; other keys exist once created.
#include <string>

namespace zuv {

enum class TRootKey { LocalMachine, CurrentUser };

inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class TRegistry {
public:
    TRootKey RootKey = TRootKey::LocalMachine;

    // Opens the key; a missing key is created only with canCreate. False when it cannot be
    // opened (missing, or the store cannot be read).
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey() { key_.clear(); }
    const std::string& CurrentPath() const { return key_; }

    // On the open key. Reading a missing value gives the empty text; writes and deletes
    // report failure (no key open, the store cannot be written, no such value) as false.
    bool ValueExists(const std::string& name) const;
    std::string ReadString(const std::string& name) const;
    bool WriteString(const std::string& name, const std::string& value);
    bool DeleteValue(const std::string& name);

    // The store file (for tests and tools).
    static std::string StoreFile();

private:
    std::string Section() const;
    std::string key_;
};

}  // namespace zuv
