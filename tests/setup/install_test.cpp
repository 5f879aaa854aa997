// The installation: a setup installs headless into a fresh machine exactly as its data says
// (files, folders, registry, INI values, uninstall entry and log); a failing item answered Abort
// rolls the machine back byte for byte; damaged data stops at start-up and touches nothing;
// every Retry/Ignore/Abort box of the sequence; the placeholders and the program's exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "setup/install/undo.h"
#include "setup/winsys/profile.h"
#include "setup/winsys/registry.h"
#include "tests/setup/install_fixture.h"

using namespace zuv::setup;
using namespace zuv::winsys;
using zuvtest::ReadFile;
using zuvtest::WriteFile;

namespace {

// Substring that each damaged-data case looks for in its box; the tests match it with find and
// BoxesWith, so the box may hold more text around it.
const char* const DamagedText = "Instalační soubory jsou porušeny. Prosím, opatřete si novou kopii programu.";

// A small installation with an item of every kind the engine writes itself.
const std::string FixtureSetup = R"(
[Setup]
ProductTitle = Zuv
VersionedTitle = Zuv 1.0
DefaultTargetDir = {pf}\Zuv
DefaultMenuGroup = Zuv
HeaderFlags = MakeUninstaller CreateTargetDir NoFolderExistsWarning

[Folder]
FolderPath = {app}\Data

[File]
TargetName = {app}\Zuv.exe
Data = "program"

[File]
TargetName = {app}\Readme.txt
Data = "čti mě"

[File]
TargetName = ignored
Data = "uninstaller"
FileFlags = IsUninstaller

[Ini]
IniFile = {app}\Zuv.ini
IniSection = Setting
IniKey = ScanningTime
IniValue = 1
IniFlags = WritesValue DeleteEntryOnUninstall DeleteSectionIfEmptyOnUninstall

[Ini]
IniSection = Zuv
IniKey = Path
IniValue = {app}
IniFlags = WritesValue DeleteSectionOnUninstall

[Registry]
RootHive = HKLM
KeyPath = Software\Zuv
RegEntryName = Path
RegEntryData = {app}
DataKind = string
RegFlags = DeleteValueOnUninstall DeleteKeyIfEmptyOnUninstall

[Registry]
RootHive = HKCU
KeyPath = Software\Zuv\Settings
RegEntryName = Runs
RegEntryData = dword:7
DataKind = dword
RegFlags = DeleteKeyOnUninstall

[Registry]
RootHive = HKCU
KeyPath = Software\Zuv\Settings
RegEntryName = Blob
RegEntryData = hex:01 02 03
DataKind = binary
RegFlags = ClearValueOnUninstall

[UninstallRemoval]
RemovalPath = {app}\*.log
RemovalKind = FilesOnly

[UninstallLaunch]
ProgramFile = {app}\Zuv.exe
Arguments = /uninstall
LaunchFlags = DontWait
)";

// Reads one value by querying twice: first for its size, then into a buffer of that size, so the
// result holds the raw bytes, including a string's terminating zero. Returns "<no key>" when the
// key will not open, and "<no value>" with type 0 when the value is absent.
std::string RegValue(HKEY root, const std::string& key, const std::string& name, DWORD* typeOut = nullptr) {
    HKEY k = 0;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return "<no key>";
    DWORD type = 0, size = 0;
    std::string data = "<no value>";
    if (RegQueryValueExA(k, name.c_str(), &type, nullptr, &size) == ERROR_SUCCESS) {
        data.assign(size, '\0');
        // The second query's status goes unread; the first has already proved that the value
        // exists and given its size.
        RegQueryValueExA(k, name.c_str(), &type, reinterpret_cast<uint8_t*>(data.data()), &size);
    }
    RegCloseKey(k);
    // typeOut is filled on every path past the open, so a missing value reports type 0.
    if (typeOut) *typeOut = type;
    return data;
}

// Creates the key if it does not exist yet, then writes the bytes exactly as given; string data
// must carry its own terminating zero, as the callers' seven-byte "D:\\Old\0" does.
void SetRegValue(HKEY root, const std::string& key, const std::string& name, DWORD type, const std::string& data) {
    HKEY k = 0;
    // ASSERT_EQ in a void helper only returns from this helper, so a failed create skips the write
    // and the test goes on with its failure recorded.
    ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), KEY_ALL_ACCESS, &k, nullptr), ERROR_SUCCESS);
    RegSetValueExA(k, name.c_str(), type, reinterpret_cast<const uint8_t*>(data.data()), static_cast<DWORD>(data.size()));
    RegCloseKey(k);
}

// One uninstall-log record in comparable form: its kind byte, its 32-bit extra field and the
// strings split from its payload. The defaulted == lets whole expected lists be compared in one
// EXPECT_EQ.
struct LoggedRecord {
    int kind;
    int32_t extra;
    std::vector<std::string> strings;
    bool operator==(const LoggedRecord&) const = default;
};

// Printer that gtest uses to show a differing record, such as {1, 29, "C:\\A"}.
std::ostream& operator<<(std::ostream& os, const LoggedRecord& r) {
    os << "{" << r.kind << ", " << r.extra << ",";
    for (const auto& s : r.strings) os << " \"" << s << "\"";
    return os << "}";
}

