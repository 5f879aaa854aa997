#pragma once
// TInformation reads the system values once, when it is created: the system's kind, version and
// build, the processor, the computer's and the user's names, the registered owner, organisation
// and product name, and the physical memory. On Linux they come from uname, /proc/cpuinfo,
// /proc/meminfo, /etc/os-release and the user database.
//
// TFileVersion reads the product version of a file. Linux executables carry no version
// resource: the one file with a version here is the program's own executable, whose version is
// the program's.
#include <cstdint>
#include <string>

namespace zuv {

// What the system reports, before it is turned into the shown texts.
struct TSystemValues {
    int PlatformId = 2;              // 0 Win32s, 1 Windows 9x, 2 Windows NT, 3 anything else
    uint32_t MajorVersion = 0;
    uint32_t MinorVersion = 0;
    uint32_t BuildValue = 0;
    std::string BuildText;           // when not empty, shown instead of the build number
    int ProcessorArchitecture = -1;  // 0 Intel, 4 unknown, other codes show nothing
    int ProcessorLevel = 0;
    std::string ComputerName;
    std::string UserName;
    bool RegistryRead = true;        // false: the registered values cannot be read ("Neznámý")
    std::string RegOwner;            // empty: missing ("Neznámý")
    std::string RegOrganisation;
    std::string ProductName;
    uint64_t TotalPhysBytes = 0;
    uint64_t AvailPhysBytes = 0;
};

// The values of this machine.
TSystemValues ReadSystemValues();

class TInformation {
public:
    // Reads this machine's values.
    TInformation();
    // Turns given values into the properties (tests).
    explicit TInformation(const TSystemValues& values);

    std::string OSType;
    std::string VersionNumber;
    std::string BuildNumber;
    std::string ProcessorArchitecture;
    std::string ProcessorLevel;
    std::string NetComputerName;
    std::string NetUserName;
    std::string RegOrganisation;
    std::string RegOwner;
    std::string ProductName;
    int64_t PhysMemTotal = 0;  // kilobytes
    int64_t PhysMemAvail = 0;  // kilobytes
    int PhysMemUsage = 0;      // percent in use

private:
    void Fill(const TSystemValues& values);
};

class TFileVersion {
public:
    const std::string& FileName() const { return fileName_; }
    // An empty name or the name of an existing file; any other name shows the box "Uvedený
    // soubor nelze nalézt" (caption "Chyba") and keeps the old name.
    void SetFileName(const std::string& name);
    // Reads the version of FileName; nothing is set when it has none.
    void ReadVersionInfo();
    std::string ProductVersion;

private:
    std::string fileName_;
};

// This program's version as four numbers ("0.1.0.0").
std::string ProgramVersion();
// The path of the running executable.
std::string ProgramExecutable();

}  // namespace zuv
