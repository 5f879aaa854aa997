// The installer's system, shell and DDE helpers over the platform layers.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "setup/helpers/syshelpers.h"
#include "setup/winsys/profile.h"
#include "setup/winsys/shell.h"
#include "setup/winsys/system.h"
#include "tests/setup/setup_fixture.h"

using namespace zuv::setup;
using namespace zuv::winsys;
namespace fs = std::filesystem;

namespace {

// Adds nothing to zuvtest::SetupMachine. The tests below use its Boot, DriveC, JournalLines and
// prompts_ to set up a booted machine and inspect what it did, and each Boot replaces the
// machine's configuration with the text it is given.
class HelpersTest : public zuvtest::SetupMachine {};

// Plain string helpers, so no machine is booted. Each row gives an input, then the expected
// results of stripping, adding and removing a trailing backslash.
TEST(PathText, BackslashesQuotesAndReplacements) {
    struct Case {
        std::string in, strip, with, without;
    };
    // A drive root keeps its backslash when stripped but loses it under WithoutTrailingBackslash,
    // so "C:\" becomes "C:". A lone "\" also becomes empty, and an empty input stays empty under
    // all three.
    const Case cases[] = {
        {"C:\\", "C:\\", "C:\\", "C:"},
        {"C:\\Apps\\", "C:\\Apps", "C:\\Apps\\", "C:\\Apps"},
        {"C:\\Apps", "C:\\Apps", "C:\\Apps\\", "C:\\Apps"},
        {"", "", "", ""},
        {"\\", "\\", "\\", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripBackslashKeepRoot(c.in), c.strip) << c.in;
        EXPECT_EQ(WithTrailingBackslash(c.in), c.with) << c.in;
        EXPECT_EQ(WithoutTrailingBackslash(c.in), c.without) << c.in;
    }
    // Outer spaces are trimmed first. Quotes are added only when a space is left inside, and a
    // string that is already quoted is not quoted a second time.
    EXPECT_EQ(QuoteIfSpaced("  C:\\Program Files\\x.exe "), "\"C:\\Program Files\\x.exe\"");
    EXPECT_EQ(QuoteIfSpaced("\"C:\\Program Files\\x.exe\""), "\"C:\\Program Files\\x.exe\"");
    EXPECT_EQ(QuoteIfSpaced(" C:\\x.exe "), "C:\\x.exe");
    // The scan goes on after each inserted text, so replacing "a" with "aa" ends after three
    // replacements. Matching is case-sensitive, so "[Name]" is kept, and an empty pattern leaves
    // the text unchanged.
    EXPECT_EQ(ReplaceSubstrings("a-a-a", "a", "aa"), "aa-aa-aa");  // no replacing of what was inserted
    EXPECT_EQ(ReplaceSubstrings("[name] a [Name]", "[name]", "Zuv"), "Zuv a [Name]");
    EXPECT_EQ(ReplaceSubstrings("text", "", "x"), "text");
    // Five digits of five bits each, highest first, drawn from 0-9 then A-V. 0x1FFFFFF is 25
    // one-bits, so every digit is 31, "V". In 0x2000000 + 33, bit 25 is dropped, and 33 = 1*32 + 1
    // gives "00011".
    EXPECT_EQ(FormatBase32Digits(0), "00000");
    EXPECT_EQ(FormatBase32Digits(0x1FFFFFF), "VVVVV");
    EXPECT_EQ(FormatBase32Digits(0x2000000 + 33), "00011");  // only the low 25 bits
}

// Drive A: is configured as removable but has no host folder. Querying its root must return -1
// without journalling any BOX line, so no disk prompt appears. Folder checks accept paths with a
// trailing backslash, and they answer false for a file.
TEST_F(HelpersTest, PathAttributesKeepDriveRootsAndNeverPrompt) {
    Boot("[Drives]\nC=drives/C\nA=floppy\n[DriveTypes]\nA=removable\n");
    EXPECT_TRUE(IsExistingFolder("C:\\"));
    EXPECT_TRUE(IsExistingFolder("C:\\WINDOWS\\"));
    EXPECT_FALSE(IsExistingFolder("C:\\nothing\\"));
    EXPECT_EQ(QueryPathAttributes("A:\\"), -1);
    EXPECT_TRUE(JournalLines("BOX").empty());
    zuvtest::WriteFile(DriveC("file.txt"), "x");
    EXPECT_TRUE(IsExistingPath("C:\\file.txt"));
    EXPECT_FALSE(IsExistingFolder("C:\\file.txt"));
}

TEST_F(HelpersTest, TempFolderTakesTmpThenTempThenWindows) {
    Boot("[Environment]\nTMP=C:\\Tmp\nTEMP=C:\\WINDOWS\\TEMP\n");
    EXPECT_EQ(TempFolder(), "C:\\WINDOWS\\TEMP\\");  // C:\Tmp does not exist
    fs::create_directories(DriveC("Tmp"));
    EXPECT_EQ(TempFolder(), "C:\\Tmp\\");
    Boot("[Environment]\nTMP=C:\\none\nTEMP=Q:\\none2\n");  // Q: is no drive
    EXPECT_EQ(TempFolder(), "C:\\WINDOWS\\");
    Boot("[Environment]\nLONG=" + std::string(300, 'v') + "\n");
    // Variable names are matched without regard to case, a 300-character value comes back whole,
    // and a missing variable reads as empty.
    EXPECT_EQ(ReadEnvironmentVar("long"), std::string(300, 'v'));
    EXPECT_EQ(ReadEnvironmentVar("MISSING"), "");
}

// A bare file name is looked up in the Windows folder, and section and key names are matched
// without regard to case. A key whose value is empty still counts as present, which is what tells
// it apart from a missing key.
TEST_F(HelpersTest, HasIniKeyTellsAnEmptyValueFromAMissingKey) {
    zuvtest::WriteFile(DriveC("WINDOWS/test.ini"),
                       "[S]\r\nfirst=x1234x\r\nsecond=x5678x\r\nempty=\r\nlong=0123456789abc\r\n");
    EXPECT_TRUE(HasIniKey("S", "first", "test.ini"));
    EXPECT_TRUE(HasIniKey("S", "second", "test.ini"));
    EXPECT_TRUE(HasIniKey("S", "empty", "test.ini"));
    EXPECT_TRUE(HasIniKey("s", "LONG", "C:\\WINDOWS\\test.ini"));
    EXPECT_FALSE(HasIniKey("S", "missing", "test.ini"));
    EXPECT_FALSE(HasIniKey("Other", "first", "test.ini"));
    // An empty file name writes WIN.INI in the Windows folder. The file gets the section and the
    // key as CRLF lines.
    ASSERT_TRUE(WriteIniValue("Windows", "load", "zuv.exe", ""));
    EXPECT_TRUE(HasIniKey("Windows", "load", ""));
    EXPECT_EQ(zuvtest::ReadFile(DriveC("WINDOWS/WIN.INI")), "[Windows]\r\nload=zuv.exe\r\n");
}

TEST_F(HelpersTest, CommandLineArguments) {
    // The quoted program path is argument 0. CommandLineRest drops it and the spaces after it but
    // keeps inner quotes, while CommandArg removes them. CountCommandArgs leaves argument 0 out,
    // and asking past the last argument gives an empty string.
    SetCommandLineA("\"C:\\Program Files\\setup.exe\"   /SL \"D:\\my files\\setup.exe\" 1234 5678");
    EXPECT_EQ(CommandLineRest(), "/SL \"D:\\my files\\setup.exe\" 1234 5678");
    EXPECT_EQ(CountCommandArgs(), 4);
    EXPECT_EQ(CommandArg(1), "/SL");
    EXPECT_EQ(CommandArg(2), "D:\\my files\\setup.exe");
    EXPECT_EQ(CommandArg(4), "5678");
    EXPECT_EQ(CommandArg(5), "");

    struct Case {
        std::string text;
        std::vector<std::string> args;
    };
    // Empty quoted pairs are skipped rather than returned as empty arguments. Quotes can open and
    // close inside a word ("a\"b c\"d" gives "ab cd"), and an unclosed quote runs to the end. Tab,
    // CR and LF separate arguments. Text longer than 4096 characters is cut into 4096-character
    // pieces: 5000 gives 4096 + 904, and 4097 gives 4096 + 1.
    const Case cases[] = {
        {"  \"\" \"\"  /DIR=x", {"/DIR=x"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"open ended", {"open ended"}},
        {"\t\r\nx", {"x"}},
        {"\"" + std::string(5000, 'q') + "\"", {std::string(4096, 'q'), std::string(904, 'q')}},
        {std::string(4097, 'w'), {std::string(4096, 'w'), "w"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        size_t pos = 0;
        // An empty result ends the loop, so an empty string is how ScanNextArg signals that no
        // arguments are left.
        for (std::string a; !(a = ScanNextArg(c.text, pos)).empty();) got.push_back(a);
        EXPECT_EQ(got, c.args) << c.text.substr(0, 40);
    }
    // With an empty command line, argument 0 still comes from the configured ModuleFileName, and
    // the count is 0.
    Boot("[System]\nModuleFileName=D:\\SETUP.EXE\n");
    SetCommandLineA("");
    EXPECT_EQ(CommandArg(0), "D:\\SETUP.EXE");
    EXPECT_EQ(CountCommandArgs(), 0);
}

TEST_F(HelpersTest, RegistryReaders) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", KEY_ALL_ACCESS,
                              &key, nullptr),
              0);
    auto set = [&](const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(RegSetValueExA(key, name, type, reinterpret_cast<const uint8_t*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  0);
    };
    set("ProgramFilesDir", REG_SZ, std::string("C:\\Program Files\0", 17));
    set("CommonFilesDir", REG_EXPAND_SZ, std::string("%ProgramFiles%\\Common\0", 22));
    set("One", REG_SZ, std::string("\0", 1));
    set("Number", REG_DWORD, std::string("\1\0\0\0", 4));
    // ReadRegText takes string types only and drops the terminating zero, so a value holding just
    // a zero byte reads as "" with success. A REG_DWORD value or a missing value gives false.
    std::string text;
    EXPECT_TRUE(ReadRegText(key, "One", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(ReadRegText(key, "Number", text));
    EXPECT_FALSE(ReadRegText(key, "Missing", text));
    EXPECT_EQ(ProgramFilesFromRegistry(), "C:\\Program Files");
    // A REG_EXPAND_SZ value is returned as stored, with %ProgramFiles% left in place.
    EXPECT_EQ(CommonFilesFromRegistry(), "%ProgramFiles%\\Common");  // not expanded

    EXPECT_TRUE(HasRegValue(key, "Number"));
    EXPECT_FALSE(HasRegValue(key, "Missing"));
    // An empty name asks for the key's default value, which counts only after it has been set.
    EXPECT_FALSE(HasRegValue(key, ""));
    set("", REG_SZ, std::string("default\0", 8));
    EXPECT_TRUE(HasRegValue(key, ""));
    RegCloseKey(key);

    // After booting as version 3.51, the Explorer shell check is false, and both the special
    // folder path and the program files folder come back empty.
    Boot("[System]\nVersion=3.51\n");  // the old shell: no shell folders, no CurrentVersion values
    EXPECT_FALSE(ExplorerShell());
    EXPECT_EQ(SpecialFolderPath(CSIDL_PROGRAMS), "");
    EXPECT_EQ(ProgramFilesFromRegistry(), "");
}

// Three levels of subkeys under Software\Del are removed in one call. A second call on the key,
// now gone, returns false.
TEST_F(HelpersTest, DeleteRegKeyTreeRemovesEveryLevelOnNt) {
    HKEY key = 0;
    for (const char* sub : {"Software\\Del\\A\\A1", "Software\\Del\\A\\A2", "Software\\Del\\B"}) {
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, sub, KEY_ALL_ACCESS, &key, nullptr), 0);
        RegCloseKey(key);
    }
    EXPECT_TRUE(DeleteRegKeyTree(HKEY_CURRENT_USER, "Software\\Del"));
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Del", 0, KEY_READ, &key), 0);
    EXPECT_FALSE(DeleteRegKeyTree(HKEY_CURRENT_USER, "Software\\Del"));
}

// Administrator rights come from the boot configuration. Admin=0 denies them unless Platform=95,
// where HasAdminRights is true regardless.
TEST_F(HelpersTest, AdministratorCheckComesFromTheConfiguration) {
    EXPECT_TRUE(HasAdminRights());
    Boot("[System]\nAdmin=0\n");
    EXPECT_FALSE(HasAdminRights());
    Boot("[System]\nPlatform=95\nAdmin=0\n");
    EXPECT_TRUE(HasAdminRights());
}

// The answer registered for "Question" answers the box "Question?", so answers are not matched on
// the whole text only. Each BOX journal line holds caption, icon, buttons, text and the answer
// given. An empty caption takes the kind's default: BoxError gives "Error" with the warning icon,
// and BoxInfo gives "Information".
TEST_F(HelpersTest, MessageBoxesTakeTheirKindsDefaultCaption) {
    prompts_->addAnswer("Retry me", "Retry");
    prompts_->addAnswer("Question", "No");
    EXPECT_EQ(ModalMessageBox("Retry me", "", BoxError, MB_ABORTRETRYIGNORE), IDRETRY);
    EXPECT_EQ(ModalMessageBox("Question?", "Dotaz", BoxConfirm, MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(ModalMessageBoxFmt(MB_OK, BoxInfo, "", "Disk %d", 2), IDOK);
    auto boxes = JournalLines("BOX");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "BOX\tError\twarning\tAbort,Retry,Ignore\tRetry me\tRetry");
    EXPECT_EQ(boxes[1], "BOX\tDotaz\tquestion\tYes,No\tQuestion?\tNo");
    EXPECT_EQ(boxes[2], "BOX\tInformation\tinformation\tOK\tDisk 2\tOK");

    // The guard's before and after callbacks each run once around the box, even when no answer is
    // registered and the box throws EUnansweredPrompt. Setting an empty guard afterwards keeps it
    // from reaching later tests.
    int before = 0, after = 0;
    SetModalBoxGuard({[&] { ++before; }, [&] { ++after; }});
    EXPECT_THROW(ModalMessageBox("Nobody answers", "", BoxCritical, MB_YESNO), zuv::EUnansweredPrompt);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    SetModalBoxGuard({});

    // StopStartup shows an error box with OK only, then throws EAbort.
    EXPECT_THROW(StopStartup("Konec."), EAbort);
    EXPECT_EQ(JournalLines("BOX").back(), "BOX\tError\terror\tOK\tKonec.\tOK");
}

// With the last argument false, RunCommand throws on a failed command; with true, it returns false
// instead. The group is created twice before an item is added, and the GROUPS item then lists
// "Zuv" once, ending in CRLF.
TEST_F(HelpersTest, DdeClientCreatesListsAndDeletesAGroup) {
    TDDE dde;
    HSZ progman = dde.MakeStringHandle("PROGMAN");
    HCONV conv = dde.OpenConversation(progman, progman);
    dde.RunCommand(conv, "[CreateGroup(\"Zuv\")][ShowGroup(\"Zuv\",5)]", false);
    dde.RunCommand(conv, "[CreateGroup(\"Zuv\")][AddItem(C:\\Zuv\\zuv.exe,\"Zuv\",,,,,,,)]", false);

    HSZ groupsItem = dde.MakeStringHandle("GROUPS");
    HDDEDATA data = 0;
    const uint8_t* p = nullptr;
    DWORD size = 0;
    dde.FetchData(conv, groupsItem, CF_TEXT, data, p, size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p)), "Zuv\r\n");
    dde.ReleaseData(data);

    EXPECT_FALSE(dde.RunCommand(conv, "[ReplaceItem(\"Nothing\")]", true));
    try {
        dde.RunCommand(conv, "[DeleteGroup(\"Nothing\")]", false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "DDE: Příkaz nebyl úspěšný");
    }
    // After the group is deleted, asking for it as an item fails with code 16394.
    // CloseConversation and DropStringHandle set the handles passed to them to zero. Opening a
    // conversation with a service other than PROGMAN fails with code 16394.
    dde.RunCommand(conv, "[ShowGroup(\"Zuv\",5)][DeleteItem(\"Zuv\")][DeleteGroup(\"Zuv\")]", false);
    EXPECT_TRUE(ProgmanGroups().empty());
    try {
        dde.FetchData(conv, dde.MakeStringHandle("Zuv"), CF_TEXT, data, p, size);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "DDE: Chyba během požadavku na transakci (code: 16393)");
    }
    dde.CloseConversation(conv);
    EXPECT_EQ(conv, 0u);
    dde.DropStringHandle(progman);
    EXPECT_EQ(progman, 0u);