// The records of an uninstall log file.
std::vector<LoggedRecord> ReadLog(const std::string& bytes, uint32_t& count) {
    // Walks the records that follow the file header until less than a record header remains;
    // trailing bytes shorter than a header are dropped without error.
    std::vector<LoggedRecord> out;
    // The count is a little-endian 16-bit value at bytes 8 and 9, so callers must pass at least
    // ten bytes; the full-install test asserts the whole header size before calling.
    count = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
    // Each record starts with 8 link bytes, then 4 bytes of extra, 1 kind byte and 2 size bytes,
    // as the byte-for-byte test lays them out.
    size_t pos = UndoFileHeaderSize;
    while (pos + UndoRecordHeaderSize <= bytes.size()) {
        LoggedRecord r;
        // Little-endian extra field. The top byte is widened to uint32_t before the shift so 0x80
        // lands in bit 31 without signed overflow; bytes 02 00 00 80 give the HKLM constant below.
        r.extra = static_cast<int32_t>(static_cast<uint8_t>(bytes[pos + 8]) | static_cast<uint8_t>(bytes[pos + 9]) << 8 |
                                       static_cast<uint8_t>(bytes[pos + 10]) << 16 |
                                       static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos + 11])) << 24);
        r.kind = static_cast<uint8_t>(bytes[pos + 12]);
        // Payload length is 16-bit little-endian. For example, bytes 05 00 give 5, which covers
        // "C:\\A" plus its zero.
        size_t size = static_cast<uint8_t>(bytes[pos + 13]) | static_cast<uint8_t>(bytes[pos + 14]) << 8;
        UndoRecord u;
        // substr clamps at the end of the buffer, so a size that overruns the file yields a short
        // payload instead of a throw.
        u.Payload = bytes.substr(pos + UndoRecordHeaderSize, size);
        // The payload is split by UndoRecord's own Strings, so this reader cannot drift from the
        // engine's splitting.
        r.strings = u.Strings();
        out.push_back(r);
        // Advances by header plus payload. Since pos only grows, the loop ends even when a short
        // last payload was clamped.
        pos += UndoRecordHeaderSize + size;
    }
    return out;
}

// Root keys as signed 32-bit values, matching the type of the record's extra field in which the
// log stores them.
constexpr int32_t HKLM = static_cast<int32_t>(0x80000002u);
constexpr int32_t HKCU = static_cast<int32_t>(0x80000001u);

class Install : public zuvtest::InstallMachine {};

