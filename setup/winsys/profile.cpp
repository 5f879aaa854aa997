/*
 * Maps the profile calls onto host initialisation files. Each call turns its file name into a
 * Windows path with ProfilePath, maps that to a host path, and opens a THostIni on it for one read
 * or one change. Reads copy either a single value or a zero-separated list into the caller's
 * buffer, always ending it with a zero. Writes choose between deleting a section, deleting a key
 * and writing a value by which argument is null.
 */
#include "setup/winsys/profile.h"

#include <cstring>
#include <vector>

#include "setup/winsys/hostini.h"
#include "setup/winsys/system.h"
#include "setup/winsys/winpaths.h"

namespace zuv::winsys {

namespace {

// Copies at most size - 1 bytes and ends them with a zero: for size 5 and "hello!" it writes
// "hell" and answers 4. A null buffer or zero size copies nothing and answers 0.
DWORD CopyValue(const std::string& value, char* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    size_t n = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

// Writes each item followed by a zero, then one more zero. Items {"a", "bc"} join to five bytes,
// so any size of 6 or more answers 5. With size 4, only "a" and its zero fit before the closing
// zeros at indexes 2 and 3, answering size - 2 = 2.
DWORD CopyList(const std::vector<std::string>& items, char* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string joined;
    for (const auto& i : items) joined += i + '\0';
    if (joined.size() + 1 <= size) {
        std::memcpy(buffer, joined.data(), joined.size());
        buffer[joined.size()] = '\0';
        // With no items the list still needs two zeros, so index 1 is zeroed as well as index 0.
        if (joined.empty()) buffer[1 % size] = '\0';
        return static_cast<DWORD>(joined.size());
    }
    std::memcpy(buffer, joined.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

bool HostOf(const char* file, std::string& host) {
    return HostPathOf(ProfilePath(file ? file : ""), host);
}

}  // namespace

// A bare name such as "setup.ini" lies in the Windows folder. A name with a slash, a backslash or
// a drive colon, such as "C:x.ini", is kept as given.
std::string ProfilePath(const std::string& file) {
    if (file.empty()) return SystemConfig().windowsFolder + "\\WIN.INI";
    if (file.find('\\') == std::string::npos && file.find('/') == std::string::npos &&
        !(file.size() >= 2 && file[1] == ':'))
        return SystemConfig().windowsFolder + "\\" + file;
    return file;
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* def, char* buffer,
                               DWORD size, const char* file) {
    std::string host;
    // When the path does not map to the drives, both lists come back empty and a value read falls
    // back to the default.
    bool known = HostOf(file, host);
    THostIni ini(host);
    if (!section) return CopyList(known ? ini.Sections() : std::vector<std::string>{}, buffer, size);
    if (!key) return CopyList(known ? ini.Keys(section) : std::vector<std::string>{}, buffer, size);
    std::optional<std::string> value;
    if (known) value = ini.Read(section, key);
    if (!value) {
        // A default of "abc  " becomes "abc" and answers 3.
        std::string d = def ? def : "";
        while (!d.empty() && d.back() == ' ') d.pop_back();
        return CopyValue(d, buffer, size);
    }
    return CopyValue(*value, buffer, size);
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file) {
    std::string host;
    DWORD err = 0;
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!HostPathOf(ProfilePath(file ? file : ""), host, &err)) return 0;
    THostIni ini(host);
    unsigned code = 0;
    // Key null picks section deletion before value is even looked at; value null with a key
    // deletes just that key.
    bool ok = !key ? ini.DeleteSection(section, &code)
              : !value ? ini.DeleteKey(section, key, &code)
                       : ini.Write(section, key, value, &code);
    if (!ok) SetLastError(code);
    return ok ? 1 : 0;
}

DWORD GetProfileStringA(const char* section, const char* key, const char* def, char* buffer, DWORD size) {
    return GetPrivateProfileStringA(section, key, def, buffer, size, nullptr);
}

BOOL WriteProfileStringA(const char* section, const char* key, const char* value) {
    return WritePrivateProfileStringA(section, key, value, nullptr);
}

}  // namespace zuv::winsys
