// The installer's wizard pages, their tests and boxes, and the logic of its own controls.
#include <gtest/gtest.h>

#include <filesystem>

#include "setup/wizard/diskprompt.h"
#include "setup/wizard/folderctrls.h"
#include "setup/wizard/headless.h"
#include "setup/wizard/wizard.h"
#include "tests/setup/setup_fixture.h"

using namespace zuv::setup;
namespace fs = std::filesystem;

namespace {

// One binary gibibyte, 1073741824 bytes; the free-space, megabyte and gauge cases multiply it to
// reach sizes past 32 bits, such as 5 GiB = 5368709120 bytes.
constexpr uint64_t GiB = 1024ull * 1024 * 1024;

// Fixture for the wizard tests; Boot, prompts_, JournalLines, DriveC and Root come from
// zuvtest::SetupMachine, and the helpers below only build setup data and a context on top of them.
class WizardTest : public zuvtest::SetupMachine {
protected:
    // Builds minimal setup data with no licence or information texts, so those pages are skipped.
    // TotalPayloadSize 1572864 bytes is 1.5 MiB, which the folder prompt shows as "1.5 MB".
    TSetupData Data(uint8_t flags = CatalogHeader::CreateTargetDir, bool shortcuts = true) {
        TSetupData d;
        d.Header.ProductTitle = "Zuv";
        d.Header.VersionedTitle = "Zuv 1.0";
        d.Header.DefaultTargetDir = "{pf}\\Zuv";
        d.Header.DefaultMenuGroup = "Zuv";
        d.Header.HeaderFlags = flags;
        d.ShortcutsWanted = shortcuts;
        d.TotalPayloadSize = 1572864;
        return d;
    }
    // Sets a text body and its byte count together so the two always agree; the licence and
    // information pages appear only in tests that set both.
    static void SetText(std::string& body, int32_t& bytes, const std::string& text) {
        body = text;
        bytes = static_cast<int32_t>(text.size());
    }
    // The context keeps a pointer to d, so the setup data must outlive the context and every
    // wizard built from it; each test keeps it in a local for that reason.
    TWizardContext Context(const TSetupData& d) {
        TWizardContext c;
        c.Data = &d;
        // Only the stored default "{pf}\\Zuv" expands, to C:\Program Files\Zuv; any other string
        // is returned unchanged, so typed folders and overrides pass through as given.
        c.ExpandPathVars = [](const std::string& s) { return s == "{pf}\\Zuv" ? "C:\\Program Files\\Zuv" : s; };
        // A fixed programs folder; the existing-groups test creates its subfolders under DriveC at
        // this path.
        c.CommonProgramsFolder = [] { return std::string("C:\\WINDOWS\\Start Menu\\Programs"); };
        return c;
    }
    // The last box's line without its kind, or "" when none was shown.
    std::string LastBox() const {
        // Each journal line begins with its kind and a tab, so substr(4) drops "BOX\t" and leaves
        // the caption, icon, buttons, text and answer.
        auto boxes = JournalLines("BOX");
        return boxes.empty() ? "" : boxes.back().substr(4);
    }
};

// The folder and group inputs as the user types them, with the boxes they bring.
TEST_F(WizardTest, FolderAndGroupInputsWithTheirBoxes) {
    // One typed input for the folder page (group false) or the group page (group true), with the
    // verdict, the text written back and the single box it may raise.
    struct Case {
        const char* name;
        bool group;
        const char* version;  // the Windows version: "4.0" Explorer shell, "3.51" older shell
        std::string input;
        const char* answer;  // answer to a question box, or nullptr
        bool accepted;
        std::string written;  // the text written back
        std::string box;      // the box shown (caption, icon, buttons, text, answer), "" for none
    };
    // The forbidden-character messages end with the list of characters, which each case appends;
    // the journal stores line breaks as a literal \r\n and doubles every backslash.
    const std::string forbiddenFolder = "Error\twarning\tOK\tNázev adresáře nemůže obsahovat žádný z následujících "
                                        "znaků:\\r\\n\\r\\n";
    const std::string forbiddenGroup = "Error\twarning\tOK\tNázev skupiny nemůže obsahovat žádný z následujících "
                                       "znaků:\\r\\n\\r\\n";
    const std::string dots = "Error\twarning\tOK\tNázev skupiny nemůže obsahovat složky \".\" ani \"..\".\tOK";
    const Case cases[] = {
        {"drive root alone", false, "4.0", "C:\\", nullptr, false, "C:\\",
         "Error\twarning\tOK\tMusíte zadat celou cestu s písmenem disku, například:\\r\\nC:\\\\APP\tOK"},
        {"trailing backslash dropped", false, "4.0", "C:\\Apps\\", nullptr, true, "C:\\Apps", ""},
        {"blanks trimmed", false, "4.0", "  C:\\Apps  ", nullptr, true, "C:\\Apps", ""},
        {"relative path", false, "4.0", "Apps", nullptr, false, "Apps",
         "Error\twarning\tOK\tMusíte zadat celou cestu s písmenem disku, například:\\r\\nC:\\\\APP\tOK"},
        {"UNC path", false, "4.0", "\\\\server\\share\\Apps", nullptr, false, "\\\\server\\share\\Apps",
         "Error\twarning\tOK\tSetup nemůže instalovat do cesty UNC. Pokud se pokoušíte instalovat do sítě, musíte "
         "namapovat síťový disk.\tOK"},
        {"doubled backslash inside", false, "4.0", "C:\\Apps\\\\Zuv", nullptr, false, "C:\\Apps\\\\Zuv",
         "Error\twarning\tOK\tSetup nemůže instalovat do cesty UNC. Pokud se pokoušíte instalovat do sítě, musíte "
         "namapovat síťový disk.\tOK"},
        {"comma on the Explorer shell", false, "4.0", "C:\\Apps, Tools", nullptr, true, "C:\\Apps, Tools", ""},
        {"comma on the older shell", false, "3.51", "C:\\Apps, Tools", nullptr, false, "C:\\Apps, Tools",
         forbiddenFolder + "/ : * ? \" < > | , ( ) [ ]\tOK"},
        {"asterisk", false, "4.0", "C:\\Ap*s", nullptr, false, "C:\\Ap*s", forbiddenFolder + "/ : * ? \" < > |\tOK"},
        {"colon after the drive", false, "4.0", "C:\\Apps:x", nullptr, false, "C:\\Apps:x",
         forbiddenFolder + "/ : * ? \" < > |\tOK"},
        {"unknown drive", false, "4.0", "Q:\\Apps", nullptr, false, "Q:\\Apps",
         "Error\twarning\tOK\tVybraný disk neexistuje. Prosím, vyberte jiný.\tOK"},
        {"no letter", false, "4.0", "1:\\Apps", nullptr, false, "1:\\Apps",
         "Error\twarning\tOK\tVybraný disk neexistuje. Prosím, vyberte jiný.\tOK"},
        {"existing folder, go on", false, "4.0", "C:\\WINDOWS\\", "Yes", true, "C:\\WINDOWS",
         "Adresář již existuje\tquestion\tYes,No\tAdresář C:\\\\WINDOWS již existuje.\\r\\n\\r\\nChcete přesto do "
         "tohoto adresáře instalovat?\tYes"},
        {"existing folder, refused", false, "4.0", "C:\\WINDOWS", "No", false, "C:\\WINDOWS",
         "Adresář již existuje\tquestion\tYes,No\tAdresář C:\\\\WINDOWS již existuje.\\r\\n\\r\\nChcete přesto do "
         "tohoto adresáře instalovat?\tNo"},
        {"group tidied on the Explorer shell", true, "4.0", " \\Apps\\\\Tools\\ ", nullptr, true, "Apps\\Tools", ""},
        {"group with backslash on the older shell", true, "3.51", "Apps\\\\Tools\\", nullptr, false, "Apps\\Tools",
         forbiddenGroup + "/ : * ? \" < > | , \\\\\tOK"},
        {"empty group", true, "4.0", "  \\ ", nullptr, false, "",
         "Error\twarning\tOK\tMusíte zadat název skupiny.\tOK"},
        {"group with a comma", true, "4.0", "Apps, Tools", nullptr, false, "Apps, Tools",
         forbiddenGroup + "/ : * ? \" < > | ,\tOK"},
        {"group with a bar", true, "4.0", "A|B", nullptr, false, "A|B", forbiddenGroup + "/ : * ? \" < > | ,\tOK"},
        {"group climbing out", true, "4.0", "..\\..\\Startup", nullptr, false, "..\\..\\Startup", dots},
        {"group with a dot part", true, "4.0", "Apps\\.\\Zuv", nullptr, false, "Apps\\.\\Zuv", dots},
        {"group named by dots only", true, "3.51", "..", nullptr, false, "..", dots},
        {"group with dots inside a name", true, "4.0", "Zuv 1.0...", nullptr, true, "Zuv 1.0...", ""},
        {"group with brackets on the older shell", true, "3.51", "Zuv [1]", nullptr, true, "Zuv [1]", ""},
        {"group in brackets on the older shell", true, "3.51", "[Zuv]", nullptr, true, "[Zuv]", ""},
        {"group with a bracket on the Explorer shell", true, "4.0", "Zuv [1]", nullptr, true, "Zuv [1]", ""},
        {"group with a control character", true, "4.0", "Zu\x01v", nullptr, false, "Zu\x01v",
         forbiddenGroup + "/ : * ? \" < > | ,\tOK"},
        {"group with a control character on the older shell", true, "3.51", "Zu\x1fv", nullptr, false, "Zu\x1fv",
         forbiddenGroup + "/ : * ? \" < > | , \\\\\tOK"},
    };
    // Each case boots its own machine with its Windows version, so the shell rules and the journal
    // belong to that case alone; the check at the end allows at most one box per input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot(std::string("[System]\nVersion=") + c.version + "\n");
        // Only the existing-folder cases queue an answer, for the Yes/No question about installing
        // into a folder that is already there.
        if (c.answer) prompts_->addAnswer("", c.answer);
        std::string text = c.input;
        // The input goes in by reference and is rewritten with the tidied text even when it is
        // refused, which the written column checks.
        bool ok = c.group ? TestProgramGroup(text) : TestInstallFolder(text, 1000, true);
        EXPECT_EQ(ok, c.accepted);
        EXPECT_EQ(text, c.written);
        EXPECT_EQ(LastBox(), c.box);
        EXPECT_LE(JournalLines("BOX").size(), 1u);
    }
}