// The default answers give C:\\Apps\\Zuv as {app}. From there the check covers every kind of item
// in FixtureSetup, the uninstall entry and the log.
TEST_F(Install, PlacesEverythingTheSetupDataListsAndLogsItForUninstallation) {
    Media(FixtureSetup);
    AnswerPages();
    ASSERT_EQ(RunSetup(), ExitInstalled);

    EXPECT_EQ(ReadFile(DriveC("Apps/Zuv/Zuv.exe")), "program");
    EXPECT_EQ(ReadFile(DriveC("Apps/Zuv/Readme.txt")), "čti mě");
    // The item flagged IsUninstaller lands as unins000.exe whatever its TargetName says, and it
    // has no RemoveFile record in the log below.
    EXPECT_EQ(ReadFile(DriveC("Apps/Zuv/unins000.exe")), "uninstaller");
    EXPECT_TRUE(std::filesystem::is_directory(DriveC("Apps/Zuv/Data")));
    EXPECT_EQ(ReadFile(DriveC("Apps/Zuv/Zuv.ini")), "[Setting]\r\nScanningTime=1\r\n");
    char buf[64];
    // The second [Ini] item names no IniFile, so its value goes to the profile that
    // GetProfileStringA reads, not to Zuv.ini.
    GetProfileStringA("Zuv", "Path", "", buf, sizeof buf);
    EXPECT_STREQ(buf, "C:\\Apps\\Zuv");

    DWORD type = 0;
    // String values are compared with their terminating zero: 11 characters plus one zero gives 12
    // bytes.
    EXPECT_EQ(RegValue(HKEY_LOCAL_MACHINE, "Software\\Zuv", "Path", &type), std::string("C:\\Apps\\Zuv\0", 12));
    EXPECT_EQ(type, REG_SZ);
    // dword:7 is stored as four little-endian bytes.
    EXPECT_EQ(RegValue(HKEY_CURRENT_USER, "Software\\Zuv\\Settings", "Runs", &type), std::string("\x07\0\0\0", 4));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(RegValue(HKEY_CURRENT_USER, "Software\\Zuv\\Settings", "Blob", &type), "\x01\x02\x03");
    EXPECT_EQ(type, REG_BINARY);
    const std::string entry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zuv 1.0_qk1";
    EXPECT_EQ(RegValue(HKEY_LOCAL_MACHINE, entry, "DisplayName"), std::string("Zuv 1.0\0", 8));
    EXPECT_EQ(RegValue(HKEY_LOCAL_MACHINE, entry, "UninstallString"),
              std::string("C:\\Apps\\Zuv\\unins000.exe\0", 25));

    const std::string log = ReadFile(DriveC("Apps/Zuv/unins000.dat"));
    ASSERT_GE(log.size(), UndoFileHeaderSize);
    // The first 8 bytes of the log are its signature.
    EXPECT_EQ(log.substr(0, 8), std::string("r111-32\x1a", 8));
    // The title is stored length-prefixed: a byte of 3 followed by "Zuv". The header test shows
    // the prefix capped at 63.
    EXPECT_EQ(log.substr(12, 4), std::string("\x03Zuv", 4));
    // The target folder is stored zero-ended from offset 76.
    EXPECT_EQ(log.substr(76, 12), std::string("C:\\Apps\\Zuv\0", 12));
    EXPECT_EQ(log[336], 1);  // installed with administrator rights
    uint32_t count = 0;
    // Records are listed in the exact order the engine appends them. C:\\Apps gets its own folder
    // record because CreateTargetDir made it, and the uninstall key tree is logged under HKLM.
    const std::vector<LoggedRecord> expected = {
        {RemovePath, UninstallOnly | RemoveFilesBit, {"C:\\Apps\\Zuv\\*.log"}},
        {RemovePath, RemoveFolderBit, {"C:\\Apps"}},
        {RemovePath, RemoveFolderBit, {"C:\\Apps\\Zuv"}},
        {RemovePath, RemoveFolderBit, {"C:\\Apps\\Zuv\\Data"}},
        {RemoveRegKeyTree, HKLM, {entry}},
        {RemoveFile, 0, {"C:\\Apps\\Zuv\\Zuv.exe", "", "", ""}},
        {RemoveFile, 0, {"C:\\Apps\\Zuv\\Readme.txt", "", "", ""}},
        {RemoveIniSection, OnlyIfEmpty, {"C:\\Apps\\Zuv\\Zuv.ini", "Setting"}},
        {RemoveIniKey, 0, {"C:\\Apps\\Zuv\\Zuv.ini", "Setting", "ScanningTime"}},
        {RemoveIniSection, 0, {"", "Zuv"}},
        {RemoveRegKeyIfEmpty, HKLM, {"Software\\Zuv"}},
        {RemoveRegValue, HKLM, {"Software\\Zuv", "Path"}},
        {RemoveRegKeyTree, HKCU, {"Software\\Zuv\\Settings"}},
        {ClearRegValue, HKCU, {"Software\\Zuv\\Settings", "Blob"}},
        {LaunchOnUninstall, DontWaitBit, {"C:\\Apps\\Zuv\\Zuv.exe", "/uninstall", ""}},
    };
    EXPECT_EQ(ReadLog(log, count), expected);
    // The header count must equal the number of records actually present.
    EXPECT_EQ(count, expected.size());
    // The temporary folder is gone when the installer ends.
    EXPECT_TRUE(std::filesystem::is_empty(DriveC("WINDOWS/TEMP")));
}

// Each record kind as the log holds it: links 0, extra, kind, payload size, the zero-ended strings.
TEST(UndoLogRecords, AreWrittenByteForByte) {
    // One record kind: its inputs and the exact bytes EncodeRecord must produce.
    struct Case {
        uint8_t kind;
        int32_t extra;
        std::vector<std::string> strings;
        std::string bytes;
    };
    // Every freshly encoded record begins with eight zero link bytes.
    const std::string links(8, '\0');
    // Each expectation is links, then extra (4 bytes LE), kind, size (2 bytes LE), then each
    // string with a zero after it. For example, ClearRegValue gives 01 00 00 80, 07, 04 00,
    // "K\0V\0". An empty string still costs its one zero byte.
    const Case cases[] = {
        {LaunchOnUninstall, 1, {"C:\\A.exe", "/u", ""},
         links + std::string("\x01\0\0\0\x00\x0d\0", 7) + std::string("C:\\A.exe\0/u\0\0", 13)},
        {RemovePath, 0x1d, {"C:\\A"}, links + std::string("\x1d\0\0\0\x01\x05\0", 7) + std::string("C:\\A\0", 5)},
        {RemoveFile, 0x2c, {"C:\\f.ttf", "", "Font", "f.ttf"},
         links + std::string("\x2c\0\0\0\x02\x15\0", 7) + std::string("C:\\f.ttf\0\0Font\0f.ttf\0", 21)},
        {RemoveGroupItem, 0, {"Zuv", ""}, links + std::string("\0\0\0\0\x03\x05\0", 7) + std::string("Zuv\0\0", 5)},
        {RemoveIniKey, 0, {"", "S", "K"}, links + std::string("\0\0\0\0\x04\x05\0", 7) + std::string("\0S\0K\0", 5)},
        {RemoveIniSection, 1, {"a.ini", "S"}, links + std::string("\x01\0\0\0\x05\x08\0", 7) + std::string("a.ini\0S\0", 8)},
        {RemoveRegKeyTree, HKLM, {"Software\\Z"}, links + std::string("\x02\0\0\x80\x06\x0b\0", 7) + std::string("Software\\Z\0", 11)},
        {ClearRegValue, HKCU, {"K", "V"}, links + std::string("\x01\0\0\x80\x07\x04\0", 7) + std::string("K\0V\0", 4)},
        {RemoveRegKeyIfEmpty, HKCU, {"K"}, links + std::string("\x01\0\0\x80\x08\x02\0", 7) + std::string("K\0", 2)},
        {RemoveRegValue, HKLM, {"K", ""}, links + std::string("\x02\0\0\x80\x09\x03\0", 7) + std::string("K\0\0", 3)},
    };
    for (const Case& c : cases) {
        // A fresh log for each case, so the appended record is the only one present.
        TUndoChanges undo;
        const UndoRecord& r = undo.AppendTexts(c.kind, c.strings, c.extra);
        EXPECT_EQ(TUndoChanges::EncodeRecord(r), c.bytes) << "kind " << int(c.kind);
    }
    // A record too long to hold is refused, never cut.
    TUndoChanges undo;
    // The payload counts each string's zero. MaxUndoPayload-1 characters plus one zero fill
    // exactly MaxUndoPayload bytes and are accepted; one more character overflows by one byte and
    // throws.
    EXPECT_NO_THROW(undo.AppendTexts(RemovePath, {std::string(MaxUndoPayload - 1, 'x')}, 0));
    EXPECT_THROW(undo.AppendTexts(RemovePath, {std::string(MaxUndoPayload, 'x')}, 0), Exception);
}

