#pragma once
// What the file readers' targets share: a program folder of their own, the fuzzer's bytes
// written into one of its files, and prompts answered by script (a box never waits).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuvfuzz {

// A folder removed with everything in it when the program ends (the fuzzer's run ending at its
// time or run limit; a crash leaves it beside its input).
struct TTempFolder {
    std::string path;
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// The program folder, made at the first call; the file's full path in it, written with the
// fuzzer's bytes.
inline std::string WriteProgramFile(const std::string& name, const uint8_t* data, size_t size) {
    static const TTempFolder folder = [] {
        char pattern[] = "/tmp/zuv-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        zuv::SetProgramDir(made);
        zuv::SetPlatformRoot(std::string(made) + "/platform");
        zuv::SetPromptService(std::make_shared<zuv::TScriptedPrompts>());
        return TTempFolder{made};
    }();
    const std::string path = folder.path + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    zuv::Journal().clear();
    return path;
}

// Removes the copies a reader keeps of a damaged file ("<name>.damaged", "<name>.damaged.N"):
// left in place, every input adds one, and each new one's free-name search grows longer.
inline void RemoveDamagedCopies(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file(path);
    const std::string prefix = file.filename().string() + ".damaged";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) fs::remove(entry.path(), ec);
    }
}

}  // namespace zuvfuzz