// Free space and payload size are compared as full 64-bit values. The third case needs 4 GiB + 1
// bytes; truncated to 32 bits that would be 1 byte, so only a whole comparison tests it properly.
TEST_F(WizardTest, FreeSpaceBeyondFourGigabytesIsComparedWhole) {
    struct Case {
        uint64_t freeBytes, needed;
        const char* answer;
        bool accepted;
        std::string box;
    };
    // The question shows sizes in KB: 5 GiB needed is 5368709120 / 1024 = 5242880 KB, and 1 GiB
    // free is 1048576 KB.
    const std::string question = "Na disku není dost místa\tquestion\tYes,No\tSetup vyžaduje pro instalaci nejméně "
                                 "5242880 KB volného místa, ale na vybraném disku je dostupné pouze 1048576 KB."
                                 "\\r\\n\\r\\nChcete přesto pokračovat?\t";
    // Free space equal to the need passes without a box. One byte short, 5368709119 bytes, shows
    // 5242879 KB because the division rounds down, yet it is still refused when the answer is No.
    const Case cases[] = {
        {8 * GiB, 5 * GiB, nullptr, true, ""},
        {5 * GiB, 5 * GiB, nullptr, true, ""},
        {8 * GiB, 4 * GiB + 1, nullptr, true, ""},
        {1 * GiB, 5 * GiB, "No", false, question + "No"},
        {1 * GiB, 5 * GiB, "Yes", true, question + "Yes"},
        {5 * GiB - 1, 5 * GiB, "No", false,
         "Na disku není dost místa\tquestion\tYes,No\tSetup vyžaduje pro instalaci nejméně 5242880 KB volného místa, "
         "ale na vybraném disku je dostupné pouze 5242879 KB.\\r\\n\\r\\nChcete přesto pokračovat?\tNo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.freeBytes) + " free, " + std::to_string(c.needed) + " needed");
        // The booted machine reports the case's free bytes for drive C.
        Boot("[DriveFreeSpace]\nC=" + std::to_string(c.freeBytes) + "\n");
        // The answer is matched by a word in the box caption, so it goes only to the low-space
        // question.
        if (c.answer) prompts_->addAnswer("místa", c.answer);
        TSetupData d = Data();
        d.TotalPayloadSize = c.needed;
        TWizard w(Context(d));
        w.DirEdit = "C:\\Big";
        // FolderTest checks the folder in DirEdit against TotalPayloadSize and returns the user's
        // choice when space is short.
        EXPECT_EQ(w.FolderTest(), c.accepted);
        EXPECT_EQ(LastBox(), c.box);
    }
}

// Megabytes are bytes / 1048576, rounded up to the next tenth: 1 byte gives 0.1, 104858 bytes
// (0.1000003 MB) gives 0.2, and 10485759 bytes (9.99999 MB) gives 10.0.
TEST(WizardTexts, MegabytesRoundUpToOneDecimal) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0.0"},          {1, "0.1"},          {1048576, "1.0"},          {1572864, "1.5"},
        {1572865, "1.6"},    {10485759, "10.0"},  {104857, "0.1"},           {104858, "0.2"},
        {5 * GiB, "5120.0"}, {5 * GiB + 1, "5120.1"},
    };
    // 5 GiB gives 5120.0, so the conversion does not wrap at 32 bits.
    for (const auto& [bytes, text] : cases) EXPECT_EQ(TWizard::MegabytesText(bytes), text) << bytes;
}