// Writes a log through the platform layer and inspects the header's limits and count directly.
TEST(UndoLogFile, HeaderCutsTitleAndFolderAndCountsOnlyLogRecords) {
    zuvtest::TempDir dir;
    // Maps the machine's drives under the temporary folder; the config is reloaded so the new root
    // takes effect before the log is written.
    zuv::SetPlatformRoot(dir.str());
    ReloadSystemConfig();
    // A 70-character title, longer than the header's title field holds.
    TUndoChanges undo(std::string(70, 'T'), false);
    undo.TargetDir = "C:\\" + std::string(300, 'd');
    undo.AppendTexts(RemovePath, {"C:\\x"}, RemoveFolderBit);
    // A rollback record is kept in memory only; the size check below shows that only the one log
    // record reaches the file.
    undo.AppendRollback(RestoreFileBytes, {"C:\\y"}, 0, false);
    undo.WriteLogFile("C:\\log.dat");
    // Drive C: of the machine lives at setup/drives/C under the platform root.
    const std::string bytes = ReadFile(dir.path() / "setup/drives/C/log.dat");
    // One RemovePath record with payload "C:\\x" plus its zero, which is 5 bytes.
    ASSERT_EQ(bytes.size(), UndoFileHeaderSize + UndoRecordHeaderSize + 5);
    // The count is 1, because the rollback record is not counted.
    EXPECT_EQ(bytes[8], 1);
    // The title is cut to 63 characters, and the length byte reports the cut length.
    EXPECT_EQ(bytes[12], 63);
    EXPECT_EQ(bytes.substr(13, 63), std::string(63, 'T'));
    // The 303-character folder is cut to 259 bytes: "C:\\" plus 256 characters.
    EXPECT_EQ(bytes.substr(76, 259), "C:\\" + std::string(256, 'd'));
    EXPECT_EQ(bytes[335], 0);
    // The byte that the full installation sets to 1 stays 0 in this log.
    EXPECT_EQ(bytes[336], 0);
    // Clears the platform root so later tests do not write into this folder, which is removed when
    // dir goes.
    zuv::SetPlatformRoot("");
}

// What fails late in the installation, answered Abort.
struct AbortCase {
    // Test-name suffix, item text appended to FixtureSetup, and the pattern of the box to answer
    // Abort.
    const char* name;
    std::string item;
    std::string answerPattern;
};

class AbortRollsBack : public zuvtest::InstallMachine, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(AbortRollsBack, ToAMachineByteIdenticalToBefore) {
    // The failing item is appended after every fixture item, so the installation has changed the
    // machine before it fails.
    Media(FixtureSetup + GetParam().item);
    // What was there before: a value the installation overwrites and one beside it, the file
    // it replaces, an INI file it changes, a WIN.INI section beside its own.
    SetRegValue(HKEY_LOCAL_MACHINE, "Software\\Zuv", "Path", REG_SZ, std::string("D:\\Old\0", 7));
    SetRegValue(HKEY_LOCAL_MACHINE, "Software\\Zuv", "Other", REG_DWORD, std::string("\x05\0\0\0", 4));
    SetRegValue(HKEY_CURRENT_USER, "Software\\Jiné", "Hodnota", REG_SZ, std::string("x\0", 2));
    std::filesystem::create_directories(DriveC("Apps/Zuv"));
    WriteFile(DriveC("Apps/Zuv/Readme.txt"), "stará verze");
    WriteFile(DriveC("Apps/Zuv/Zuv.ini"), "; nastavení\r\n[Setting]\r\nScanningTime=5\r\n\r\n[Jiná]\r\nA=1\r\n");
    WriteFile(DriveC("WINDOWS/WIN.INI"), "[windows]\r\nload=\r\n");
    WriteFile(DriveC("Locked.ini"), "[Zuv]\r\n");
    // Read-only on the host, so writing the INI entry fails and its error box appears.
    chmod(DriveC("Locked.ini").c_str(), 0444);
    // Snapshot taken after the machine has been prepared and before the installer runs, so only
    // the installer's changes count.
    const auto before = Snapshot();

