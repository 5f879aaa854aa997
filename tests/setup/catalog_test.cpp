// The setup data catalog: round trips through the writer for every item kind, the Windows
// version test, the stops for missing, foreign and damaged catalogs (which touch nothing), and
// the part files across disks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "setup/data/catalog.h"
#include "setup/winsys/files.h"
#include "setup/winsys/machine.h"
#include "setup/winsys/system.h"
#include "tests/setup/setup_fixture.h"
#include "tools/mksetup/setupwriter.h"

using namespace zuv::setup;
using namespace zuv::mksetup;
using zuv::winsys::TWinFile;

namespace {

const char* const DamagedText = "Instalační soubory jsou porušeny. Prosím, opatřete si novou kopii programu.";

// NT 4.0 and Windows 95 (4.0) both allowed from version 4.0 on.
constexpr uint32_t Both40 = 0x04000400;

const char* const FullDescription = R"(
# Every item kind with every field set.
[Setup]
ProductTitle = Zuv
VersionedTitle = Zuv 1.0
NoticeText = (c) Zuv s.r.o.
DefaultTargetDir = {pf}\Zuv
DefaultMenuGroup = Zuv
UninstallShortcutName = Odinstalovat Zuv
WindowsFloor = 95:4.0 NT:4.0
WindowsCeiling = 0
BackdropColor = 0x800000
HeaderFlags = MakeUninstaller CreateTargetDir OfferNoShortcuts
HeaderFlags2 = ReplaceUninstallKeys
License = "Licenční ujednání\r\nřádek 2"
InfoBefore = Před instalací
InfoAfter = Po instalaci

[Folder]
FolderPath = {app}\Data
WindowsFloor = 95:4.0 NT:4.0
FolderFlags = KeepOnUninstall AlwaysRemoveOnUninstall

[File]
Data = hello, world
TargetName = {app}\Zuv.exe
FontTitle = Zuv Sans (TrueType)
WindowsFloor = 95:4.0 NT:4.0
WindowsCeiling = NT:5.0
StampTime = 2024-03-01 12:30:00
Version = 1.2.3.4
ExtraAttributes = ReadOnly Hidden
OverwriteRule = KeepNewerSilently
FileFlags = SharedCounted ReadmeToShow
FileFlags2 = CompareStamps

[Shortcut]
ShortcutPath = {group}\Zuv
TargetFile = {app}\Zuv.exe
Arguments = /min
StartFolder = {app}
IconFile = {app}\Zuv.ico
IconNumber = 2
WindowsFloor = 95:4.0 NT:4.0
ShortcutFlags = StartMinimized OnlyIfTargetExists

[Ini]
IniFile = {win}\Zuv.ini
IniSection = Setting
IniKey = Path
IniValue = {app}
WindowsFloor = 95:4.0 NT:4.0
IniFlags = WritesValue DeleteEntryOnUninstall

[Registry]
RootHive = HKLM
KeyPath = Software\Zuv
RegEntryName = Count
RegEntryData = dword:0x01020304
DataKind = dword
WindowsFloor = 95:4.0 NT:4.0
RegFlags = DeleteKeyOnUninstall

[PreRemoval]
RemovalPath = {app}\*.tmp
WindowsFloor = 95:4.0 NT:4.0
RemovalKind = FilesAndSubfolders

[UninstallRemoval]
RemovalPath = {app}\Logs
WindowsFloor = 95:4.0 NT:4.0
RemovalKind = FolderIfEmpty

[AfterLaunch]
ProgramFile = {app}\Zuv.exe
Arguments = /first
StartFolder = {app}
WindowsFloor = 95:4.0 NT:4.0
LaunchFlags = DontWait

[UninstallLaunch]
ProgramFile = {app}\Cleanup.exe
WindowsFloor = 95:4.0 NT:4.0
)";

class CatalogTest : public zuvtest::SetupMachine {
protected:
    // The setup source folder is drive D:.
    void BootWith(const std::string& system) {
        Boot("[Drives]\nC=drives/C\nD=source\n" + system);
        std::filesystem::create_directories(Root() / "setup" / "source");
    }
    // The default machine has no [System] section, so it runs as Windows NT 4.0. The range cases
    // and stop texts below assume this; On95… boots again with Platform=95.
    void SetUp() override { BootWith(""); }

    std::filesystem::path Source() const { return Root() / "setup" / "source"; }

    // Parses the description with Source() as the folder for referenced files, then writes SETUP.0
    // and its part files into Source(). It returns the parsed description so tests can compare
    // each record with what the reader gives back.
    TSetupDescription Write(const std::string& text) {
        TSetupDescription d = ParseDescription(text, Source().string());
        WriteSetup(d, Source().string());
        return d;
    }

    // Reads the catalog from the root of drive D:, which is the same folder Write() filled.
    TSetupData Read() { return ReadSetupData({"D:\\", "", 0}); }

    // Expects the start-up to stop with the text in a critical box.
    void ExpectStop(const std::string& text) {
        // Clears the journal first, so only the message box from this failed read is counted and
        // exactly one must appear.
        zuv::Journal().clear();
        EXPECT_THROW(Read(), EAbort);
        auto boxes = JournalLines("BOX");
        ASSERT_EQ(boxes.size(), 1u);
        // The journal line holds the box's fields separated by tabs, and the expected text must
        // follow the fields shown. Using find instead of equality lets anything after the text
        // pass.
        EXPECT_NE(boxes[0].find("Error\terror\tOK\t" + text), std::string::npos) << boxes[0];
    }
};