// Which pages appear follows the setup data: pages with empty texts and pages turned off by flags
// are passed over in both directions, and the captions and visible buttons change per page.
TEST_F(WizardTest, PagesSkipAndButtonsFollowTheSetupData) {
    // Without texts: Next from the welcome page goes to the folder page, Back returns.
    TSetupData plain = Data();
    TWizard w(Context(plain));
    // FormShow starts on the welcome page; Back there returns false because no earlier page
    // exists.
    w.FormShow();
    EXPECT_EQ(w.CurrentPageNo, wpWelcome);
    // With no licence or information-before text, Next goes straight from the welcome page to the
    // folder page.
    EXPECT_EQ(w.NextButtonClick(), TWizard::TNextResult::Moved);
    EXPECT_EQ(w.CurrentPageNo, wpSelectDir);
    EXPECT_TRUE(w.BackButtonClick());
    EXPECT_EQ(w.CurrentPageNo, wpWelcome);
    EXPECT_FALSE(w.BackButtonClick());

    // With every text set, each page is visited in turn; OfferNoShortcuts is the flag the headless
    // test answers with its "Nevytvářet" question.
    TSetupData full = Data(CatalogHeader::CreateTargetDir | CatalogHeader::OfferNoShortcuts);
    SetText(full.LicenseBody, full.Header.LicenseBytes, "Licence");
    SetText(full.InfoBeforeBody, full.Header.InfoBeforeBytes, "Před");
    SetText(full.InfoAfterBody, full.Header.InfoAfterBytes, "Po");
    TWizard f(Context(full));
    f.FormShow();
    struct Row {
        int page;
        const char* caption;
        bool back, cancel;
        const char* next;
        const char* cancelCaption;
        bool click;
    };
    // The licence page renames Next and Cancel to Yes and No, the ready page names Next "Install",
    // and only the welcome and ready pages carry no click label.
    const Row rows[] = {
        {wpWelcome, "Vítejte", false, true, "&Další >", "Storno", false},
        {wpLicense, "Licenční ujednání", true, true, "&Ano", "&Ne", true},
        {wpInfoBefore, "Informace", true, true, "&Další >", "Storno", true},
        {wpSelectDir, "Vyberte cílový adresář", true, true, "&Další >", "Storno", true},
        {wpSelectProgramGroup, "Vyberte programovou skupinu", true, true, "&Další >", "Storno", true},
        {wpReady, "Instalace je připravena", true, true, "&Instalovat", "Storno", false},
    };
    // A folder is set before the walk so the folder page's Next passes its test; the walk expects
    // no box at all.
    f.DirEdit = "C:\\Zuv";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caption);
        ASSERT_EQ(f.CurrentPageNo, r.page);
        TWizardPageView v = f.View();
        EXPECT_EQ(v.Caption, r.caption);
        EXPECT_EQ(v.BackVisible, r.back);
        EXPECT_EQ(v.CancelVisible, r.cancel);
        EXPECT_EQ(v.NextCaption, r.next);
        EXPECT_EQ(v.CancelCaption, r.cancelCaption);
        EXPECT_EQ(v.ClickLabel.empty(), !r.click);
        // Next on the ready page ends the wizard instead of moving, which sets HiddenMark.
        EXPECT_EQ(f.NextButtonClick(), r.page == wpReady ? TWizard::TNextResult::Ended : TWizard::TNextResult::Moved);
    }
    EXPECT_TRUE(f.HiddenMark);
    EXPECT_TRUE(f.FormCloseQuery());  // closing itself asks nothing
    EXPECT_TRUE(JournalLines("BOX").empty());

    // After installing: the information page, then the finished page with Back.
    f.PrepareFinished(false, true);
    // The information-after text is shown first, with Cancel hidden and focus on its memo; Next
    // then reaches the finished page.
    EXPECT_EQ(f.CurrentPageNo, wpInfoAfter);
    EXPECT_EQ(f.View().Focus, TWizardFocus::InfoAfterMemo);
    EXPECT_FALSE(f.View().CancelVisible);
    f.NextButtonClick();
    EXPECT_EQ(f.CurrentPageNo, wpFinished);
    EXPECT_TRUE(f.View().BackVisible);
    EXPECT_EQ(f.View().NextCaption, "&Dokončit");
    EXPECT_EQ(f.View().Focus, TWizardFocus::ShowReadmeCheck);
    EXPECT_EQ(f.FinishedLabel, "Setup dokončil instalaci Zuv na váš počítač. Aplikace může být spuštěna pomocí "
                               "nainstalovaných ikon.\r\n\r\nKlikněte na Dokončit k ukončení setupu.");
    f.PrepareFinished(true, true);
    EXPECT_EQ(f.FinishedLabel, "K dokončení instalace Zuv musí nyní Setup restartovat váš počítač. Chcete nyní "
                               "provést restart?");
    EXPECT_TRUE(f.RadiosVisible);

    // Pages skipped by the flags.
    TSetupData skip = Data(CatalogHeader::CreateTargetDir | CatalogHeader::SkipFolderPage, false);
    TWizard s(Context(skip));
    EXPECT_TRUE(s.PageIsSkipped(wpSelectDir));
    EXPECT_TRUE(s.PageIsSkipped(wpSelectProgramGroup));
    EXPECT_EQ(s.ReadyLabel(), "Nyní se bude instalovat Zuv do vašeho počítače.\r\n\r\nV instalaci pokračujte klikem "
                              "na Instalovat.");
    EXPECT_EQ(w.ReadyLabel(), "Nyní se bude instalovat Zuv do vašeho počítače.\r\n\r\nPokračujte kliknutím na "
                              "Instalovat nebo klikněte Zpět ke změně nastavení.");
    // Without CreateTargetDir the folder page is skipped even when no skip flag is set.
    TSetupData noDir = Data(0);
    EXPECT_TRUE(TWizard(Context(noDir)).PageIsSkipped(wpSelectDir));
}

