#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "platform/base/prompts.h"
#include "tests/common/test_support.h"

using namespace zuv;

namespace {

class PromptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scripted = std::make_shared<TScriptedPrompts>();
        SetPromptService(scripted);
        Journal().setCapture(true);
        Journal().clear();
    }
    void TearDown() override {
        SetProgramEnding(false);
        SetPromptService(nullptr);
        Journal().setCapture(false);
        Journal().clear();
    }
    std::shared_ptr<TScriptedPrompts> scripted;
};

}  // namespace

TEST_F(PromptsTest, ScriptedBoxAnswersAndJournalLines) {
    scripted->addAnswer("Tmp.dat", "No");  // does not match: stays unused
    scripted->addAnswer("Máte aktivní", "Yes");
    const auto r = MessageBox("Máte aktivní připojení(2)\rOpravdu chcete skončit?", "Dotaz",
                              MsgIcon::Question, MsgButtons::YesNo);
    EXPECT_EQ(r, MsgResult::Yes);
    ASSERT_EQ(Journal().lines().size(), 1u);
    EXPECT_EQ(Journal().lines()[0],
              "BOX\tDotaz\tquestion\tYes,No\tMáte aktivní připojení(2)\\rOpravdu chcete skončit?\tYes");
    EXPECT_EQ(scripted->unusedAnswers(), 1u);
}

TEST_F(PromptsTest, UnansweredPromptIsJournalledAndFails) {
    EXPECT_THROW(MessageBox("Smazat?", "Varování", MsgIcon::Warning, MsgButtons::YesNo), EUnansweredPrompt);
    ASSERT_EQ(Journal().lines().size(), 1u);
    EXPECT_EQ(Journal().lines()[0], "BOX\tVarování\twarning\tYes,No\tSmazat?\t!UNANSWERED");
    // An answer that is not a button of the box is no answer either.
    scripted->addAnswer("Smazat", "OK");
    EXPECT_THROW(MessageBox("Smazat?", "Varování", MsgIcon::Warning, MsgButtons::YesNo), EUnansweredPrompt);
    std::string v;
    EXPECT_THROW(InputQuery("Přejmenovat připojení", "Zadejte nové jméno", v), EUnansweredPrompt);
}

TEST_F(PromptsTest, LoneOkNeedsNoAnswerAndInputBoxes) {
    EXPECT_EQ(MessageBox("Informace byly uloženy", "Informace", MsgIcon::Information, MsgButtons::OK),
              MsgResult::OK);
    scripted->addAnswer("Přejmenovat", "Nový název");
    scripted->addAnswer("Přejmenovat", "Cancel");
    scripted->addAnswer("heslo", "tajne");
    EXPECT_EQ(InputBox("Přejmenovat připojení", "Zadejte nové jméno", "Starý"), "Nový název");
    EXPECT_EQ(InputBox("Přejmenovat připojení", "Zadejte nové jméno", "Starý"), "Starý");
    std::string pw;
    EXPECT_TRUE(InputQuery("Zadání přístupového hesla", "Zadejte přístupové heslo", pw, true));
    EXPECT_EQ(pw, "tajne");
    const auto& l = Journal().lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], "BOX\tInformace\tinformation\tOK\tInformace byly uloženy\tOK");
    EXPECT_EQ(l[1], "INPUT\tPřejmenovat připojení\tZadejte nové jméno\tStarý\tNový název");
    EXPECT_EQ(l[2], "INPUT\tPřejmenovat připojení\tZadejte nové jméno\tStarý\tCancel");
    EXPECT_EQ(l[3], "INPUT\tZadání přístupového hesla\tZadejte přístupové heslo\t\t***");
    for (const auto& line : l) EXPECT_EQ(line.find("tajne"), std::string::npos);
}

TEST_F(PromptsTest, ApplicationErrorBoxAppendsFullStopAndAnswersFromFile) {
    zuvtest::TempDir dir;
    zuvtest::WriteFile(dir / "answers", "# comment\nDotaz\tNo\r\n");
    scripted->loadAnswers((dir / "answers").string());
    ShowApplicationError("Nenalezeno žádné připojení");
    ShowApplicationError("Hotovo.");
    EXPECT_EQ(MessageBox("Konec?", "Dotaz", MsgIcon::Question, MsgButtons::YesNo), MsgResult::No);
    const auto& l = Journal().lines();
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], "BOX\tZuv\terror\tOK\tNenalezeno žádné připojení.\tOK");
    EXPECT_EQ(l[1], "BOX\tZuv\terror\tOK\tHotovo.\tOK");
}