// Writes a description that sets every field of every record kind, reads it back, and compares
// record by record. Folder, shortcut, INI, registry, removal and launch records must come back
// equal to the parsed ones. File records gain sizes and a sum that only the writer knows.
TEST_F(CatalogTest, EveryItemKindRoundTripsThroughTheWriter) {
    TSetupDescription d = Write(FullDescription);
    TSetupData r = Read();

    EXPECT_EQ(r.Header.ProductTitle, "Zuv");
    EXPECT_EQ(r.Header.DefaultTargetDir, "{pf}\\Zuv");
    EXPECT_EQ(r.Header.UninstallShortcutName, "Odinstalovat Zuv");
    // Both40 packs NT 4.0 into the high word and Windows 95 4.0 into the low word. Each version is
    // a major byte followed by a minor byte: 4.0 is 0x0400.
    EXPECT_EQ(r.Header.WindowsFloor, Both40);
    EXPECT_EQ(r.Header.BackdropColor, 0x800000);
    EXPECT_EQ(r.Header.HeaderFlags, CatalogHeader::MakeUninstaller | CatalogHeader::CreateTargetDir |
                                        CatalogHeader::OfferNoShortcuts);
    EXPECT_EQ(r.Header.HeaderFlags2, CatalogHeader::ReplaceUninstallKeys);
    EXPECT_EQ(r.Header.FileItemCount, 1);
    // The agreement text has Czech letters that take two bytes each in UTF-8. LicenseBytes must
    // therefore equal the string's byte count, not its number of characters.
    EXPECT_EQ(r.Header.LicenseBytes, static_cast<int32_t>(std::string("Licenční ujednání\r\nřádek 2").size()));
    EXPECT_EQ(r.LicenseBody, "Licenční ujednání\r\nřádek 2");
    EXPECT_EQ(r.InfoBeforeBody, "Před instalací");
    EXPECT_EQ(r.InfoAfterBody, "Po instalaci");

    ASSERT_EQ(r.FolderItems.size(), 1u);
    EXPECT_EQ(r.FolderItems[0], d.Folders[0]);
    ASSERT_EQ(r.FileItems.size(), 1u);
    // The parsed file record has no sizes or sum yet. The writer fills them in, so the expected
    // record adds them before comparing.
    FileItem expected = d.Files[0].Item;
    expected.PlainSize = 12;
    // PackedSize is whatever Deflate makes of the twelve bytes. The test takes it from Deflate
    // instead of fixing a number.
    expected.PackedSize = static_cast<uint32_t>(Deflate("hello, world").size());
    // The sum is Adler-32 of the plain bytes, started from 1 as Adler-32 requires. PlainSize 12 is
    // the length of "hello, world".
    expected.PlainSum = Adler32Of(1, "hello, world", 12);
    EXPECT_EQ(r.FileItems[0], expected);
    EXPECT_EQ(r.FileItems[0].VersionHigh, 0x00010002u);
    EXPECT_EQ(r.FileItems[0].VersionLow, 0x00030004u);
    // ReadOnly and Hidden together give 0x03.
    EXPECT_EQ(r.FileItems[0].ExtraAttributes, 0x03u);
    // The description only lists CompareStamps. VersionKnown appears because a Version line was
    // given.
    EXPECT_EQ(r.FileItems[0].FileFlags2, FileItem::CompareStamps | FileItem::VersionKnown);
    // WindowsCeiling = NT:5.0 sets only the NT (high) word, to 0x0500. The 95 word stays 0.
    EXPECT_EQ(r.FileItems[0].WindowsCeiling, 0x05000000u);
    ASSERT_EQ(r.FileSpanItems.size(), 1u);
    // A single small file sits on disk 1 from start to end. Its data begins right after the part
    // file's header.
    EXPECT_EQ(r.FileSpanItems[0], (FileSpanItem{1, 1, PartFileHeaderSize}));
    ASSERT_EQ(r.ShortcutItems.size(), 1u);
    EXPECT_EQ(r.ShortcutItems[0], d.Shortcuts[0]);
    ASSERT_EQ(r.IniValueItems.size(), 1u);
    EXPECT_EQ(r.IniValueItems[0], d.IniValues[0]);
    ASSERT_EQ(r.RegistryItems.size(), 1u);
    EXPECT_EQ(r.RegistryItems[0], d.RegistryValues[0]);
    // The dword 0x01020304 is stored least significant byte first.
    EXPECT_EQ(r.RegistryItems[0].RegEntryData, std::string("\x04\x03\x02\x01", 4));
    // HKLM is stored as the handle value 0x80000002, held in a signed field.
    EXPECT_EQ(r.RegistryItems[0].RootHive, static_cast<int32_t>(0x80000002u));
    ASSERT_EQ(r.PreInstallRemovals.size(), 1u);
    EXPECT_EQ(r.PreInstallRemovals[0], d.PreRemovals[0]);
    ASSERT_EQ(r.UninstallRemovals.size(), 1u);
    EXPECT_EQ(r.UninstallRemovals[0], d.UninstallRemovals[0]);
    ASSERT_EQ(r.AfterInstallLaunches.size(), 1u);
    EXPECT_EQ(r.AfterInstallLaunches[0], d.AfterLaunches[0]);
    ASSERT_EQ(r.UninstallLaunches.size(), 1u);
    EXPECT_EQ(r.UninstallLaunches[0], d.UninstallLaunches[0]);

    // The payload total is the plain size of the one file, 12 bytes.
    EXPECT_EQ(r.TotalPayloadSize, 12u);
    EXPECT_FALSE(r.RebootNeeded);
    EXPECT_TRUE(r.ShortcutsWanted);
}

TEST_F(CatalogTest, RawBlocksReadLikePackedOnes) {
    // A second [Setup] section with PackedBlocks = no makes the writer store blocks without
    // compression. The reader must still give the same records.
    std::string raw = std::string(FullDescription) + "\n[Setup]\nPackedBlocks = no\n";
    // A second [Setup] section continues the header.
    Write(raw);
    TSetupData r = Read();
    EXPECT_EQ(r.Header.ProductTitle, "Zuv");
    EXPECT_EQ(r.ShortcutItems.size(), 1u);
    // With packing off, the agreement text's UTF-8 bytes appear as they are inside SETUP.0.
    std::string catalog = zuvtest::ReadFile(Source() / "SETUP.0");
    EXPECT_NE(catalog.find("Licenční ujednání"), std::string::npos);  // stored as it is
}

TEST_F(CatalogTest, WithoutTextsThereAreNoTextBlocks) {
    // No License, InfoBefore or InfoAfter lines, and no shortcut records. The header claims 0 text
    // bytes, every text body is empty, and ShortcutsWanted stays false, unlike the full catalog
    // where it is true.
    Write("[Setup]\nProductTitle = X\nWindowsFloor = 95:4.0 NT:4.0\n");
    TSetupData r = Read();
    EXPECT_EQ(r.Header.LicenseBytes, 0);
    EXPECT_TRUE(r.LicenseBody.empty() && r.InfoBeforeBody.empty() && r.InfoAfterBody.empty());
    EXPECT_FALSE(r.ShortcutsWanted);
}

TEST_F(CatalogTest, DescriptionRecordsWithoutAFloorApplyEverywhere) {
    // Neither the header nor the folder and registry records name a WindowsFloor, yet both records
    // must survive the range check on NT 4.0.
    Write("[Setup]\nProductTitle = X\n[Folder]\nFolderPath = {app}\\Data\n[Registry]\nKeyPath = Software\\X\n");
    TSetupData r = Read();
    ASSERT_EQ(r.FolderItems.size(), 1u);
    EXPECT_EQ(r.FolderItems[0].FolderPath, "{app}\\Data");
    EXPECT_EQ(r.RegistryItems.size(), 1u);
    // The header floor without a WindowsFloor line comes out as 0x01000100, which is 1.0 in each
    // platform's word.
    EXPECT_EQ(r.Header.WindowsFloor, 0x01000100u);
}

TEST_F(CatalogTest, CheckWindowsRangeOnNt40) {
    struct Case {
        uint32_t floor, ceiling;
        int result;
    };
    // Results on NT 4.0: 0 passes; 1 means the NT floor word is 0; 2 means the floor is above 4.0;
    // 3 means 4.0 reaches the ceiling. For example, 0x04010400 asks for NT 4.1 (0x0401 > 0x0400),
    // giving 2.
    const Case cases[] = {
        {0x04000400, 0, 0},
        {0x00000400, 0, 1},           // floor word 0 for NT: not on this platform, even with ceiling 0
        {0x04010400, 0, 2},           // needs NT 4.1
        {0x03330400, 0x04000000, 3},  // the ceiling is exclusive: 4.0 itself is too new
        {0x03330400, 0x04010000, 0},
        {0x04000000, 0x00000001, 0},  // the 95 words do not matter on NT
    };
    // On a failure, the floor is printed in hex to show which case broke.
    for (const Case& c : cases) EXPECT_EQ(CheckWindowsRange(c.floor, c.ceiling), c.result) << std::hex << c.floor;
}

