// File placement and shortcuts: a two-disk setup, the overwrite and version rules as one table,
// the replacement at restart of a file in use, shell links and Program Manager commands, and the
// rollback of links and replaced files after a late failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

#include "setup/winsys/dde.h"
#include "setup/winsys/files.h"
#include "setup/winsys/machine.h"
#include "setup/winsys/shell.h"
#include "tests/setup/install_fixture.h"

using namespace zuv::setup;
using namespace zuv::winsys;
using zuvtest::ReadFile;
using zuvtest::WriteFile;

namespace {

const std::string Header = R"(
[Setup]
ProductTitle = Zuv
VersionedTitle = Zuv 1.0
DefaultTargetDir = {pf}\Zuv
DefaultMenuGroup = Zuv
HeaderFlags = CreateTargetDir NoFolderExistsWarning
)";

std::string Versioned(int major) {
    VS_FIXEDFILEINFO info;
    info.dwFileVersionMS = static_cast<uint32_t>(major) << 16;
    return BuildVersionResource(info);
}

class Files : public zuvtest::InstallMachine {
protected:
    // Setup data of one 40,000-byte file split over "DISK1" and "DISK2" in a new media
    // folder; returns the file's bytes.
    std::string WriteTwoDiskSetup(unsigned seed) {
        media_ = std::make_unique<zuvtest::TempDir>();
        std::string big;
        std::mt19937 random(seed);
        // Each call to the mt19937 yields 32 bits and the cast keeps only the low byte; the same
        // seed always gives the same 40,000 bytes, so a failing run can be repeated.
        for (int i = 0; i < 40000; ++i) big += static_cast<char>(random());
        auto d = zuv::mksetup::ParseDescription(Header + "[Setup]\nDiskSize = 30000\nDiskFolders = yes\n"
                                                         "[File]\nTargetName = {app}\\a.bin\nData = x\n",
                                                ".");
        // The file's bytes are set on the parsed record, so they never pass through the
        // description's text syntax.
        d.Files[0].Data = big;
        // Only the DISK1 folder is named here; with DiskFolders on, the second part lands in a
        // sibling DISK2 folder, as the next test checks.
        zuv::mksetup::WriteSetup(d, (media_->path() / "DISK1").string());
        return big;
    }
};

TEST_F(Files, TwoDiskSetupFindsTheSecondPartInItsDiskFolder) {
    const std::string big = WriteTwoDiskSetup(7);
    ASSERT_TRUE(std::filesystem::exists(media_->path() / "DISK2" / "SETUP.2"));
    // Drive D is mapped to the media folder and the module path points into D:\DISK1, so setup
    // looks for its parts beside that folder.
    Boot("[System]\nModuleFileName=D:\\DISK1\\SETUP.EXE\n[Drives]\nD=" + media_->str() + "\n");
    AnswerPages();
    EXPECT_EQ(RunSetup("D:\\DISK1\\SETUP.EXE"), ExitInstalled);
    EXPECT_EQ(ReadFile(DriveC("Apps/Zuv/a.bin")), big);
}

TEST_F(Files, DiskNotFoundIsAskedForAndTakenFromTheAnsweredFolder) {
    const std::string big = WriteTwoDiskSetup(11);
    // With DISK2 renamed, the second part is not where setup expects it, so it must ask; the
    // answer below names the renamed folder through drive D.
    std::filesystem::rename(media_->path() / "DISK2", media_->path() / "Jinde");
    Boot("[System]\nModuleFileName=D:\\DISK1\\SETUP.EXE\n[Drives]\nD=" + media_->str() + "\n");
    AnswerPages();
    prompts_->addAnswer("Instalace vyžaduje další disketu", "D:\\Jinde");
    EXPECT_EQ(RunSetup("D:\\DISK1\\SETUP.EXE"), ExitInstalled);
    // No answer left over proves the disk prompt was really shown and answered.
    EXPECT_EQ(prompts_->unusedAnswers(), 0u);
    EXPECT_EQ(ReadFile(DriveC("Apps/Zuv/a.bin")), big);
}

// One row of the overwrite table: answers pair a piece of a prompt's text with the button pressed,
// and replaced says whether the new bytes must end up in the file.
struct OverwriteCase {
    const char* name;
    std::string existing;  // bytes of the file already there
    std::string record;    // the [File] record's extra lines
    std::vector<std::pair<std::string, std::string>> answers;
    bool replaced;
};