    HSZ other = dde.MakeStringHandle("WINWORD");
    try {
        dde.OpenConversation(other, other);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "DDE: Nelze otevřít DDE spojení (code: 16394)");
    }
}

// A name rejected here would otherwise end the quoted argument or the command line: a double
// quote, CR, LF or tab. RequireSafeDdeName throws with the refused name appended to its message.
TEST(DdeNames, CharactersThatWouldChangeACommandAreRefused) {
    // Inside the double quotes of a command, parentheses, brackets and commas are plain text.
    for (const char* good : {"Zuv (nástroje), verze 1", "Příslušenství", "Zuv [beta]", "a)]["})
        EXPECT_TRUE(IsSafeDdeName(good)) << good;
    for (const char* bad : {"a\"b", "x)][DeleteGroup(\"Main", "a\r\nb", "tab\there"})
        EXPECT_FALSE(IsSafeDdeName(bad)) << bad;
    try {
        RequireSafeDdeName("Zuv\")][DeleteGroup(\"Main");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "DDE: Název obsahuje znaky, které nelze předat Program Manageru: Zuv\")][DeleteGroup(\"Main");
    }
}

// The folder may be given with or without a trailing backslash. Each name is "qk-", five
// characters and the extension, and it is created on disk at once, so the second call cannot get
// the same name. The Folder kind creates a folder instead, and a missing parent folder throws.
TEST_F(HelpersTest, FreshTempNamesAreTakenExclusively) {
    std::string a = MakeFreshTempName("C:\\WINDOWS\\TEMP", ".tmp");
    std::string b = MakeFreshTempName("C:\\WINDOWS\\TEMP\\", ".tmp");
    EXPECT_NE(a, b);
    for (const std::string& n : {a, b}) {
        EXPECT_EQ(n.rfind("C:\\WINDOWS\\TEMP\\qk-", 0), 0u) << n;
        EXPECT_EQ(n.size(), std::string("C:\\WINDOWS\\TEMP\\qk-XXXXX.tmp").size());
        EXPECT_EQ(n.substr(n.size() - 4), ".tmp");
        EXPECT_TRUE(IsExistingPath(n));
        EXPECT_FALSE(IsExistingFolder(n));
    }
    std::string folder = MakeFreshTempName("C:\\WINDOWS\\TEMP", ".tmp", TFreshKind::Folder);
    EXPECT_TRUE(IsExistingFolder(folder));
    EXPECT_THROW(MakeFreshTempName("C:\\no\\such\\folder", ".tmp"), Exception);
}