// The minor byte counts hundredths. 0x33 is 51, giving "3.51", and 0x05 gives "4.05". 0x0A is 10
// and prints as "4.1", so a trailing zero is dropped.
TEST_F(CatalogTest, FormatsVersionsWithOneOrTwoMinorDigits) {
    EXPECT_EQ(FormatWindowsVersion(0x0400), "4.0");
    EXPECT_EQ(FormatWindowsVersion(0x0333), "3.51");
    EXPECT_EQ(FormatWindowsVersion(0x040A), "4.1");
    EXPECT_EQ(FormatWindowsVersion(0x0405), "4.05");
}

TEST_F(CatalogTest, HeaderOutsideTheRangeStopsWithItsText) {
    // WriteSetup overwrites SETUP.0 each time, so the three reads see three catalogs in turn. They
    // match results 2, 1 and 3 of CheckWindowsRange, each with its own box text.
    Write("[Setup]\nWindowsFloor = NT:5.0 95:4.0\n");
    ExpectStop("Tento program vyžaduje Windows NT verze 5.0 nebo vyšší.");
    Write("[Setup]\nWindowsFloor = 95:4.0\n");
    ExpectStop("Tento program nelze spustit na Windows NT.");
    Write("[Setup]\nWindowsFloor = NT:3.51\nWindowsCeiling = NT:4.0\n");
    ExpectStop("Tento program nemůže být nainstalován na Windows NT verze 4.0 nebo vyšší.");
}

TEST_F(CatalogTest, On95TheLowWordsCountAndTheTextsSaySo) {
    // Boots the machine again as Windows 95 4.0. Now the low (95) word of each floor decides.
    BootWith("[System]\nPlatform=95\nVersion=4.0\n");
    Write("[Setup]\nWindowsFloor = NT:4.0\n");
    // A floor that names only NT leaves the 95 word 0, so Windows 95 is refused as the wrong
    // platform.
    ExpectStop("Tento program musí být spuštěn na Windows NT.");
    // 95:4.10 is minor byte 10. The text prints it as 4.1, matching FormatWindowsVersion(0x040A).
    Write("[Setup]\nWindowsFloor = 95:4.10 NT:4.0\n");
    ExpectStop("Tento program vyžaduje Windows verze 4.1 nebo vyšší.");
}

// The second file, shortcut and INI record name only Windows 95, so on NT 4.0 the reader drops
// them. Spans are dropped together with their files, and the dropped file's size is left out of
// the total.
TEST_F(CatalogTest, DroppedFileTakesItsSpanAndItsSizeWithIt) {
    Write(R"([Setup]
WindowsFloor = 95:4.0 NT:4.0
[File]
Data = first file
TargetName = {app}\a
WindowsFloor = 95:4.0 NT:4.0
[File]
Data = second, only for Windows 95
TargetName = {app}\b
WindowsFloor = 95:4.0
[File]
Data = third
TargetName = {app}\c
WindowsFloor = 95:4.0 NT:4.0
[Shortcut]
ShortcutPath = {group}\gone
WindowsFloor = 95:4.0
[Ini]
IniSection = S
WindowsFloor = 95:4.0
)");
    TSetupData r = Read();
    ASSERT_EQ(r.FileItems.size(), 2u);
    EXPECT_EQ(r.FileItems[0].TargetName, "{app}\\a");
    EXPECT_EQ(r.FileItems[1].TargetName, "{app}\\c");
    // The n-th span stays with the n-th file: the third file's data follows the second's.
    ASSERT_EQ(r.FileSpanItems.size(), 2u);
    // The third file's span still points past the second file's data. Its offset lies well beyond
    // the first file's span plus that file's small packed data.
    EXPECT_GT(r.FileSpanItems[1].DataOffset, r.FileSpanItems[0].DataOffset + 40);
    // The total counts only the kept files: 10 + 5 = 15 bytes.
    EXPECT_EQ(r.TotalPayloadSize, std::string("first file").size() + std::string("third").size());
    EXPECT_TRUE(r.ShortcutItems.empty());
    EXPECT_TRUE(r.IniValueItems.empty());
    // The header's INI count keeps the dropped record, so it stays at 1 while the INI list is
    // empty.
    EXPECT_EQ(r.Header.IniItemCount, 1);  // the INI step still runs
}

// Nothing has been written to D: yet in this test, so the first read finds no SETUP.0.
TEST_F(CatalogTest, MissingCatalogAndForeignSignatureStop) {
    ExpectStop(
        "Soubor SETUP.0 chybí v adresáři instalace. Prosím, odstraňte problém nebo si opatřete novou kopii programu.");
    // A file whose first bytes differ from the catalog signature gets the longer text, which also
    // covers a catalog from another Setup version.
    zuvtest::WriteFile(Source() / "SETUP.0", "q111-31\x1a and more");
    ExpectStop(
        "Instalační soubory jsou porušeny nebo se neslučují s touto versí Setupu. Prosím, odstraňte problém nebo si "
        "opatřete novou kopii programu.");
}

// Damaged catalogs: each change to a good catalog stops the start-up with the damaged-data text
// and leaves every file of the machine as it was.
struct Damage {
    // Shown as the test name and by PrintTo.
    const char* name;
    // Takes the good catalog and returns the damaged bytes that will be written as SETUP.0.
    std::function<std::string(const std::string& catalog)> change;
    // When empty, the good catalog is built from FullDescription.
    std::string description = {};
};

// Writes v into s at offset at, lowest byte first. The caller must leave room for four bytes.
void PutU32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A catalog with one extra record of the given payload in place of the first folder record.
std::string WithFolderPayload(const std::string& payload) {
    // A minimal description: one folder record and a header floor that passes on NT 4.0.
    TSetupDescription d;
    d.Header.WindowsFloor = Both40;
    d.Folders.push_back({"{app}", Both40, 0, 0});
    std::string good = BuildCatalog(d);
    std::string folderBlock = EncodeStoredBlock(EncodeRecord(d.Folders[0]), true);
    // Finds the encoded folder block inside the whole catalog and splices the forged payload in
    // its place. Everything else stays byte for byte, so only the folder record is damaged.
    size_t at = good.find(folderBlock);
    return good.substr(0, at) + EncodeStoredBlock(payload, true) + good.substr(at + folderBlock.size());
}

// Lets gtest print a Damage parameter by its name instead of dumping its bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedCatalog : public CatalogTest, public ::testing::WithParamInterface<Damage> {};

// Writes one damaged SETUP.0 and takes a snapshot of the machine's files after that write. The
// snapshot must be unchanged after the stop, so the reader has written nothing before it refused
// the catalog.
TEST_P(DamagedCatalog, StopsWithTheDamagedTextAndTouchesNothing) {
    const Damage& d = GetParam();
    std::string good = BuildCatalog(ParseDescription(
        d.description.empty() ? std::string(FullDescription) : d.description, Source().string()));
    zuvtest::WriteFile(Source() / "SETUP.0", d.change(good));
    auto before = Snapshot();
    ExpectStop(DamagedText);
    EXPECT_EQ(Snapshot(), before);
}

