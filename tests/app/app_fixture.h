#pragma once
// The fixture of whole-program runs of zuv: a program folder and a platform root of the test's
// own, phonebook entries of the remote-access stand-in, tariffs and the record files.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "monitor/records/filer.h"
#include "monitor/records/records.h"
#include "monitor/records/tarif.h"
#include "platform/base/paths.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include "tests/app/zuv_process.h"

namespace zuvtest {

using namespace zuv;

// Adds a modem entry to the remote-access stand-in's store, with its line up in the given
// state when one is given.
inline void AddModemEntry(const std::string& name, std::optional<uint32_t> connectedState = std::nullopt) {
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
        AddModemEntry(name, connectedState);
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

    // A connection record left behind in "Tmp.dat" by an interrupted run; its bytes.
    std::string LeftOverTmpDat() {
        SetProgramDir(program.str());
        WriteConnectionRecord(TConnectionTimes{"Internet Praha", EncodeDateTime(2026, 12, 1, 10, 0, 0), 0}, 3, true,
                              4.5, 0);
        SetProgramDir("");
        return ReadFile(program / "Tmp.dat");
    }

    // The message boxes of the run, in order.
    static std::vector<std::string> Boxes(const ZuvProcess& zuv) {
        std::vector<std::string> boxes;
        for (const auto& l : zuv.JournalLines())
            if (l.rfind("BOX\t", 0) == 0) boxes.push_back(l);
        return boxes;
    }

    // A tariff of `seconds`-second impulses at 1.00 all day, every day ("Tarif.dat").
    void SaveFlatTariff(int seconds) {
        zuv::SetProgramDir(program.str());
        zuv::TarifHeader header;
        zuv::SaveTarif(1, nullptr, header, zuv::TTarifName::CommonTarif());
        const std::string length = std::to_string(seconds);
        for (int list = 2; list <= 9; ++list) {
            zuv::TGridData day(4, 2);
            const char* cells[] = {"0:00", "23:59", length.c_str(), "1,00"};
            for (int c = 0; c < 4; ++c) day.SetCell(c, 1, cells[c]);
            zuv::SaveTarif(list, &day, header, zuv::TTarifName::CommonTarif());
        }
        zuv::SetProgramDir("");
    }
    // "entry: state" of each record of "Status.dat".
    std::vector<std::string> States() {
        std::vector<std::string> out;
        const std::string path = program.str() + "/Status.dat";
        if (!std::filesystem::exists(path)) return out;
        zuv::TValueReader in(path);
        while (!in.AtEnd()) {
            zuv::StateChangeRecord r;
            zuv::ReadRecord(in, r);
            out.push_back(r.EntryName + ": " + r.StateText);
        }
        return out;
    }

    TempDir program;
    TempDir platform;
};


}  // namespace zuvtest