    AnswerPages();
    prompts_->addAnswer(GetParam().answerPattern, "Abort");
    EXPECT_EQ(RunSetup(), ExitFailed);
    // No answer left unused proves that the failure box was shown and answered.
    EXPECT_EQ(prompts_->unusedAnswers(), 0u);
    EXPECT_EQ(Snapshot(), before);
}

// On a machine that holds nothing yet, a rollback leaves nothing behind either.
TEST_F(Install, AbortOnAFreshMachineLeavesItAsItWas) {
    // On an empty machine, a registry item with this root makes the registry box appear; the
    // snapshot shows that the folders and keys created before it are gone again.
    Media(FixtureSetup + "[Registry]\nRootHive = 0x80000077\nKeyPath = X\n");
    const auto before = Snapshot();
    AnswerPages();
    prompts_->addAnswer("Chyba při vytváření registrů", "Abort");
    EXPECT_EQ(RunSetup(), ExitFailed);
    EXPECT_EQ(Snapshot(), before);
}

// The lambda turns each case's name into the test-name suffix, for example
// LateFailures/AbortRollsBack.RegistryRoot.
INSTANTIATE_TEST_SUITE_P(
    LateFailures, AbortRollsBack,
    ::testing::Values(AbortCase{"RegistryRoot", "[Registry]\nRootHive = 0x80000077\nKeyPath = X\n", "Chyba při vytváření registrů"},
                      AbortCase{"ReadOnlyIni", "[Ini]\nIniFile = C:\\Locked.ini\nIniSection = Zuv\nIniKey = A\nIniValue = 1\nIniFlags = WritesValue\n",
                                "Chyba při vytváření INI záznamu"}),
    [](const auto& info) { return std::string(info.param.name); });

// The boxes of the sequence, each answered Retry, Ignore or Abort.
struct BoxCase {
    // The item to add, the box answers in the order they are consumed, the expected exit status,
    // and the expected number of Abort/Retry/Ignore boxes.
    const char* name;
    std::string item;
    std::vector<std::pair<std::string, std::string>> answers;
    int status;
    int boxes;  // how many times the item's box was shown
};

class RetryIgnoreAbort : public zuvtest::InstallMachine, public ::testing::WithParamInterface<BoxCase> {};

// With DeleteKeyOnUninstall, this item would leave a record in the log if it were logged despite
// Ignore.
const std::string BadRoot = "[Registry]\nRootHive = 0x80000077\nKeyPath = X\nRegFlags = DeleteKeyOnUninstall\n";
// DeleteEntryOnUninstall makes the locked file's name appear in the log if the skipped entry were
// recorded.
const std::string LockedIni =
    "[Ini]\nIniFile = C:\\Locked.ini\nIniSection = Zuv\nIniKey = A\nIniValue = 1\nIniFlags = WritesValue "
    "DeleteEntryOnUninstall\n";
// A file item whose target is made read-only below.
const std::string ReadOnlyTarget = "[File]\nTargetName = C:\\Locked.txt\nData = new\n";