// Four little-endian bytes of v, the form the record payloads below use for lengths and words.
std::string U32Le(uint32_t v) {
    std::string s(4, '\0');
    PutU32(s, 0, v);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Catalogs, DamagedCatalog,
    ::testing::Values(
        Damage{"header_block_bit", [](std::string c) { c[8 + 6] ^= 0x10; return c; }},
        Damage{"header_stream_byte", [](std::string c) { c[8 + 16 + 20] ^= 0x5A; return c; }},
        Damage{"last_record_bit", [](std::string c) { c[c.size() - 3] ^= 0x01; return c; }},
        Damage{"folder_path_with_parent",
               [](const std::string&) { return WithFolderPayload(U32Le(11) + "{app}\\..\\x" + U32Le(Both40) + U32Le(0) + '\0'); }},
        Damage{"fixed_part_too_long",
               [](const std::string&) { return WithFolderPayload(U32Le(5) + "{app}" + U32Le(Both40) + U32Le(0) + "\0\0"); }},
        Damage{"string_runs_past_block",
               [](const std::string&) { return WithFolderPayload(U32Le(500) + "{app}" + U32Le(Both40) + U32Le(0) + '\0'); }},
        Damage{"span_start_after_end",
               [](std::string c) {
                   // The span of FullDescription's one file is encoded again exactly as stored, so
                   // it can be found and replaced by one with StartDisk 2 after EndDisk 1.
                   std::string span = EncodeStoredBlock(EncodeRecord(FileSpanItem{1, 1, PartFileHeaderSize}), true);
                   size_t at = c.find(span);
                   return c.replace(at, span.size(),
                                    EncodeStoredBlock(EncodeRecord(FileSpanItem{2, 1, PartFileHeaderSize}), true));
               }},
        Damage{"target_name_with_parent",
               [](std::string c) { return c; },
               std::string(FullDescription) + "[File]\nData = x\nTargetName = {app}\\..\\..\\WINDOWS\\x.dll\n"
                                              "WindowsFloor = 95:4.0 NT:4.0\n"},
        Damage{"huge_plain_size_in_a_short_block",
               [](std::string c) {
                   // The header sum matches, but 2 GB cannot come from 40 packed bytes.
                   std::string block(16, '\0');
                   // Forged 16-byte block head: bytes 4 to 7 give 40 stored bytes and bytes 8 to
                   // 11 a plain size of 0x7FFFFFFF. Bytes 0 to 3 hold the Adler-32 of bytes 4 to
                   // 15, so the head itself checks out.
                   PutU32(block, 4, 40);
                   PutU32(block, 8, 0x7FFFFFFF);
                   PutU32(block, 12, 1);
                   PutU32(block, 0, Adler32Of(1, block.data() + 4, 12));
                   // The signature of the good catalog, then the forged head, then the 40 bytes it
                   // promises.
                   return c.substr(0, 8) + block + std::string(40, 'x');
               }}),
    [](const auto& info) { return std::string(info.param.name); });

// Limits the address space to what the process uses now plus some room, for one test.
class AddressSpaceLimit {
public:
    // Reads the soft and hard limits, then sets the soft limit to the process's current size plus
    // room. The first number in /proc/self/statm is the total size in pages, so multiplying by the
    // page size gives bytes.
    explicit AddressSpaceLimit(uint64_t room) {
        getrlimit(RLIMIT_AS, &saved_);
        uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + room);
        // The soft limit may not exceed the hard one, so it is capped there when the hard limit is
        // finite.
        if (saved_.rlim_max != RLIM_INFINITY && limit.rlim_cur > saved_.rlim_max) limit.rlim_cur = saved_.rlim_max;
        setrlimit(RLIMIT_AS, &limit);
    }
    // Restores the saved limits, so the cap lasts only while this object lives.
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }

private:
    rlimit saved_{};
};

// The header's sum is good but claims a 2 GB agreement text, while the text block holds 3 bytes.
// Under a 256 MiB address space cap, a 2 GB allocation could not succeed. The read must stop with
// the damaged text, which it can only do if it refuses the size first.
TEST_F(CatalogTest, TextSizeBeyondItsBlockIsRefusedBeforeAllocating) {
    // The header (with a good sum) claims a 2 GB agreement text; the text block holds 3 bytes.
    CatalogHeader h;
    h.WindowsFloor = Both40;
    h.LicenseBytes = 0x7FFFFFFF;
    // The catalog is built by hand: signature, header block, then one text block of "abc".
    zuvtest::WriteFile(Source() / "SETUP.0", CatalogSignature + EncodeStoredBlock(EncodeRecord(h), true) +
                                                 EncodeStoredBlock("abc", true));
    AddressSpaceLimit limit(256u << 20);
    ExpectStop(DamagedText);
}

// Dropping the last five bytes does not give the damaged-data stop. The read runs out of file and
// throws EInOutError instead.
TEST_F(CatalogTest, CutShortCatalogIsAnInputOutputError) {
    Write(FullDescription);
    std::string c = zuvtest::ReadFile(Source() / "SETUP.0");
    zuvtest::WriteFile(Source() / "SETUP.0", c.substr(0, c.size() - 5));
    EXPECT_THROW(Read(), EInOutError);
}

// --- Part files ---

// The inflate driver has one context, the span state; the produced bytes go here.
std::string* collected = nullptr;
// Output sink for InflateDriver. Its context argument carries the span state, so the bytes go to
// the global collected, which must be set before the driver runs. Returning n reports every byte
// as taken.
int32_t Collect(const uint8_t* bytes, int32_t n, void*) {
    collected->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    return n;
}

class PartFilesTest : public CatalogTest {
protected:
    // Seeded rand makes the same bytes for the same seed. Random bytes hardly shrink under
    // deflate, so packed sizes stay near n and decide how data splits across disks.
    std::string Payload(size_t n, unsigned seed) {
        std::string s(n, '\0');
        srand(seed);
        for (auto& c : s) c = static_cast<char>(rand() & 0xFF);  // incompressible
        return s;
    }

    // Inflates one file's data through the part-file reader.
    std::string Extract(TPartFiles& parts, const FileItem& item, const FileSpanItem& span) {
        // Finds the part file of the span's first disk, checks its header, and seeks to the span's
        // offset, where the 4-byte DataMark must stand. It then inflates PackedSize bytes, letting
        // PartFileRead move on to later parts up to EndDisk.
        TWinFile file;
        std::string first = LocatePartFile(parts, span.StartDisk);
        EXPECT_TRUE(file.Open(first, TWinFile::Mode::ReadDenyWrite));
        VerifyPartFileHeader(file);
        file.Seek(static_cast<uint64_t>(span.DataOffset));
        char mark[4];
        file.ReadExact(mark, 4);
        EXPECT_EQ(std::string(mark, 4), DataMark);
        TSpanState state;
        state.Parts = &parts;
        state.File = &file;
        state.Disk = span.StartDisk;
        state.EndDisk = span.EndDisk;
        // The reader stops after the file's packed bytes, which may end partway through a part.
        state.BytesLeft = item.PackedSize;
        int64_t progress = 0;
        // Progress must add up to exactly PackedSize, checked after the driver returns.
        state.OnProgress = [&](int32_t n) { progress += n; };
        std::string out;
        collected = &out;
        uint32_t sum = 0;
        // InflateDriver fills sum as it goes, and it must equal the Adler-32 the writer stored.
        EXPECT_TRUE(InflateDriver(PartFileRead, Collect, &state, sum));
        file.Close();
        EXPECT_EQ(progress, static_cast<int64_t>(item.PackedSize));
        EXPECT_EQ(sum, item.PlainSum);
        return out;
    }
};

