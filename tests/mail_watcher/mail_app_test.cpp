// The whole program: a connection dialled from outside brings the check up by itself, which
// announces the waiting mail; the connection dropped stops the check timer.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "mail/accounts/accounts.h"
#include "platform/base/paths.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include "tests/app/zuv_process.h"
#include "tests/mail_layer/mail_servers.h"

using namespace zuv;

namespace zuvtest {
namespace {

TEST(MailApp, DialledConnectionChecksMailByItselfAndDropStopsTheTimer) {
    Pop3Server pop3;
    if (!Pop3FromEnv(pop3, UniqueName())) GTEST_SKIP() << "the test mail servers are not running";
    TempDir program, platform;
    RasSetStoreDir(platform.str() + "/ras");
    ras::Update([](ras::State& s) {
        ras::Entry e;
        e.name = "Internet";
        e.deviceType = "modem";
        e.deviceName = "Standard Modem";
        s.entries.push_back(e);
        return true;
    });
    RasSetStoreDir("");
    WriteFile(platform / "services", "pop3 " + pop3.port + "\n");
    WriteFile(program / "posta.wav", "RIFF");
    WriteFile(program / "Zuv.ini", "[Setting]\r\nOneTarif=1\r\n[SettingMail]\r\nKontrola=1\r\nCheckMail=5\r\nGetSound=1\r\n"
                                   "SoundName=" + (program / "posta.wav").string() +
                                   "\r\nGetMessage=1\r\nMessageText=Nová pošta\r\nGetIcon=1\r\n");
    SetProgramDir(program.str());
    TMailEntries().StorePop3Account({"Seznam", pop3.host, pop3.user, pop3.pass});
    SetProgramDir("");
    Deliver(pop3, "From: Jan <jan@example.cz>\r\nTo: ja@example.cz\r\nSubject: Ahoj\r\nDate: Mon, 14 Dec 2026 08:00:00 +0100\r\n\r\nText.\r\n");

    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
    const std::string rasctl = std::string(RASCTL_BIN) + " --root " + platform.str() + " ";
    ASSERT_EQ(std::system((rasctl + "dial Internet >/dev/null").c_str()), 0);
    ASSERT_TRUE(zuv.WaitForJournal("MAILNOTICE\tNová pošta")) << zuv.Journal();
    ASSERT_EQ(std::system((rasctl + "drop Internet >/dev/null").c_str()), 0);
    ASSERT_TRUE(zuv.WaitForJournal("MAILTIMER\t0")) << zuv.Journal();
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);

    // The mail watcher's lines, in order: the timer, the sound, the notice, the tray icon.
    const std::string sound = "SOUND\t" + (program / "posta.wav").string();
    std::vector<std::string> events;
    for (const auto& l : zuv.JournalLines()) {
        if (l.rfind("MAILTIMER\t", 0) == 0 || l.rfind("MAILNOTICE\t", 0) == 0 || l == sound) events.push_back(l);
        if (l.rfind("TRAY\tmodify\tTryIcon\tNEW\t", 0) == 0) events.push_back("TRAY NEW");
    }
    const std::vector<std::string> expected = {"MAILTIMER\t1", sound, "MAILNOTICE\tNová pošta", "TRAY NEW", "MAILTIMER\t0"};
    EXPECT_EQ(events, expected) << zuv.Journal();
}

}  // namespace
}  // namespace zuvtest