// Command-line overrides replace the proposed folder and group only where those pages are shown;
// skip flags or a missing CreateTargetDir keep the defaults, and flag 0 proposes C:\WINDOWS.
TEST_F(WizardTest, ProposedFolderAndGroupHonourTheCommandLine) {
    struct Case {
        uint8_t flags;
        const char* dirOverride;
        const char* groupOverride;
        const char* dir;
        const char* group;
    };
    const Case cases[] = {
        {CatalogHeader::CreateTargetDir, "", "", "C:\\Program Files\\Zuv", "Zuv"},
        {CatalogHeader::CreateTargetDir, "D:\\Jinde", "Nástroje", "D:\\Jinde", "Nástroje"},
        {CatalogHeader::CreateTargetDir | CatalogHeader::SkipFolderPage | CatalogHeader::SkipGroupPage, "D:\\Jinde",
         "Nástroje", "C:\\Program Files\\Zuv", "Zuv"},
        {0, "D:\\Jinde", "", "C:\\WINDOWS", "Zuv"},
    };
    for (const Case& c : cases) {
        TSetupData d = Data(c.flags);
        TWizardContext ctx = Context(d);
        ctx.DirOverride = c.dirOverride;
        ctx.GroupOverride = c.groupOverride;
        TWizard w(ctx);
        w.FormShow();
        // FormShow fills DirEdit and GroupEdit, expanding the default folder through
        // ExpandPathVars.
        EXPECT_EQ(w.DirEdit, c.dir) << c.dirOverride << int(c.flags);
        EXPECT_EQ(w.GroupEdit, c.group) << c.groupOverride << int(c.flags);
    }
    // The folder list moving: DirEdit takes the folder and the default's last part as stored.
    TSetupData d = Data();
    TWizard w(Context(d));
    // The stored default's last part is appended as written, not expanded. A root already ends in
    // a backslash, so "C:\\" gives "C:\\Zuv" with no doubled separator.
    w.DirListChange("C:\\");
    EXPECT_EQ(w.DirEdit, "C:\\Zuv");
    w.DirListChange("C:\\Apps");
    EXPECT_EQ(w.DirEdit, "C:\\Apps\\Zuv");
}