// On the default platform, each call adds a pending rename in call order, and an empty target
// stays empty in the list. A source that does not exist throws, with code 2 in the message.
TEST_F(HelpersTest, RestartReplaceOnNtIsADelayedMove) {
    zuvtest::WriteFile(DriveC("WINDOWS/new.dll"), "v2");
    RestartReplace("C:\\WINDOWS\\new.dll", "C:\\WINDOWS\\SYSTEM32\\old.dll");
    RestartReplace("C:\\WINDOWS\\new.dll", "");
    auto pending = PendingRenames();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].Target, "C:\\WINDOWS\\SYSTEM32\\old.dll");
    EXPECT_EQ(pending[1].Target, "");
    try {
        RestartReplace("C:\\WINDOWS\\missing.dll", "C:\\x.dll");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "MoveFileEx selhala; code 2");
    }
}

// One WININIT.INI case: the file's text before the call (nullptr when there is no file) and the
// exact text expected after it.
struct WinInitCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* after;
};

class RestartReplace95 : public HelpersTest, public ::testing::WithParamInterface<WinInitCase> {};

// Booted as Platform=95, the replacement is written as "target=source" into WININIT.INI. No qk-
// temporary file may be left in the Windows folder afterwards.
TEST_P(RestartReplace95, AddsTheLineToTheRenameSection) {
    Boot("[System]\nPlatform=95\n");
    const WinInitCase& c = GetParam();
    if (c.before) zuvtest::WriteFile(DriveC("WINDOWS/WININIT.INI"), c.before);
    RestartReplace("C:\\WINDOWS\\qk-1.tmp", "C:\\WINDOWS\\SYSTEM\\x.dll");
    EXPECT_EQ(zuvtest::ReadFile(DriveC("WINDOWS/WININIT.INI")), c.after);
    for (const auto& e : fs::directory_iterator(DriveC("WINDOWS")))
        EXPECT_EQ(e.path().filename().string().rfind("qk-", 0), std::string::npos) << "left " << e.path();
}