// File dialogs from an answer file: one path as it stands (a backslash too), several one a
// line with the journal's escapes, the type named by the file's extension.
TEST_F(PromptsTest, FileDialogAnswersOnePathOrSeveralAndTheirType) {
    zuvtest::TempDir dir;
    zuvtest::WriteFile(dir / "answers",
                       "Zvuk\t/tmp/c\\new.wav\n"
                       "Přílohy\t/tmp/a b.txt\\n/tmp/x\\\\n.pdf\n"
                       "Uložit\t/tmp/z.RTF\n"
                       "Uložit\t/tmp/z.log\n"
                       "Přílohy\tCancel\n");
    scripted->loadAnswers((dir / "answers").string());
    std::string path;
    FileDialogRequest sound{"Zvuk", "Zvuky (*.wav)|*.wav", "", "", false};
    ASSERT_TRUE(Prompts().fileDialog(sound, path));
    EXPECT_EQ(path, "/tmp/c\\new.wav");
    FileDialogRequest attachments{"Přílohy", "Všechny soubory (*.*)|*.*", "", "", false, true};
    ASSERT_TRUE(Prompts().fileDialog(attachments, path));
    EXPECT_EQ(path, "/tmp/a b.txt\n/tmp/x\\n.pdf");
    FileDialogRequest save{"Uložit e-mail", "Text|*.txt|RTF|*.rtf;*.doc|Pošta|*.eml", "", "", true, false, 3};
    ASSERT_TRUE(Prompts().fileDialog(save, path));
    EXPECT_EQ(save.filterIndex, 2);
    ASSERT_TRUE(Prompts().fileDialog(save, path));
    EXPECT_EQ(save.filterIndex, 2) << "no entry names .log: the type stays";
    EXPECT_FALSE(Prompts().fileDialog(attachments, path));
    const auto& l = Journal().lines();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], "FILE\tZvuk\tZvuky (*.wav)|*.wav\t\t/tmp/c\\\\new.wav");
    EXPECT_EQ(l[1], "FILE\tPřílohy\tVšechny soubory (*.*)|*.*\t\t/tmp/a b.txt\\n/tmp/x\\\\n.pdf");
    EXPECT_EQ(l[4], "FILE\tPřílohy\tVšechny soubory (*.*)|*.*\t\tCancel");
    EXPECT_EQ(FilterEntryNaming("A|*.txt|B|*.htm;*.html", "/x/y.HTML"), 2);
    EXPECT_EQ(FilterEntryNaming("A|*.txt", "/x.txt/y"), 0);
}

namespace {
// A service whose box runs a nested failure, as a modal box whose loop dispatches a timer.
class NestingPrompts : public TScriptedPrompts {
public:
    MsgResult messageBox(const MsgBoxRequest& r) override {
        if (!nested) {
            nested = true;
            ShowApplicationError("Chyba aktivních zařízení");
        }
        return TScriptedPrompts::messageBox(r);
    }
    bool nested = false;
};
}  // namespace

// A failure inside the open error box is journalled, not shown over it: the box shown at once,
// or held while a step holds its reports and shown when the step is done.
TEST_F(PromptsTest, OnlyOneApplicationErrorBoxAtATime) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "shown at once");
        Journal().clear();
        SetPromptService(std::make_shared<NestingPrompts>());
        {
            std::optional<TPutOffReports> reports;
            if (held) reports.emplace();
            ShowApplicationError("Chyba aktivních zařízení");
            EXPECT_EQ(Journal().lines().empty(), held);
        }
        const auto& l = Journal().lines();
        ASSERT_EQ(l.size(), 2u);
        EXPECT_EQ(l[0], "ERRORSKIPPED\tChyba aktivních zařízení.");
        EXPECT_EQ(l[1], "BOX\tZuv\terror\tOK\tChyba aktivních zařízení.\tOK");
    }
}

// ---- the program's end ---------------------------------------------------------------------