// Existing groups are the subfolders of the programs folder; plain files such as note.lnk are left
// out.
TEST_F(WizardTest, ExistingGroupsComeFromTheProgramsFolderOrProgramManager) {
    fs::create_directories(DriveC("WINDOWS/Start Menu/Programs/Příslušenství"));
    fs::create_directories(DriveC("WINDOWS/Start Menu/Programs/accessories"));
    fs::create_directories(DriveC("WINDOWS/Start Menu/Programs/Hry"));
    zuvtest::WriteFile(DriveC("WINDOWS/Start Menu/Programs/note.lnk"), "x");
    TSetupData d = Data();
    TWizard w(Context(d));
    w.LoadExistingGroups();
    // The list is sorted without regard to case: accessories, Hry, Příslušenství.
    EXPECT_EQ(w.GroupList, (std::vector<std::string>{"accessories", "Hry", "Příslušenství"}));
    // Lookup ignores case but needs the whole name, so "HRY" finds index 1 and the prefix "Hr"
    // gives -1.
    EXPECT_EQ(w.GroupIndexOf("HRY"), 1);
    EXPECT_EQ(w.GroupIndexOf("Hr"), -1);

    // A programs folder that cannot be read leaves the list empty, without a box.
    TWizardContext broken = Context(d);
    // A throwing programs-folder lookup is caught inside LoadExistingGroups, leaving the list
    // empty and showing no box.
    broken.CommonProgramsFolder = []() -> std::string { throw Exception("Vnitřní chyba C100"); };
    TWizard b(broken);
    b.LoadExistingGroups();
    EXPECT_TRUE(b.GroupList.empty());
    EXPECT_TRUE(JournalLines("BOX").empty());
}

