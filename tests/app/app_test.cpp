/*
 * Whole-program tests of zuv. Each test starts the program against the fixture's program folder
 * and platform root and answers its boxes from a script, the terminal or not at all. It then stops
 * the program with a signal and checks the journal, the terminal output and the files left in the
 * program folder. The cases cover an empty phonebook, a leftover Tmp.dat, quitting with a live
 * call, headless boxes and notices, the window layout in Zuv.ini, a damaged Suma.dat, stale
 * temporary files and a real call dialled and dropped with rasctl.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "platform/base/profile.h"
#include "platform/base/replace_file.h"
#include "tests/app/app_fixture.h"

using namespace zuv;
using zuvtest::AppTest;
using zuvtest::PseudoTerminalsAvailable;
using zuvtest::ReadFile;
using zuvtest::TempDir;
using zuvtest::WriteFile;
using zuvtest::ZuvProcess;

TEST_F(AppTest, EmptyPhonebookShowsTheErrorAndLeavesTheSettingsAsTheyWere) {
    const std::string ini = "[Setting]\r\nGetSound=0\r\nTyp1=0\r\nLimitTime=12\r\n\r\n[Desk]\r\nPX=5\r\n";
    // Zuv.ini is compared byte for byte after the run, so any rewrite of the settings when no
    // connection is found fails the test.
    WriteFile(program / "Zuv.ini", ini);
    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);
    const auto lines = Boxes(zuv);
    ASSERT_FALSE(lines.empty());
    // Journalled box fields: title, kind, buttons, text, then the button chosen.
    EXPECT_EQ(lines[0], "BOX\tZuv\terror\tOK\tNenalezeno žádné připojení.\tOK");
    EXPECT_EQ(ReadFile(program / "Zuv.ini"), ini);
    EXPECT_FALSE(std::filesystem::exists(program / "Suma.dat"));
}

TEST_F(AppTest, TmpDatAtStartAnsweredCancelNoOrYes) {
    AddEntry("Internet Praha");
    // The left-over record is for "Internet Praha" with 3 impulses and cost 4.5, the values
    // checked below once it is recovered.
    const std::string tmp = LeftOverTmpDat();
    ASSERT_FALSE(tmp.empty());

    struct Case {
        const char* answer;
        bool tmpKept;
        size_t recovered;
        const char* box;
    } cases[] = {
        {"Cancel", true, 0, nullptr},
        {"No", false, 0, nullptr},
        {"Yes", false, 1, "BOX\tInformace\tinformation\tOK\tInformace byly uloženy\tOK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Every case starts from the same Tmp.dat bytes and no Entry.dat.
        WriteFile(program / "Tmp.dat", tmp);
        std::filesystem::remove(program / "Entry.dat");
        // The answer line pairs the start of the question's text with the button to press.
        ZuvProcess zuv(program.str(), platform.str(), std::string("Pravděpodobně\t") + c.answer + "\n");
        // Removing the journal keeps the previous case's boxes out of Boxes for this run.
        std::filesystem::remove(platform / "journal");
        zuv.Start();
        ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
        EXPECT_EQ(zuv.Stop(SIGTERM), 0);
        const auto lines = Boxes(zuv);
        ASSERT_FALSE(lines.empty());
        // Line breaks in a box's text appear in the journal as a literal backslash-r, hence the
        // escaped backslashes.
        EXPECT_EQ(lines[0],
                  std::string("BOX\tUpozornění\twarning\tYes,No,Cancel\tPravděpodobně se neuložily informace o "
                              "posledním spojení\\rChcete je uložit nyní?\\r(Stiskem \"Storno\" se nic neuloží a "
                              "budete opět\\r dotázáni při příštím spuštění aplikace)\t") +
                      c.answer);
        // Only Yes shows a second box, the notice that the record was saved.
        if (c.box) {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[1], c.box);
        }
        // Cancel keeps Tmp.dat unchanged so the question comes back at the next start. No and Yes
        // both remove it, and only Yes moves its record into Entry.dat.
        EXPECT_EQ(std::filesystem::exists(program / "Tmp.dat"), c.tmpKept);
        if (c.tmpKept) {
            EXPECT_EQ(ReadFile(program / "Tmp.dat"), tmp);
        }
        const auto recovered = Connections("Entry.dat");
        ASSERT_EQ(recovered.size(), c.recovered);
        if (c.recovered) {
            EXPECT_EQ(recovered[0].EntryName, "Internet Praha");
            EXPECT_EQ(recovered[0].Impulses, 3);
            EXPECT_DOUBLE_EQ(recovered[0].Cost, 4.5);
        }
    }
}

TEST_F(AppTest, TerminationRecordsTheCountedConnectionWithoutHangingUp) {
    // This line is up before the program starts. "Firma" stays down, so exactly one call is
    // counted.
    AddEntry("Internet Praha", RASCS_Connected);
    AddEntry("Firma");
    // Answers the quit question asked because a connection is still active.
    ZuvProcess zuv(program.str(), platform.str(), "Máte aktivní připojení\tYes\n");
    zuv.Start();
    // The first poll starts counting the call that was already up; its sound is journalled.
    ASSERT_TRUE(zuv.WaitForJournal("SOUND"));
    ASSERT_TRUE(std::filesystem::exists(program / "Tmp.dat"));
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);
    EXPECT_NE(zuv.Journal().find("BOX\tDotaz\tquestion\tYes,No\tMáte aktivní připojení(1)\\rOpravdu chcete skončit?\tYes"),
              std::string::npos);
    const auto records = Connections("Entry.dat");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].EntryName, "Internet Praha");
    EXPECT_GT(records[0].EndTime, records[0].StartTime);
    EXPECT_FALSE(std::filesystem::exists(program / "Tmp.dat"));
    EXPECT_TRUE(std::filesystem::exists(program / "Suma.dat"));
    // The settings were read at start, so they are written back at the end.
    const std::string ini = ReadFile(program / "Zuv.ini");
    EXPECT_NE(ini.find("[Setting]"), std::string::npos);
    EXPECT_NE(ini.find("Typ1=1"), std::string::npos);
    // Nothing was hung up.
    EXPECT_EQ(ras::ReadState()->connections.size(), 1u);
}

// Without a display and without an answer file no box may wait unseen: each is printed on
// the terminal with its buttons and answered there, or by its default button when standard
// input is no terminal.
TEST_F(AppTest, WithoutADisplayBoxesAreAnsweredOnTheTerminal) {
    AddEntry("Internet Praha");
    const std::string tmp = LeftOverTmpDat();
    const std::string question = "Pravděpodobně se neuložily informace o posledním spojení\nChcete je uložit nyní?";
    struct Case {
        const char* name;
        ZuvProcess::Input input;
        const char* typed;  // nullptr: nothing typed
        const char* chosen;
        size_t recovered;
        bool tmpKept;
    } cases[] = {
        {"NoTerminalTakesTheDefaultButton", ZuvProcess::Input::Pipe, nullptr, "-> Ano", 1, false},
        {"TypedCzechButton", ZuvProcess::Input::Terminal, "ne\n", "-> Ne", 0, false},
        {"UnknownAnswerIsAskedAgain", ZuvProcess::Input::Terminal, "možná\nStorno\n", "-> Storno", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Terminal cases need pseudo-terminals and are skipped without them; the pipe case always
        // runs.
        if (c.input == ZuvProcess::Input::Terminal && !PseudoTerminalsAvailable()) continue;
        WriteFile(program / "Tmp.dat", tmp);
        std::filesystem::remove(program / "Entry.dat");
        std::filesystem::remove(platform / "journal");
        ZuvProcess zuv(program.str(), platform.str(), "");
        zuv.WithoutAnswers(c.input);
        zuv.Start();
        // Waiting for the button line first means the typed text goes to a program already asking.
        ASSERT_TRUE(zuv.WaitForOutput("Tlačítka: Ano / Ne / Storno (výchozí: Ano)")) << zuv.Output();
        if (c.typed) zuv.Type(c.typed);
        ASSERT_TRUE(zuv.WaitForJournal("STARTED")) << zuv.Output();
        const std::string out = zuv.Output();
        // On the terminal the box's text keeps its real newline, unlike the escaped journal form.
        EXPECT_NE(out.find("[Upozornění]\n" + question), std::string::npos) << out;
        EXPECT_NE(out.find(c.chosen), std::string::npos) << out;
        if (c.input == ZuvProcess::Input::Pipe) {
            EXPECT_NE(out.find("Bez terminálu nelze odpovědět: platí výchozí tlačítko."), std::string::npos);
        }
        if (std::string(c.name) == "UnknownAnswerIsAskedAgain") {
            EXPECT_NE(out.find("Napište jedno z: Ano / Ne / Storno"), std::string::npos) << out;
        }
        EXPECT_EQ(zuv.Stop(SIGTERM), 0);
        EXPECT_EQ(Connections("Entry.dat").size(), c.recovered);
        EXPECT_EQ(std::filesystem::exists(program / "Tmp.dat"), c.tmpKept);
    }
}

// Ctrl+C with a live call asks whether to quit; a second Ctrl+C (or SIGTERM) answers it Yes.
TEST_F(AppTest, ASecondSignalAnswersTheCloseQuestionYes) {
    if (!PseudoTerminalsAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
    AddEntry("Internet Praha", RASCS_Connected);
    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.WithoutAnswers(ZuvProcess::Input::Terminal);
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("SOUND")) << zuv.Output();
    // SIGINT with a live call puts the quit question on the terminal. The SIGTERM sent by Stop
    // then answers it Yes, as the journal line below shows.
    zuv.Signal(SIGINT);
    ASSERT_TRUE(zuv.WaitForOutput("Opravdu chcete skončit?\nTlačítka: Ano / Ne (výchozí: Ano)")) << zuv.Output();
    EXPECT_EQ(zuv.Stop(SIGTERM), 0) << zuv.Output();
    EXPECT_NE(zuv.Journal().find("BOX\tDotaz\tquestion\tYes,No\tMáte aktivní připojení(1)\\rOpravdu chcete skončit?\tYes"),
              std::string::npos);
    // Answered Yes, the live call is recorded and Tmp.dat is removed.
    ASSERT_EQ(Connections("Entry.dat").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(program / "Tmp.dat"));
}

// A scripted run whose answers lack the close question can still be stopped: SIGTERM closes it
// as the question's default button (Yes) would, and the journal says the default was taken.
TEST_F(AppTest, AnUnansweredCloseQuestionInAScriptedRunEndsAsItsDefaultAnswer) {
    AddEntry("Internet Praha", RASCS_Connected);
    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("SOUND"));
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);
    const std::string journal = zuv.Journal();
    // "!UNANSWERED" marks a box that no answer line matched. DEFAULTANSWER shows that Yes, the
    // default button, was taken.
    EXPECT_NE(journal.find("BOX\tDotaz\tquestion\tYes,No\tMáte aktivní připojení(1)\\rOpravdu chcete skončit?\t!UNANSWERED"),
              std::string::npos) << journal;
    EXPECT_NE(journal.find("DEFAULTANSWER\tDotaz\tYes"), std::string::npos) << journal;
    ASSERT_EQ(Connections("Entry.dat").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(program / "Tmp.dat"));
}

// Without a display a notice that would be a window of its own is one line on the terminal,
// so a headless user sees the call being counted.
TEST_F(AppTest, WithoutADisplayANoticeIsPrintedAsOneLine) {
    AddEntry("Internet Praha", RASCS_Connected);
    // With notices on, the connect message is printed on the terminal as "[Informace] entry:
    // text".
    WriteFile(program / "Zuv.ini", "[Setting]\r\nGetMessage=1\r\nMessagePripojeni=Začíná se počítat\r\n");
    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.WithoutAnswers(ZuvProcess::Input::Pipe);
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForOutput("[Informace] Internet Praha: Začíná se počítat\n")) << zuv.Output();
    EXPECT_EQ(zuv.Stop(SIGTERM), 0) << zuv.Output();
    // Qt's notes for its own developers stay off the user's terminal.
    const std::string out = zuv.Output();
    // Output is checked for Qt's plugin and runtime-directory notes, which must not reach the
    // terminal.
    EXPECT_EQ(out.find("This plugin does not support"), std::string::npos) << out;
    EXPECT_EQ(out.find("XDG_RUNTIME_DIR"), std::string::npos) << out;
}

TEST_F(AppTest, WindowLayoutSurvivesTwoRunsAndNothingIsRestoredWhileSavingPositionsIsOff) {
    AddEntry("Internet Praha");
    WriteFile(program / "Tarif.dat", "");
    const std::string layout =
        "[Desk]\r\nPX=40\r\nPY=50\r\nDX=300\r\nDY=420\r\n\r\n"
        "[ConnectionsForm]\r\nColor=clYellow\r\nFontName=DejaVu Sans\r\nFontSize=11\r\nFontStyleBold=1\r\n"
        "Sloupec0=120\r\nSloupec1=70\r\nSloupec2=90\r\nSloupec3=60\r\nSloupec4=100\r\nSloupec5=110\r\n";
    // Each run writes the given Zuv.ini and runs the program to STARTED and back. It returns the
    // file as the run left it.
    auto run = [&](const std::string& ini) {
        WriteFile(program / "Zuv.ini", ini);
        std::filesystem::remove(platform / "journal");
        ZuvProcess zuv(program.str(), platform.str(), "");
        zuv.Start();
        EXPECT_TRUE(zuv.WaitForJournal("STARTED"));
        EXPECT_EQ(zuv.Stop(SIGTERM), 0);
        return TIniFile((program / "Zuv.ini").string());
    };

    // Twice with positions kept: what the first run restored and saved, the second restores.
    run("[Setting]\r\nCreateAsApplication=1\r\n\r\n" + layout);
    const std::string afterFirst = ReadFile(program / "Zuv.ini");
    TIniFile second = run(afterFirst);
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"PX", "40"}, {"PY", "50"}, {"DX", "300"}, {"DY", "420"}})
        EXPECT_EQ(second.ReadString("Desk", key, ""), value) << key;
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"Color", "clYellow"}, {"FontName", "DejaVu Sans"}, {"FontSize", "11"}, {"FontStyleBold", "1"},
             {"Sloupec0", "120"}, {"Sloupec5", "110"}})
        EXPECT_EQ(second.ReadString("ConnectionsForm", key, ""), value) << key;

    // Positions off: nothing is restored, the looks are saved as designed, positions stay.
    TIniFile off = run("[Setting]\r\nCreateAsApplication=1\r\nSaveFormsPosition=0\r\n\r\n" + layout);
    EXPECT_EQ(off.ReadString("Desk", "PX", ""), "40");
    EXPECT_EQ(off.ReadString("Desk", "DY", ""), "420");
    EXPECT_EQ(off.ReadString("ConnectionsForm", "Color", ""), "clWindow");
    EXPECT_EQ(off.ReadString("ConnectionsForm", "FontStyleBold", ""), "0");
    EXPECT_NE(off.ReadString("ConnectionsForm", "Sloupec0", ""), "120");
}

// A "Suma.dat" damaged while the program runs is kept as a copy before the sums are written
// over it at the end, and the end tells so: the box is the end's own, shown after a logout's
// SIGTERM as after any close.
TEST_F(AppTest, TheEndTellsOfTheDamagedSumsItKept) {
    AddEntry("Internet Praha");
    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
    // Suma.dat is damaged after STARTED, so the damage is found only at the end, when the sums are
    // written.
    WriteFile(program / "Suma.dat", "poškozeno");
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);
    // BOXSKIPPED must not appear: the end's box is shown even though SIGTERM started the end.
    EXPECT_EQ(zuv.Journal().find("BOXSKIPPED"), std::string::npos) << zuv.Journal();
    EXPECT_NE(zuv.Journal().find("BOX\tUpozornění\twarning\tOK\tSoubor \"Suma.dat\" je poškozený. Před jeho přepsáním "
                                 "byl uschován jako \"Suma.dat.damaged\".\tOK\n"),
              std::string::npos)
        << zuv.Journal();
    EXPECT_EQ(ReadFile(program / "Suma.dat.damaged"), "poškozeno");
}

// Temporary files that killed writers left in the program folder are removed at the start;
// one a live writer holds stays.
TEST_F(AppTest, TheStartRemovesTemporaryFilesNoWriterHolds) {
    AddEntry("Internet Praha");
    WriteFile(program / "Tarif.dat", "");
    // Two leftovers named like replacement temporaries, as if their writers had been killed.
    WriteFile(program / "Suma.dat.zuvtmp.Qw3rTy", "left by a killed run");
    WriteFile(program / "Zuv.ini.zuvtmp.a1b2c3", "left by a killed run");
    // Kept open for the whole run, this replacing writer acts as a live writer; its temporary file
    // must survive the start.
    TReplacingFile held((program / "Seznam.dat").string(), 0644);
    ASSERT_TRUE(held.Ok());
    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);
    EXPECT_FALSE(std::filesystem::exists(program / "Suma.dat.zuvtmp.Qw3rTy"));
    EXPECT_FALSE(std::filesystem::exists(program / "Zuv.ini.zuvtmp.a1b2c3"));
    EXPECT_TRUE(std::filesystem::exists(held.TempPath()));
    // After the run, the held file is the only name of the temporary form left in the folder.
    for (const auto& e : std::filesystem::directory_iterator(program.path()))
        if (e.path() != held.TempPath()) {
            EXPECT_FALSE(IsReplacementTempName(e.path().filename().string())) << e.path();
        }
}

namespace {

// Returns the value after " name=" up to the next space or the end of the line, or "" when the
// name is absent. For "x duration=61 impulses=3" and "impulses", start is the position of "
// impulses=" plus 10, so the result is "3". The leading space means a name at the very start of
// the line is never found.
std::string Field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + name.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}

}  // namespace

TEST_F(AppTest, RealTimeCallDialledAndDroppedByTheToolIsRecordedWithItsImpulses) {
    AddEntry("Internet Praha");
    // Impulses are 25 s long at 1.00 each. The settings turn on sounds and notices for connect,
    // impulse warnings 5 s ahead, and end.
    SaveFlatTariff(25);
    WriteFile(program / "Zuv.ini",
              "[Setting]\r\nCheckDisconnection=1\r\nCheckImpuls=1\r\n"
              "GetSound=1\r\nSoundPripojeni=connect.wav\r\nSoundImpuls=impulse.wav\r\n"
              "SoundOdpojeni=end.wav\r\nGetMessage=1\r\nMessagePripojeni=Připojeno\r\nMessageImpuls=Impuls\r\n"
              "MessageOdpojeni=Konec\r\nImpulsTime=5\r\n");
    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
    const std::string rasctl = std::string(RASCTL_BIN) + " --root " + platform.str() + " ";
    ASSERT_EQ(std::system((rasctl + "dial 'Internet Praha' >/dev/null").c_str()), 0);
    std::this_thread::sleep_for(std::chrono::seconds(65));
    ASSERT_EQ(std::system((rasctl + "drop 'Internet Praha' >/dev/null").c_str()), 0);
    ASSERT_TRUE(zuv.WaitForJournal("SOUND\tend.wav"));
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);

    const std::string dump = zuvtest::CommandOutput(std::string(ZUVDUMP_BIN) + " " + program.str() + "/Entry.dat");
    // One line of the dump means exactly one call was recorded.
    ASSERT_EQ(std::count(dump.begin(), dump.end(), '\n'), 1) << dump;
    const int seconds = std::stoi(Field(dump, "duration"));
    const int impulses = std::stoi(Field(dump, "impulses"));
    // Counting starts once the dial has authenticated, a few seconds in.
    EXPECT_GE(seconds, 55);
    EXPECT_LE(seconds, 66);
    // A new impulse starts at the connection and every 25 s after it. For example, 60 s gives 60 /
    // 25 + 1 = 3 impulses, costing 3.00 at 1.00 each.
    EXPECT_EQ(impulses, seconds / 25 + 1);
    EXPECT_EQ(std::stod(Field(dump, "cost")), impulses * 1.0) << dump;

    std::vector<std::string> events;
    for (const auto& l : zuv.JournalLines()) {
        if (l.rfind("SOUND\t", 0) == 0) events.push_back(l);
        // NOTICE lines are cut after their third field. The search for a tab starts at 7, past
        // "NOTICE\t", finds the tab after the entry name, and the cut falls at the next tab,
        // leaving "NOTICE\tentry\ttext".
        if (l.rfind("NOTICE\t", 0) == 0) events.push_back(l.substr(0, l.find('\t', l.find('\t', 7) + 1)));
    }
    std::vector<std::string> expected = {"SOUND\tconnect.wav", "NOTICE\tInternet Praha\tPřipojeno"};
    // Each impulse after the first is warned once, with a sound and then its notice. For 3
    // impulses that makes two pairs.
    for (int i = 1; i < impulses; ++i) {
        expected.push_back("SOUND\timpulse.wav");
        expected.push_back("NOTICE\tInternet Praha\tImpuls");
    }
    expected.push_back("SOUND\tend.wav");
    expected.push_back("NOTICE\tInternet Praha\tKonec");
    // The exact order is checked: connect, warnings, end, each with its sound before its notice.
    EXPECT_EQ(events, expected);
}
