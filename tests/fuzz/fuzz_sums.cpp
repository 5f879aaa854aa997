// The sums file: the fuzzer's bytes as "Suma.dat", read into the sums of three entries.
#include <exception>
#include <string>
#include <vector>

#include "monitor/records/sums.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = zuvfuzz::WriteProgramFile("Suma.dat", data, size);
    std::vector<zuv::TSuma> sums = {{"A", "", 0, 0, 0, 0}, {"Připojení", "", 0, 0, 0, 0}, {"", "", 0, 0, 0, 0}};
    try {
        zuv::LoadSums(sums);
    } catch (const std::exception&) {
    }
    // A damaged file is kept aside by the reader; the copy is of no use to the next input.
    zuvfuzz::RemoveDamagedCopies(path);
    return 0;
}