// Headless, each page becomes a message box or an input box answered from the queue in order, each
// answer matched by words in its caption. The queue walks through a declined cancel, a refused
// folder and a doubled backslash in the group, and every answer must be used.
TEST_F(WizardTest, HeadlessRunAnswersThePagesFromTheAnswerFile) {
    TSetupData d = Data(CatalogHeader::CreateTargetDir | CatalogHeader::OfferNoShortcuts);
    SetText(d.LicenseBody, d.Header.LicenseBytes, "Text licence");
    prompts_->addAnswer("Vítejte", "Cancel");                 // the welcome page's Storno...
    prompts_->addAnswer("Ukončit instalaci?", "No");         // ...not confirmed
    prompts_->addAnswer("Vítejte", "OK");
    prompts_->addAnswer("Licenční ujednání", "Yes");
    prompts_->addAnswer("Vyberte cílový adresář", "C:\\");    // refused: not a full path
    prompts_->addAnswer("Vyberte cílový adresář", "C:\\Zuv\\");
    prompts_->addAnswer("Nevytvářet", "No");
    prompts_->addAnswer("Vyberte programovou skupinu", "Nástroje\\\\Zuv");
    prompts_->addAnswer("Instalace je připravena", "OK");
    bool posted = false;
    TWizardContext ctx = Context(d);
    // The test only checks that a finished run calls PostStepMessage at least once.
    ctx.PostStepMessage = [&] { posted = true; };
    TWizard w(ctx);
    ASSERT_TRUE(RunWizardHeadless(w));
    EXPECT_TRUE(posted);
    // The accepted answer "C:\\Zuv\\" is stored without its trailing backslash.
    EXPECT_EQ(w.DirEdit, "C:\\Zuv");
    // The doubled backslash in the group answer collapses to one.
    EXPECT_EQ(w.GroupEdit, "Nástroje\\Zuv");
    EXPECT_FALSE(w.NoIconsCheck);
    EXPECT_EQ(prompts_->unusedAnswers(), 0u);

    auto boxes = JournalLines("BOX");
    // Seven boxes: welcome, quit question, welcome again, licence, the error for C:\, the
    // no-shortcuts question and the ready page; the folder and group pages are input boxes
    // instead.
    ASSERT_EQ(boxes.size(), 7u);
    EXPECT_EQ(boxes[0].rfind("BOX\tVítejte\tnone\tOK,Cancel\t", 0), 0u);
    EXPECT_NE(boxes[0].find("Vítejte v Zuv instalačním programu. Ten nainstaluje Zuv 1.0 na váš počítač."),
              std::string::npos);
    EXPECT_EQ(boxes[1].rfind("BOX\tUkončení instalace\tquestion\tYes,No\t", 0), 0u);
    EXPECT_NE(boxes[3].find("Prosíme čtěte pozorně"), std::string::npos);
    EXPECT_NE(boxes[3].find("Text licence"), std::string::npos);
    EXPECT_NE(boxes[4].find("Musíte zadat celou cestu"), std::string::npos);
    auto inputs = JournalLines("INPUT");
    ASSERT_EQ(inputs.size(), 3u);
    // An input line holds caption, prompt, default text and answer. The prompt's 1.5 MB comes from
    // the 1572864-byte payload, and the default is the expanded folder.
    EXPECT_EQ(inputs[0], "INPUT\tVyberte cílový adresář\tZvolte složku kam se má Zuv nainstalovat:\\r\\nAplikace "
                         "vyžaduje nejméně 1.5 MB místa na disku.\tC:\\\\Program Files\\\\Zuv\tC:\\\\");
    EXPECT_EQ(inputs[1].rfind("INPUT\tVyberte cílový adresář\tZvolte složku kam se", 0), 0u);
    EXPECT_EQ(inputs[2], "INPUT\tVyberte programovou skupinu\tInstalace přidá ikony programů do programové skupiny "
                         "Start Menu.\tZuv\tNástroje\\\\\\\\Zuv");

    // After installing: the finished page asks about the restart.
    w.PrepareFinished(true, false);
    prompts_->addAnswer("restart", "No");
    RunFinishedHeadless(w);
    EXPECT_FALSE(w.YesRadio);
    EXPECT_TRUE(w.NoRadio);
}

// Cancelling on the folder page and confirming the quit makes the run return false, leaving the
// wizard on that page with HiddenMark unset.
TEST_F(WizardTest, HeadlessQuitEndsTheWizard) {
    TSetupData d = Data();
    prompts_->addAnswer("Vítejte", "OK");
    prompts_->addAnswer("Vyberte cílový adresář", "Cancel");
    prompts_->addAnswer("Ukončit instalaci?", "Yes");
    TWizard w(Context(d));
    EXPECT_FALSE(RunWizardHeadless(w));
    EXPECT_EQ(w.CurrentPageNo, wpSelectDir);
    EXPECT_FALSE(w.HiddenMark);
}

