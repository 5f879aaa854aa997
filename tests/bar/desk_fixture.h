#pragma once
// The main window and the connections bar in process: a phonebook in a temporary stand-in
// store, a temporary program folder, scripted prompts with the journal captured, and a
// virtual clock on a Monday morning.
#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mail/accounts/accounts.h"
#include "mail/watcher/mail_form.h"
#include "monitor/bar/connections_form.h"
#include "monitor/desk/desk.h"
#include "monitor/tray/tray_icon.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/base/prompts.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include "tests/common/test_support.h"
#include "tests/mail_layer/scripted_transport.h"

namespace zuvtest {

class DeskFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char arg0[] = "zuv_tests";
        static char* argv[] = {arg0, nullptr};
        if (!qApp) new QApplication(argc, argv);
    }

    DeskFixture() : clock(zuv::EncodeDateTime(2026, 12, 14, 10, 0, 0)) {
        zuv::SetProgramDir(program.str());
        ::RasSetStoreDir(platform.str());
        // The registry, the telephony lines and the other platform stand-ins keep their state there.
        zuv::SetPlatformRoot(platform.str());
        prompts = std::make_shared<zuv::TScriptedPrompts>();
        zuv::SetPromptService(prompts);
        zuv::Journal().setCapture(true);
        zuv::Journal().clear();
        zuv::SetApplicationErrorHandler([this](const std::string& t) { errors.push_back(t); });
        // A desktop with a notification area, so that hiding into it can be tested headless.
        zuv::TTryIcon::SetTrayAvailableForTesting(true);
    }

    ~DeskFixture() override {
        zuv::SetMailPumpHook(nullptr);
        bar.reset();
        desk.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        zuv::TTryIcon::SetTrayAvailableForTesting(std::nullopt);
        zuv::SetApplicationErrorHandler(nullptr);
        zuv::SetProgramEnding(false);
        zuv::SetPromptService(nullptr);
        zuv::Journal().setCapture(false);
        zuv::Journal().clear();
        ::RasSetStoreDir("");
        zuv::SetPlatformRoot("");
        zuv::SetProgramDir("");
    }

    void AddEntries(const std::vector<std::string>& names) {
        zuv::ras::Update([&](zuv::ras::State& s) {
            for (const auto& n : names) {
                zuv::ras::Entry e;
                e.name = n;
                e.deviceType = "modem";
                e.deviceName = "Standard Modem";
                s.entries.push_back(e);
            }
            return true;
        });
    }
    // Starts the program's two windows with this "Zuv.ini" (no tariff: impulses cost 0).
    void Start(const std::string& ini = "[Setting]\r\nOneTarif=0\r\n") {
        // A program started anew is not ending, whatever the last one in this process did.
        zuv::SetProgramEnding(false);
        WriteFile(program / "Zuv.ini", ini);
        desk = std::make_unique<zuv::TDesk>();
        bar = std::make_unique<zuv::TConnectionsForm>();
    }
    // Puts the entry's line up (or changes its state).
    void SetState(const std::string& entry, uint32_t state) {
        zuv::ras::Update([&](zuv::ras::State& s) {
            if (auto* existing = s.ConnectionOf(entry)) {
                existing->explicitState = state;
            } else {
                zuv::ras::Connection c;
                c.entryName = entry;
                c.handle = s.TakeHandle();
                c.explicitState = state;
                s.connections.push_back(c);
            }
            return true;
        });
    }
    void Drop(const std::string& entry) {
        zuv::ras::Update([&](zuv::ras::State& s) {
            std::erase_if(s.connections, [&](const zuv::ras::Connection& c) { return c.entryName == entry; });
            return true;
        });
    }
    bool LineUp(const std::string& entry) const {
        zuv::ras::State s = *zuv::ras::ReadState();
        return s.ConnectionOf(entry) != nullptr;
    }
    void Poll() { desk->RasConnectionsList.ScanTimerTick(); }
    // The connect-time mail check (Kontrola, on by default) goes to a POP3 server that greets
    // and then answers nothing: each command waits `waitMs` with the window messages running,
    // the virtual clock moving 250 ms a turn; `inWait` runs at every turn. Call after Start.
    void StallConnectTimeCheck(int waitMs, std::function<void()> inWait) {
        zuv::TMailEntries().StorePop3Account({"Skript", "scripted", "jan", "tajne"});
        mailScript = std::make_shared<TScript>();
        mailScript->incoming = "+OK ready\r\n";
        mailScript->silent = true;
        mailScript->silentPumps = waitMs / 250;
        new zuv::TMailForm(desk.get(), &desk->RasConnectionsList, &desk->SettingMail);
        zuv::MailForm->Watcher.Pop3.SetTransport(std::make_unique<TScriptedTransport>(mailScript));
        zuv::SetMailPumpHook([this, inWait = std::move(inWait)] {
            clock.advance(250);
            inWait();
        });
    }
    // Runs the closes and frees that Qt defers.
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A value of the program's "Zuv.ini", "<none>" when it is not there.
    std::string Ini(const std::string& section, const std::string& key) const {
        return zuv::TIniFile((program / "Zuv.ini").string()).ReadString(section, key, "<none>");
    }
    std::vector<std::string> Lines(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& l : zuv::Journal().lines())
            if (l.rfind(kind + "\t", 0) == 0) out.push_back(l);
        return out;
    }

    TempDir program;
    TempDir platform;
    zuv::TVirtualClock clock;
    std::shared_ptr<zuv::TScriptedPrompts> prompts;
    std::vector<std::string> errors;
    std::unique_ptr<zuv::TDesk> desk;
    std::unique_ptr<zuv::TConnectionsForm> bar;
    std::shared_ptr<TScript> mailScript;
};

}  // namespace zuvtest
