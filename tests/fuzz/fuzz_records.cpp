// The record files: the fuzzer's bytes as "Entry.dat" and as "Status.dat", loaded into the
// record views' grids.
#include <exception>

#include "monitor/records/grid.h"
#include "monitor/records/records.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuvfuzz::WriteProgramFile("Entry.dat", data, size);
    zuvfuzz::WriteProgramFile("Status.dat", data, size);
    zuv::TGridData grid;
    try {
        zuv::LoadConnectionRecords(grid, "*", false, 0, 0);
    } catch (const std::exception&) {
    }
    try {
        zuv::LoadStateChangeRecords(grid, "*", false, 0, 0);
    } catch (const std::exception&) {
    }
    return 0;
}
