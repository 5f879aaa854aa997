// zuvdemo PROGRAM_DIR [--impulse SECONDS]: writes a demo "Tarif.dat" into the program folder
// unless one exists. Workdays 7:00–18:59 in 60-second impulses at 1,50 Kč, otherwise 240
// seconds; weekends and holidays 240 seconds all day; a set-up fee of 2,60 Kč after 119 seconds.
// With --impulse (for test runs that want impulses to fall often): SECONDS-second impulses at
// 1,00 Kč all day, every day, and no set-up fee.
// It also gives the telephony stand-in under the platform root one demo line when it has no
// configuration and finds no line (no modem answers), so that the options dialog offers a
// line for voice dialling. An existing configuration is never touched.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "monitor/records/tarif.h"
#include "platform/base/paths.h"
#include "platform/base/replace_file.h"
#include "platform/tapi/tapi.h"

namespace {

// True when a line was written.
bool GiveTelephonyADemoLine() {
    using namespace zuv;
    const std::string file = tapi::LinesFile();
    if (FileExists(file)) return false;
    tapi::HLINEAPP app = 0;
    uint32_t lines = 0;
    if (tapi::lineInitialize(&app, 0, nullptr, "zuvdemo", &lines) == 0) tapi::lineShutdown(app);
    if (lines > 0) return false;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    if (!WriteFileReplacing(file, "[Line0]\nName=Ukázkový modem\n"))
        throw std::runtime_error("cannot write " + file);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage = "usage: zuvdemo PROGRAM_DIR [--impulse SECONDS]\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    std::string impulse;
    if (argc == 4 && std::string(argv[2]) == "--impulse" && std::strspn(argv[3], "0123456789") == std::strlen(argv[3]) &&
        std::strlen(argv[3]) > 0 && std::strlen(argv[3]) < 6) {
        impulse = argv[3];
    } else if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    using namespace zuv;
    SetProgramDir(argv[1]);
    try {
        if (GiveTelephonyADemoLine()) std::printf("%s\n", tapi::LinesFile().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zuvdemo: %s\n", e.what());
        return 1;
    }
    if (TarifFileExists(TTarifName::CommonTarif())) return 0;
    try {
        TarifHeader header;
        header.AddSetupFee = impulse.empty();
        SaveTarif(1, nullptr, header, TTarifName::CommonTarif());
        for (int day = 1; day <= 8; ++day) {
            if (!impulse.empty()) {
                TGridData table(4, 2);
                const char* cells[] = {"0:00", "23:59", impulse.c_str(), "1,00"};
                for (int c = 0; c < 4; ++c) table.SetCell(c, 1, cells[c]);
                SaveTarif(day + 1, &table, header, TTarifName::CommonTarif());
                continue;
            }
            const bool workday = day <= 5;
            TGridData table(4, workday ? 4 : 2);
            const std::vector<std::vector<const char*>> rows =
                workday ? std::vector<std::vector<const char*>>{{"0:00", "6:59", "240", "1,50"},
                                                                {"7:00", "18:59", "60", "1,50"},
                                                                {"19:00", "23:59", "240", "1,50"}}
                        : std::vector<std::vector<const char*>>{{"0:00", "23:59", "240", "1,50"}};
            for (size_t r = 0; r < rows.size(); ++r)
                for (int c = 0; c < 4; ++c) table.SetCell(c, static_cast<int>(r) + 1, rows[r][c]);
            SaveTarif(day + 1, &table, header, TTarifName::CommonTarif());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zuvdemo: %s\n", e.what());
        return 1;
    }
    std::printf("%s\n", TarifFilePath(TTarifName::CommonTarif()).c_str());
    return 0;
}
