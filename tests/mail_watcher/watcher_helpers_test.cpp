// The watcher's helpers that need no server: forward subjects and senders, sender matching, plain
// addresses, the timer interval, command lines, the temporary folder and the tray links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "mail/compose/temp_folder.h"
#include "mail/watcher/mail_watcher.h"
#include "mail/watcher/run_command.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "tests/common/test_support.h"

using namespace zuv;

namespace zuvtest {
namespace {

// "Re: " is put in front unless "RE:", in any letter case, begins at one of the first four
// letters. Letters are counted as code points: "Č" takes two UTF-8 bytes, so in "Ču RE: x" the "R"
// is byte five but letter four and the subject is kept. In "Čau RE: x" it is letter five, so the
// prefix is added. An empty subject becomes "Re: ".
TEST(ForwardSubject, ReKeptOnlyWhenItBeginsInTheFirstFourCharacters) {
    const struct {
        const char* subject;
        const char* expected;
    } cases[] = {
        {"RE: hello", "RE: hello"},
        {"re: hello", "re: hello"},
        {"Re: hello", "Re: hello"},
        {"Fw:RE: x", "Fw:RE: x"},           // "RE:" at the fourth character
        {"AW: RE: x", "Re: AW: RE: x"},     // at the fifth
        {"FORE: x", "FORE: x"},             // inside a word, still at the third
        {"Ču RE: x", "Ču RE: x"},           // letters, not bytes: at the fifth byte but the fourth letter
        {"Čau RE: x", "Re: Čau RE: x"},
        {"Hello", "Re: Hello"},
        {"", "Re: "},
    };
    // Streaming the subject into the expectation names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(ForwardSubject(c.subject), c.expected) << c.subject;
}

// The result is the text between the first "<" and the first ">" in the header. If the ">" comes
// before the "<", that range is empty and the result is "". Without a ">" the whole header is
// returned, so a list of two bare addresses comes back unchanged.
TEST(ForwardSender, BetweenTheFirstAngleBracketsElseTheWholeHeader) {
    const struct {
        const char* to;
        const char* expected;
    } cases[] = {
        {"Já <ja@example.cz>", "ja@example.cz"},
        {"ja@example.cz", "ja@example.cz"},
        {"<a@x.cz>, <b@y.cz>", "a@x.cz"},                // the first "<" and the first ">" decide
        {"a@x.cz, b@y.cz", "a@x.cz, b@y.cz"},            // taken whole: not one address
        {"\"a>b\" <ja@example.cz>", ""},                 // the first ">" before the first "<"
        {"Já <ja@example.cz", "Já <ja@example.cz"},      // no ">": the whole header
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ForwardSender(c.to), c.expected) << c.to;
}

// The watched address may appear anywhere inside the sender text. Only ASCII letters are folded,
// so "Š" and "š" differ, and an empty address never matches.
TEST(SenderMatches, AddressAnywhereInTheSenderAsciiLettersWithoutCase) {
    const struct {
        const char* sender;
        const char* address;
        bool matches;
    } cases[] = {
        {"Jan Novák <jan@example.cz>", "jan@example.cz", true},
        {"jan@example.cz", "JAN@EXAMPLE.CZ", true},
        {"JAN@EXAMPLE.CZ", "jan@example.cz", true},
        {"jan@example.cz", "", false},
        {"Šárka <s@x.cz>", "šárka", false},  // accented letters must agree in case
        {"Šárka <s@x.cz>", "Šárka", true},
        {"eva@example.org", "jan@example.cz", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SenderMatches(c.sender, c.address), c.matches) << c.sender << " / " << c.address;
}

// A plain address holds one "@" with text on both sides. It has no spaces, commas, angle brackets,
// CR or LF, and its domain has no leading, trailing or doubled dot. A second header line smuggled
// after CRLF is rejected like any other extra text.
TEST(IsPlainAddress, OneAddressWithoutAnythingElse) {
    for (const char* good : {"ja@example.cz", "a.b+c@d-e.org"}) EXPECT_TRUE(IsPlainAddress(good)) << good;
    for (const char* bad : {"", "ja", "@example.cz", "ja@", "a@b@c", "a@x.cz, b@y.cz", "Já <ja@example.cz>",
                            "ja@example.cz\r\nRCPT TO:<x@y>", "ja@example.cz\n",
                            "ja @example.cz", "ja@.cz", "ja@cz.", "ja@ex..cz"})
        EXPECT_FALSE(IsPlainAddress(bad)) << bad;
    // The explicit length of 14 keeps the embedded NUL in the string; built from the literal
    // alone, the string would stop at "ja@ex".
    EXPECT_FALSE(IsPlainAddress(std::string("ja@ex\0ample.cz", 14)));
}

// CheckIntervalMs turns minutes into milliseconds and saturates at the largest uint32_t. 71582 ×
// 60000 = 4294920000 still fits, but 71583 × 60000 = 4294980000 is over 4294967295, so it is
// clamped. Zero and negative minutes give 0.
TEST(CheckInterval, MinutesWithoutOverflowAndNothingForZeroOrLess) {
    const struct {
        int minutes;
        uint32_t ms;
    } cases[] = {{0, 0u}, {-5, 0u}, {1, 60000u}, {5, 300000u}, {71582, 4294920000u},
                 {71583, 4294967295u}, {2147483647, 4294967295u}};
    for (const auto& c : cases) EXPECT_EQ(TMailWatcher::CheckIntervalMs(c.minutes), c.ms) << c.minutes;
}

// Field codes such as %u and %U are dropped and "%%" becomes "%". Quotes group words into one
// argument. Shell characters such as ";", "$(…)" and backticks stay literal argument text, because
// no shell is involved. An empty line gives an empty program and no arguments.
TEST(ParseCommandLine, ArgumentVectorWithoutShellAndWithoutFieldCodes) {
    TempDir dir;
    // A real file whose path contains a space; the cases expect that unquoted path back whole as
    // the program, with any words after it as arguments.
    const std::string spaced = (dir / "Pošta klient").string();
    WriteFile(spaced, "#!/bin/sh\n");
    const struct {
        std::string line;
        std::string program;
        std::vector<std::string> args;
    } cases[] = {
        {"thunderbird", "thunderbird", {}},
        {"thunderbird %u", "thunderbird", {}},
        {"thunderbird -compose %U", "thunderbird", {"-compose"}},
        {"evolution --component=mail", "evolution", {"--component=mail"}},
        {"prog \"dva slova\" 'tři slova tady'", "prog", {"dva slova", "tři slova tady"}},
        {"prog a;rm -rf ~ $(id) `id`", "prog", {"a;rm", "-rf", "~", "$(id)", "`id`"}},
        {"prog 100%%", "prog", {"100%"}},
        {spaced, spaced, {}},
        {spaced + " /check /all", spaced, {"/check", "/all"}},
        {"mailer /q", "mailer", {"/q"}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        const TCommandLine got = ParseCommandLine(c.line);
        EXPECT_EQ(got.Program, c.program) << c.line;
        EXPECT_EQ(got.Arguments, c.args) << c.line;
    }
}

// Scripted prompts write every message box to the journal instead of showing it. That lets the
// test check that only the empty line raised a warning box, while the missing program failed with
// just a RUN entry.
TEST(RunCommand, EmptyLineWarnsAndAMissingProgramFailsSilently) {
    auto prompts = std::make_shared<TScriptedPrompts>();
    SetPromptService(prompts);
    Journal().setCapture(true);
    Journal().clear();
    TMailWatcher w(nullptr, nullptr);
    EXPECT_FALSE(w.RunCommand(""));
    // The %u field code is dropped before running, so the journal shows only the program path.
    EXPECT_FALSE(w.RunCommand("/nonexistent/zuv-no-such-program %u"));
    TempDir dir;
    const std::string marker = (dir / "ran").string();
    EXPECT_TRUE(w.RunCommand("touch " + marker));
    // The command runs on its own, so the marker is polled for up to 500 × 10 ms = 5 s rather than
    // checked at once.
    for (int i = 0; i < 500 && !FileExists(marker); ++i) usleep(10000);
    EXPECT_TRUE(FileExists(marker));
    const auto& lines = Journal().lines();
    // Only the two failures wrote lines, in call order: the warning box first, then the RUN entry.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "BOX\tUpozornění\twarning\tOK\tNebyl zadán žádný příkaz\tOK");
    EXPECT_EQ(lines[1], "RUN\t/nonexistent/zuv-no-such-program");
    // Both globals are put back so later tests neither capture the journal nor get scripted
    // answers.
    Journal().setCapture(false);
    SetPromptService(nullptr);
}

// Each test gets a fresh program folder, so the "Temp" folder is created inside it; the destructor
// resets the program folder to "".
class TempFolderTest : public ::testing::Test {
protected:
    TempFolderTest() { SetProgramDir(program.str()); }
    ~TempFolderTest() override { SetProgramDir(""); }
    // lstat reports a symbolic link itself rather than its target. The result is the permission
    // bits, or -1 when nothing is at the path.
    static int Mode(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    }
    TempDir program;
};

// The first message file creates "Temp" as owner-only (0700) and the file as owner read/write
// (0600). Its name starts with "Mes" and ends with ".tmp", and a second call never returns the
// same name.
TEST_F(TempFolderTest, PrivateFolderAndExclusiveFiles) {
    const std::string message = CreateTempMessageFile();
    ASSERT_FALSE(message.empty());
    EXPECT_EQ(Mode(program.str() + "/Temp"), 0700);
    EXPECT_EQ(Mode(message), 0600);
    const std::string name = std::filesystem::path(message).filename().string();
    // rfind from position 0 is a starts-with check.
    EXPECT_EQ(name.rfind("Mes", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    EXPECT_NE(CreateTempMessageFile(), message);
}

// Only the last path component survives, split at "/", "\" or a drive prefix such as "C:". When
// that component is empty, "." or "..", the fallback "priloha" is used; in "a/b\.." the last
// component is "..".
TEST_F(TempFolderTest, PartNamesStayInsideAndNeverReplaceAFile) {
    ASSERT_TRUE(EnsureTempFolder());
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"zprava.txt", "zprava.txt"},       {"../../etc/passwd", "passwd"}, {"C:\\Windows\\win.ini", "win.ini"},
        {"C:boot.ini", "boot.ini"},         {"", "priloha"},                {".", "priloha"},
        {"..", "priloha"},                  {"a/b\\..", "priloha"},         {"Příloha č. 1.pdf", "Příloha č. 1.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(TempPartName(c.name), c.file) << c.name;

    // The folder part of "jinde/dopis.txt" is dropped, so it collides with the first file and gets
    // " (2)" before the extension.
    const std::string first = CreateTempPartFile("dopis.txt");
    const std::string second = CreateTempPartFile("jinde/dopis.txt");
    EXPECT_EQ(std::filesystem::path(first).filename(), "dopis.txt");
    EXPECT_EQ(std::filesystem::path(second).filename(), "dopis (2).txt");
    EXPECT_EQ(Mode(second), 0600);

    // A link planted in "Temp" is never followed: the name gets a number of its own.
    const std::string outside = (program / "outside").string();
    // The link already holds the name "plan.txt", so the new file takes the next number. The
    // link's target "outside" is never created.
    ASSERT_EQ(::symlink(outside.c_str(), (program.str() + "/Temp/plan.txt").c_str()), 0);
    const std::string planted = CreateTempPartFile("plan.txt");
    EXPECT_EQ(std::filesystem::path(planted).filename(), "plan (2).txt");
    EXPECT_FALSE(std::filesystem::exists(outside));

    // Clearing removes the files and the planted link but keeps sub-folders, so only "sub" is
    // left.
    std::filesystem::create_directory(program / "Temp" / "sub");
    EXPECT_TRUE(ClearTempFolder());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program / "Temp"), {}), 1);  // the sub-folder stays
}

// When "Temp" itself is a symbolic link, both creators give "" and nothing is written in the
// folder it points to.
TEST_F(TempFolderTest, LinkInPlaceOfTheFolderIsRefused) {
    TempDir elsewhere;
    ASSERT_EQ(::symlink(elsewhere.str().c_str(), (program.str() + "/Temp").c_str()), 0);
    EXPECT_EQ(CreateTempMessageFile(), "");
    EXPECT_EQ(CreateTempPartFile("a.txt"), "");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// Links follow their message when rows were added or removed, and go when it is gone.
TEST(TrayLinks, ReconciledAgainstTheRowsAfterACheck) {
    TMailWatcher w(nullptr, nullptr);
    w.WatchedAddresses = {"a@x.cz", "b@x.cz"};
    // One item per watched address goes in after the designed separator at index 4. The range is
    // its start and one past its end, so two addresses give {5, 7}.
    w.InsertAddressItems();
    ASSERT_EQ(w.AddressItemRange(), (std::pair<int, int>{5, 7}));
    auto row = [](const char* from, const char* subject) {
        TMessageRow r;
        r.Server = "S";
        r.From = from;
        r.Subject = subject;
        return r;
    };
    // Shown before: 3 rows. Now: one more row in front, so each message moved by one.
    w.Rows = {row("new@x.cz", "N"), row("a@x.cz", "A1"), row("b@x.cz", "B1"), row("a@x.cz", "A2")};
    // A link's caption is "sender | subject" and its tag is the row index it pointed at among the
    // three rows shown before.
    w.PM[5].Links = {{"a@x.cz | A1", 0}, {"a@x.cz | A2", 3}, {"a@x.cz | gone", 1}};
    w.PM[6].Links = {{"b@x.cz | B1", 1}};
    // The argument is the earlier row count. Each link is matched to a current row by caption:
    // "A1" moves from 0 to 1, "A2" stays at 3, "B1" moves from 1 to 2, and "gone" has no row, so
    // it is dropped.
    w.ReconcileTrayLinks(3);
    ASSERT_EQ(w.PM[5].Links.size(), 2u);
    EXPECT_EQ(w.PM[5].Links[0].Tag, 1);  // shifted by one
    EXPECT_EQ(w.PM[5].Links[1].Tag, 3);  // still right where it was
    ASSERT_EQ(w.PM[6].Links.size(), 1u);
    EXPECT_EQ(w.PM[6].Links[0].Tag, 2);
}

}  // namespace
}  // namespace zuvtest

namespace zuvtest {
namespace {

// The settings window's rebuild: address items between the separator at 4 and a new one, each
// row linked under the first address its sender holds; removal leaves the designed menu.
TEST(TrayLinks, AddressItemsRebuiltAndRemoved) {
    TMailWatcher w(nullptr, nullptr);
    // A copy of the menu as built by the constructor, compared at the end after the address items
    // are removed.
    const std::vector<TTrayMenuItem> designed = w.PM;
    auto captions = [&] {
        std::vector<std::string> out;
        for (const auto& i : w.PM) out.push_back(i.Caption);
        return out;
    };
    TMessageRow a, b;
    a.From = "Jan <JAN@x.cz>";
    a.Subject = "A";
    b.From = "eva@y.cz";
    b.Subject = "B";
    w.Rows.push_back(std::move(a));
    w.Rows.push_back(std::move(b));
    w.RebuildAddressItems({"jan@x.cz", "nikdo@z.cz"});
    EXPECT_EQ(captions(), (std::vector<std::string>{"Obnovit", "Zkontrolovat", "E-mail klient", "Nová zpráva", "-",
                                                    "jan@x.cz", "nikdo@z.cz", "-", "Možnosti", "-", "Ukončit"}));
    ASSERT_EQ(w.PM[5].Links.size(), 1u);
    EXPECT_EQ(w.PM[5].Links[0].Caption, "Jan <JAN@x.cz> | A");
    EXPECT_EQ(w.PM[5].Links[0].Tag, 0);
    // A rebuild replaces the earlier address items: one address plus its separator adds two items
    // to the designed menu, and eva's row is index 1.
    w.RebuildAddressItems({"eva@y.cz"});
    EXPECT_EQ(w.PM.size(), designed.size() + 2);
    EXPECT_EQ(w.PM[5].Links[0].Tag, 1);
    // Dropping row 0 shifts the tags of later rows down by one, so eva's link goes from 1 to 0.
    w.DropRowLinks(0);
    EXPECT_EQ(w.PM[5].Links[0].Tag, 0);
    // Removal leaves exactly the designed captions, including its own separators.
    w.RemoveAddressItems();
    std::vector<std::string> expected;
    for (const auto& i : designed) expected.push_back(i.Caption);
    EXPECT_EQ(captions(), expected);
}

}  // namespace
}  // namespace zuvtest
