/*
 * Gives the tests their external mail servers, named by environment variables, and small loopback
 * servers run in-process. Pop3FromEnv and SmtpFromEnv fill a server description from the
 * environment and return false when the port variable is unset, so the caller can skip.
 * Pop3FromEnv also recreates an empty, world-writable maildir for the mailbox; Deliver drops
 * messages into that maildir, and SentTo reads back what the SMTP sink spooled. LoopbackServer
 * binds its listener at construction, and Start() runs a thread that accepts one connection at a
 * time and hands it to the derived Talk(). Stop() sets the shared stop flag, joins the thread and
 * closes the listener.
 */
#include "tests/mail_layer/mail_servers.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zuvtest {

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // getenv gives null for an unset variable; it is mapped to an empty string so callers test
    // only one case.
    return v ? v : "";
}

std::string Slurp(const fs::path& p) {
    // A file that cannot be opened gives an empty string, not an error, because the stream
    // insertion simply writes nothing.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Dovecot may run the mailbox as another user than the test: the folders are left open.
void MakeOpenDir(const fs::path& p) {
    fs::create_directories(p);
    // create_directories takes no mode and the umask trims the default one, so the mode is set
    // afterwards; a failing chmod is ignored.
    chmod(p.c_str(), 0777);
}

}  // namespace

std::string UniqueName() {
    // Static and atomic, so two calls within the same test, or from two threads, still give
    // different names.
    static std::atomic<int> counter{0};
    std::string name = "zuv";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name += std::string("-") + info->test_suite_name() + "-" + info->name();
    // The pid separates processes that run the same test side by side, and the counter separates
    // calls within one process.
    name += "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    std::string out;
    // Each character other than a letter, digit or dash becomes '-', and letters are lowercased.
    // For example, test CheckLikeSequence of suite DovecotPop3 in pid 42, first call, gives
    // "zuv-dovecotpop3-checklikesequence-42-1".
    for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? static_cast<char>(std::tolower(c)) : '-';
    return out;
}

bool Pop3FromEnv(Pop3Server& server, const std::string& mailbox) {
    server.port = Env("ZUV_TEST_POP3_PORT");
    // Returns before touching the filesystem, so a skipped test leaves no folders behind.
    if (server.port.empty()) return false;
    server.host = Env("ZUV_TEST_POP3_HOST");
    if (server.host.empty()) server.host = "127.0.0.1";
    server.pass = Env("ZUV_TEST_POP3_PASS");
    server.user = mailbox;
    fs::path root = Env("ZUV_TEST_MAILROOT");
    // Fallback: the mail root is two levels above ZUV_TEST_MAILDIR, so R/u/Maildir gives R.
    if (root.empty()) root = fs::path(Env("ZUV_TEST_MAILDIR")).parent_path().parent_path();
    // Stale content from an earlier run under the same name is removed, so the mailbox starts
    // empty.
    fs::remove_all(root / mailbox);
    MakeOpenDir(root / mailbox);
    server.maildir = root / mailbox / "Maildir";
    // The empty entry creates the Maildir folder itself, before its cur, new and tmp subfolders.
    for (const char* sub : {"", "cur", "new", "tmp"}) MakeOpenDir(server.maildir / sub);
    return true;
}

void Deliver(const Pop3Server& server, const std::string& message) {
    static std::atomic<int> counter{0};
    // The counter keeps two deliveries within the same second, from one process, apart.
    std::string name = std::to_string(time(nullptr)) + ".M" + std::to_string(++counter) + "P" +
                       std::to_string(getpid()) + ".zuvtest";
    fs::path tmp = server.maildir / "tmp" / name;
    {
        // The inner scope closes the stream, flushing the whole message before chmod and rename.
        std::ofstream out(tmp, std::ios::binary);
        out << message;
    }
    chmod(tmp.c_str(), 0666);
    // The message is written in tmp and then renamed into new, so the server finds it in new only
    // when it is complete.
    fs::rename(tmp, server.maildir / "new" / name);
}

bool SmtpFromEnv(SmtpServer& server) {
    server.port = Env("ZUV_TEST_SMTP_PORT");
    if (server.port.empty()) return false;
    server.host = Env("ZUV_TEST_SMTP_HOST");
    if (server.host.empty()) server.host = "127.0.0.1";
    server.spool = Env("ZUV_TEST_SMTP_SPOOL");
    return true;
}

std::vector<SentMessage> SentTo(const SmtpServer& server, const std::string& recipient) {
    std::vector<fs::path> envs;
    for (const auto& entry : fs::directory_iterator(server.spool))
        if (entry.path().extension() == ".env" && entry.path().filename().string()[0] != '.') envs.push_back(entry.path());
    // Sorted by file name, so the returned order is the order of the spool's file names.
    std::sort(envs.begin(), envs.end());
    std::vector<SentMessage> found;
    for (const fs::path& env : envs) {
        SentMessage m;
        std::istringstream in(Slurp(env));
        bool match = false;
        for (std::string line; std::getline(in, line);) {
            m.envelope.push_back(line);
            // Exact whole-line comparison, so the recipient must appear exactly in this form,
            // angle brackets included.
            if (line == "RCPT TO:<" + recipient + ">") match = true;
        }
        if (!match) continue;
        fs::path eml = env;
        // Data of a message whose .eml is missing comes back empty, through Slurp.
        eml.replace_extension(".eml");
        m.data = Slurp(eml);
        found.push_back(std::move(m));
    }
    return found;
}

int ListenOnLoopback(std::string& port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The zeroed address has port 0, so the kernel picks a free port; getsockname reads it back
    // into addr. Each step runs only if the previous one succeeded.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    port = std::to_string(ntohs(addr.sin_port));
    return fd;
}

// port is declared before listener_, so it already exists when ListenOnLoopback writes into it. On
// failure listener_ is -1 and port stays empty.
LoopbackServer::LoopbackServer() : listener_(ListenOnLoopback(port)) {}

// Stop() is repeatable: it joins only a joinable thread and closes only a valid listener. A
// derived class must still stop first, because by this point its Talk() is gone while the thread
// could still call it.
LoopbackServer::~LoopbackServer() { Stop(); }

void LoopbackServer::Start() {
    // The 20 ms poll timeout makes the thread check the stop flag at least that often, even when
    // no client connects.
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            // Connections are served one at a time; another client waits in the backlog of 4 until
            // Talk() returns.
            Talk(fd);
            close(fd);
        }
    });
}

void LoopbackServer::Stop() {
    // The flag is set before the join, so both the accept loop and ReadLine notice it and return.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // The listener is closed only after the join, so the thread never polls a closed descriptor.
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
}

bool LoopbackServer::ReadLine(int fd, std::string& line) const {
    line.clear();
    while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char c;
        // Reads one byte per recv, so no bytes past the line end are consumed. Peer close or error
        // gives false, with the partial line left in `line`.
        if (recv(fd, &c, 1, 0) != 1) return false;
        line += c;
        if (c == '\n') return true;
    }
    return false;
}

// MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. The result is
// ignored and partial sends are not retried.
void LoopbackServer::Say(int fd, const std::string& text) { send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Listens but never accepts: the kernel completes a client's connect into the backlog, so the
// client is connected but hears nothing.
SilentServer::SilentServer() : fd_(ListenOnLoopback(port_)) {}
SilentServer::~SilentServer() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace zuvtest