TEST_P(RetryIgnoreAbort, DecidesTheItem) {
    const BoxCase& c = GetParam();
    Media(FixtureSetup + c.item);
    // Both locked files are prepared in every case, whichever item the case adds.
    WriteFile(DriveC("Locked.ini"), "[Zuv]\r\n");
    chmod(DriveC("Locked.ini").c_str(), 0444);
    WriteFile(DriveC("Locked.txt"), "old");
    chmod(DriveC("Locked.txt").c_str(), 0444);
    AnswerPages();
    // The queued answers are consumed in order, so Retry followed by Ignore means the same box
    // appears twice.
    for (const auto& [pattern, answer] : c.answers) prompts_->addAnswer(pattern, answer);
    EXPECT_EQ(RunSetup(), c.status);
    EXPECT_EQ(prompts_->unusedAnswers(), 0u);
    // Counts boxes offering those three buttons, so Retry then Ignore gives 2 and a single answer
    // gives 1.
    EXPECT_EQ(BoxesWith("Abort,Retry,Ignore"), c.boxes);
    // A failed run leaves no log to inspect.
    if (c.status != ExitInstalled) return;
    // An item skipped with Ignore is not recorded for removal.
    const std::string log = ReadFile(DriveC("Apps/Zuv/unins000.dat"));
    // Neither locked file's name may appear anywhere in the log bytes.
    EXPECT_EQ(log.find("Locked"), std::string::npos) << c.name;
    EXPECT_EQ(log.find("\tX\0"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, RetryIgnoreAbort,
    ::testing::Values(
        BoxCase{"RegistryIgnore", BadRoot, {{"Chyba při vytváření registrů", "Ignore"}}, ExitInstalled, 1},
        BoxCase{"RegistryRetryThenIgnore", BadRoot,
                {{"Chyba při vytváření registrů", "Retry"}, {"Chyba při vytváření registrů", "Ignore"}}, ExitInstalled, 2},
        BoxCase{"RegistryAbort", BadRoot, {{"Chyba při vytváření registrů", "Abort"}}, ExitFailed, 1},
        BoxCase{"IniIgnore", LockedIni, {{"INI záznamu", "Ignore"}}, ExitInstalled, 1},
        BoxCase{"IniRetryThenIgnore", LockedIni, {{"INI záznamu", "Retry"}, {"INI záznamu", "Ignore"}}, ExitInstalled, 2},
        BoxCase{"IniAbort", LockedIni, {{"INI záznamu", "Abort"}}, ExitFailed, 1},
        BoxCase{"ReadOnlyFileIgnore", ReadOnlyTarget, {{"read-only", "Ignore"}}, ExitInstalled, 1},
        BoxCase{"ReadOnlyFileAbort", ReadOnlyTarget, {{"read-only", "Abort"}}, ExitFailed, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Only one Retry is queued, and the file ends with the new data, so the second attempt succeeds
// without another box.
TEST_F(Install, ReadOnlyTargetAnsweredRetryIsReplaced) {
    Media(FixtureSetup + ReadOnlyTarget);
    WriteFile(DriveC("Locked.txt"), "old");
    chmod(DriveC("Locked.txt").c_str(), 0444);
    AnswerPages();
    prompts_->addAnswer("read-only", "Retry");
    EXPECT_EQ(RunSetup(), ExitInstalled);
    EXPECT_EQ(ReadFile(DriveC("Locked.txt")), "new");
}

// Damaged data of each kind stops at start-up with its box and changes nothing.
struct StopCase {
    // damage alters the written media; extraSetup is spliced into the description; text must
    // appear in the only box; commandLine defaults to a plain start.
    const char* name;
    std::function<void(const std::string& mediaDir)> damage;
    std::string extraSetup;
    std::string text;
    // The /SL cases pass a file and two offsets on the command line.
    std::string commandLine = "D:\\SETUP.EXE";
};

class StopsAtStartup : public zuvtest::InstallMachine, public ::testing::WithParamInterface<StopCase> {};

// Flips the lowest bit of one byte, enough to break a signature or a checksum while keeping the
// file's size.
void FlipByte(const std::string& file, size_t offset) {
    std::string bytes = ReadFile(file);
    // operator[] does not check the offset, so it must lie inside the file.
    bytes[offset] ^= 0x01;
    WriteFile(file, bytes);
}

TEST_P(StopsAtStartup, WithItsBoxTouchingNothing) {
    const StopCase& c = GetParam();
    std::string description = FixtureSetup;
    // The extra text goes in front of the first [Folder] section, which FixtureSetup always has,
    // so find never returns npos here.
    description.insert(description.find("[Folder]"), c.extraSetup + "\n");
    Media(description);
    // Cases without damage pass nullptr and stop because of the setup description alone.
    if (c.damage) c.damage(media_->str());
    const auto before = Snapshot();
    // No pages are answered, because the stop must come before the wizard.
    EXPECT_EQ(RunSetup(c.commandLine), ExitStartupStop);
    const auto boxes = JournalLines("BOX");
    // Exactly one box: the stop message, and nothing after it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.text), std::string::npos) << boxes[0];
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    DamagedData, StopsAtStartup,
    ::testing::Values(
        StopCase{"MissingCatalog", [](const std::string& d) { std::filesystem::remove(d + "/SETUP.0"); }, "",
                 "Soubor SETUP.0 chybí"},
        StopCase{"ForeignSignature", [](const std::string& d) { FlipByte(d + "/SETUP.0", 0); }, "",
                 "se neslučují s touto versí Setupu"},
        StopCase{"HeaderBlockSum", [](const std::string& d) { FlipByte(d + "/SETUP.0", 8 + 5); }, "", DamagedText},
        StopCase{"RecordBlockData", [](const std::string& d) { FlipByte(d + "/SETUP.0", ReadFile(d + "/SETUP.0").size() - 3); },
                 "", DamagedText},
        StopCase{"CatalogCutShort",
                 [](const std::string& d) {
                     // Dropping the last 10 bytes cuts the catalog short, which surfaces as the
                     // I/O error text below.
                     std::string b = ReadFile(d + "/SETUP.0");
                     WriteFile(d + "/SETUP.0", b.substr(0, b.size() - 10));
                 },
                 "", "I/O error 100"},
        StopCase{"NotOnNt", nullptr, "[Setup]\nWindowsFloor = 95:4.0\n", "Tento program nelze spustit na Windows NT."},
        StopCase{"NtTooOld", nullptr, "[Setup]\nWindowsFloor = NT:5.0\n", "vyžaduje Windows NT verze 5.0 nebo vyšší"},
        StopCase{"NtTooNew", nullptr, "[Setup]\nWindowsCeiling = NT:4.0\n", "nemůže být nainstalován na Windows NT verze 4.0"},
        StopCase{"ShortNumberValue", nullptr, "[Registry]\nRootHive = HKLM\nKeyPath = K\nRegEntryData = ab\nDataKind = dword\n",
                 DamagedText},
        StopCase{"LoaderOffsetPastFile", nullptr, "", DamagedText, "D:\\SETUP.EXE /SL D:\\SETUP.0 999999 0"},
        StopCase{"LoaderOffsetNegative", nullptr, "", DamagedText, "D:\\SETUP.EXE /SL D:\\SETUP.0 0 -5"}),
    [](const auto& info) { return std::string(info.param.name); });

// A path of the setup data that leaves its drive is damaged data, refused before any change.
TEST_F(Install, PathLeavingItsDriveStopsBeforeAnythingChanges) {
    // The machine's environment names a folder above the drive's root.
    Media(FixtureSetup + "[Folder]\nFolderPath = {%ZUVDATA}\\x\n", "[Environment]\nZUVDATA=..\\..\\..\\..\\etc\n");
    // The snapshot is taken after booting, with an environment whose folder climbs out of drive
    // C:.
    const auto before = Snapshot();
    AnswerPages();
    // Unlike the start-up stops, this refusal happens only after the pages are answered, so the
    // status is ExitFailed.
    EXPECT_EQ(RunSetup(), ExitFailed);
    // The damaged-data box may appear more than once, so at least one is required.
    EXPECT_TRUE(BoxesWith(DamagedText) > 0);
    EXPECT_EQ(Snapshot(), before);
}

// Expands placeholders directly after preparing the installer, without running any steps.
TEST_F(Install, PlaceholdersExpandAsTheInstallerDefinesThem) {
    // ZUVHOME ends in a backslash, yet "{%ZUVHOME}\\bin" expands to a single backslash.
    Media(FixtureSetup, "[Environment]\nZUVHOME=C:\\Zuv\\\n");
    zuv::winsys::SetCommandLineA("D:\\SETUP.EXE");
    ResetInstaller();
    // PrepareInstaller, not the shown variant, so no start-up box is involved.
    PrepareInstaller();
    TInstallerState& s = Installer();
    struct Case {
        std::string app, text, expanded;
    };
    // Covers a root {app}, which gives no doubled backslash, {{ as a literal brace, and unknown,
    // empty or unclosed braces that are kept as written.
    const Case cases[] = {
        {"C:\\", "{app}\\x.exe", "C:\\x.exe"},
        {"C:\\Apps", "{app}\\x.exe", "C:\\Apps\\x.exe"},
        {"C:\\Apps", "{{app}", "{app}"},
        {"C:\\Apps", "{nic}\\x", "{nic}\\x"},
        {"C:\\Apps", "a{}b", "a{}b"},
        {"C:\\Apps", "{app", "{app"},
        {"C:\\Apps", "{src}|{win}|{sys}|{sd}|{pf}|{cf}", "D:\\|C:\\WINDOWS|C:\\WINDOWS\\SYSTEM32|C:|C:\\Program Files|C:\\Program Files\\Common Files"},
        {"C:\\Apps", "{%ZUVHOME}\\bin", "C:\\Zuv\\bin"},
        {"C:\\Apps", "{%HOME}", ""},  // the machine's environment, never the host's
        {"C:\\Apps", "{\\}{groupname}", "\\Skupina"},
    };
    // Group name read by {groupname}; with {\\} in front, the text expands to "\\Skupina".
    s.GroupName = "Skupina";
    for (const Case& c : cases) {
        // AppFolder is changed between cases, because expansion reads it anew each time.
        s.AppFolder = c.app;
        EXPECT_EQ(ExpandPathVars(c.text), c.expanded) << c.text;
    }
    // Preparing creates the machine's temp folder; CleanupInstaller must remove it, as the
    // full-install test checks.
    EXPECT_TRUE(std::filesystem::is_directory(DriveC("WINDOWS/TEMP")));
    CleanupInstaller();
}

TEST_F(Install, OptionsOnTheCommandLine) {
    Media(FixtureSetup);
    // Option names in either case, a quoted option holding a space, and an unknown /x that is left
    // unused.
    zuv::winsys::SetCommandLineA("D:\\SETUP.EXE /dir=C:\\Jinam \"/GROUP=Moje skupina\" /x");
    ResetInstaller();
    PrepareInstaller();
    EXPECT_EQ(Installer().DirOverride, "C:\\Jinam");
    EXPECT_EQ(Installer().GroupOverride, "Moje skupina");
    // The source folder is derived from ModuleFileName D:\\SETUP.EXE.
    EXPECT_EQ(Installer().SourceFolder, "D:\\");
    CleanupInstaller();
}

// The README offered on the finished page, opened through the desktop's opener: a stand-in
// "xdg-open" first on the PATH records its arguments and exits with the case's status.
struct ReadmeCase {
    // Whether the opener exists, its exit status, and whether the README failure box is expected.
    const char* name;
    bool openerThere;
    int openerStatus;
    bool failureBox;
};

class ReadmeOnTheFinishedPage : public zuvtest::InstallMachine, public ::testing::WithParamInterface<ReadmeCase> {
protected:
    // PATH is narrowed to bin_ alone, so the only opener found is the script written there, or
    // none at all.
    void SetUp() override {
        zuvtest::InstallMachine::SetUp();
        // If PATH was unset, oldPath_ stays empty, and TearDown sets PATH to that empty value.
        if (const char* path = std::getenv("PATH")) oldPath_ = path;
        setenv("PATH", bin_.str().c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        zuvtest::InstallMachine::TearDown();
    }

    zuvtest::TempDir bin_;
    std::string oldPath_;
};

TEST_P(ReadmeOnTheFinishedPage, IsOpenedByTheDesktopsOpener) {
    const ReadmeCase& c = GetParam();
    if (c.openerThere) {
        // The script writes each argument followed by a zero byte into argv beside itself, then
        // exits with the case's status.
        WriteFile(bin_ / "xdg-open", "#!/bin/sh\n"
                                     "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"${0%/*}/argv\"\n"
                                     "exit " + std::to_string(c.openerStatus) + "\n");
        // Execute permission, so the opener can actually be run.
        chmod((bin_ / "xdg-open").c_str(), 0755);
    }
    // The name holds a semicolon, a space and $(rm), so it arrives as one argument only if no
    // shell re-parses it.
    Media("[Setup]\nProductTitle = Zuv\nDefaultTargetDir = {pf}\\Zuv\nHeaderFlags = CreateTargetDir\n"
          "[File]\nTargetName = {app}\\Čti mě; $(rm).txt\nData = \"čti mě\"\nFileFlags = ReadmeToShow\n");
    AnswerPages();
    // The pattern matches the finished page; the answer Yes requests the README.
    prompts_->addAnswer("Instalace je dokončena", "Yes");  // "Ano, chci vidět soubor README"
    EXPECT_EQ(RunSetup(), ExitInstalled);
    EXPECT_EQ(prompts_->unusedAnswers(), 0u);
    const std::string readme = DriveC("Apps/Zuv/Čti mě; $(rm).txt").string();
    ASSERT_TRUE(std::filesystem::exists(readme));
    if (c.openerThere) {
        // Exactly one argument, the host path of the README, followed by its zero.
        EXPECT_EQ(ReadFile(bin_ / "argv"), readme + '\0');  // the path as its one argument
    }
    // The opening is journalled in every case, with the backslashes doubled in the journal line.
    EXPECT_EQ(JournalLines("SHELLOPEN"), std::vector<std::string>{"SHELLOPEN\tC:\\\\Apps\\\\Zuv\\\\Čti mě; $(rm).txt"});
    // The failure box appears exactly once when the opener is absent or exits non-zero.
    EXPECT_EQ(BoxesWith("Vyskytla se chyba při pokusu otevřít README soubor."), c.failureBox ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Openers, ReadmeOnTheFinishedPage,
                         ::testing::Values(ReadmeCase{"Opened", true, 0, false},
                                           ReadmeCase{"OpenerFails", true, 4, true},
                                           ReadmeCase{"NoOpener", false, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program itself: its exit status for an installation, a cancelled one and a stop.
struct ProgramCase {
    // Answer lines for the real program, whether to break SETUP.0, and the expected process exit
    // status.
    const char* name;
    std::string answers;
    bool damage;
    int status;
};

class Program : public zuvtest::InstallMachine, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(Program, ExitStatus) {
    const ProgramCase& c = GetParam();
    Media(FixtureSetup);
    // Flipping the first byte of SETUP.0 stops the run at start-up, as the ForeignSignature case
    // shows.
    if (c.damage) FlipByte(MediaFile("SETUP.0"), 0);
    // Answers are written as pattern, tab, answer, one per line, matching the strings in the cases
    // below.
    const std::string answers = (Root() / "answers.txt").string();
    WriteFile(answers, c.answers);
    // Runs the built program in a child shell with the machine's root, answers and journal given
    // by environment variables; SETUP_PATH is a string literal joined at compile time.
    const std::string command = "ZUV_PLATFORM_ROOT='" + Root().string() + "' ZUV_ANSWERS='" + answers + "' ZUV_JOURNAL='" +
                                (Root() / "journal.txt").string() + "' QT_QPA_PLATFORM=offscreen " SETUP_PATH;
    int rc = std::system(command.c_str());
    // A program killed by a signal fails here, before its status is read.
    ASSERT_TRUE(WIFEXITED(rc));
    // On a mismatch, the journal is printed to show which pages and boxes the run went through.
    EXPECT_EQ(WEXITSTATUS(rc), c.status) << ReadFile(Root() / "journal.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Program,
    ::testing::Values(ProgramCase{"Installed",
                                  "Vítejte\tOK\nVyberte cílový adresář\tC:\\Apps\\Zuv\nInstalace je připravena\tOK\n", false, 0},
                      ProgramCase{"Cancelled", "Vítejte\tCancel\nUkončení instalace\tYes\n", false, 1},
                      ProgramCase{"Damaged", "", true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
