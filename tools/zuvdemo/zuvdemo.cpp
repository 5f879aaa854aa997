// zuvdemo PROGRAM_DIR: writes a demo "Tarif.dat" into the program folder unless one exists.
// Workdays 7:00–18:59 in 60-second impulses at 1,50 Kč, otherwise 240 seconds; weekends and
// holidays 240 seconds all day; a set-up fee of 2,60 Kč after 119 seconds.
#include <cstdio>
#include <exception>
#include <string>

#include "monitor/records/tarif.h"
#include "platform/base/paths.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zuvdemo PROGRAM_DIR\n");
        return 2;
    }
    using namespace zuv;
    SetProgramDir(argv[1]);
    if (TarifFileExists(TTarifName::CommonTarif())) return 0;
    try {
        TarifHeader header;
        header.AddSetupFee = true;
        SaveTarif(1, nullptr, header, TTarifName::CommonTarif());
        for (int day = 1; day <= 8; ++day) {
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
