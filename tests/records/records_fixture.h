/*
 * Gives each records test a temporary program folder, default format settings and a scripted
 * prompt service whose message boxes land in a captured journal, then undoes all of it after the
 * test. File, Read, Write and Exists resolve names inside that folder, so the code under test and
 * the test share the same files. Boxes turns the journal's box lines into caption|icon|text
 * strings for comparison. Bytes, Hex and ShortString build and print the raw bytes of record
 * files.
 */
#pragma once
// A program folder of its own, scripted prompts with a captured journal, and byte helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "tests/common/test_support.h"

namespace zuvtest {

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Points program files at this test's temporary folder and restores default format
        // settings.
        zuv::SetProgramDir(dir.str());
        zuv::ResetFormatSettings();
        prompts = std::make_shared<zuv::TScriptedPrompts>();
        zuv::SetPromptService(prompts);
        // Capture is on and the journal empty, so Boxes sees only what this test produced.
        zuv::Journal().setCapture(true);
        zuv::Journal().clear();
    }
    void TearDown() override {
        // Undoes every SetUp change, so no later test sees this folder, these prompts or their
        // journal lines.
        zuv::SetProgramDir("");
        zuv::ResetFormatSettings();
        zuv::SetPromptService(nullptr);
        zuv::Journal().clear();
    }

    std::filesystem::path File(const std::string& name) const { return dir / name; }
    std::string Read(const std::string& name) const { return ReadFile(File(name)); }
    void Write(const std::string& name, const std::string& bytes) const { WriteFile(File(name), bytes); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

    // The message-box lines of the journal: "caption|icon|text".
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const std::string& line : zuv::Journal().lines()) {
            // rfind at position 0 only tests for the "BOX\t" prefix.
            if (line.rfind("BOX\t", 0) != 0) continue;
            std::vector<std::string> f;
            size_t start = 0;
            for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                f.push_back(line.substr(start, tab - start));
            f.push_back(line.substr(start));
            // Fields 1, 2 and 4 of the tab-split line become caption|icon|text; field 0 is the BOX
            // tag and field 3 is dropped.
            out.push_back(f[1] + "|" + f[2] + "|" + f[4]);
        }
        return out;
    }

    TempDir dir;
    std::shared_ptr<zuv::TScriptedPrompts> prompts;
};

// Bytes from a list of values 0..255.
inline std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Upper-case hex pairs separated by spaces, so a failed byte comparison prints readably.
inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A short string value (tag 6).
inline std::string ShortString(const std::string& s) { return Bytes({6, static_cast<int>(s.size())}) + s; }

}  // namespace zuvtest
