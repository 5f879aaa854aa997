// The system information as shown: versions, processor and memory.
#include <gtest/gtest.h>

#include "monitor/info/information.h"

using namespace zuv;

// Memory is expected in kilobytes, and usage is the used share in percent. For example, 64ull <<
// 20 bytes gives 65536 and 16ull << 20 gives 16384, so usage is 100 − 16384·100/65536 = 75.
TEST(Information, ValuesBecomeTheShownTexts) {
    struct Case {
        const char* name;
        TSystemValues values;
        const char* version;
        const char* processor;
        int64_t total, avail;
        int usage;
    };
    TSystemValues nineX;
    nineX.PlatformId = 1;
    nineX.MajorVersion = 4;
    nineX.MinorVersion = 10;
    // The build shown for platform 1 is the low 16 bits of this value: 0x0888 is 2184. The "4.10"
    // before it still comes from the major and minor fields.
    nineX.BuildValue = 0x040A0888;
    nineX.ProcessorArchitecture = 0;
    nineX.ProcessorLevel = 6;
    nineX.TotalPhysBytes = 64ull << 20;
    nineX.AvailPhysBytes = 16ull << 20;
    // Copied from nineX, so it keeps version 4.10, which is why its expected text is "4.10 1381"
    // with the build value shown unchanged.
    TSystemValues nt = nineX;
    nt.PlatformId = 2;
    nt.BuildValue = 1381;
    nt.ProcessorArchitecture = 4;
    nt.ProcessorLevel = 5;
    nt.AvailPhysBytes = (64ull << 20) / 8;  // 12.5 % free: 87.5 rounds to even
    TSystemValues linux = nineX;
    linux.PlatformId = 3;
    linux.MajorVersion = 6;
    linux.MinorVersion = 1;
    // The build text is appended as given. Architecture 9 shows as an empty text, so the processor
    // line is only a space and the level's "386".
    linux.BuildText = "0-18-amd64";
    linux.ProcessorArchitecture = 9;
    linux.ProcessorLevel = 3;
    const Case cases[] = {
        {"Windows 9x", nineX, "4.10 2184", "Intel Vyšší pentium", 65536, 16384, 75},
        {"Windows NT", nt, "4.10 1381", "Neznámý Pentium", 65536, 8192, 88},
        {"Linux", linux, "6.1 0-18-amd64", " 386", 65536, 16384, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TInformation info(c.values);
        EXPECT_EQ(info.VersionNumber + " " + info.BuildNumber, c.version);
        EXPECT_EQ(info.ProcessorArchitecture + " " + info.ProcessorLevel, c.processor);
        EXPECT_EQ(info.PhysMemTotal, c.total);
        EXPECT_EQ(info.PhysMemAvail, c.avail);
        EXPECT_EQ(info.PhysMemUsage, c.usage);
    }
}

// RegistryRead must default to true, because only clearing it at the later step turns the owner
// into the unknown text.
TEST(Information, RegisteredValuesDefaultToUnknownExceptOnWin32s) {
    TSystemValues v;
    v.PlatformId = 1;
    v.RegOwner = "Jan Novák";
    TInformation info(v);
    EXPECT_EQ(info.RegOwner, "Jan Novák");
    EXPECT_EQ(info.RegOrganisation, "Neznámý");
    EXPECT_EQ(info.ProductName, "Neznámý");
    // Without a registry read, even a set owner is replaced by the unknown text.
    v.RegistryRead = false;
    EXPECT_EQ(TInformation(v).RegOwner, "Neznámý");
    // RegistryRead is still false here, yet platform 0 gives an empty owner rather than the
    // unknown text, and names the system Win32s.
    v.PlatformId = 0;
    EXPECT_EQ(TInformation(v).RegOwner, "");
    EXPECT_EQ(TInformation(v).OSType, "Win32s");
}

// Reads the real machine, so only non-empty names and a usage between 0 and 100 can be checked.
TEST(Information, ThisMachineAndThisProgram) {
    const TInformation info;
    EXPECT_FALSE(info.NetComputerName.empty());
    EXPECT_FALSE(info.NetUserName.empty());
    EXPECT_GT(info.PhysMemTotal, 0);
    EXPECT_GE(info.PhysMemUsage, 0);
    EXPECT_LE(info.PhysMemUsage, 100);
    TFileVersion version;
    // The program's own executable must carry a version equal to ProgramVersion().
    version.SetFileName(ProgramExecutable());
    version.ReadVersionInfo();
    EXPECT_EQ(version.ProductVersion, ProgramVersion());
    TFileVersion other;
    other.SetFileName("/bin/sh");
    other.ReadVersionInfo();
    EXPECT_EQ(other.ProductVersion, "");  // no version: nothing set
}
