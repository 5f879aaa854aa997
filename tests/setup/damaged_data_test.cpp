// Damaged data and the installer: setup data whose blocks claim more than their streams give,
// names that the registry, the initialisation files or the uninstall log cannot carry whole,
// damaged records of the uninstall log, and a cancel after a font was registered. Each case
// ends with the box that names the fault (or the rollback it asked for), leaves the machine
// byte for byte as it was before, and keeps the memory it takes small.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>

#include "setup/data/storedblock.h"
#include "setup/install/undo.h"
#include "setup/winsys/machine.h"
#include "setup/winsys/profile.h"
#include "tests/setup/install_fixture.h"

using namespace zuv::setup;
using zuvtest::ReadFile;
using zuvtest::WriteFile;

namespace {

const char* const DamagedText = "Instalační soubory jsou porušeny. Prosím, opatřete si novou kopii programu.";
const char* const DamagedLogText = "protokolu pro odinstalování je poškozen";

// An installation with an uninstall log, a file and a registry value.
const std::string BaseSetup =
    "[Setup]\nProductTitle = Zuv\nVersionedTitle = Zuv 1.0\nHeaderFlags = MakeUninstaller CreateTargetDir NoFolderExistsWarning\n\n"
    "[File]\nTargetName = {app}\\Zuv.exe\nData = program\n\n"
    "[Registry]\nRootHive = HKLM\nKeyPath = Software\\Zuv\nRegEntryName = Path\nRegEntryData = {app}\n"
    "DataKind = string\nRegFlags = DeleteValueOnUninstall\n\n";

uint32_t U32At(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + static_cast<size_t>(i)])) << (8 * i);
    return v;
}

void PutU32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// 2 MB of random hexadecimal digits: the block packs to about half, never to raw bytes.
std::string HexNoise() {
    std::mt19937 rng(7);
    std::string s(2u << 20, '0');
    for (char& c : s) c = "0123456789abcdef"[rng() % 16];
    return s;
}

// The catalog's packed block of more than 500,000 bytes claims 1,032 plain bytes for each
// packed one (with a header sum to match): as many as deflate could ever give.
void ClaimThousandfold(const std::string& media) {
    std::string b = ReadFile(media + "/SETUP.0");
    size_t pos = 8;
    while (pos + StoredBlockHeaderSize <= b.size()) {
        const auto packed = static_cast<int32_t>(U32At(b, pos + 4));
        const uint32_t plain = U32At(b, pos + 8);
        if (packed > 500000) {
            PutU32(b, pos + 8, static_cast<uint32_t>(packed) * 1032u);
            PutU32(b, pos, Adler32Of(1, b.data() + pos + 4, 12));
            WriteFile(media + "/SETUP.0", b);
            return;
        }
        pos += StoredBlockHeaderSize + (packed == RawPackedSize ? plain : static_cast<uint32_t>(packed));
    }
    FAIL() << "no large block";
}

// The records of an uninstall log, as the uninstaller reads them.
std::vector<UndoRecord> LogRecords(const std::string& bytes) {
    std::vector<UndoRecord> out;
    size_t pos = UndoFileHeaderSize;
    while (pos + UndoRecordHeaderSize <= bytes.size()) {
        UndoRecord r;
        r.ExtraValue = static_cast<int32_t>(U32At(bytes, pos + 8));
        r.RecordKind = static_cast<uint8_t>(bytes[pos + 12]);
        const size_t size = static_cast<uint8_t>(bytes[pos + 13]) | static_cast<uint8_t>(bytes[pos + 14]) << 8;
        r.Payload = bytes.substr(pos + UndoRecordHeaderSize, size);
        out.push_back(r);
        pos += UndoRecordHeaderSize + size;
    }
    return out;
}

UndoRecord& FirstOfKind(std::vector<UndoRecord>& records, uint8_t kind) {
    for (UndoRecord& r : records)
        if (r.RecordKind == kind) return r;
    ADD_FAILURE() << "no record of kind " << int(kind);
    return records.front();
}

// Peak resident memory of this process so far, in MB.
long PeakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