class Overwrite : public zuvtest::InstallMachine, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, FollowsTheRules) {
    const OverwriteCase& c = GetParam();
    Media(Header + "[File]\nTargetName = {app}\\a.dll\nData = \"new\"\n" + c.record);
    std::filesystem::create_directories(DriveC("Apps/Zuv"));
    WriteFile(DriveC("Apps/Zuv/a.dll"), c.existing);
    // The test looks for the word ReadOnly in the record text; the cases put it on a line starting
    // with #, and chmod 0444 makes the host file read-only before setup runs.
    if (c.record.find("ReadOnly") != std::string::npos) chmod(DriveC("Apps/Zuv/a.dll").c_str(), 0444);
    AnswerPages();
    for (const auto& [p, a] : c.answers) prompts_->addAnswer(p, a);
    EXPECT_EQ(RunSetup(), ExitInstalled);
    EXPECT_EQ(prompts_->unusedAnswers(), 0u);
    // Expects either the record's "new" bytes or the existing bytes untouched, with no mix of the
    // two.
    EXPECT_EQ(ReadFile(DriveC("Apps/Zuv/a.dll")), c.replaced ? "new" : c.existing);
}

// Versioned(1) and Versioned(3) lie below and above the record's 2.0; Versioned(2) equals it and
// is skipped; plain bytes carry no version resource, so only the overwrite rule, the ask flag or
// the read-only answer decides.
INSTANTIATE_TEST_SUITE_P(
    Rules, Overwrite,
    ::testing::Values(
        OverwriteCase{"OlderIsReplaced", Versioned(1), "Version = 2.0.0.0\n", {}, true},
        OverwriteCase{"NewerKeptWhenAnsweredYes", Versioned(3), "Version = 2.0.0.0\n", {{"novější", "Yes"}}, false},
        OverwriteCase{"NewerReplacedWhenAnsweredNo", Versioned(3), "Version = 2.0.0.0\n", {{"novější", "No"}}, true},
        OverwriteCase{"NewerKeptSilently", Versioned(3), "Version = 2.0.0.0\nOverwriteRule = KeepNewerSilently\n", {}, false},
        OverwriteCase{"SameVersionSkipped", Versioned(2), "Version = 2.0.0.0\n", {}, false},
        OverwriteCase{"NoVersionReplaced", "plain old", "", {}, true},
        OverwriteCase{"OnlyIfMissingKeeps", "plain old", "OverwriteRule = OnlyIfMissing\n", {}, false},
        OverwriteCase{"AskBeforeOverwriteNo", "plain old", "FileFlags = AskBeforeOverwrite\n", {{"Soubor již existuje", "No"}}, false},
        OverwriteCase{"ReadOnlyRetryReplaced", "plain old", "# ReadOnly\n", {{"read-only", "Retry"}}, true},
        OverwriteCase{"ReadOnlyIgnoreKept", "plain old", "# ReadOnly\n", {{"read-only", "Ignore"}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Who holds the target while the installer runs: the installer itself (a file it keeps open
// denying writes), or another process holding a lock on it, as a running program does.
class THolder {
public:
    // The virtual destructor lets the unique_ptr<THolder> from a case run the derived destructor,
    // which drops the hold when the test resets it.
    virtual ~THolder() = default;
};

class TInstallerHolds : public THolder {
public:
    // The file is opened inside the emulated machine with writes denied, so setup finds it in use;
    // the hold lasts as long as file_.
    explicit TInstallerHolds(const std::string& winPath) { EXPECT_TRUE(file_.Open(winPath, TWinFile::Mode::ReadDenyWrite)); }

private:
    TWinFile file_;
};

// A child process that locks the file exclusively and keeps the lock until its pipe closes.
class TProcessLocks : public THolder {
public:
    // Two pipes: the child reports on ready whether it took the lock, and it waits on release
    // until the parent closes its write end, which makes read return 0.
    explicit TProcessLocks(const std::string& hostPath) {
        int ready[2], release[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            int fd = ::open(hostPath.c_str(), O_RDONLY);
            // 'L' is sent only when both open and flock succeeded; anything else sends 'E', which
            // fails the parent's check instead of hanging.
            char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'L' : 'E';
            // _exit rather than exit, so the forked copy runs no destructors or test-framework
            // exit handlers of the parent's state.
            if (::write(ready[1], &c, 1) != 1) ::_exit(1);
            while (::read(release[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char c = 0;
        // Blocks until the child has answered, so setup never starts before the lock is held.
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'L');
        ::close(ready[0]);
    }
    // Closing release_ gives the child end-of-file; it exits, its descriptor and with it the flock
    // are released, and waitpid reaps it before the test goes on.
    ~TProcessLocks() override {
        ::close(release_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

struct InUseCase {
    const char* name;
    // Builds the holder from the target's Windows path and its host path; each holder uses only
    // one of the two.
    std::function<std::unique_ptr<THolder>(const std::string& winPath, const std::string& hostPath)> hold;
};

class TargetInUse : public zuvtest::InstallMachine, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(TargetInUse, IsReplacedAtRestart) {
    Media(Header + "[File]\nTargetName = {app}\\a.dll\nData = \"new\"\nFileFlags = ReplaceAtReboot\n");
    std::filesystem::create_directories(DriveC("Apps/Zuv"));
    WriteFile(DriveC("Apps/Zuv/a.dll"), "old");
    // The hold is taken before setup runs and kept for the whole run.
    auto held = GetParam().hold("C:\\Apps\\Zuv\\a.dll", DriveC("Apps/Zuv/a.dll").string());
    AnswerPages();
    // Declining the offered restart leaves the scheduled rename pending, so it can be inspected
    // below.
    prompts_->addAnswer("Instalace je dokončena", "No");  // the restart offered
    EXPECT_EQ(RunSetup(), ExitInstalled);
    // The hold is dropped before the file is read, so the old contents are checked with nothing
    // locking them.
    held.reset();
    EXPECT_EQ(ReadFile(DriveC("Apps/Zuv/a.dll")), "old");
    const auto pending = PendingRenames();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].Target, "C:\\Apps\\Zuv\\a.dll");
    // The rename's source is a Windows path on C:; dropping its first three characters, "C:\", and
    // turning backslashes into slashes gives the relative path DriveC expects, e.g.
    // "C:\Apps\Zuv\n.tmp" becomes "Apps/Zuv/n.tmp".
    std::string waiting = pending[0].Source.substr(3);
    std::replace(waiting.begin(), waiting.end(), '\\', '/');
    EXPECT_EQ(ReadFile(DriveC(waiting)), "new");  // the new file waits beside it
    // Exactly one RESTARTREPLACE journal entry is expected for the one file scheduled.
    EXPECT_EQ(JournalLines("RESTARTREPLACE").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, TargetInUse,
    ::testing::Values(InUseCase{"HeldByTheInstaller",
                                [](const std::string& winPath, const std::string&) -> std::unique_ptr<THolder> {
                                    return std::make_unique<TInstallerHolds>(winPath);
                                }},
                      InUseCase{"LockedByAnotherProcess",
                                [](const std::string&, const std::string& hostPath) -> std::unique_ptr<THolder> {
                                    return std::make_unique<TProcessLocks>(hostPath);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Files, DamagedDataIsNotPlaced) {
    Media(Header + "[File]\nTargetName = {app}\\a.txt\nData = \"some text that packs\"\n");
    std::string part = ReadFile(MediaFile("SETUP.1"));
    // Flips the bits of the byte six from the end of the part, which the setup part holds inside
    // the file's packed stream.
    part[part.size() - 6] ^= 0x55;  // inside the stream
    WriteFile(MediaFile("SETUP.1"), part);
    AnswerPages();
    prompts_->addAnswer("Zdrojový soubor je porušen", "Ignore");
    EXPECT_EQ(RunSetup(), ExitInstalled);
    EXPECT_FALSE(std::filesystem::exists(DriveC("Apps/Zuv/a.txt")));
    // The target folder exists but is empty, so neither the target nor any partly written file
    // remains after the ignored error.
    EXPECT_TRUE(std::filesystem::is_empty(DriveC("Apps/Zuv")));  // no temporary file left
}

TEST_F(Files, ShellLinkCarriesItsFields) {
    Media(Header + "[Shortcut]\nShortcutPath = {group}\\Zuv\nTargetFile = {app}\\Zuv.exe\nArguments = /min\n"
                   "StartFolder = {app}\nIconFile = {app}\\Zuv.ico\nIconNumber = 2\nShortcutFlags = StartMinimized\n");
    AnswerPages("C:\\Apps\\Zuv", "Zuv");
    EXPECT_EQ(RunSetup(), ExitInstalled);
    TShellLink link;
    // The link's name is the last part of ShortcutPath plus ".lnk", placed in the all-users
    // program folder under the group.
    ASSERT_TRUE(LoadShellLink("C:\\WINDOWS\\Profiles\\All Users\\Start Menu\\Programs\\Zuv\\Zuv.lnk", link));
    EXPECT_EQ(link.Target, "C:\\Apps\\Zuv\\Zuv.exe");
    EXPECT_EQ(link.Arguments, "/min");
    EXPECT_EQ(link.WorkingDirectory, "C:\\Apps\\Zuv");
    EXPECT_EQ(link.IconFile, "C:\\Apps\\Zuv\\Zuv.ico");
    EXPECT_EQ(link.IconIndex, 2);
    // StartMinimized is expected to show up as SW_SHOWMINNOACTIVE in the link.
    EXPECT_EQ(link.ShowCommand, SW_SHOWMINNOACTIVE);
    // With no description in the record, the link's description equals the shortcut's name.
    EXPECT_EQ(link.Description, "Zuv");
}

// A link and the program information file beside it are logged as two strings each: the file
// and an empty temporary file, nothing more.
TEST_F(Files, LinkRecordsOfTheUninstallLogAreTwoStringsEach) {
    // The [File] record flagged IsUninstaller ignores its TargetName; the shortcut goes straight
    // into {app}, which is C:\Z here.
    Media(Header + "[Setup]\nHeaderFlags = CreateTargetDir NoFolderExistsWarning MakeUninstaller\n"
                   "[File]\nTargetName = ignored\nData = u\nFileFlags = IsUninstaller\n"
                   "[Shortcut]\nShortcutPath = {app}\\Zuv\nTargetFile = {app}\\Zuv.exe\n");
    AnswerPages("C:\\Z", "Zuv");
    ASSERT_EQ(RunSetup(), ExitInstalled);
    // The uninstall log of the first uninstaller in the folder, unins000.dat.
    const std::string log = ReadFile(DriveC("Z/unins000.dat"));
    // Each record: links 0, extra NotifyShell (0x20), kind 2, payload size 14, the file and an
    // empty string.
    const std::string golden = std::string("\0\0\0\0\0\0\0\0\x20\0\0\0\x02\x0e\0", 15) +
                               std::string("C:\\Z\\Zuv.lnk\0\0", 14) +
                               std::string("\0\0\0\0\0\0\0\0\x20\0\0\0\x02\x0e\0", 15) +
                               std::string("C:\\Z\\Zuv.pif\0\0", 14);
    // find rather than equality, because the log also holds other records around these two.
    EXPECT_NE(log.find(golden), std::string::npos);
}

// The DDE commands sent, with their answers, as the journal shows them.
std::vector<std::string> SentCommands(const std::vector<std::string>& journalLines) {
    std::vector<std::string> commands;
    // Drops everything up to the first tab found at index 4 or later, leaving the command and its
    // answer in the same form AsJournaled builds.
    for (const auto& line : journalLines) commands.push_back(line.substr(line.find('\t', 4) + 1));
    return commands;
}

// Commands with their answers ("command\tanswer") as the journal escapes them.
std::vector<std::string> AsJournaled(const std::vector<std::string>& sent) {
    std::vector<std::string> out;
    for (const std::string& line : sent) {
        const size_t tab = line.find('\t');
        // Only the command is escaped; the tab and the answer are kept as written, matching how
        // the journal stores them.
        out.push_back(zuv::TJournal::escape(line.substr(0, tab)) + line.substr(tab));
    }
    return out;
}

TEST_F(Files, ProgramManagerGetsItsCommands) {
    Media(Header + "[Setup]\nHeaderFlags = CreateTargetDir NoFolderExistsWarning MakeUninstaller\n"
                   "[Shortcut]\nShortcutPath = {group}\\Readme\nTargetFile = {app}\\Readme.txt\n"
                   "[Shortcut]\nShortcutPath = {group}\\Zuv\nTargetFile = {app}\\Zuv.exe\nArguments = /x\n"
                   "IconFile = {app}\\Zuv.ico\nIconNumber = 1\nStartFolder = {app}\nShortcutFlags = StartMinimized\n",
          "Version=3.51\n");
    AnswerPages("C:\\Apps\\Zuv", "Zuv");
    EXPECT_EQ(RunSetup(), ExitInstalled);
    // Expected order: the group is created and shown once, then for each item a ReplaceItem that
    // fails because the item is new, then CreateGroup with AddItem; the uninstaller's item comes
    // last because of MakeUninstaller.
    const std::vector<std::string> sent = {
        "[CreateGroup(\"Zuv\")]\tok",
        "[ShowGroup(\"Zuv\",5)]\tok",
        "[ReplaceItem(\"Readme\")]\tfailed",
        "[CreateGroup(\"Zuv\")][AddItem(C:\\Apps\\Zuv\\Readme.txt,\"Readme\",,,,,)]\tok",
        "[ReplaceItem(\"Zuv\")]\tfailed",
        "[CreateGroup(\"Zuv\")][AddItem(C:\\Apps\\Zuv\\Zuv.exe /x,\"Zuv\",\"C:\\Apps\\Zuv\\Zuv.ico\",1,,,\"C:\\Apps\\Zuv\",,1)]\tok",
        "[ReplaceItem(\"Uninstall Zuv\")]\tfailed",
        "[CreateGroup(\"Zuv\")][AddItem(C:\\Apps\\Zuv\\unins000.exe,\"Uninstall Zuv\",,,,,)]\tok",
    };
    EXPECT_EQ(SentCommands(JournalLines("DDE")), AsJournaled(sent));
}

// Parentheses, brackets and commas are plain text inside the double quotes of a command; a
// program whose path holds them is quoted as a spaced one is.
TEST_F(Files, ProgramManagerTakesNamesWithParenthesesBracketsAndCommas) {
    // The first name holds parentheses and sits in a folder with a space; the second holds
    // brackets and a comma and points at a path holding all three.
    Media(Header + "[Shortcut]\nShortcutPath = {group}\\Zuv (hlavní)\nTargetFile = {app}\\Zuv.exe\nArguments = /x\n"
                   "StartFolder = {app}\n"
                   "[Shortcut]\nShortcutPath = {group}\\Čti [mě], prosím\nTargetFile = C:\\Zuv(1),[2]\\Readme.txt\n",
          "Version=3.51\n");
    // The older shell's folder page refuses parentheses in the folder; the group page takes them.
    AnswerPages("C:\\Program Files\\Zuv", "Zuv (hlavní)");
    EXPECT_EQ(RunSetup(), ExitInstalled);
    const std::vector<std::string> sent = {
        "[CreateGroup(\"Zuv (hlavní)\")]\tok",
        "[ShowGroup(\"Zuv (hlavní)\",5)]\tok",
        "[ReplaceItem(\"Zuv (hlavní)\")]\tfailed",
        "[CreateGroup(\"Zuv (hlavní)\")][AddItem(\"C:\\Program Files\\Zuv\\Zuv.exe\" /x,\"Zuv (hlavní)\",,,,,"
        "\"C:\\Program Files\\Zuv\")]\tok",
        "[ReplaceItem(\"Čti [mě], prosím\")]\tfailed",
        "[CreateGroup(\"Zuv (hlavní)\")][AddItem(\"C:\\Zuv(1),[2]\\Readme.txt\",\"Čti [mě], prosím\",,,,,)]\tok",
    };
    EXPECT_EQ(SentCommands(JournalLines("DDE")), AsJournaled(sent));
    // Besides the commands, Program Manager's resulting state is checked: one group holding both
    // items with the names and command lines as sent.
    const auto groups = ProgmanGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].Name, "Zuv (hlavní)");
    ASSERT_EQ(groups[0].Items.size(), 2u);
    EXPECT_EQ(groups[0].Items[0].Name, "Zuv (hlavní)");
    // The program path is quoted because of its space; the arguments stay outside the quotes.
    EXPECT_EQ(groups[0].Items[0].CommandLine, "\"C:\\Program Files\\Zuv\\Zuv.exe\" /x");
    EXPECT_EQ(groups[0].Items[0].DefaultDir, "C:\\Program Files\\Zuv");
    EXPECT_EQ(groups[0].Items[1].Name, "Čti [mě], prosím");
    // The journal shows this path quoted inside AddItem, but Program Manager stores it without the
    // quotes.
    EXPECT_EQ(groups[0].Items[1].CommandLine, "C:\\Zuv(1),[2]\\Readme.txt");
}

// A group typed with brackets on the older shell's group page is created, shown and filled
// with the brackets inside the commands' quotes; a late failure takes its item and the group
// away again with the same quoting.
TEST_F(Files, ProgramManagerTakesAGroupWithBrackets) {
    struct Case {
        const char* name;
        std::string records;  // after the shortcut
        const char* answer;   // to the failure's box, or nullptr
        int exit;
        std::vector<std::string> after;  // the commands after the installing ones
        size_t groups;
    };
    // The commands every case sends while installing the one shortcut into the bracketed group.
    const std::vector<std::string> installing = {
        "[CreateGroup(\"Zuv [1]\")]\tok",
        "[ShowGroup(\"Zuv [1]\",5)]\tok",
        "[ReplaceItem(\"Zuv\")]\tfailed",
        "[CreateGroup(\"Zuv [1]\")][AddItem(C:\\Apps\\Zuv\\Zuv.exe,\"Zuv\",,,,,)]\tok",
    };
    // The second case adds a registry record that fails late; answered Abort, it ends in
    // ExitFailed, deletes the item and then the group, and leaves no group behind.
    const Case cases[] = {
        {"installed", "", nullptr, ExitInstalled, {}, 1},
        {"taken back", "[Registry]\nRootHive = 0x80000077\nKeyPath = X\n", "Abort", ExitFailed,
         {"[ShowGroup(\"Zuv [1]\",5)][DeleteItem(\"Zuv\")]\tok", "[DeleteGroup(\"Zuv [1]\")]\tok"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Media(Header + "[Shortcut]\nShortcutPath = {group}\\Zuv\nTargetFile = {app}\\Zuv.exe\n" + c.records,
              "Version=3.51\n");
        AnswerPages("C:\\Apps\\Zuv", "Zuv [1]");
        if (c.answer) prompts_->addAnswer("Chyba při vytváření registrů", c.answer);
        EXPECT_EQ(RunSetup(), c.exit);
        // Each case expects the installing commands followed by its own after commands, in that
        // order.
        std::vector<std::string> sent = installing;
        sent.insert(sent.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(SentCommands(JournalLines("DDE")), AsJournaled(sent));
        const auto groups = ProgmanGroups();
        ASSERT_EQ(groups.size(), c.groups);
        // With the group taken back there is nothing left to inspect.
        if (c.groups == 0) continue;
        EXPECT_EQ(groups[0].Name, "Zuv [1]");
        ASSERT_EQ(groups[0].Items.size(), 1u);
        EXPECT_EQ(groups[0].Items[0].Name, "Zuv");
        EXPECT_EQ(groups[0].Items[0].CommandLine, "C:\\Apps\\Zuv\\Zuv.exe");
    }
}

// What a command cannot carry at all fails the installation with the box naming it; nothing
// reaches Program Manager's item list and the machine is as before.
struct RefusedCase {
    const char* name;
    std::string shortcut;  // the [Shortcut] record's lines
    std::string box;
};

class ProgmanRefuses : public zuvtest::InstallMachine, public ::testing::WithParamInterface<RefusedCase> {};

// Each case must fail the whole run, show the box and leave the machine's snapshot unchanged.
TEST_P(ProgmanRefuses, WithTheBoxNamingIt) {
    Media(Header + "[Shortcut]\n" + GetParam().shortcut, "Version=3.51\n");
    const auto before = Snapshot();
    AnswerPages("C:\\Apps\\Zuv", "Zuv");
    EXPECT_EQ(RunSetup(), ExitFailed);
    // The box text is escaped the way the journal stores it, so the case with a tab in the name
    // matches too.
    EXPECT_TRUE(BoxesWith(zuv::TJournal::escape(GetParam().box)) > 0) << GetParam().box;
    // AddItem must never be sent, so nothing refused can reach the item list.
    for (const auto& command : SentCommands(JournalLines("DDE")))
        EXPECT_EQ(command.find("AddItem"), std::string::npos) << command;
    EXPECT_EQ(Snapshot(), before);
}

// Cases: a double quote or a control character in the name; a comma, a closing ")]" or an
// unbalanced quote in the arguments; the box shows the full name or command line.
INSTANTIATE_TEST_SUITE_P(
    Commands, ProgmanRefuses,
    ::testing::Values(
        RefusedCase{"QuoteInName", "ShortcutPath = {group}\\Zuv \"Pro\"\nTargetFile = {app}\\Zuv.exe\n",
                    "DDE: Název obsahuje znaky, které nelze předat Program Manageru: Zuv \"Pro\""},
        RefusedCase{"ControlCharacterInName", "ShortcutPath = \"{group}\\\\Zuv\\tPro\"\nTargetFile = {app}\\Zuv.exe\n",
                    "DDE: Název obsahuje znaky, které nelze předat Program Manageru: Zuv\tPro"},
        RefusedCase{"CommaInParameters", "ShortcutPath = {group}\\Zuv\nTargetFile = {app}\\Zuv.exe\nArguments = /a,b\n",
                    "DDE: Příkazový řádek obsahuje znaky, které nelze předat Program Manageru: C:\\Apps\\Zuv\\Zuv.exe /a,b"},
        RefusedCase{"ParameterClosingTheCommand", "ShortcutPath = {group}\\Zuv\nTargetFile = {app}\\Zuv.exe\nArguments = /a)]\n",
                    "DDE: Příkazový řádek obsahuje znaky, které nelze předat Program Manageru: C:\\Apps\\Zuv\\Zuv.exe /a)]"},
        RefusedCase{"UnclosedQuoteInParameters", "ShortcutPath = {group}\\Zuv\nTargetFile = {app}\\Zuv.exe\nArguments = \"\\\"x\"\n",
                    "DDE: Příkazový řádek obsahuje znaky, které nelze předat Program Manageru: C:\\Apps\\Zuv\\Zuv.exe \"x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Files, ProgramManagerRefusesANameThatWouldChangeItsCommand) {
    // The name holds ")][DeleteGroup(\"Main"; placed unchanged between quotes it would end the
    // command and start a DeleteGroup of another group.
    Media(Header + "[Shortcut]\nShortcutPath = {group}\\Zuv\")][DeleteGroup(\"Main\nTargetFile = {app}\\Zuv.exe\n",
          "Version=3.51\n");
    const auto before = Snapshot();
    AnswerPages("C:\\Apps\\Zuv", "Zuv");
    EXPECT_EQ(RunSetup(), ExitFailed);
    // Only the group this run made is taken away again; nothing reached Program Manager's "Main".
    for (const auto& line : JournalLines("DDE")) EXPECT_EQ(line.find("Main"), std::string::npos) << line;
    // The snapshot matches, so the group this run created was removed again.
    EXPECT_EQ(Snapshot(), before);
}

// A failure late in the installation, answered Abort: the files, the link, the folders and the
// replacement at restart of this run go, and what it replaced comes back.
TEST_F(Files, LateAbortTakesBackFilesLinksFoldersAndRestartReplacements) {
    // One file is in use and scheduled for restart, two overwrite existing files, one is kept on
    // uninstall, one is shared and counted, a link and a folder are made, then the registry record
    // fails.
    Media(Header + "[Folder]\nFolderPath = {app}\\Data\n"
                   "[File]\nTargetName = {app}\\a.dll\nData = \"new\"\nFileFlags = ReplaceAtReboot\n"
                   "[File]\nTargetName = {app}\\b.txt\nData = \"new b\"\n"
                   "[File]\nTargetName = {app}\\Data\\c.txt\nData = \"c\"\nFileFlags = KeepOnUninstall\n"
                   "[File]\nTargetName = {sys}\\shared.dll\nData = \"s\"\nFileFlags = SharedCounted\n"
                   "[Shortcut]\nShortcutPath = {group}\\Zuv\nTargetFile = {app}\\b.txt\n"
                   "[Registry]\nRootHive = 0x80000077\nKeyPath = X\n");
    std::filesystem::create_directories(DriveC("Apps/Zuv"));
    WriteFile(DriveC("Apps/Zuv/a.dll"), "old a");
    WriteFile(DriveC("Apps/Zuv/b.txt"), "old b");
    // The snapshot is taken before the hold, so it holds the old contents of a.dll and b.txt.
    const auto before = Snapshot();
    TWinFile held;
    ASSERT_TRUE(held.Open("C:\\Apps\\Zuv\\a.dll", TWinFile::Mode::ReadDenyWrite));
    AnswerPages("C:\\Apps\\Zuv", "Zuv");
    prompts_->addAnswer("Chyba při vytváření registrů", "Abort");
    EXPECT_EQ(RunSetup(), ExitFailed);
    // The hold is released before the checks, so nothing still open affects the snapshot.
    held.Close();
    // Abort also cancels the restart replacement this run scheduled for a.dll.
    EXPECT_TRUE(PendingRenames().empty());
    // The snapshot matching means every file, the link and the folders are gone, KeepOnUninstall
    // and the shared file included, and b.txt holds "old b" again.
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
