#pragma once
// The loopback mail servers that scripts/test-servers.sh starts (dovecot's POP3 and an SMTP
// sink), as the tests see them through the environment.
#include <filesystem>
#include <string>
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