struct DamageCase {
    const char* name;
    // The setup data's description (beside BaseSetup); scratch is a folder for files it loads.
    std::function<std::string(const std::filesystem::path& scratch)> setup;
    // Damage done to the written setup data.
    std::function<void(const std::string& media)> damageMedia = nullptr;
    // Set for the uninstaller's replay of the log of a finished installation, damaged so.
    std::function<void(std::vector<UndoRecord>&)> damageLog = nullptr;
    // The box that names the fault (or that is answered Abort, with abort set).
    std::string box = DamagedText;
    bool abort = false;
    int status = ExitStartupStop;
    // What the machine holds before (drive C:'s host folder given).
    std::function<void(const std::filesystem::path& driveC)> prepare = nullptr;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

std::function<std::string(const std::filesystem::path&)> Adding(std::string items) {
    return [items](const std::filesystem::path&) { return BaseSetup + items; };
}

class DamagedData : public zuvtest::InstallMachine, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedData, StopsWithItsBoxLeavingTheMachineAsItWas) {
    const DamageCase& c = GetParam();
    const long peakBefore = PeakMb();
    zuvtest::TempDir scratch;
    Media(c.setup(scratch.path()));
    if (c.damageMedia) c.damageMedia(media_->str());
    // A read-only file in the way of the installation, for a file item to be answered Abort.
    WriteFile(DriveC("Locked.txt"), "old");
    chmod(DriveC("Locked.txt").c_str(), 0444);
    if (c.prepare) c.prepare(DriveC());
    AnswerPages("C:\\Apps\\Zuv");

