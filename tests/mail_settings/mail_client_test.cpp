// The desktop's mail client as a command line, and the helpers of the settings window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "mail/settings/mail_client.h"
#include "tests/common/test_support.h"

namespace zuv {
namespace {

// The field codes %u, %U, %i, %f, %c and %k are dropped, %% becomes %, and the quotes around a
// path with spaces are removed.
TEST(MailClient, ExecLinesBecomeCommandLines) {
    const struct {
        const char* exec;
        const char* command;
    } cases[] = {
        {"thunderbird %u", "thunderbird"},
        {"/usr/bin/evolution %U", "/usr/bin/evolution"},
        {"\"/opt/My Mail/mail\" --compose %u --icon %i", "/opt/My Mail/mail --compose --icon"},
        {"mutt -s 100%% %f", "mutt -s 100%"},
        {"claws-mail --compose %u %c %k", "claws-mail --compose"},
        {"sylpheed", "sylpheed"},
    };
    for (const auto& c : cases) {
        zuvtest::TempDir dir;
        // A [Desktop Action] group with its own Exec comes first, so only the Exec of [Desktop
        // Entry] may be read; the TryExec after it is ignored.
        zuvtest::WriteFile(dir / "m.desktop", std::string("[Desktop Action x]\nExec=wrong\n[Desktop Entry]\nName=M\nExec=") +
                                                  c.exec + "\nTryExec=x\n");
        EXPECT_EQ(CommandFromDesktopFile((dir / "m.desktop").string()), c.command) << c.exec;
    }
}

// Each data folder is searched under "applications"; a dash in the id maps to a subfolder, so
// "kde4-kmail.desktop" is found as applications/kde4/kmail.desktop.
TEST(MailClient, DesktopFilesAreFoundInDataFoldersAndSubfolders) {
    zuvtest::TempDir home, system;
    std::filesystem::create_directories(system / "applications/kde4");
    zuvtest::WriteFile(system / "applications/kde4/kmail.desktop", "[Desktop Entry]\nExec=kmail %u\n");
    zuvtest::WriteFile(system / "applications/tb.desktop", "[Desktop Entry]\nExec=tb\n");
    const std::vector<std::string> dirs{home.str(), system.str()};
    EXPECT_EQ(FindDesktopFile("tb.desktop", dirs), (system / "applications/tb.desktop").string());
    EXPECT_EQ(FindDesktopFile("kde4-kmail.desktop", dirs), (system / "applications/kde4/kmail.desktop").string());
    EXPECT_EQ(FindDesktopFile("none.desktop", dirs), "");
    // An id containing ".." must find nothing rather than leave the data folders.
    EXPECT_EQ(FindDesktopFile("../tb.desktop", dirs), "");
}

// The whole lookup through xdg-mime (a stand-in on PATH) and the user's data folder.
TEST(MailClient, DefaultClientComesFromXdgMime) {
    zuvtest::TempDir bin, data;
    // The script answers only the exact mailto query and prints whatever ZUV_TEST_HANDLER holds.
    zuvtest::WriteFile(bin / "xdg-mime",
                       "#!/bin/sh\n[ \"$*\" = \"query default x-scheme-handler/mailto\" ] && echo \"$ZUV_TEST_HANDLER\"\n");
    chmod((bin / "xdg-mime").c_str(), 0755);
    std::filesystem::create_directories(data / "applications");
    zuvtest::WriteFile(data / "applications/mymail.desktop", "[Desktop Entry]\nExec=\"/opt/mail/bin\" -m %U\n");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The script's folder goes first on PATH so its xdg-mime is found before any installed one;
    // XDG_DATA_HOME points the lookup at `data`.
    setenv("PATH", (bin.str() + ":" + oldPath).c_str(), 1);
    setenv("XDG_DATA_HOME", data.str().c_str(), 1);
    setenv("ZUV_TEST_HANDLER", "mymail.desktop", 1);
    EXPECT_EQ(DefaultMailClientCommand(), "/opt/mail/bin -m");
    setenv("ZUV_TEST_HANDLER", "", 1);
    // An empty handler gives an empty command.
    EXPECT_EQ(DefaultMailClientCommand(), "");
    // The environment is restored so later tests see the usual PATH.
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("ZUV_TEST_HANDLER");
}

TEST(MailClient, ProgramOfCommandLineAndTranscriptMask) {
    // The command is cut before the first " /", so "/usr/bin/tb /compose /x" gives "/usr/bin/tb",
    // while the "-compose" option is kept.
    EXPECT_EQ(ProgramOfCommandLine("/usr/bin/tb /compose /x"), "/usr/bin/tb");
    EXPECT_EQ(ProgramOfCommandLine("/usr/bin/tb -compose"), "/usr/bin/tb -compose");
    // The PASS command is matched regardless of case and written upper-case with its argument
    // masked; "PASSWORD" is not that command and stays as it is.
    EXPECT_EQ(MaskTranscriptLine("PASS tajne heslo"), "PASS ********");
    EXPECT_EQ(MaskTranscriptLine("pass x"), "PASS ********");
    EXPECT_EQ(MaskTranscriptLine("PASSWORD"), "PASSWORD");
    EXPECT_EQ(MaskTranscriptLine("+OK Logged in."), "+OK Logged in.");
    // Every occurrence of the password is masked; an empty password changes nothing.
    EXPECT_EQ(WithoutPassword("-ERR bad tajne for tajne", "tajne"), "-ERR bad ******** for ********");
    EXPECT_EQ(WithoutPassword("text", ""), "text");
}

}  // namespace
}  // namespace zuv