// The gauge keeps progress within its limits and scales it by MulDiv. Text is (progress - min) *
// 100 / (max - min) rounded, and the bar is the same share of the inner width.
TEST(Gauge, TextAndBarFollowTheProgress) {
    struct Case {
        int32_t min, max, progress, inner;
        const char* text;
        int32_t bar;
    };
    // A zero span shows 0 %. 2/3 gives 66.67, shown as 67 %. 1999999999 * 296 exceeds 32 bits but
    // still gives 296. A span of 4294967294 does not fit in 32 bits, so the text is "?" and the
    // bar is empty.
    const Case cases[] = {
        {0, 100, 50, 96, "50 %", 48},
        {0, 100, 0, 96, "0 %", 0},
        {0, 100, 100, 96, "100 %", 96},
        {5, 5, 5, 96, "0 %", 0},
        {0, 3, 2, 100, "67 %", 67},                    // MulDiv rounds
        {0, 2000000000, 1999999999, 296, "100 %", 296},  // no overflow in the products
        {-2147483647, 2147483647, 0, 96, "?", 0},       // the span leaves 32 bits
    };
    for (const Case& c : cases) {
        TGaugeValues g;
        g.MinValue = c.min;
        g.MaxValue = c.max;
        g.Progress = c.progress;
        EXPECT_EQ(g.Text(), c.text) << c.min << ".." << c.max << " at " << c.progress;
        EXPECT_EQ(g.BarWidth(c.inner), c.bar) << c.min << ".." << c.max << " at " << c.progress;
    }
    // A new gauge runs from 0 to 100 at 0, as the clamping below shows.
    TGaugeValues g;
    // -5 is clamped to the minimum 0, which equals the current progress, so nothing changes and
    // false comes back.
    EXPECT_FALSE(g.SetProgress(-5));  // clamped to 0, no change
    EXPECT_TRUE(g.SetProgress(500));
    EXPECT_EQ(g.Progress, 100);
    // Lowering the maximum below the progress pulls the progress down to it.
    EXPECT_TRUE(g.SetMaxValue(50));
    EXPECT_EQ(g.Progress, 50);  // follows the limit
    try {
        // The minimum must stay below the maximum, so the message names max - 1 = 49 as its top.
        g.SetMinValue(51);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Value must be between -2147483647 and 49");
    }
    try {
        // The maximum must stay above the minimum, so the lowest allowed value is min + 1 = 1.
        g.SetMaxValue(-1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Value must be between 1 and 2147483647");
    }
    // 7 * 5 / -2 is -17.5, which MulDiv rounds away from zero to -18.
    EXPECT_EQ(MulDiv(7, 5, -2), -18);
    // A zero divisor gives 0 instead of failing.
    EXPECT_FALSE(MulDiv(1, 1, 0));
}

// The drive, or a leading backslash, is kept, and folders after it are replaced by "..." one at a
// time from the left until the text fits; then the drive goes too, and finally only the file name
// is left, even when that still does not fit.
TEST(PathLabel, LongPathsLoseFoldersFromTheLeft) {
    const std::string path = "C:\\Program Files\\Company\\Application\\file.exe";
    struct Case {
        size_t width;  // characters that fit
        const char* shown;
    };
    // The full path is 45 characters. Dropping Program Files gives 35, which fits 40. Dropping
    // Company too gives 27, which fits 30. Width 14 cannot hold C:\...\file.exe (15 characters),
    // so the drive goes and ...\file.exe (12) is shown.
    const Case cases[] = {
        {100, "C:\\Program Files\\Company\\Application\\file.exe"},
        {40, "C:\\...\\Company\\Application\\file.exe"},
        {30, "C:\\...\\Application\\file.exe"},
        {20, "C:\\...\\file.exe"},
        {14, "...\\file.exe"},
        {5, "file.exe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortenPath(path, [&](const std::string& s) { return s.size() <= c.width; }), c.shown) << c.width;
    // A leading backslash is kept like a drive: "\\...\\c.txt" is exactly 10 characters; at 9 it
    // is dropped as well.
    EXPECT_EQ(ShortenPath("\\aa\\b\\c.txt", [](const std::string& s) { return s.size() <= 10; }), "\\...\\c.txt");
    EXPECT_EQ(ShortenPath("\\aa\\b\\c.txt", [](const std::string& s) { return s.size() <= 9; }), "...\\c.txt");
}

TEST_F(WizardTest, DriveListShowsLettersLabelsAndKinds) {
    // Five drives with their kinds, labels and the network drive's remote name.
    Boot("[Drives]\nA=floppy\nC=drives/C\nD=cd\nN=net\nR=ram\n"
         "[DriveTypes]\nA=removable\nD=cdrom\nN=remote\nR=ramdisk\n"
         "[DriveLabels]\nC=System\nD=Zuv_CD\nR=Ram\nN=Sdílené\n"
         "[DriveRemoteNames]\nN=\\\\Server\\Share\n");
    fs::create_directories(Root() / "setup" / "cd");
    fs::create_directories(Root() / "setup" / "ram");
    fs::create_directories(Root() / "setup" / "net");
    // Each entry's text is the letter and colon, then the label, or the remote name for a network
    // drive, cased as asked; the floppy has no label.
    auto lower = FillDrives(TNewTextCase::tcLowerCase);
    ASSERT_EQ(lower.size(), 5u);
    const std::pair<const char*, TDriveImage> expected[] = {
        {"a:", diFloppy}, {"c: system", diHard}, {"d: zuv_cd", diCdRom}, {"n: \\\\server\\share", diNetwork},
        {"r: ram", diRam}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lower[i].Text, expected[i].first);
        EXPECT_EQ(lower[i].Image, expected[i].second);
    }
    auto upper = FillDrives(TNewTextCase::tcUpperCase);
    EXPECT_EQ(upper[1].Text, "C: SYSTEM");
    // Casing changes the text only; Letter keeps the capital.
    EXPECT_EQ(upper[1].Letter, 'C');
    // The floppy has no disk: no label is read and no box comes up.
    EXPECT_TRUE(JournalLines("BOX").empty());
}

// Items list the root, each ancestor, the current folder and then its subfolders. The current
// folder has its own image, and plain files are left out.
TEST_F(WizardTest, FolderTreeShowsAncestorsCurrentAndSubfolders) {
    fs::create_directories(DriveC("Apps/Zuv/bin"));
    fs::create_directories(DriveC("Apps/beta"));
    fs::create_directories(DriveC("Apps/ALPHA"));
    zuvtest::WriteFile(DriveC("Apps/readme.txt"), "x");
    TFolderTree t;
    // A path ending in a file name moves to the folder holding it.
    EXPECT_TRUE(t.GoToFolder("C:\\Apps\\readme.txt"));  // the file part is dropped
    EXPECT_EQ(t.Directory(), "C:\\Apps");
    std::vector<std::pair<std::string, int>> items;
    for (const auto& i : t.Items()) items.emplace_back(i.Name, i.Image);
    // Subfolders are sorted without regard to case: ALPHA, beta, Zuv.
    EXPECT_EQ(items, (std::vector<std::pair<std::string, int>>{
                         {"C:\\", fiOpen}, {"Apps", fiCurrent}, {"ALPHA", fiClosed}, {"beta", fiClosed},
                         {"Zuv", fiClosed}}));
    EXPECT_EQ(t.CurrentIndex(), 1);
    EXPECT_EQ(t.PathOfItem(0), "C:\\");
    EXPECT_EQ(t.PathOfItem(1), "C:\\Apps");
    EXPECT_EQ(t.PathOfItem(4), "C:\\Apps\\Zuv");
    // Indent grows by 4 per level: root 4, Apps 8, its subfolders 12.
    EXPECT_EQ(t.IndentOf(0), 4);
    EXPECT_EQ(t.IndentOf(1), 8);
    EXPECT_EQ(t.IndentOf(2), 12);
    // A name written all in capitals is shown in lower case, but mixed-case names keep their case.
    EXPECT_EQ(t.DisplayName(2), "alpha");  // all capitals on a case-preserving volume
    EXPECT_EQ(t.DisplayName(3), "beta");
    EXPECT_EQ(t.DisplayName(4), "Zuv");

    // A relative path is resolved against the current folder.
    EXPECT_TRUE(t.GoToFolder("Zuv\\bin"));  // relative to the current folder
    EXPECT_EQ(t.Directory(), "C:\\Apps\\Zuv\\bin");
    EXPECT_EQ(t.PathOfItem(2), "C:\\Apps\\Zuv");
    // Going to the current folder again, trailing backslash or not, returns false as no change.
    EXPECT_FALSE(t.GoToFolder("C:\\Apps\\Zuv\\bin\\"));  // already there
    // A lone backslash goes to the root of the current drive.
    EXPECT_TRUE(t.GoToFolder("\\"));
    EXPECT_EQ(t.Directory(), "C:\\");
    EXPECT_EQ(t.Items().front().Image, fiCurrent);
    // A missing folder or drive throws EInOutError and leaves the current folder as it was.
    EXPECT_THROW(t.GoToFolder("C:\\Nowhere"), EInOutError);
    EXPECT_THROW(t.GoToFolder("Q:\\"), EInOutError);
    EXPECT_EQ(t.Directory(), "C:\\");
}

TEST_F(WizardTest, DiskPromptRefusesAFolderWithoutThePartFile) {
    fs::create_directories(DriveC("DISK2"));
    zuvtest::WriteFile(DriveC("DISK2/SETUP.2"), "x");
    std::string folder;
    // The folder must hold the named part file. The refusal box shows the folder without its
    // trailing backslash.
    EXPECT_FALSE(AcceptDiskFolder("C:\\Jinde\\", "SETUP.2", folder));
    EXPECT_EQ(LastBox(), "Error\twarning\tOK\tSoubor \"SETUP.2\" nelze najít v \"C:\\\\Jinde\". Prosím vložte správný "
                         "disk nebo vyberte jiný složku.\tOK");
    // Blanks are trimmed and a trailing backslash added; the folder keeps the case typed, though
    // it was created as DISK2.
    EXPECT_TRUE(AcceptDiskFolder(" C:\\disk2 ", "SETUP.2", folder));
    EXPECT_EQ(folder, "C:\\disk2\\");

    // Headless: the prompt is an input box; a wrong folder is refused and asked again.
    prompts_->addAnswer("Instalace vyžaduje další disketu", "C:\\");
    prompts_->addAnswer("Instalace vyžaduje další disketu", "C:\\DISK2");
    std::string chosen = "C:\\";
    EXPECT_TRUE(AskForDisk(2, "SETUP.2", chosen));
    EXPECT_EQ(chosen, "C:\\DISK2\\");
    auto inputs = JournalLines("INPUT");
    ASSERT_EQ(inputs.size(), 2u);
    // The input's default and the prefilled answer both come from the current value of chosen,
    // here C:\.
    EXPECT_EQ(inputs[0], "INPUT\tInstalace vyžaduje další disketu\tProsím, vložte Disk 2 a klikněte OK.\\r\\n\\r\\n"
                         "Pokud mohou být soubory na tomto disku nalezeny v jiném složku než v  níže uvedeném , "
                         "zadejte správnou cestu nebo klikněte na Nalistovat.\tC:\\\\\tC:\\\\");

    // Cancelling asks whether to quit; Yes ends the prompt.
    prompts_->addAnswer("Instalace vyžaduje další disketu", "Cancel");
    prompts_->addAnswer("Ukončit instalaci?", "Yes");
    // Cancel leads to the quit question; Yes makes AskForDisk return false.
    EXPECT_FALSE(AskForDisk(3, "SETUP.3", chosen));
}

}  // namespace
