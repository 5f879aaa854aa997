// The whole program: a connection dialled from outside brings the check up by itself, which
// announces the waiting mail; the connection dropped stops the check timer.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "mail/accounts/accounts.h"
#include "platform/base/paths.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include "tests/app/app_fixture.h"
#include "tests/mail_layer/mail_servers.h"

using namespace zuv;

namespace zuvtest {
namespace {

// An entry of the remote-access stand-in under that platform root, not dialled.
void AddModemEntry(const TempDir& platform, const std::string& name) {
    RasSetStoreDir(platform.str() + "/ras");
    zuvtest::AddModemEntry(name);
    RasSetStoreDir("");
}

TEST(MailApp, DialledConnectionChecksMailByItselfAndDropStopsTheTimer) {
    Pop3Server pop3;
    if (!Pop3FromEnv(pop3, UniqueName())) GTEST_SKIP() << "the test mail servers are not running";
    TempDir program, platform;
    AddModemEntry(platform, "Internet");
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

// A POP3 server on loopback that lists 2,147,483,647 messages and answers the first TOP with
// a header that never ends. It notes what the client sent and stops when the client is gone.
class EndlessPop3Server {
public:
    EndlessPop3Server() {
        listener_ = ListenOnLoopback(port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~EndlessPop3Server() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    std::string port;
    std::atomic<bool> streaming{false}, clientGone{false};
    std::string received;  // read only after clientGone

private:
    void Serve() {
        const int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        auto say = [&](const std::string& text) { return send(fd, text.data(), text.size(), MSG_NOSIGNAL) >= 0; };
        say("+OK ready\r\n");
        std::string line;
        char c;
        while (recv(fd, &c, 1, 0) == 1) {
            received += c;
            if (c != '\n') continue;
            line = received.substr(received.rfind('\n', received.size() - 2) + 1);
            if (line.rfind("STAT", 0) == 0) say("+OK 2147483647 100\r\n");
            else if (line.rfind("UIDL", 0) == 0) say("-ERR no ids here\r\n");
            else if (line.rfind("TOP", 0) != 0) say("+OK\r\n");
            else break;
        }
        bool ok = say("+OK\r\nSubject: x\r\n");
        streaming = true;
        const std::string more = "X-Junk: " + std::string(200, 'j') + "\r\n";
        while (ok) {
            // The client's words, if any, are kept; the header goes on until it hangs up.
            char buf[256];
            ssize_t n;
            while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) received.append(buf, static_cast<size_t>(n));
            if (n == 0) break;
            ok = say(more);
            usleep(200);
        }
        close(fd);
        clientGone = true;
    }
    int listener_ = -1;
    std::thread thread_;
};

// Closing the program (a logout, with the close question answered) while a check waits in a
// header that never ends: the check ends at once, the session is closed without QUIT, and the
// program exits.
TEST(MailApp, ClosingDuringACheckEndsTheProgram) {
    EndlessPop3Server server;
    TempDir program, platform;
    AddModemEntry(platform, "Internet");
    WriteFile(platform / "services", "pop3 " + server.port + "\n");
    WriteFile(program / "Zuv.ini", "[Setting]\r\nOneTarif=1\r\n[SettingMail]\r\nKontrola=1\r\nCheckMail=5\r\n");
    SetProgramDir(program.str());
    TMailEntries().StorePop3Account({"Nekonecny", "127.0.0.1", "jan", "tajne"});
    SetProgramDir("");

    ZuvProcess zuv(program.str(), platform.str(), "Opravdu chcete skončit\tYes\n");
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
    const std::string rasctl = std::string(RASCTL_BIN) + " --root " + platform.str() + " ";
    ASSERT_EQ(std::system((rasctl + "dial Internet >/dev/null").c_str()), 0);
    for (int i = 0; i < 3000 && !server.streaming; ++i) usleep(10'000);
    ASSERT_TRUE(server.streaming) << zuv.Journal();
    // A hang guard only: the exit comes at once, also under the sanitizers.
    EXPECT_EQ(zuv.Stop(SIGTERM, 20'000), 0) << zuv.Journal();
    for (int i = 0; i < 1000 && !server.clientGone; ++i) usleep(10'000);
    ASSERT_TRUE(server.clientGone);
    EXPECT_EQ(server.received.find("QUIT"), std::string::npos) << server.received;
    EXPECT_NE(zuv.Journal().find("MAILABORT"), std::string::npos) << zuv.Journal();
}

}  // namespace
}  // namespace zuvtest