// With 3000-byte parts, 2500 incompressible bytes fill most of disk 1. The 4000-byte second file
// starts in what is left of disk 1 and runs through disk 2 into disk 3.
TEST_F(PartFilesTest, StreamContinuesBehindTheNextPartsHeader) {
    TSetupDescription d = ParseDescription("[Setup]\nWindowsFloor = 95:4.0 NT:4.0\nDiskSize = 3000\n", "");
    d.Files.push_back({FileItem{}, Payload(2500, 1)});
    d.Files.push_back({FileItem{}, Payload(4000, 2)});
    for (auto& f : d.Files) f.Item.WindowsFloor = Both40;
    WriteSetup(d, Source().string());
    TSetupData r = Read();
    ASSERT_EQ(r.FileSpanItems.size(), 2u);
    EXPECT_EQ(r.FileSpanItems[0].StartDisk, 1);
    // The second span still starts on disk 1, since the first file's data did not fill it.
    EXPECT_EQ(r.FileSpanItems[1].StartDisk, 1);  // begins near the end of disk 1
    EXPECT_EQ(r.FileSpanItems[1].EndDisk, 3);
    // Part files are cut at exactly DiskSize bytes.
    EXPECT_EQ(std::filesystem::file_size(Source() / "SETUP.1"), 3000u);

    // AskForDisk is left null. Every part is in D:\, so no prompt is needed.
    TPartFiles parts{"D:\\", "D:\\", nullptr};
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Extract(parts, r.FileItems[i], r.FileSpanItems[i]), d.Files[i].Data);
}

// With DiskFolders = yes, part n goes into a folder DISKn beside the output folder. Here 3000
// incompressible bytes exceed DiskSize 2000, so the writer creates DISK2 next to DISK1.
TEST_F(PartFilesTest, DiskFoldersAreFoundBesideTheSourceAndOtherwiseAskedFor) {
    TSetupDescription d = ParseDescription(
        "[Setup]\nWindowsFloor = 95:4.0 NT:4.0\nDiskSize = 2000\nDiskFolders = yes\n", "");
    d.Files.push_back({FileItem{}, Payload(3000, 3)});
    d.Files[0].Item.WindowsFloor = Both40;
    std::filesystem::create_directories(Source() / "DISK1");
    WriteSetup(d, (Source() / "DISK1").string());
    ASSERT_TRUE(std::filesystem::exists(Source() / "DISK2" / "SETUP.2"));

    TPartFiles parts{"D:\\DISK1", "D:\\DISK1", nullptr};
    // The source is D:\DISK1, and part 2 is looked for in the sibling folder D:\DISK2.
    EXPECT_EQ(LocatePartFile(parts, 2), "D:\\DISK2\\SETUP.2");

    // Moved away: the prompt is asked with the file name and the source folder; cancel aborts.
    std::filesystem::rename(Source() / "DISK2", Source() / "elsewhere");
    // After the folder moves, LocatePartFile calls AskForDisk once with disk 2, the part's name
    // and the last folder used. A false return becomes EAbort.
    int asked = 0;
    parts.AskForDisk = [&](int disk, const std::string& name, std::string& folder) {
        ++asked;
        EXPECT_EQ(disk, 2);
        EXPECT_EQ(name, "SETUP.2");
        EXPECT_EQ(folder, "D:\\DISK1");
        return false;
    };
    EXPECT_THROW(LocatePartFile(parts, 2), EAbort);
    EXPECT_EQ(asked, 1);
    // The prompt changes folder and returns true. The lookup then succeeds there and
    // LastDiskFolder remembers the new folder.
    parts.AskForDisk = [&](int, const std::string&, std::string& folder) {
        folder = "D:\\elsewhere";
        return true;
    };
    EXPECT_EQ(LocatePartFile(parts, 2), "D:\\elsewhere\\SETUP.2");
    EXPECT_EQ(parts.LastDiskFolder, "D:\\elsewhere");
}

// One more byte makes the part file's size differ from what its header stores.
// VerifyPartFileHeader must throw an Exception with that message; FAIL() catches a header that
// passes.
TEST_F(PartFilesTest, PartWhoseStoredSizeDiffersIsDamaged) {
    TSetupDescription d = ParseDescription("[Setup]\nWindowsFloor = 95:4.0 NT:4.0\n", "");
    d.Files.push_back({FileItem{}, "data"});
    WriteSetup(d, Source().string());
    std::string part = zuvtest::ReadFile(Source() / "SETUP.1");
    zuvtest::WriteFile(Source() / "SETUP.1", part + "x");
    TWinFile file;
    ASSERT_TRUE(file.Open("D:\\SETUP.1", TWinFile::Mode::ReadDenyWrite));
    try {
        VerifyPartFileHeader(file);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Zdrojový soubor je porušen");
    }
}

// 1500 incompressible bytes with 1000-byte parts run onto a second disk. Claiming the span ends on
// disk 1 makes the reader run out of bytes there while BytesLeft is still above zero, and it must
// throw.
TEST_F(PartFilesTest, StreamRunningPastItsEndDiskIsDamaged) {
    TSetupDescription d = ParseDescription("[Setup]\nWindowsFloor = 95:4.0 NT:4.0\nDiskSize = 1000\n", "");
    d.Files.push_back({FileItem{}, Payload(1500, 4)});
    d.Files[0].Item.WindowsFloor = Both40;
    WriteSetup(d, Source().string());
    TSetupData r = Read();
    FileSpanItem span = r.FileSpanItems[0];
    span.EndDisk = 1;  // as if the catalog claimed the data stays on disk 1
    TPartFiles parts{"D:\\", "D:\\", nullptr};
    EXPECT_THROW(Extract(parts, r.FileItems[0], span), Exception);
}

