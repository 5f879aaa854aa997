#pragma once
// The loopback mail servers that scripts/test-servers.sh starts (dovecot's POP3 and an SMTP
// sink), as the tests see them through the environment.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace zuvtest {

struct Pop3Server {
    std::string host, port, user, pass;
    std::filesystem::path maildir;  // this user's maildir, created empty
};

// Fills `server` for a mailbox of its own (the user name is derived from `mailbox`, so
// tests running side by side do not see each other's mail). False when the variables naming
// the server are unset.
bool Pop3FromEnv(Pop3Server& server, const std::string& mailbox);
// Puts one message (LF or CRLF lines) into the maildir as newly delivered mail.
void Deliver(const Pop3Server& server, const std::string& message);

struct SmtpServer {
    std::string host, port;
    std::filesystem::path spool;
};
bool SmtpFromEnv(SmtpServer& server);

struct SentMessage {
    std::vector<std::string> envelope;  // "HELO ...", "MAIL FROM:<...>", "RCPT TO:<...>"...
    std::string data;                   // the message as the sink received it
};
// The messages the sink stored whose envelope names `recipient`, oldest first.
std::vector<SentMessage> SentTo(const SmtpServer& server, const std::string& recipient);

// A name unique to this test and process, usable as a mailbox or an address local part.
std::string UniqueName();

// A listening TCP socket on a free loopback port (in `port`); -1 when none could be made.
int ListenOnLoopback(std::string& port);

// A server of the test's own on a free loopback port: on a thread of its own it hands each
// connection in turn to Talk(), which reads it line by line. A derived server calls Start() at
// the end of its constructor and Stop() first in its destructor.
class LoopbackServer {
public:
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;
    std::string port;

protected:
    LoopbackServer();
    virtual ~LoopbackServer();
    void Start();
    void Stop();
    // Holds the conversation of one connection.
    virtual void Talk(int fd) = 0;
    // One line with its line end, waited for while the server runs; false when the peer closed
    // the connection or the server stops.
    bool ReadLine(int fd, std::string& line) const;
    static void Say(int fd, const std::string& text);
    bool Stopping() const { return stop_; }

private:
    int listener_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

// A loopback socket that takes connections and never says a word.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    const std::string& Port() const { return port_; }

private:
    std::string port_;
    int fd_;
};

}  // namespace zuvtest
