// The sums file: the fuzzer's bytes as "Suma.dat", read into the sums of three entries.
#include <exception>
#include <vector>

#include "monitor/records/sums.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zuvfuzz::WriteProgramFile("Suma.dat", data, size);
    std::vector<zuv::TSuma> sums = {{"A", "", 0, 0, 0, 0}, {"Připojení", "", 0, 0, 0, 0}, {"", "", 0, 0, 0, 0}};
    try {
        zuv::LoadSums(sums);
    } catch (const std::exception&) {
    }
    return 0;
}