// A missing file is created with a lowercase [rename] section. An existing [Rename] is found
// without regard to case, and the line goes at its end, before the next header, even an indented
// one. Without that section, one is added at the end of the file.
INSTANTIATE_TEST_SUITE_P(
    WinInit, RestartReplace95,
    ::testing::Values(
        WinInitCase{"no_file", nullptr, "[rename]\r\nC:\\WINDOWS\\SYSTEM\\x.dll=C:\\WINDOWS\\qk-1.tmp\r\n"},
        WinInitCase{"rename_then_other", "[Rename]\r\nNUL=C:\\a.tmp\r\n  [other]\r\nk=v\r\n",
                    "[Rename]\r\nNUL=C:\\a.tmp\r\nC:\\WINDOWS\\SYSTEM\\x.dll=C:\\WINDOWS\\qk-1.tmp\r\n  [other]\r\nk=v\r\n"},
        WinInitCase{"without_rename", "[other]\r\nk=v\r\n",
                    "[other]\r\nk=v\r\n[rename]\r\nC:\\WINDOWS\\SYSTEM\\x.dll=C:\\WINDOWS\\qk-1.tmp\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// When WININIT.INI is read-only, RestartReplace throws and leaves the file byte for byte as it
// was, with no temporary file left beside it.
TEST_F(HelpersTest, RestartReplaceOn95LeavesAReadOnlyWinInitAlone) {
    Boot("[System]\nPlatform=95\n");
    zuvtest::WriteFile(DriveC("WINDOWS/WININIT.INI"), "[rename]\r\n");
    ASSERT_TRUE(SetFileAttributesA("C:\\WINDOWS\\WININIT.INI", FILE_ATTRIBUTE_READONLY));
    EXPECT_THROW(RestartReplace("C:\\a.tmp", "C:\\b.dll"), Exception);
    EXPECT_EQ(zuvtest::ReadFile(DriveC("WINDOWS/WININIT.INI")), "[rename]\r\n");
    for (const auto& e : fs::directory_iterator(DriveC("WINDOWS")))
        EXPECT_EQ(e.path().filename().string().rfind("qk-", 0), std::string::npos);
}

// With a pattern, only a.tmp goes: b.txt does not match, and c.tmp, read-only and in a subfolder,
// stays. Without file deletion, the non-empty folder cannot be removed, so the call is false. With
// the remover set, every file goes, the read-only one too, and folders are removed deepest first,
// each through the remover with the context passed on.
TEST_F(HelpersTest, RemoveFolderTreeClearsReadOnlyAndRecurses) {
    fs::create_directories(DriveC("App/sub/deeper"));
    for (const char* f : {"App/a.tmp", "App/b.txt", "App/sub/c.tmp", "App/sub/deeper/d.txt"})
        zuvtest::WriteFile(DriveC(f), "x");
    ASSERT_TRUE(SetFileAttributesA("C:\\App\\sub\\c.tmp", FILE_ATTRIBUTE_READONLY));

    EXPECT_TRUE(RemoveFolderTree("C:\\App\\*.tmp", false, true, nullptr, nullptr, false));
    EXPECT_FALSE(fs::exists(DriveC("App/a.tmp")));
    EXPECT_TRUE(fs::exists(DriveC("App/b.txt")));
    EXPECT_TRUE(fs::exists(DriveC("App/sub/c.tmp")));

    EXPECT_FALSE(RemoveFolderTree("C:\\App", true, false, nullptr, nullptr, false));  // not empty
    std::vector<std::string> removed;
    TFolderRemover remover = [&](const std::string& folder, void* ctx) {
        EXPECT_EQ(ctx, &removed);
        removed.push_back(folder);
        return RemoveDirectoryA(folder);
    };
    EXPECT_TRUE(RemoveFolderTree("C:\\App", true, true, &removed, remover, true));
    EXPECT_FALSE(fs::exists(DriveC("App")));
    EXPECT_EQ(removed, (std::vector<std::string>{"C:\\App\\sub\\deeper", "C:\\App\\sub", "C:\\App"}));
}

// One shared-use count case: the value's type and bytes before the call (REG_NONE means no value),
// whether the file existed before, and the expected type and bytes after.
struct SharedCase {
    const char* name;
    DWORD type;  // REG_NONE: no value yet
    std::string stored;
    bool existed;
    DWORD typeAfter;
    std::string after;
};

class SharedCount : public HelpersTest, public ::testing::WithParamInterface<SharedCase> {};

// The value named by the file's full path under SharedDllsKey is raised by one. size is reset to
// the buffer's 16 bytes before the query so the whole stored value can be read back.
TEST_P(SharedCount, RaisesTheCountInItsStoredType) {
    const SharedCase& c = GetParam();
    const char* file = "C:\\WINDOWS\\SYSTEM32\\shared.dll";
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, SharedDllsKey, KEY_ALL_ACCESS, &key, nullptr), 0);
    if (c.type != REG_NONE)
        RegSetValueExA(key, file, c.type, reinterpret_cast<const uint8_t*>(c.stored.data()),
                       static_cast<DWORD>(c.stored.size()));
    AddSharedFileUse(file, c.existed);
    DWORD type = 0, size = 16;
    uint8_t data[16];
    ASSERT_EQ(RegQueryValueExA(key, file, &type, data, &size), 0);
    EXPECT_EQ(type, c.typeAfter);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), c.after);
    RegCloseKey(key);
}

