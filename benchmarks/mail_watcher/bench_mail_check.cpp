// The mail check over 1,000 waiting messages on the local dovecot (scripts/test-servers.sh),
// against a plain POP3 session over the same socket layer that only sends STAT and TOP n 0
// for each message and reads the answers. Both log in and out once per pass.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "mail/accounts/accounts.h"
#include "mail/watcher/mail_watcher.h"
#include "monitor/connections/rasconnections.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/mail/transport.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMessages = 1000;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

struct TMailbox {
    std::string host, port, user, pass;
    fs::path root;  // program folder and platform root of the run
};

// A mailbox of its own with kMessages messages, a program folder with the account and a
// stand-in with one connected entry.
const TMailbox* Mailbox() {
    static TMailbox box;
    static bool ready = false;
    if (ready) return &box;
    box.port = Env("ZUV_TEST_POP3_PORT");
    if (box.port.empty()) return nullptr;
    box.host = Env("ZUV_TEST_POP3_HOST").empty() ? "127.0.0.1" : Env("ZUV_TEST_POP3_HOST");
    box.pass = Env("ZUV_TEST_POP3_PASS");
    box.user = "bench-mail-check-" + std::to_string(getpid());
    const fs::path maildir = fs::path(Env("ZUV_TEST_MAILROOT")) / box.user / "Maildir";
    for (const char* sub : {"", "cur", "new", "tmp"}) {
        fs::create_directories(maildir / sub);
        chmod((maildir / sub).c_str(), 0777);
    }
    chmod(maildir.parent_path().c_str(), 0777);
    for (int i = 1; i <= kMessages; ++i) {
        const fs::path file = maildir / "cur" / ("1700000000.M" + std::to_string(i) + ".bench:2,");
        std::ofstream out(file, std::ios::binary);
        out << "Return-Path: <odesilatel" << i % 37 << "@example.cz>\r\n"
            << "Received: from mail.example.cz (mail.example.cz [192.0.2.1]) by mx.example.net; Mon, 14 Dec 2026 08:00:00 +0100\r\n"
            << "Message-ID: <" << i << ".bench@example.cz>\r\n"
            << "From: =?iso-8859-2?Q?Jan_Nov=E1k_" << i << "?= <jan" << i % 37 << "@example.cz>\r\n"
            << "To: Ja <ja@example.cz>\r\n"
            << "Subject: =?utf-8?B?UMWZw61sacWhIMW+bHXFpW91xI1rw70ga8WvxYg=?= " << i << "\r\n"
            << "Date: Mon, 14 Dec 2026 08:" << (i / 60) % 60 << ":" << i % 60 << " +0100\r\n"
            << "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
            << "Text zprávy číslo " << i << ".\r\n";
        out.close();
        chmod(file.c_str(), 0666);
    }
    box.root = fs::temp_directory_path() / ("bench-mail-check-" + std::to_string(getpid()));
    fs::create_directories(box.root / "ras");
    std::ofstream(box.root / "services") << "pop3 " << box.port << "\n";
    zuv::SetProgramDir(box.root.string());
    zuv::SetPlatformRoot(box.root.string());
    ::RasSetStoreDir((box.root / "ras").string());
    zuv::ras::Update([](zuv::ras::State& s) {
        zuv::ras::Entry e;
        e.name = "Internet";
        s.entries.push_back(e);
        zuv::ras::Connection c;
        c.entryName = "Internet";
        c.handle = s.TakeHandle();
        c.explicitState = RASCS_Connected;
        s.connections.push_back(c);
        return true;
    });
    zuv::TMailEntries().StorePop3Account({"Seznam", box.host, box.user, box.pass});
    zuv::SetPromptService(std::make_shared<zuv::TScriptedPrompts>());
    ready = true;
    return &box;
}

// The watcher's check: login, STAT, UIDL, TOP n 0 from the last message down with each header
// decoded, listed and matched against a watched address, STAT, QUIT.
void BM_WatcherCheck(benchmark::State& state) {
    const TMailbox* box = Mailbox();
    if (!box) {
        state.SkipWithError("the test mail servers are not running");
        return;
    }
    zuv::TRasConnectionsList list;
    list.SetScanning(true);
    list.ScanTimerTick();
    zuv::TSettingMail settings;
    zuv::TMailWatcher watcher(&list, &settings);
    watcher.FormCreate();
    watcher.WatchedAddresses = {"nikdo@example.org"};
    for (auto _ : state) {
        watcher.Zkontrolovat1Click();
        if (watcher.Rows.size() != kMessages) throw std::runtime_error("the check did not list every message");
    }
    state.counters["messages"] = kMessages;
}

// Reads one answer line; with `multi`, the lines up to the "." line.
bool ReadAnswer(zuv::TMailTransport& t, std::string& buffer, bool multi) {
    std::string error;
    const zuv::TPumpHook none;
    size_t scanned = 0;
    while (true) {
        if (!multi) {
            if (size_t nl = buffer.find("\r\n"); nl != std::string::npos) {
                buffer.erase(0, nl + 2);
                return true;
            }
        } else if (size_t end = buffer.find("\r\n.\r\n", scanned); end != std::string::npos) {
            buffer.erase(0, end + 5);
            return true;
        } else if (buffer.size() > 4) {
            scanned = buffer.size() - 4;
        }
        if (t.Read(buffer, 15000, none, error) <= 0) return false;
    }
}

bool Command(zuv::TMailTransport& t, std::string& buffer, const std::string& line, bool multi) {
    std::string error;
    return t.Write(line + "\r\n", 15000, zuv::TPumpHook(), error) && ReadAnswer(t, buffer, multi);
}

// The plain pass: the same logins and commands, answers read and thrown away.
void BM_PlainStatTop(benchmark::State& state) {
    const TMailbox* box = Mailbox();
    if (!box) {
        state.SkipWithError("the test mail servers are not running");
        return;
    }
    for (auto _ : state) {
        auto t = zuv::NewSocketTransport();
        std::string buffer, error;
        if (!t->Open(box->host, box->port, 15000, zuv::TPumpHook(), error) || !ReadAnswer(*t, buffer, false) ||
            !Command(*t, buffer, "USER " + box->user, false) || !Command(*t, buffer, "PASS " + box->pass, false) ||
            !Command(*t, buffer, "STAT", false))
            throw std::runtime_error("plain session failed");
        for (int n = kMessages; n >= 1; --n)
            if (!Command(*t, buffer, "TOP " + std::to_string(n) + " 0", true)) throw std::runtime_error("TOP failed");
        Command(*t, buffer, "QUIT", false);
        t->Close();
    }
    state.counters["messages"] = kMessages;
}

BENCHMARK(BM_WatcherCheck)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PlainStatTop)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
namespace {
// The POP3 client alone with no answer handlers: what the client costs over the plain loop.
void BM_ClientOnly(benchmark::State& state) {
    const TMailbox* box = Mailbox();
    if (!box) {
        state.SkipWithError("the test mail servers are not running");
        return;
    }
    for (auto _ : state) {
        zuv::TPop3Client c;
        c.Host = box->host; c.Port = box->port; c.UserName = box->user; c.PassWord = box->pass;
        c.Connect(); c.Stat();
        for (int n = kMessages; n >= 1; --n) { c.MsgNum = n; c.MsgLines = 0; c.Top(); }
        c.Quit();
    }
}
BENCHMARK(BM_ClientOnly)->Unit(benchmark::kMillisecond)->MinTime(3);
}