    if (c.damageLog) {
        ASSERT_EQ(RunSetup(), ExitInstalled);
        std::vector<UndoRecord> records = LogRecords(ReadFile(DriveC("Apps/Zuv/unins000.dat")));
        c.damageLog(records);
        TUndoChanges log;
        for (const UndoRecord& r : records) log.AppendRecord(r.RecordKind, r.Payload, r.ExtraValue);
        const auto before = Snapshot();
        EXPECT_FALSE(log.Replay(UninstallMode));
        EXPECT_TRUE(log.Records().empty());
        EXPECT_EQ(Snapshot(), before);
    } else {
        if (c.abort) prompts_->addAnswer(c.box, "Abort");
        const auto before = Snapshot();
        EXPECT_EQ(RunSetup(), c.status);
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_TRUE(BoxesWith(c.box) > 0) << c.box;
    EXPECT_LT(PeakMb() - peakBefore, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedData,
    ::testing::Values(
        // Setup data: a record block claiming a thousandfold of its stream is refused when its
        // stream ends, having taken no more memory than the stream gave.
        DamageCase{"BlockClaimsThousandfoldOfItsStream",
                   [](const std::filesystem::path& scratch) {
                       WriteFile(scratch / "noise.bin", HexNoise());
                       return BaseSetup + "[Registry]\nRootHive = HKCU\nKeyPath = Software\\Zuv\nRegEntryName = Noise\n"
                                          "DataKind = binary\nRegEntryData = @" + (scratch / "noise.bin").string() + "\n";
                   },
                   ClaimThousandfold},
        // Names with a zero byte, or that an initialisation file cannot give back as written.
        DamageCase{"RegistryKeyPathWithZero",
                   Adding("[Registry]\nRootHive = HKCU\nKeyPath = \"Software\\\\Zuv\\x00Jiný\"\nRegEntryName = A\n"
                          "RegEntryData = 1\nDataKind = string\nRegFlags = DeleteKeyOnUninstall\n")},
        DamageCase{"RegistryValueNameWithZero",
                   Adding("[Registry]\nRootHive = HKLM\nKeyPath = Software\\Zuv\nRegEntryName = \"Path\\x00Jiná\"\n"
                          "RegEntryData = 1\nDataKind = string\nRegFlags = DeleteValueOnUninstall\n")},
        DamageCase{"IniSectionWithZero",
                   Adding("[Ini]\nIniSection = \"Zuv\\x00Jiná\"\nIniKey = A\nIniValue = 1\nIniFlags = WritesValue\n")},
        DamageCase{"IniKeyWithZero",
                   Adding("[Ini]\nIniSection = Zuv\nIniKey = \"A\\x00B\"\nIniValue = 1\nIniFlags = WritesValue "
                          "DeleteEntryOnUninstall\n")},
        DamageCase{"IniFileWithZero", Adding("[Ini]\nIniFile = \"{app}\\\\Zuv.ini\\x00x\"\nIniSection = Zuv\nIniKey = A\n"
                                             "IniValue = 1\nIniFlags = WritesValue\n")},
        DamageCase{"IniSectionWithBracket",
                   Adding("[Ini]\nIniSection = Zuv]Jiná\nIniKey = A\nIniValue = 1\nIniFlags = WritesValue\n")},
        DamageCase{"IniKeyWithEqualsSign",
                   Adding("[Ini]\nIniSection = Zuv\nIniKey = A=B\nIniValue = 1\nIniFlags = WritesValue\n")},
        DamageCase{"IniKeyWithLineBreak",
                   Adding("[Ini]\nIniSection = Zuv\nIniKey = \"A\\r\\n[Jiná]\"\nIniValue = 1\nIniFlags = WritesValue\n")},
        DamageCase{"IniKeyReadAsComment",
                   Adding("[Ini]\nIniSection = Zuv\nIniKey = ;A\nIniValue = 1\nIniFlags = WritesValue\n")},
        DamageCase{"FileNameWithZero", Adding("[File]\nTargetName = \"{app}\\\\Zuv\\x00.exe\"\nData = x\n")},
        DamageCase{"FontTitleWithZero",
                   Adding("[File]\nTargetName = {app}\\Zuv.ttf\nData = font\nFontTitle = \"Zuv\\x00Bold\"\n")},
        DamageCase{"UninstallArgumentsWithZero",
                   Adding("[UninstallLaunch]\nProgramFile = {app}\\Zuv.exe\nArguments = \"/u\\x00/x\"\n")},
        DamageCase{"UninstallEntryNameWithBackslash",
                   [](const std::filesystem::path&) {
                       std::string d = BaseSetup;
                       d.replace(d.find("Zuv 1.0"), 7, "Zuv 1.0\\beta");
                       return d;
                   }},
        // The uninstall log: records whose strings do not match their kind stop the replay
        // before its first action.
        DamageCase{"LogFileRecordWithoutStrings", Adding(""), nullptr,
                   [](std::vector<UndoRecord>& r) { FirstOfKind(r, RemoveFile).Payload.clear(); }, DamagedLogText},
        DamageCase{"LogFileRecordCutInsideAString", Adding(""), nullptr,
                   [](std::vector<UndoRecord>& r) { FirstOfKind(r, RemoveFile).Payload = "C:\\Apps\\Zuv\\Zuv.exe"; },
                   DamagedLogText},
        DamageCase{"LogValueRecordWithoutItsName", Adding(""), nullptr,
                   [](std::vector<UndoRecord>& r) { FirstOfKind(r, RemoveRegValue).Payload = std::string("Software\\Zuv\0", 13); },
                   DamagedLogText},
        DamageCase{"LogFontRecordWithoutTheFont", Adding(""), nullptr,
                   [](std::vector<UndoRecord>& r) {
                       UndoRecord& f = FirstOfKind(r, RemoveFile);
                       f.ExtraValue |= FontFile;
                       f.Payload = std::string("C:\\Apps\\Zuv\\Zuv.exe\0\0", 21);
                   },
                   DamagedLogText},
        DamageCase{"LogRecordOfUnknownKind", Adding(""), nullptr,
                   [](std::vector<UndoRecord>& r) { r.back().RecordKind = 42; }, "poškozen (druh 42)"},
        // A font kept from the uninstaller, then the installation cancelled: the rollback takes
        // back the file and its registration both.
        DamageCase{"KeptFontThenCancelled",
                   Adding("[File]\nTargetName = {app}\\Zuv.ttf\nData = font\nFontTitle = Zuv (TrueType)\n"
                          "FileFlags = KeepOnUninstall\n\n[File]\nTargetName = C:\\Locked.txt\nData = new\n"),
                   nullptr, nullptr, "read-only", true, ExitFailed},
        // The same font was there and registered before: the rollback puts back the old file
        // and leaves it registered once, as it was.
        DamageCase{"ReplacedFontThenCancelled",
                   Adding("[File]\nTargetName = {app}\\Zuv.ttf\nData = font\nFontTitle = Zuv (TrueType)\n\n"
                          "[File]\nTargetName = C:\\Locked.txt\nData = new\n"),
                   nullptr, nullptr, "read-only", true, ExitFailed,
                   [](const std::filesystem::path& driveC) {
                       std::filesystem::create_directories(driveC / "Apps/Zuv");
                       WriteFile(driveC / "Apps/Zuv/Zuv.ttf", "old font");
                       ASSERT_EQ(zuv::winsys::AddFontResourceA("C:\\Apps\\Zuv\\Zuv.ttf"), 1);
                       zuv::winsys::WriteProfileStringA("Fonts", "Zuv (TrueType)", "C:\\Apps\\Zuv\\Zuv.ttf");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