// With no value, counting starts at 1, or at 2 when the file existed before, which counts the
// earlier user. Text "3" becomes text "4", and a 2-byte binary 2 becomes a 4-byte binary 3.
// Non-numeric text, text beyond 32 bits and a 5-byte binary are replaced by a DWORD 1. A DWORD of
// -1 with the file existing gives 2, as if no value had been stored.
INSTANTIATE_TEST_SUITE_P(
    Counts, SharedCount,
    ::testing::Values(SharedCase{"new_file", REG_NONE, "", false, REG_DWORD, std::string("\1\0\0\0", 4)},
                      SharedCase{"uncounted_existing", REG_NONE, "", true, REG_DWORD, std::string("\2\0\0\0", 4)},
                      SharedCase{"text_three", REG_SZ, std::string("3\0", 2), true, REG_SZ, std::string("4\0", 2)},
                      SharedCase{"binary_two_bytes", REG_BINARY, std::string("\2\0", 2), false, REG_BINARY,
                                 std::string("\3\0\0\0", 4)},
                      SharedCase{"dword", REG_DWORD, std::string("\7\0\0\0", 4), false, REG_DWORD,
                                 std::string("\x8\0\0\0", 4)},
                      SharedCase{"text_not_a_number", REG_SZ, std::string("abc\0", 4), false, REG_DWORD,
                                 std::string("\1\0\0\0", 4)},
                      SharedCase{"text_beyond_32_bits", REG_SZ, std::string("9223372036854775807\0", 20), false,
                                 REG_DWORD, std::string("\1\0\0\0", 4)},
                      SharedCase{"negative", REG_DWORD, std::string("\xff\xff\xff\xff", 4), true, REG_DWORD,
                                 std::string("\2\0\0\0", 4)},
                      SharedCase{"binary_five_bytes", REG_BINARY, std::string("\5\0\0\0\0", 5), false, REG_DWORD,
                                 std::string("\1\0\0\0", 4)}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments are split as a command line, so "second arg" arrives as one argument. The call
// waits for the script to finish and runs the step callback at least once while waiting. The
// relative ran.txt is expected in C:\App, with the working folder given as empty. A missing
// program gives false, with ERROR_FILE_NOT_FOUND in error.
TEST_F(HelpersTest, LaunchProgramRunsAndWaits) {
    fs::create_directories(DriveC("App"));
    zuvtest::WriteFile(DriveC("App/run.sh"), "#!/bin/sh\nsleep 0.1\necho \"$1|$2\" > ran.txt\n");
    fs::permissions(DriveC("App/run.sh"), fs::perms::owner_all);
    DWORD error = 0;
    int steps = 0;
    ASSERT_TRUE(LaunchProgram("C:\\App\\run.sh", "first \"second arg\"", "", error, [&] { ++steps; }, true));
    EXPECT_EQ(zuvtest::ReadFile(DriveC("App/ran.txt")), "first|second arg\n");
    EXPECT_GT(steps, 0);
    EXPECT_FALSE(LaunchProgram("C:\\App\\missing.exe", "", "", error, nullptr, true));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

// The true flag is read back as SW_SHOWMINNOACTIVE, and the description, target, arguments,
// working folder, icon file and icon index all survive the round trip. Writing over a read-only
// shortcut throws, with code 5 in the message.
TEST_F(HelpersTest, ShortcutFilesCarryTheirFields) {
    fs::create_directories(DriveC("Links"));
    WriteShortcutFile("C:\\Links\\Zuv.lnk", "Zuv", "C:\\Zuv\\zuv.exe", true, 2, "C:\\Zuv\\zuv.ico", "C:\\Zuv", "/min");
    TShellLink link;
    ASSERT_TRUE(LoadShellLink("C:\\Links\\Zuv.lnk", link));
    EXPECT_EQ(link.Target, "C:\\Zuv\\zuv.exe");
    EXPECT_EQ(link.Arguments, "/min");
    EXPECT_EQ(link.WorkingDirectory, "C:\\Zuv");
    EXPECT_EQ(link.IconFile, "C:\\Zuv\\zuv.ico");
    EXPECT_EQ(link.IconIndex, 2);
    EXPECT_EQ(link.ShowCommand, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(link.Description, "Zuv");
    ASSERT_TRUE(SetFileAttributesA("C:\\Links\\Zuv.lnk", FILE_ATTRIBUTE_READONLY));
    try {
        WriteShortcutFile("C:\\Links\\Zuv.lnk", "Zuv", "C:\\other.exe", false, 0, "", "", "");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "IPersistFile::Save selhala; code 5");
    }
}

}  // namespace
