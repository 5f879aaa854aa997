#pragma once
// The mail watcher against the loopback servers: a program folder with "Zuv.ini", a
// remote-access stand-in with one connected entry, the platform's services file pointing
// "pop3" and "smtp" at the test servers, scripted prompts with the journal captured.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mail/accounts/accounts.h"
#include "mail/watcher/mail_notice.h"
#include "mail/watcher/mail_watcher.h"
#include "monitor/connections/rasconnections.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include "tests/common/test_support.h"
#include "tests/mail_layer/mail_servers.h"

namespace zuvtest {

class WatcherFixture : public ::testing::Test {
protected:
    WatcherFixture() {
        zuv::SetProgramDir(program.str());
        zuv::SetPlatformRoot(platform.str());
        ::RasSetStoreDir((platform / "ras").string());
        prompts = std::make_shared<zuv::TScriptedPrompts>();
        zuv::SetPromptService(prompts);
        zuv::Journal().setCapture(true);
        zuv::Journal().clear();
        zuv::CloseMemoryMailNotice();
        havePop3 = Pop3FromEnv(pop3, UniqueName());
        haveSmtp = SmtpFromEnv(smtp);
        WriteServices(haveSmtp ? smtp.port : "1");
    }
    ~WatcherFixture() override {
        watcher.reset();
        zuv::CloseMemoryMailNotice();
        zuv::SetPromptService(nullptr);
        zuv::Journal().setCapture(false);
        zuv::Journal().clear();
        ::RasSetStoreDir("");
        zuv::SetPlatformRoot("");
        zuv::SetProgramDir("");
    }

    void SetUp() override {
        if (!havePop3 || !haveSmtp) GTEST_SKIP() << "the test mail servers are not running";
    }

    // The platform's services file: "pop3" is the test POP3 server, "smtp" the given port.
    void WriteServices(const std::string& smtpPort) {
        WriteFile(platform / "services", "pop3 " + pop3.port + "/tcp\nsmtp " + smtpPort + "/tcp\n");
    }

    // One entry of the stand-in, connected.
    void Connect(const std::string& entry = "Připojení") {
        zuv::ras::Update([&](zuv::ras::State& s) {
            zuv::ras::Entry e;
            e.name = entry;
            e.deviceType = "modem";
            e.deviceName = "Standard Modem";
            s.entries.push_back(e);
            zuv::ras::Connection c;
            c.entryName = entry;
            c.handle = s.TakeHandle();
            c.explicitState = RASCS_Connected;
            s.connections.push_back(c);
            return true;
        });
        list.SetScanning(true);
        list.ScanTimerTick();
    }

    void StoreAccount(const std::string& name, const std::string& password = "") {
        zuv::TMailEntries().StorePop3Account({name, pop3.host, pop3.user, password.empty() ? pop3.pass : password});
    }

    // The watcher, created as its window's create handler does, with the POP3 transcript kept.
    zuv::TMailWatcher& Watcher() {
        if (!watcher) {
            watcher = std::make_unique<zuv::TMailWatcher>(&list, &settings, [this] {
                if (onPump) onPump();
            });
            watcher->Pop3.OnDisplay = [this](const std::string& line) { transcript.push_back(line); };
            watcher->OnForwardDisplay = [this](const std::string& line) { transcript.push_back("SMTP " + line); };
            watcher->FormCreate();
        }
        return *watcher;
    }

    // The commands the POP3 client sent, in order.
    std::vector<std::string> Pop3Commands() const {
        std::vector<std::string> out;
        for (const auto& l : transcript)
            for (const char* c : {"USER ", "PASS ", "STAT", "UIDL", "TOP ", "RETR ", "DELE ", "LIST", "QUIT"})
                if (l.rfind(c, 0) == 0) out.push_back(l);
        return out;
    }

    std::vector<std::string> Lines(const std::string& kind) const {
        std::vector<std::string> out;
        for (const auto& l : zuv::Journal().lines())
            if (l.rfind(kind + "\t", 0) == 0) out.push_back(l);
        return out;
    }

    // A message as it is delivered, with CRLF line ends.
    static std::string Message(const std::string& from, const std::string& to, const std::string& subject,
                               const std::string& date, const std::string& body = "Text zprávy.\r\n",
                               const std::string& extraHeaders = "") {
        return "From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject + "\r\nDate: " + date +
               "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
               "Content-Transfer-Encoding: 8bit\r\n" + extraHeaders + "\r\n" + body;
    }

    TempDir program;
    TempDir platform;
    std::shared_ptr<zuv::TScriptedPrompts> prompts;
    Pop3Server pop3;
    SmtpServer smtp;
    bool havePop3 = false, haveSmtp = false;
    zuv::TRasConnectionsList list;
    zuv::TSettingMail settings;
    std::unique_ptr<zuv::TMailWatcher> watcher;
    std::vector<std::string> transcript;
    std::function<void()> onPump;
};

}  // namespace zuvtest
