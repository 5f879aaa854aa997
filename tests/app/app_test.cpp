#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "monitor/records/filer.h"
#include "monitor/records/records.h"
#include "platform/base/paths.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include "tests/app/zuv_process.h"

using namespace zuv;
using zuvtest::ReadFile;
using zuvtest::TempDir;
using zuvtest::WriteFile;
using zuvtest::ZuvProcess;

namespace {

class AppTest : public ::testing::Test {
protected:
    AppTest() {
        std::filesystem::create_directories(program.path());
        RasSetStoreDir(platform.str() + "/ras");
    }
    ~AppTest() override {
        RasSetStoreDir("");
        SetProgramDir("");
    }
    void AddEntry(const std::string& name, std::optional<uint32_t> connectedState = std::nullopt) {
        ras::Update([&](ras::State& s) {
            ras::Entry e;
            e.name = name;
            e.deviceType = "modem";
            e.deviceName = "Standard Modem";
            s.entries.push_back(e);
            if (connectedState) {
                ras::Connection c;
                c.entryName = name;
                c.handle = s.TakeHandle();
                c.explicitState = connectedState;
                s.connections.push_back(c);
            }
            return true;
        });
    }
    // Records in a record file of the program folder.
    std::vector<ConnectionRecord> Connections(const std::string& file) {
        std::vector<ConnectionRecord> out;
        const std::string path = program.str() + "/" + file;
        if (!std::filesystem::exists(path)) return out;
        TValueReader in(path);
        while (!in.AtEnd()) {
            ConnectionRecord r;
            ReadRecord(in, r);
            out.push_back(r);
        }
        return out;
    }

    // The message boxes of the run, in order.
    static std::vector<std::string> Boxes(const ZuvProcess& zuv) {
        std::vector<std::string> boxes;
        for (const auto& l : zuv.JournalLines())
            if (l.rfind("BOX\t", 0) == 0) boxes.push_back(l);
        return boxes;
    }

    TempDir program;
    TempDir platform;
};

}  // namespace

TEST_F(AppTest, EmptyPhonebookShowsTheErrorAndLeavesTheSettingsAsTheyWere) {
    const std::string ini = "[Setting]\r\nGetSound=0\r\nTyp1=0\r\nLimitTime=12\r\n\r\n[Desk]\r\nPX=5\r\n";
    WriteFile(program / "Zuv.ini", ini);
    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);
    const auto lines = Boxes(zuv);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "BOX\tZuv\terror\tOK\tNenalezeno žádné připojení.\tOK");
    EXPECT_EQ(ReadFile(program / "Zuv.ini"), ini);
    EXPECT_FALSE(std::filesystem::exists(program / "Suma.dat"));
}

TEST_F(AppTest, TmpDatAtStartAnsweredCancelNoOrYes) {
    AddEntry("Internet Praha");
    // A connection record left behind by an interrupted run.
    SetProgramDir(program.str());
    WriteConnectionRecord(TConnectionTimes{"Internet Praha", EncodeDateTime(2026, 12, 1, 10, 0, 0), 0}, 3, true,
                          4.5, 0);
    SetProgramDir("");
    const std::string tmp = ReadFile(program / "Tmp.dat");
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
        WriteFile(program / "Tmp.dat", tmp);
        std::filesystem::remove(program / "Entry.dat");
        ZuvProcess zuv(program.str(), platform.str(), std::string("Pravděpodobně\t") + c.answer + "\n");
        std::filesystem::remove(platform / "journal");
        zuv.Start();
        ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
        EXPECT_EQ(zuv.Stop(SIGTERM), 0);
        const auto lines = Boxes(zuv);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0],
                  std::string("BOX\tUpozornění\twarning\tYes,No,Cancel\tPravděpodobně se neuložily informace o "
                              "posledním spojení\\rChcete je uložit nyní?\\r(Stiskem \"Storno\" se nic neuloží a "
                              "budete opět\\r dotázáni při příštím spuštění aplikace)\t") +
                      c.answer);
        if (c.box) {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[1], c.box);
        }
        EXPECT_EQ(std::filesystem::exists(program / "Tmp.dat"), c.tmpKept);
        if (c.tmpKept) EXPECT_EQ(ReadFile(program / "Tmp.dat"), tmp);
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
    AddEntry("Internet Praha", RASCS_Connected);
    AddEntry("Firma");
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
