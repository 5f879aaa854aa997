// The setup data's stored blocks and record blocks: the fuzzer's bytes as a file read block
// after block, the first two bytes choosing the string count and the fixed size of the records.
#include <exception>
#include <vector>

#include "setup/data/catalog.h"
#include "setup/data/storedblock.h"
#include "setup/winsys/files.h"
#include "tests/fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int strings = data[0] % 16;
    const int fixed = data[1];
    const std::string path = zuvfuzz::WriteProgramFile("SETUP.0", data + 2, size - 2);
    zuv::winsys::TWinFile file;
    if (!file.OpenHost(path, zuv::winsys::TWinFile::Mode::Read)) return 0;
    for (int i = 0; i < 4; ++i) {
        try {
            zuv::setup::ReadItemRecord(file, strings, fixed);
        } catch (const std::exception&) {
            break;
        }
    }
    try {
        std::vector<uint8_t> buffer(1 << 12);
        zuv::setup::ReadStoredBlock(file, buffer.data(), static_cast<uint32_t>(buffer.size()));
    } catch (const std::exception&) {
    }
    return 0;
}
