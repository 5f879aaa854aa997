#pragma once
// An installation on a fresh machine: setup data written by the setup writer onto drive D:
// (the installer's folder), the installer started as D:\SETUP.EXE and every page answered from
// scripted answers.
#include <filesystem>
#include <memory>
#include <string>

#include "setup/install/installer.h"
#include "setup/wizard/wizardpages.h"
#include "setup/install/stepmachine.h"
#include "setup/winsys/system.h"
#include "setup/wizard/diskprompt.h"
#include "tests/setup/setup_fixture.h"
#include "tools/mksetup/setupwriter.h"

namespace zuvtest {

class InstallMachine : public SetupMachine {
protected:
    // Writes the setup data and boots a machine whose drive D: holds it.
    void Media(const std::string& description, const std::string& extraConfig = "") {
        media_ = std::make_unique<TempDir>();
        zuv::mksetup::WriteSetup(zuv::mksetup::ParseDescription(description, "."), media_->str());
        Boot("[System]\nModuleFileName=D:\\SETUP.EXE\n" + extraConfig + "\n[Drives]\nD=" + media_->str() + "\n");
    }

    // The pages answered: folder, group (when asked) and "Instalovat"; the finished page left
    // as it is.
    void AnswerPages(const std::string& folder = "C:\\Apps\\Zuv", const std::string& group = "") {
        prompts_->addAnswer("Vítejte", "OK");
        prompts_->addAnswer("Vyberte cílový adresář", folder);
        if (!group.empty()) prompts_->addAnswer("Vyberte programovou skupinu", group);
        prompts_->addAnswer("Instalace je připravena", "OK");
    }

    // Runs the installer as the program does; answers its exit status.
    int RunSetup(const std::string& commandLine = "D:\\SETUP.EXE") {
        zuv::winsys::SetCommandLineA(commandLine);
        zuv::setup::ResetInstaller();
        if (!zuv::setup::PrepareInstallerShown()) return zuv::setup::ExitStartupStop;
        zuv::setup::TWizardPromptPages pages;
        zuv::setup::TStepMachine machine(pages);
        machine.AskForDisk = zuv::setup::AskForDisk;
        int status = zuv::setup::RunStepsHeadless(machine);
        zuv::setup::CleanupInstaller();
        return status;
    }

    std::string MediaFile(const std::string& name) const { return (media_->path() / name).string(); }

    std::unique_ptr<TempDir> media_;
};

}  // namespace zuvtest