namespace {

// A service whose prompts let the program run on (`meanwhile`) before they are answered, as a
// modal box whose loop dispatches the quit.
class EndingPrompts : public TScriptedPrompts {
public:
    std::function<void()> meanwhile;
    MsgResult messageBox(const MsgBoxRequest& r) override {
        Meanwhile();
        return TScriptedPrompts::messageBox(r);
    }
    bool inputBox(const InputRequest& r, std::string& value) override {
        Meanwhile();
        return TScriptedPrompts::inputBox(r, value);
    }
    bool fileDialog(FileDialogRequest& r, std::string& path) override {
        Meanwhile();
        return TScriptedPrompts::fileDialog(r, path);
    }

private:
    void Meanwhile() {
        if (meanwhile) std::exchange(meanwhile, nullptr)();
    }
};

// One kind of prompt: how it is asked (what the caller got back), its journal line when
// answered, and its line when the end withdraws it.
struct EndPrompt {
    const char* name;
    std::function<std::string()> ask;
    std::string answered, gotAnswered;
    std::string skipped, gotSkipped;
};

const EndPrompt kEndPrompts[] = {
    {"a question",
     [] { return std::string(MsgResultName(MessageBox("Smazat?", "Varování", MsgIcon::Warning, MsgButtons::YesNo))); },
     "BOX\tVarování\twarning\tYes,No\tSmazat?\tYes", "Yes", "BOXSKIPPED\tVarování\tSmazat?", "No"},
    {"an input box",
     [] {
         std::string user = "původní";
         return (InputQuery("Zadání přístupového jména", "Zadejte přístupové jméno", user) ? "OK " : "Cancel ") + user;
     },
     "INPUT\tZadání přístupového jména\tZadejte přístupové jméno\tpůvodní\tjan", "OK jan",
     "BOXSKIPPED\tZadání přístupového jména\tZadejte přístupové jméno", "Cancel původní"},
    {"a file dialog",
     [] {
         FileDialogRequest request{"Uložit e-mail", "Text|*.txt", "", "a.txt", true};
         std::string path = "žádný";
         return (FileDialog(request, path) ? "OK " : "Cancel ") + path;
     },
     "FILE\tUložit e-mail\tText|*.txt\ta.txt\t/tmp/a.txt", "OK /tmp/a.txt", "BOXSKIPPED\tUložit e-mail\ta.txt",
     "Cancel žádný"},
    {"the application error box",
     [] {
         ShowApplicationError("Zápis selhal");
         return std::string("shown or not");
     },
     "BOX\tZuv\terror\tOK\tZápis selhal.\tOK", "shown or not", "BOXSKIPPED\tZuv\tZápis selhal.", "shown or not"},
};

}  // namespace

// Each kind of prompt at the three moments of the program's end: open when the end came (its
// answer thrown away), asked by the code that waited as it returns, and asked by the end's own
// steps once the waits have returned. Only the last one shows; the others give the choice that
// does nothing and leave the BOXSKIPPED line alone, never a line with an answer.
TEST_F(PromptsTest, TheEndWithdrawsOnlyTheBoxesOfTheWaitsItEnded) {
    enum class Moment { OpenAtTheEnd, AskedAsTheWaitsReturn, AskedByTheEndsOwnSteps };
    const std::pair<Moment, const char*> moments[] = {{Moment::OpenAtTheEnd, "open at the end"},
                                                      {Moment::AskedAsTheWaitsReturn, "asked as the waits return"},
                                                      {Moment::AskedByTheEndsOwnSteps, "asked by the end's own steps"}};
    auto ending = std::make_shared<EndingPrompts>();
    SetPromptService(ending);
    for (const EndPrompt& p : kEndPrompts) {
        for (const auto& [moment, when] : moments) {
            SCOPED_TRACE(std::string(p.name) + ", " + when);
            Journal().clear();
            ending->addAnswer("Smazat", "Yes");
            ending->addAnswer("přístupové jméno", "jan");
            ending->addAnswer("Uložit e-mail", "/tmp/a.txt");
            SetProgramEnding(false);
            if (moment == Moment::OpenAtTheEnd) ending->meanwhile = [] { SetProgramEnding(true); };
            else SetProgramEnding(true);
            if (moment == Moment::AskedByTheEndsOwnSteps) EndedWaitsReturned();
            const bool shown = moment == Moment::AskedByTheEndsOwnSteps;
            EXPECT_EQ(p.ask(), shown ? p.gotAnswered : p.gotSkipped);
            EXPECT_EQ(Journal().lines(), std::vector<std::string>{shown ? p.answered : p.skipped});
            EXPECT_TRUE(ProgramEnding());
        }
    }
    SetProgramEnding(false);
}
