// The running program's waits on real Qt timers: zuv headless, lines dialled and dropped with
// rasctl, a POP3 server that stops answering and a sound that plays until the test ends it. The
// one-second poll fires inside every wait, its own handler's included, so calls that end or
// begin meanwhile are recorded with their real times.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "mail/accounts/accounts.h"
#include "monitor/records/sums.h"
#include "platform/base/datetime.h"
#include "tests/app/app_fixture.h"
#include "tests/mail_layer/mail_servers.h"

using namespace zuv;

namespace zuvtest {
namespace {

// A POP3 server on loopback that greets, takes the login and never answers STAT: the client
// waits until Release() (then the server hangs up) or its own time-out. Made not to stall, it
// answers STAT with an empty mailbox. It counts the sessions it was asked for.
class StallingPop3Server : public LoopbackServer {
public:
    explicit StallingPop3Server(bool stall = true) : stall_(stall) { Start(); }
    ~StallingPop3Server() override { Stop(); }
    void Release() { released_ = true; }
    std::atomic<bool> stalled{false};
    std::atomic<int> sessions{0};

private:
    void Talk(int fd) override {
        ++sessions;
        Say(fd, "+OK ready\r\n");
        for (std::string line; ReadLine(fd, line);) {
            if (line.rfind("STAT", 0) == 0 && stall_) {
                stalled = true;
                while (!Stopping() && !released_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return;
            }
            if (line.rfind("STAT", 0) == 0) {
                Say(fd, "+OK 0 0\r\n");
            } else if (line.rfind("UIDL", 0) == 0 || line.rfind("LIST", 0) == 0) {
                Say(fd, "+OK\r\n.\r\n");
            } else if (line.rfind("QUIT", 0) == 0) {
                Say(fd, "+OK bye\r\n");
                return;
            } else {
                Say(fd, "+OK\r\n");
            }
        }
    }
    const bool stall_;
    std::atomic<bool> released_{false};
};

// A sound that plays until the test ends it: the system's player writes to an ALSA device
// whose output is a named pipe, which the test reads only once it lets the sound end. Set up
// before the program starts (the player takes the device from the environment).
class StalledSound {
public:
    explicit StalledSound(const TempDir& dir) : fifo_((dir / "sound.pipe").string()), wav_((dir / "sound.wav").string()) {
        ::mkfifo(fifo_.c_str(), 0600);
        const std::string config = (dir / "asound.conf").string();
        std::ofstream(config) << "pcm.!default { type file; slave.pcm \"null\"; file \"" << fifo_
                              << "\"; format \"raw\" }\n";
        ::setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + config).c_str(), 1);
        // Half a second of silence: 8 kHz, mono, 16 bits.
        const uint32_t data = 8000;
        std::string wav = "RIFF";
        auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
        u32(36 + data);
        wav += "WAVEfmt ";
        u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
        wav += "data";
        u32(data);
        wav.append(data, '\0');
        std::ofstream(wav_, std::ios::binary) << wav;
    }
    ~StalledSound() {
        stop_ = true;
        if (drain_.joinable()) {
            // A reader blocked in open() is let go by a writer that opens and closes at once.
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            drain_.join();
        }
        ::unsetenv("ALSA_CONFIG_PATH");
    }
    static bool PlayerExists() { return ::access("/usr/bin/aplay", X_OK) == 0; }
    const std::string& File() const { return wav_; }
    // Every sound from now on plays to its end at once.
    void Release() {
        drain_ = std::thread([this] {
            char buf[4096];
            while (!stop_) {
                const int fd = ::open(fifo_.c_str(), O_RDONLY);
                if (fd < 0) return;
                while (::read(fd, buf, sizeof buf) > 0) {
                }
                ::close(fd);
            }
        });
    }

private:
    std::string fifo_, wav_;
    std::thread drain_;
    std::atomic<bool> stop_{false};
};

// A private X server (Xvfb) for a run with real boxes; Display() is empty when none started.
class PrivateXServer {
public:
    PrivateXServer() {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes the number of the display it took once it accepts connections.
        std::string number;
        char c;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~PrivateXServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

class WaitsAppTest : public AppTest {
protected:
    WaitsAppTest() {
        SaveFlatTariff(10);
        SetProgramDir(program.str());
    }
    void Rasctl(const std::string& command, const std::string& entry) const {
        const std::string line = std::string(RASCTL_BIN) + " --root " + platform.str() + " " + command + " '" + entry + "' >/dev/null";
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }
    // Starts zuv with its connect-time mail check going to `server` ("Zuv.ini" holds the
    // account, and the watcher's interval in minutes), dials "Internet" and returns once the
    // check waits for STAT.
    void StartWithTheCheckStalled(ZuvProcess& zuv, const StallingPop3Server& server, int checkMinutes = 5) {
        WriteFile(program / "Zuv.ini", "[Setting]\r\nOneTarif=1\r\n[SettingMail]\r\nKontrola=1\r\nCheckMail=" +
                                           std::to_string(checkMinutes) + "\r\n");
        WriteFile(platform / "services", "pop3 " + server.port + "\n");
        TMailEntries().StorePop3Account({"Pomaly", "127.0.0.1", "jan", "tajne"});
        zuv.Start();
        ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
        Rasctl("dial", "Internet");
        ASSERT_TRUE(Within(20'000, [&] { return server.stalled.load(); })) << zuv.Journal();
    }
    std::vector<ConnectionRecord> Records() { return Connections("Entry.dat"); }
    // Waits (up to a deadline) until `done` holds.
    static bool Within(int ms, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    static void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    static int Seconds(const ConnectionRecord& r) { return static_cast<int>(DateTimeToMSecs(r.Duration) / 1000); }
};

}  // namespace

// The connect-time check waits on a server that never answers STAT (its time-out is 15 s); the
// line drops 3 s into the wait. The polls inside the wait end the call then: it is recorded
// with its real end while the check still waits, and its end states are told at once.
TEST_F(WaitsAppTest, ACallEndingWhileTheConnectTimeCheckWaitsIsRecordedWithItsRealEnd) {
    StallingPop3Server server;
    AddEntry("Internet");
    ZuvProcess zuv(program.str(), platform.str(), "");
    ASSERT_NO_FATAL_FAILURE(StartWithTheCheckStalled(zuv, server));
    Sleep(3000);
    Rasctl("drop", "Internet");
    // Well before the check gives up: the record, then the end states, which the same poll
    // appends right after it.
    EXPECT_TRUE(Within(5000, [&] {
        const auto states = States();
        return Records().size() == 1 && std::find(states.begin(), states.end(), "Internet: Nepřipojeno") != states.end();
    })) << zuv.Journal();
    server.Release();
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    // Counted from authentication (2.5 s into the dial) to the poll after the drop.
    EXPECT_GE(Seconds(records[0]), 3);
    EXPECT_LE(Seconds(records[0]), 8);
}

// The line drops 4 s after it came up, while the connect-time check waits on a server that
// never answers STAT (the watcher's interval is a minute). The drop switches the watcher's timer
// off, and the check, once it has ended, leaves it off: no check of the watcher follows, and
// none asks to dial the line that has gone.
TEST_F(WaitsAppTest, TheWatchersTimerStaysOffWhenTheCallEndsInsideTheConnectTimeCheck) {
    StallingPop3Server server;
    AddEntry("Internet");
    ZuvProcess zuv(program.str(), platform.str(), "");
    ASSERT_NO_FATAL_FAILURE(StartWithTheCheckStalled(zuv, server, 1));
    Sleep(4000);
    Rasctl("drop", "Internet");
    ASSERT_TRUE(Within(5000, [&] { return Records().size() == 1; })) << zuv.Journal();
    ASSERT_TRUE(zuv.WaitForJournal("MAILTIMER\t0")) << zuv.Journal();
    // The server hangs up, and the check ends: the watcher's status tells it is idle again.
    const size_t released = zuv.Journal().size();
    server.Release();
    ASSERT_TRUE(Within(20'000, [&] { return zuv.Journal().find("Nečinný - Celkem je", released) != std::string::npos; }))
        << zuv.Journal();
    Sleep(1500);
    const std::string journal = zuv.Journal();
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);
    const size_t off = journal.rfind("MAILTIMER\t0");
    EXPECT_EQ(journal.find("MAILTIMER\t1", off), std::string::npos) << journal;
    EXPECT_EQ(journal.find("Není aktivní žádné připojení"), std::string::npos) << journal;
}

// A second line comes up and drops while the first line's connect-time check waits: its call
// is recorded, and the first call goes on and is recorded at its own drop.
TEST_F(WaitsAppTest, ASecondLineUpAndDownWhileTheFirstLinesCheckWaitsIsRecorded) {
    StallingPop3Server server;
    AddEntry("Internet");
    AddEntry("Firma");
    ZuvProcess zuv(program.str(), platform.str(), "");
    ASSERT_NO_FATAL_FAILURE(StartWithTheCheckStalled(zuv, server));
    Rasctl("dial", "Firma");
    Sleep(6000);  // counted from 2.5 s, connected at 4 s
    Rasctl("drop", "Firma");
    EXPECT_TRUE(Within(4000, [&] { return Records().size() == 1; }));
    server.Release();
    Sleep(1000);
    Rasctl("drop", "Internet");
    EXPECT_TRUE(Within(5000, [&] { return Records().size() == 2; }));
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].EntryName, "Firma");
    EXPECT_GE(Seconds(records[0]), 2);
    EXPECT_LE(Seconds(records[0]), 6);
    EXPECT_EQ(records[1].EntryName, "Internet");
}

// The line drops and is dialled again while its connect sound plays: two calls, each recorded
// with its own times and impulses.
TEST_F(WaitsAppTest, ALineDroppedAndRedialledWhileItsConnectSoundPlaysGivesTwoCalls) {
    if (!StalledSound::PlayerExists()) GTEST_SKIP() << "no sound player (aplay)";
    StalledSound sound(program);
    AddEntry("Internet");
    WriteFile(program / "Zuv.ini", "[Setting]\r\nOneTarif=1\r\nGetSound=1\r\nSoundPripojeni=" + sound.File() +
                                       "\r\n[SettingMail]\r\nKontrola=0\r\n");
    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
    Rasctl("dial", "Internet");
    ASSERT_TRUE(zuv.WaitForJournal("SOUND\t" + sound.File())) << zuv.Journal();
    Sleep(2000);
    Rasctl("drop", "Internet");
    Sleep(2000);
    Rasctl("dial", "Internet");
    Sleep(5000);  // the new call counts from 2.5 s
    sound.Release();
    Sleep(1500);
    Rasctl("drop", "Internet");
    EXPECT_TRUE(Within(5000, [&] { return Records().size() == 2; }));
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u) << zuv.Journal();
    // The first call: from the sound to the drop 2 s later; the second: from 2.5 s after the
    // second dial to the drop, 4 s later.
    EXPECT_LE(Seconds(records[0]), 5);
    EXPECT_EQ(records[0].Impulses, 1);
    EXPECT_GE(Seconds(records[1]), 3);
    EXPECT_LE(Seconds(records[1]), 8);
    EXPECT_EQ(records[1].Impulses, 1);
    EXPECT_GT(records[1].StartTime, records[0].EndTime);
    size_t connected = 0;
    for (const auto& s : States())
        if (s == "Internet: Spojeno") ++connected;
    EXPECT_EQ(connected, 2u);
}

// At the end (SIGTERM) "Suma.dat" is found damaged. The end's steps are all on disk before that
// box waits, and nothing of the program runs while it does: a line that comes up then is not
// counted and not checked for mail, and a kill inside the box loses none of the session's sums.
TEST_F(WaitsAppTest, TheEndWritesItsSumsBeforeTheirBoxAndRunsNothingWhileItWaits) {
    // The box waits on a display of its own until the program is killed.
    const PrivateXServer x;
    if (x.Display().empty()) GTEST_SKIP() << "no X server (Xvfb) here";
    StallingPop3Server server(false);
    AddEntry("Internet");
    WriteFile(program / "Zuv.ini", "[Setting]\r\nOneTarif=1\r\nGetSound=0\r\n[SettingMail]\r\nKontrola=1\r\nCheckMail=1\r\n");
    WriteFile(platform / "services", "pop3 " + server.port + "\n");
    TMailEntries().StorePop3Account({"Rychlý", "127.0.0.1", "jan", "tajne"});
    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.OnDisplay(x.Display());
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
    Rasctl("dial", "Internet");
    ASSERT_TRUE(Within(20'000, [&] { return server.sessions > 0; })) << zuv.Journal();
    Sleep(3000);
    Rasctl("drop", "Internet");
    ASSERT_TRUE(Within(10'000, [&] { return Records().size() == 1; })) << zuv.Journal();
    const double called = Records()[0].Duration;
    ASSERT_GT(called, 0);
    WriteFile(program / "Suma.dat", "\x01\x06\x08" "Internet" "\x07" "garbage");
    const int checks = server.sessions;
    const size_t journalled = zuv.JournalLines().size();
    zuv.Signal(SIGTERM);
    // The damaged file is kept aside before its box shows.
    ASSERT_TRUE(Within(20'000, [&] { return std::filesystem::exists(program / "Suma.dat.damaged"); }));
    Sleep(1000);
    Rasctl("dial", "Internet");
    Sleep(5000);
    zuv.Stop(SIGKILL);
    // Killed with the box still open.
    ASSERT_EQ(zuv.Journal().find("ENDED"), std::string::npos) << zuv.Journal();
    EXPECT_FALSE(std::filesystem::exists(program / "Tmp.dat"));
    const auto states = States();
    EXPECT_EQ(std::count(states.begin(), states.end(), "Internet: Spojeno"), 1) << zuv.Journal();
    const auto lines = zuv.JournalLines();
    for (size_t i = journalled; i < lines.size(); ++i) EXPECT_NE(lines[i].rfind("MAIL", 0), 0u) << lines[i];
    EXPECT_EQ(server.sessions, checks);
    std::vector<TSuma> sums{TSuma("Internet", "", 0, 0, 0, 0)};
    ASSERT_NO_THROW(LoadSums(sums));
    EXPECT_NEAR(DateTimeToMSecs(sums[0].TotalTime), DateTimeToMSecs(called), 1000);
    EXPECT_EQ(sums[0].TotalImpulses, Records()[0].Impulses);
}

// Impulses of 4 s, each warned 1 s before its end by a sound that plays until the test lets it
// end: the warnings falling due inside that sound play no sound over it, and each shows its
// notice at once; the first shows its own once its sound has ended.
TEST_F(WaitsAppTest, WarningsInsideTheLastWarningsSoundShowTheirNoticesWithoutASecondSound) {
    if (!StalledSound::PlayerExists()) GTEST_SKIP() << "no sound player (aplay)";
    StalledSound sound(program);
    SaveFlatTariff(4);
    AddEntry("Internet");
    WriteFile(program / "Zuv.ini", "[Setting]\r\nOneTarif=1\r\nGetSound=1\r\nCheckConnection=0\r\nCheckImpuls=1\r\n"
                                   "ImpulsTime=1\r\nSoundImpuls=" + sound.File() + "\r\nGetMessage=1\r\n"
                                   "MessageImpuls=Impuls!\r\n[SettingMail]\r\nKontrola=0\r\n");
    ZuvProcess zuv(program.str(), platform.str(), "");
    zuv.Start();
    ASSERT_TRUE(zuv.WaitForJournal("STARTED"));
    Rasctl("dial", "Internet");
    ASSERT_TRUE(zuv.WaitForJournal("SOUND\t" + sound.File())) << zuv.Journal();
    const auto count = [&zuv](const std::string& text) {
        const std::string journal = zuv.Journal();
        size_t n = 0;
        for (size_t at = journal.find(text); at != std::string::npos; at = journal.find(text, at + 1)) ++n;
        return n;
    };
    // Two more warnings fall due inside the first one's sound.
    EXPECT_TRUE(Within(15'000, [&] { return count("\tImpuls!\t") >= 2; })) << zuv.Journal();
    EXPECT_EQ(count("SOUND\t" + sound.File()), 1u) << zuv.Journal();
    sound.Release();
    Rasctl("drop", "Internet");
    EXPECT_TRUE(Within(5000, [&] { return Records().size() == 1; }));
    EXPECT_EQ(zuv.Stop(SIGTERM), 0);
    // The first warning's notice, once its sound ended, and those inside it.
    EXPECT_GE(count("\tImpuls!\t"), 3u) << zuv.Journal();
}

}  // namespace zuvtest