// Sets a host file's modification time (seconds since 1970, UTC).
void SetModified(const std::filesystem::path& file, time_t when) {
    // Both access and modification times are set, in whole seconds.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// The stamp a file is installed with, in local time, for a host time.
uint64_t LocalStampOf(time_t when) {
    // A Windows file time counts 100 ns ticks from 1601-01-01. The two epochs are 11644473600
    // seconds apart, so host seconds plus that, times 10^7, give UTC ticks, which FileTimeToLocal
    // then shifts to local time.
    return zuv::winsys::FileTimeToLocal(static_cast<uint64_t>((when + 11644473600LL) * 10'000'000LL));
}

// Each file is dated where its data comes from: its source file, or the description that holds
// its bytes; a stamp given in the description wins.
TEST_F(CatalogTest, MksetupDatesEachFileAsItsSourceOrTheDescription) {
    const time_t appTime = 1577934245, noteTime = 1612345678, descriptionTime = 1650000000;
    zuvtest::WriteFile(Source() / "app.bin", std::string(70000, 'z'));
    zuvtest::WriteFile(Source() / "note.txt", "poznámka");
    // Four files take their date from four sources: a Source file, data read from a file with @,
    // data written out in the description, and an explicit StampTime. After mksetup runs, each
    // stamp is checked in turn.
    zuvtest::WriteFile(Source() / "zuv.setup",
                       "[Setup]\nProductTitle = Zuv\nWindowsFloor = 95:4.0 NT:4.0\n"
                       "[File]\nSource = app.bin\nTargetName = {app}\\app.bin\nWindowsFloor = 95:4.0 NT:4.0\n"
                       "[File]\nData = @note.txt\nTargetName = {app}\\note.txt\nWindowsFloor = 95:4.0 NT:4.0\n"
                       "[File]\nData = \"v řádku\"\nTargetName = {app}\\inline.txt\nWindowsFloor = 95:4.0 NT:4.0\n"
                       "[File]\nData = x\nStampTime = 2001-02-03 04:05:06\nTargetName = {app}\\x.txt\n"
                       "WindowsFloor = 95:4.0 NT:4.0\n");
    SetModified(Source() / "app.bin", appTime);
    SetModified(Source() / "note.txt", noteTime);
    SetModified(Source() / "zuv.setup", descriptionTime);
    const std::string command =
        std::string(MKSETUP_PATH) + " " + (Source() / "zuv.setup").string() + " " + Source().string() + " > /dev/null";
    // Runs the built mksetup tool on the description file with Source() as output, so the dates
    // come from the tool itself and not from WriteSetup.
    ASSERT_EQ(std::system(command.c_str()), 0);
    TSetupData r = Read();
    ASSERT_EQ(r.FileItems.size(), 4u);
    // The 70000 bytes make a real compressed payload, and the stamp is the source file's local
    // time.
    EXPECT_EQ(r.FileItems[0].StampTime, LocalStampOf(appTime));
    EXPECT_EQ(r.FileItems[0].PlainSize, 70000u);
    EXPECT_EQ(r.FileItems[1].StampTime, LocalStampOf(noteTime));
    EXPECT_EQ(r.FileItems[1].PlainSize, std::string("poznámka").size());
    // Data written out in quotes has no file of its own, so it takes the description file's time.
    EXPECT_EQ(r.FileItems[2].StampTime, LocalStampOf(descriptionTime));
    // 2001-02-03 04:05:06 UTC is 981173106 Unix seconds. An explicit stamp is expected without the
    // local conversion the other files get.
    EXPECT_EQ(r.FileItems[3].StampTime, static_cast<uint64_t>((981173106LL + 11644473600LL) * 10'000'000LL));
}

// A Windows version part beyond its byte, a file version part beyond its 16 bits, a date
// outside what a file time holds (1601-01-01 00:00:00 to 30828-09-14 02:48:05), a number beyond
// the field it fills, a malformed number and text after one, a platform named twice, a DiskSize
// too small for a part file and a line with a NUL byte are refused with the description's error
// and line, a long value shown cut; the values at the edges are taken as they stand.
TEST(MksetupDescription, NumbersBeyondTheirFieldsAreRefused) {
    struct Case {
        const char* name;
        std::string line;   // the record's last line (line 4 of the description)
        std::string error;  // the error, "" when taken
        uint64_t value;     // the field's value when taken (a registry value's bytes from the lowest)
        std::string section = "File";
    };
    const std::string u32 = "line 4: number out of range (0 to 4294967295): ";
    // Signed fields accept the union of int32 and uint32, so 0x8000000F (a uint32) and -2147483648
    // are both taken.
    const std::string i32 = "line 4: number out of range (-2147483648 to 4294967295): ";
    const std::string u8 = "line 4: number out of range (0 to 255): ";
    const std::string badWindows = "line 4: bad Windows version (major and minor run from 0 to 255): ";
    const std::string badDate = "line 4: bad date (a file time holds 1601-01-01 00:00:00 to 30828-09-14 02:48:05): ";
    // Part files need at least 17 bytes. DiskSize 0 is also taken, and its case calls it one part
    // file.
    const std::string tooSmall = "line 4: DiskSize is too small for a part file (at least 17)";
    const std::string nul = "line 4: a NUL byte in the line";
    const auto Repeated = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += text;
        return out;
    };
    const auto WithNul = [](const std::string& before, const std::string& after) { return before + '\0' + after; };
    const Case cases[] = {
        {"floor of both platforms", "WindowsFloor = 95:4.0 NT:4.0", "", 0x04000400},
        {"floor at the largest parts", "WindowsFloor = 95:255.255 NT:255.255", "", 0xFFFFFFFF},
        {"floor with a major only", "WindowsFloor = 95:4", "", 0x00000400},
        {"floor with a major past 32 bits", "WindowsFloor = 95:16777216.0 NT:4.0", badWindows + "95:16777216.0", 0},
        {"floor with a major past its byte", "WindowsFloor = 95:256.0", badWindows + "95:256.0", 0},
        {"floor with a minor past its byte", "WindowsFloor = NT:4.256", badWindows + "NT:4.256", 0},
        {"floor with a negative major", "WindowsFloor = NT:-1.0", badWindows + "NT:-1.0", 0},
        {"floor with a major past 64 bits", "WindowsFloor = 95:99999999999999999999.0",
         badWindows + "95:99999999999999999999.0", 0},
        {"ceiling with a major past its byte", "WindowsCeiling = NT:300.0", badWindows + "NT:300.0", 0},
        {"first file time", "StampTime = 1601-1-1", "", 0},
        {"first file time written out", "StampTime = 1601-01-01 00:00:00", "", 0},
        {"the epoch", "StampTime = 1970-1-1", "", 116444736000000000ull},
        {"an afternoon", "StampTime = 2024-03-01 12:30:00", "", 133537698000000000ull},
        {"a leap day", "StampTime = 2024-2-29 23:59:59", "", 133537247990000000ull},
        {"last file time", "StampTime = 30828-9-14 2:48:5", "", 9223372036850000000ull},
        {"largest file time as a number", "StampTime = 9223372036854775807", "", 9223372036854775807ull},
        {"a second after the last", "StampTime = 30828-9-14 2:48:6", badDate + "30828-9-14 2:48:6", 0},
        {"a year past the file time", "StampTime = 200000-1-1", badDate + "200000-1-1", 0},
        {"the least year an int holds", "StampTime = -2147483648-1-1", badDate + "-2147483648-1-1", 0},
        {"a year past 64 bits", "StampTime = 99999999999999999999-1-1", badDate + "99999999999999999999-1-1", 0},
        {"a second before the first", "StampTime = 1600-12-31 23:59:59", badDate + "1600-12-31 23:59:59", 0},
        {"a thirteenth month", "StampTime = 2024-13-1", badDate + "2024-13-1", 0},
        {"a thirtieth of February", "StampTime = 2024-2-30", badDate + "2024-2-30", 0},
        {"29 February of a common year", "StampTime = 2023-2-29", badDate + "2023-2-29", 0},
        {"an hour past the day", "StampTime = 2024-1-1 24:00:00", badDate + "2024-1-1 24:00:00", 0},
        {"a negative minute", "StampTime = 2024-1-1 12:-1:00", badDate + "2024-1-1 12:-1:00", 0},
        {"a negative number", "StampTime = -1", badDate + "-1", 0},
        {"largest file version", "Version = 65535.65535.65535.65535", "", 0xFFFFFFFFFFFFFFFFull},
        {"file version with two parts", "Version = 1.2", "", 0x0001000200000000ull},
        {"file version part past 16 bits", "Version = 1.65536.0.0",
         "line 4: bad version (each part runs from 0 to 65535): 1.65536.0.0", 0},
        {"file version part past 32 bits", "Version = 4294967296.0.0.0",
         "line 4: bad version (each part runs from 0 to 65535): 4294967296.0.0.0", 0},
        {"file version with an empty part", "Version = 1..2.3", "line 4: bad version: 1..2.3", 0},
        {"file version with text after it", "Version = 1.2.3.4 beta", "line 4: bad version: 1.2.3.4 beta", 0},
        {"file version ending in a dot", "Version = 1.", "line 4: bad version: 1.", 0},
        {"floor with text after its version", "WindowsFloor = NT:4.0x", "line 4: bad Windows version: NT:4.0x", 0},
        {"date with text after it", "StampTime = 2024-1-1 12:00:00 noon", badDate + "2024-1-1 12:00:00 noon", 0},
        {"date with a fourth dash", "StampTime = 2024-1-1-1", badDate + "2024-1-1-1", 0},
        {"stamp number past 64 bits", "StampTime = 99999999999999999999", badDate + "99999999999999999999", 0},
        {"floor as the largest number", "WindowsFloor = 0xFFFFFFFF", "", 0xFFFFFFFF},
        {"floor past 32 bits", "WindowsFloor = 4294967296", u32 + "4294967296", 0},
        {"negative floor", "WindowsFloor = -1", u32 + "-1", 0},
        {"header floor past 32 bits", "WindowsFloor = 4294967296", u32 + "4294967296", 0, "Setup"},
        {"negative header ceiling", "WindowsCeiling = -1", u32 + "-1", 0, "Setup"},
        {"floor past 64 bits", "WindowsFloor = 99999999999999999999", u32 + "99999999999999999999", 0},
        {"version words at their largest", "VersionHigh = 4294967295", "", 0xFFFFFFFF00000000ull},
        {"version word past 32 bits", "VersionHigh = 4294967296", u32 + "4294967296", 0},
        {"low version word below 0", "VersionLow = -1", u32 + "-1", 0},
        {"file flags at their largest", "FileFlags = 255", "", 255},
        {"file flags past their byte", "FileFlags = 256", u8 + "256", 0},
        {"disk size at its largest", "DiskSize = 4294967295", "", 0xFFFFFFFF, "Setup"},
        {"disk size past 32 bits", "DiskSize = 4294967296", u32 + "4294967296", 0, "Setup"},
        {"disk size malformed", "DiskSize = 12k", "line 4: not a number: 12k", 0, "Setup"},
        {"disk size of one part file", "DiskSize = 0", "", 0, "Setup"},
        {"least disk size", "DiskSize = 17", "", 17, "Setup"},
        {"disk size below a part file", "DiskSize = 16", tooSmall, 0, "Setup"},
        {"disk size of a byte", "DiskSize = 1", tooSmall, 0, "Setup"},
        {"number of 100,000 digits", "DiskSize = " + std::string(100000, '9'), u32 + std::string(32, '9') + "…", 0,
         "Setup"},
        {"malformed number of 100,000 digits", "FileFlags = 1" + std::string(99999, 'x'),
         "line 4: not a number: 1" + std::string(31, 'x') + "…", 0},
        {"long text cut between characters", "FileFlags = " + Repeated("č", 40),
         "line 4: unknown flag: " + Repeated("č", 32) + "…", 0},
        {"date of 100,000 digits", "StampTime = " + std::string(100000, '1'), badDate + std::string(32, '1') + "…", 0},
        {"NUL inside a number", WithNul("BackdropColor = 0x80", "0000"), nul, 0, "Setup"},
        {"NUL after a number", WithNul("DiskSize = 3000", ""), nul, 0, "Setup"},
        {"NUL inside a floor", WithNul("WindowsFloor = 95:4", ".1"), nul, 0},
        {"NUL inside a date", WithNul("StampTime = 2024-1-1", " 12:00:00"), nul, 0},
        {"NUL inside a flag name", WithNul("FileFlags = KeepOn", "Uninstall"), nul, 0},
        {"NUL inside a text", WithNul("FontTitle = Zuv", " Sans"), nul, 0},
        {"95 named twice", "WindowsFloor = 95:4.0 95:1.1", "line 4: Windows platform 95 named twice: 95:4.0 95:1.1",
         0},
        {"NT named twice", "WindowsCeiling = NT:4.0 NT:0.255",
         "line 4: Windows platform NT named twice: NT:4.0 NT:0.255", 0},
        {"header platform named twice", "WindowsFloor = NT:4.0 95:4.0 NT:4.0",
         "line 4: Windows platform NT named twice: NT:4.0 95:4.0 NT:4.0", 0, "Setup"},
        {"header flags past their byte", "HeaderFlags = 256", u8 + "256", 0, "Setup"},
        {"header flags at their largest", "HeaderFlags = 0xFF", "", 0xFF, "Setup"},
        {"backdrop as a system colour", "BackdropColor = 0x8000000F", "", 0x8000000F, "Setup"},
        {"backdrop at the least", "BackdropColor = -2147483648", "", 0x80000000, "Setup"},
        {"backdrop past 32 bits", "BackdropColor = 0x1FFFFFFFF", i32 + "0x1FFFFFFFF", 0, "Setup"},
        {"backdrop below the least", "BackdropColor = -2147483649", i32 + "-2147483649", 0, "Setup"},
        {"negative icon number", "IconNumber = -1", "", 0xFFFFFFFF, "Shortcut"},
        {"icon number past 32 bits", "IconNumber = 4294967296", i32 + "4294967296", 0, "Shortcut"},
        {"root given by its handle", "RootHive = 0x80000002", "", 0x80000002, "Registry"},
        {"root past 32 bits", "RootHive = 99999999999999", i32 + "99999999999999", 0, "Registry"},
        {"root malformed", "RootHive = HKXX", "line 4: not a number: HKXX", 0, "Registry"},
        {"dword at its largest", "RegEntryData = dword:0xFFFFFFFF", "", 0xFFFFFFFF, "Registry"},
        {"dword past 32 bits", "RegEntryData = dword:4294967296", u32 + "4294967296", 0, "Registry"},
        {"negative dword", "RegEntryData = dword:-1", u32 + "-1", 0, "Registry"},
        {"dword with text after it", "RegEntryData = dword:12 34", "line 4: not a number: 12 34", 0, "Registry"},
        {"hex bytes", "RegEntryData = hex:01,fF", "", 0xFF01, "Registry"},
        {"hex byte of no digits", "RegEntryData = hex:zz", "line 4: not a hex byte: zz", 0, "Registry"},
        {"hex byte of one digit", "RegEntryData = hex:1g", "line 4: not a hex byte: 1g", 0, "Registry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "[Setup]\nProductTitle = X\n[" + c.section + "]\n" + c.line + "\n";
        try {
            const TSetupDescription d = ParseDescription(text, "");
            EXPECT_EQ(c.error, "");
            // The key is the text before the first space, e.g. "WindowsFloor" from "WindowsFloor =
            // 95:4.0". It picks which field to read back.
            const std::string key = c.line.substr(0, c.line.find(' '));
            uint64_t value = 0;
            if (c.section == "Setup") {
                const CatalogHeader& h = d.Header;
                value = key == "WindowsFloor"    ? h.WindowsFloor
                        : key == "DiskSize"      ? d.DiskSize
                        : key == "HeaderFlags"   ? h.HeaderFlags
                        : key == "BackdropColor" ? static_cast<uint32_t>(h.BackdropColor)
                                                 : 0;
            } else if (c.section == "Shortcut") {
                ASSERT_EQ(d.Shortcuts.size(), 1u);
                value = static_cast<uint32_t>(d.Shortcuts[0].IconNumber);
            } else if (c.section == "Registry") {
                ASSERT_EQ(d.RegistryValues.size(), 1u);
                const RegistryItem& item = d.RegistryValues[0];
                // For a RootHive case the entries are empty and value keeps the hive. Otherwise
                // the bytes are read from the last down, so the first byte ends lowest: hex:01,fF
                // gives 0x01 0xFF, hence 0xFF01.
                if (key == "RootHive") value = static_cast<uint32_t>(item.RootHive);
                for (size_t i = item.RegEntryData.size(); i-- > 0;)
                    value = value << 8 | static_cast<uint8_t>(item.RegEntryData[i]);
            } else {
                ASSERT_EQ(d.Files.size(), 1u);
                const FileItem& item = d.Files[0].Item;
                value = key == "WindowsFloor"     ? item.WindowsFloor
                        : key == "WindowsCeiling" ? item.WindowsCeiling
                        : key == "StampTime"      ? item.StampTime
                        : key == "FileFlags"      ? item.FileFlags
                                                  : uint64_t{item.VersionHigh} << 32 | item.VersionLow;
            }
            EXPECT_EQ(value, c.value);
        } catch (const EDescriptionError& e) {
            // A case that should fail but is taken fails at the EXPECT_EQ on c.error above, and a
            // case that should be taken but throws fails here.
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

// A quoted text's escapes: "\xH" and "\xHH" are that byte as in C (two digits at most), "\x"
// without a hex digit is refused with its line.
TEST(MksetupDescription, QuotedTextsTakeEscapesAsCDoes) {
    struct Case {
        const char* name;
        std::string value;  // the value of line 2, as written
        std::string text;   // the text taken
        std::string error = "";
    };
    const Case cases[] = {
        {"named escapes", R"("a\r\n\t\\\"b")", "a\r\n\t\\\"b"},
        {"two hex digits", R"("\x41\x7a")", "Az"},
        {"a third digit is text", R"("\x414")", "A4"},
        {"one hex digit", R"("\x4")", std::string("\x04", 1)},
        {"one hex digit before text", R"("\x4g\x9")", std::string("\x04g\x09", 3)},
        {"NUL written out", R"("a\x00b")", std::string("a\0b", 3)},
        {"no hex digit", R"("C:\xyz")", "", R"(line 2: \x without a hex digit: C:\xyz)"},
        {"no digit at the end", R"("ab\x")", "", R"(line 2: \x without a hex digit: ab\x)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // "\x414" shows at most two hex digits are taken: 0x41 is 'A' and the 4 stays text. A
            // lone digit such as in "\x4g" gives byte 0x04.
            EXPECT_EQ(ParseDescription("[Setup]\nProductTitle = " + c.value + "\n", "").Header.ProductTitle, c.text);
            EXPECT_EQ(c.error, "");
        } catch (const EDescriptionError& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
}

// A file dated beyond what a file time holds is refused naming the file and the line that gave
// its data: the description for data written out in it, the source file for packed data. A stamp
// given in the description leaves the file's own time unread.
TEST(MksetupDescription, FileTimesBeyondAFileTimeAreRefusedNamingTheFile) {
    const std::string range = " is out of range (a file time holds 1601-01-01 00:00:00 to 30828-09-14 02:48:05)";
    const std::string inlineData = "[Setup]\nProductTitle = X\n[File]\nData = x\nTargetName = {app}\\x\n[Folder]\n";
    // 99,999,999,999,999 seconds is far past the last file time, about 9.2 × 10^11 seconds after
    // 1601.
    const time_t beyond = 99'999'999'999'999;
    try {
        ParseDescription(inlineData, "", beyond);
        ADD_FAILURE() << "taken";
    } catch (const EDescriptionError& e) {
        EXPECT_EQ(e.what(), "line 4: the time of the description" + range);
    }
    const std::string stamped = "[Setup]\nProductTitle = X\n[File]\nData = y\nStampTime = 2001-02-03 04:05:06\n";
    // With an explicit StampTime, the out-of-range description time is never used and the file is
    // taken.
    EXPECT_EQ(ParseDescription(stamped, "", beyond).Files.size(), 1u);
    EXPECT_EQ(ParseDescription(inlineData, "", 1'650'000'000).Files.size(), 1u);

    // A source file of such a time needs a file system that keeps it (ext4 stops in 2446, tmpfs
    // does not).
    char folder[] = "/dev/shm/zuvtest-XXXXXX";
    // A temporary folder under /dev/shm, removed again before any skip, so nothing is left behind.
    if (!mkdtemp(folder)) GTEST_SKIP() << "no /dev/shm";
    const std::filesystem::path source = std::filesystem::path(folder) / "app.bin";
    zuvtest::WriteFile(source, "z");
    SetModified(source, beyond);
    struct stat st {};
    // Checks whether the file system really kept the far-off modification time. If not, the test
    // cannot reach the source-file error and skips after cleaning up.
    const bool kept = ::stat(source.c_str(), &st) == 0 && st.st_mtime == beyond;
    std::string error;
    try {
        ParseDescription("[Setup]\nProductTitle = X\n[File]\nSource = app.bin\nTargetName = {app}\\x\n", folder, 0);
    } catch (const EDescriptionError& e) {
        error = e.what();
    }
    std::filesystem::remove_all(folder);
    if (!kept) GTEST_SKIP() << "the file system does not keep the time";
    EXPECT_EQ(error, "line 4: the time of " + source.string() + range);
}

// Runs the built tool end to end on a good description and checks the 8-byte signatures of the
// catalog and of part 1. A description with an unknown folder flag must make it exit non-zero and
// report the line on stderr.
TEST(MksetupTool, WritesSetupDataFromADescriptionFile) {
    zuvtest::TempDir dir;
    zuvtest::WriteFile(dir / "app.bin", std::string(10000, 'z'));
    zuvtest::WriteFile(dir / "license.txt", "Souhlasím.");
    zuvtest::WriteFile(dir / "zuv.setup",
                       "[Setup]\nProductTitle = Zuv\nWindowsFloor = 95:4.0 NT:4.0\nLicense = @license.txt\n"
                       "[File]\nSource = app.bin\nTargetName = {app}\\app.bin\nWindowsFloor = 95:4.0 NT:4.0\n");
    std::string command = std::string(MKSETUP_PATH) + " " + (dir / "zuv.setup").string() + " " +
                          (dir / "out").string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(zuvtest::ReadFile(dir / "out" / "SETUP.0").substr(0, 8), CatalogSignature);
    EXPECT_EQ(zuvtest::ReadFile(dir / "out" / "SETUP.1").substr(0, 8), PartSignature);

    zuvtest::WriteFile(dir / "bad.setup", "[Setup]\nWindowsFloor = 95:4.0\n[Folder]\nFolderFlags = Sometimes\n");
    command = std::string(MKSETUP_PATH) + " " + (dir / "bad.setup").string() + " " + (dir / "out2").string() +
              " 2> " + (dir / "err").string();
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_NE(zuvtest::ReadFile(dir / "err").find("line 4: unknown flag: Sometimes"), std::string::npos);
}

}  // namespace
