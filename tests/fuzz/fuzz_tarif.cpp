// The tariff file: the fuzzer's bytes as "Tarif.dat", each of its nine lists read.
#include <exception>

#include "monitor/records/grid.h"
#include "monitor/records/tarif.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuvfuzz::WriteProgramFile("Tarif.dat", data, size);
    zuv::TGridData grid;
    zuv::TarifHeader header;
    for (int list = 1; list <= 9; ++list) {
        try {
            zuv::LoadTarif(list, &grid, header, zuv::TTarifName::CommonTarif());
        } catch (const std::exception&) {
        }
    }
    return 0;
}
