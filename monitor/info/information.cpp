/*
 * Describes this computer and the running program. ReadSystemValues fills a TSystemValues from
 * uname, /proc/cpuinfo, /proc/meminfo, the effective user's password entry and /etc/os-release,
 * and marks it PlatformId 3. TInformation::Fill turns any TSystemValues into display texts, so the
 * second constructor shows the values it is given. TFileVersion accepts only existing file names
 * and reports a product version only for the running executable itself.
 */
#include "monitor/info/information.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

constexpr const char* kUnknown = "Neznámý";

std::string Cut255(std::string s) {
    if (s.size() > 255) s.resize(255);
    return s;
}

// The value of "key: value" lines of /proc files (the first match).
std::string ProcValue(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string k = line.substr(0, colon);
        while (!k.empty() && (k.back() == ' ' || k.back() == '\t')) k.pop_back();
        if (k != key) continue;
        std::string v = line.substr(colon + 1);
        const size_t b = v.find_first_not_of(" \t");
        return b == std::string::npos ? "" : v.substr(b);
    }
    return "";
}

uint64_t KilobytesLine(const std::string& key) {
    const std::string v = ProcValue("/proc/meminfo", key);
    // /proc/meminfo gives kilobytes, e.g. "16318784 kB"; strtoull stops at the space, giving
    // 16318784 * 1024 bytes, and a missing key gives 0.
    return v.empty() ? 0 : std::strtoull(v.c_str(), nullptr, 10) * 1024;
}

std::string OsReleaseName() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string v = line.substr(12);
        // Matching single or double quotes around the value are removed: PRETTY_NAME="Example OS
        // 1" gives Example OS 1.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
        return v;
    }
    return "";
}

}  // namespace

TSystemValues ReadSystemValues() {
    TSystemValues v;
    v.PlatformId = 3;  // not a Windows platform: the registered values come from this system
    utsname u{};
    if (::uname(&u) == 0) {
        // "6.1.0-18-amd64": version 6.1, the rest of the release is the build.
        const std::string release = u.release;
        unsigned major = 0, minor = 0;
        int used = 0;
        // %n stores how many characters the two numbers used; for 6.1.0-18-amd64 that is 3,
        // leaving 0-18-amd64 once the dot is dropped. With fewer than two numbers, the whole
        // release is kept as the build text.
        if (std::sscanf(release.c_str(), "%u.%u%n", &major, &minor, &used) >= 2) {
            v.MajorVersion = major;
            v.MinorVersion = minor;
            std::string rest = release.substr(static_cast<size_t>(used));
            if (!rest.empty() && rest.front() == '.') rest.erase(0, 1);
            v.BuildText = rest;
        } else {
            v.BuildText = release;
        }
        const std::string machine = u.machine;
        // A 32-bit program on these processors sees the Intel architecture.
        if (machine == "x86_64" || machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686")
            v.ProcessorArchitecture = 0;
        v.ComputerName = u.nodename;
    }
    const std::string family = ProcValue("/proc/cpuinfo", "cpu family");
    v.ProcessorLevel = family.empty() ? 0 : std::atoi(family.c_str());
    if (const passwd* pw = ::getpwuid(::geteuid())) {
        v.UserName = pw->pw_name ? pw->pw_name : "";
        std::string gecos = pw->pw_gecos ? pw->pw_gecos : "";
        // The name is the part before the first comma; without a comma the whole field is kept.
        gecos = gecos.substr(0, gecos.find(','));
        v.RegOwner = gecos;
    }
    v.ProductName = OsReleaseName();
    v.TotalPhysBytes = KilobytesLine("MemTotal");
    v.AvailPhysBytes = KilobytesLine("MemAvailable");
    return v;
}

TInformation::TInformation() { Fill(ReadSystemValues()); }
TInformation::TInformation(const TSystemValues& values) { Fill(values); }

void TInformation::Fill(const TSystemValues& v) {
    static const char* const kTypes[] = {"Win32s", "Windows 9x", "Windows NT"};
    // PlatformId values 0 to 2 index the table; any other value, such as the 3 set by
    // ReadSystemValues, gives "Linux".
    OSType = v.PlatformId >= 0 && v.PlatformId <= 2 ? kTypes[v.PlatformId] : "Linux";
    VersionNumber = std::to_string(v.MajorVersion) + "." + std::to_string(v.MinorVersion);
    if (!v.BuildText.empty())
        BuildNumber = v.BuildText;
    else
        BuildNumber = std::to_string(v.PlatformId == 2 ? v.BuildValue : (v.BuildValue & 0xFFFF));
    ProcessorArchitecture = v.ProcessorArchitecture == 0 ? "Intel" : v.ProcessorArchitecture == 4 ? kUnknown : "";
    switch (v.ProcessorLevel) {
        case 3: ProcessorLevel = "386"; break;
        case 4: ProcessorLevel = "486"; break;
        case 5: ProcessorLevel = "Pentium"; break;
        default: ProcessorLevel = "Vyšší pentium"; break;
    }
    NetComputerName = Cut255(v.ComputerName);
    NetUserName = Cut255(v.UserName);
    // Win32s has no registered values; every other system gives the default for a missing one.
    if (v.PlatformId != 0) {
        // Without RegistryRead all three show kUnknown, and so does an empty value.
        auto orUnknown = [&](const std::string& s) { return v.RegistryRead && !s.empty() ? s : std::string(kUnknown); };
        RegOwner = orUnknown(v.RegOwner);
        RegOrganisation = orUnknown(v.RegOrganisation);
        ProductName = orUnknown(v.ProductName);
    }
    PhysMemTotal = static_cast<int64_t>(v.TotalPhysBytes / 1024);
    PhysMemAvail = static_cast<int64_t>(v.AvailPhysBytes / 1024);
    // A zero total leaves PhysMemUsage unchanged and avoids a division by zero. Example: 4 GiB
    // free of 16 GiB is 25 %, giving 75; in the default rounding mode nearbyint rounds a half to
    // even, so 62.5 becomes 62 and the usage 38.
    if (v.TotalPhysBytes > 0) {
        const double share = static_cast<double>(v.AvailPhysBytes) / static_cast<double>(v.TotalPhysBytes) * 100.0;
        PhysMemUsage = 100 - static_cast<int>(std::nearbyint(share));
    }
}

std::string ProgramVersion() {
    int parts[4] = {0, 0, 0, 0};
    // Parts that ZUV_VERSION lacks stay 0, so "2.1" shows as 2.1.0.0.
    std::sscanf(ZUV_VERSION, "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]);
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
           std::to_string(parts[3]);
}

std::string ProgramExecutable() {
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

void TFileVersion::SetFileName(const std::string& name) {
    // An empty name is accepted and clears the choice; a name that does not exist shows an error
    // box and keeps the earlier name.
    if (!name.empty() && !FileExists(name)) {
        MessageBox("Uvedený soubor nelze nalézt", "Chyba", MsgIcon::Error, MsgButtons::OK);
        return;
    }
    fileName_ = name;
}

void TFileVersion::ReadVersionInfo() {
    if (fileName_.empty()) return;
    std::error_code ec;
    const std::string self = ProgramExecutable();
    // equivalent compares the files themselves, so another path or a link to this executable also
    // matches; any other file, or an error, leaves ProductVersion untouched.
    if (self.empty() || !std::filesystem::equivalent(fileName_, self, ec) || ec) return;
    ProductVersion = ProgramVersion();
}

}  // namespace zuv
