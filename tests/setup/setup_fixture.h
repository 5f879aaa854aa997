#pragma once
// A fresh machine for installer tests: a platform root in a temporary folder with its system
// configuration, scripted prompts and a captured journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "setup/winsys/system.h"
#include "tests/common/test_support.h"

namespace zuvtest {

class SetupMachine : public ::testing::Test {
protected:
    void SetUp() override { Boot(""); }

    // Writes system.ini (the [System] defaults plus extra text) and loads it.
    void Boot(const std::string& extraConfig) {
        root_ = std::make_unique<TempDir>();
        std::filesystem::create_directories(root_->path() / "setup");
        WriteFile(root_->path() / "setup" / "system.ini", extraConfig);
        zuv::SetPlatformRoot(root_->str());
        zuv::winsys::ReloadSystemConfig();
        prompts_ = std::make_shared<zuv::TScriptedPrompts>();
        zuv::SetPromptService(prompts_);
        zuv::Journal().setCapture(true);
        zuv::Journal().clear();
    }

    void TearDown() override {
        zuv::Journal().setCapture(false);
        zuv::Journal().clear();
        zuv::SetPlatformRoot("");
    }

    // Host path of a drive C: path ("WINDOWS/WIN.INI").
    std::filesystem::path DriveC(const std::string& relative = "") const {
        return root_->path() / "setup" / "drives" / "C" / relative;
    }
    std::filesystem::path Root() const { return root_->path(); }

    // Every file under the platform root with its bytes (to show that nothing was touched).
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root_->path())) {
            std::string rel = std::filesystem::relative(e.path(), root_->path()).string();
            files[rel] = e.is_regular_file() ? ReadFile(e.path()) : std::string("<dir>");
        }
        return files;
    }

    // Journal lines of one kind.
    std::vector<std::string> JournalLines(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& l : zuv::Journal().lines())
            if (l.rfind(kind + "\t", 0) == 0) out.push_back(l);
        return out;
    }
    // How many boxes the journal shows whose line holds `text`.
    int BoxesWith(const std::string& text) const {
        int n = 0;
        for (const auto& l : JournalLines("BOX")) n += l.find(text) != std::string::npos;
        return n;
    }

    std::unique_ptr<TempDir> root_;
    std::shared_ptr<zuv::TScriptedPrompts> prompts_;
};

}  // namespace zuvtest
