#pragma once
// A peer that plays a fixed script: everything the server will say is queued up front and
// handed out in small pieces; what the client writes is kept for inspection.
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/mail/transport.h"

namespace zuvtest {

// A POP3 server's greeting and its acceptance of the log-in (USER, PASS): how a script begins.
inline const std::string kPop3LoggedIn = "+OK ready\r\n+OK user\r\n+OK pass\r\n";

// A POP3 server's answer to TOP n 0: the header of a message with this subject.
inline std::string Pop3TopAnswer(const std::string& subject) {
    return "+OK top\r\nFrom: a@example.cz\r\nSubject: " + subject + "\r\nDate: Mon, 14 Dec 2026 08:00:00 +0100\r\n\r\n.\r\n";
}

struct TScript {
    std::string incoming;  // what the server says on the connection now open, in order
    std::deque<std::string> later;  // what it says on each connection opened later
    std::string written;   // what the client sent
    size_t piece = 5;      // bytes handed out per read, to exercise partial lines
    int opens = 0;
    bool refuse = false;   // the connection cannot be opened
    // Once `incoming` is said: `endless` said again and again for ever (when not empty); or,
    // with `silent`, nothing more: a read waits, calling the pump, until the client closes the
    // connection (or fails as a time-out after `silentPumps` calls). A pump that gives the
    // server more to say (appends to `incoming`) ends the wait: the server answers late.
    std::string endless;
    size_t endlessAt = 0;
    bool silent = false;
    int silentPumps = 1000;
    size_t handedOut = 0;  // bytes read by the client
    int closes = 0;
    // A server that follows the client instead: when set, each command line the client writes
    // (without its CRLF) gets what this returns as its answer, and a connection opened with
    // nothing queued in `later` is greeted with its answer to an empty line.
    std::function<std::string(const std::string& line)> answer;
};

class TScriptedTransport : public zuv::TMailTransport {
public:
    explicit TScriptedTransport(std::shared_ptr<TScript> script) : s_(std::move(script)) {}
    bool Open(const std::string&, const std::string&, int, const zuv::TPumpHook&, std::string& error) override {
        if (s_->refuse) {
            error = "refused by the script";
            return false;
        }
        ++s_->opens;
        open_ = true;
        if (!s_->later.empty()) {
            s_->incoming = s_->later.front();
            s_->later.pop_front();
        } else if (s_->answer) {
            s_->incoming = s_->answer("");
        }
        line_.clear();
        return true;
    }
    bool Write(std::string_view data, int, const zuv::TPumpHook&, std::string&) override {
        s_->written.append(data);
        if (!s_->answer) return true;
        line_.append(data);
        for (size_t end; (end = line_.find("\r\n")) != std::string::npos; line_.erase(0, end + 2))
            s_->incoming += s_->answer(line_.substr(0, end));
        return true;
    }
    long Read(std::string& into, int, const zuv::TPumpHook& pump, std::string& error) override {
        if (s_->incoming.empty() && !s_->endless.empty()) {
            size_t n = std::min(s_->piece, s_->endless.size() - s_->endlessAt);
            into.append(s_->endless, s_->endlessAt, n);
            s_->endlessAt = (s_->endlessAt + n) % s_->endless.size();
            s_->handedOut += n;
            return static_cast<long>(n);
        }
        if (s_->incoming.empty() && s_->silent) {
            for (int i = 0; i < s_->silentPumps && open_ && s_->incoming.empty(); ++i)
                if (pump) pump();
            if (s_->incoming.empty() || !open_) {
                error = open_ ? "time-out of the script" : "closed while waiting";
                return -1;
            }
        }
        if (s_->incoming.empty()) return 0;  // the script is over: the server hangs up
        size_t n = std::min(s_->piece, s_->incoming.size());
        into.append(s_->incoming, 0, n);
        s_->incoming.erase(0, n);
        s_->handedOut += n;
        return static_cast<long>(n);
    }
    void Close() override {
        if (open_) ++s_->closes;
        open_ = false;
    }
    bool IsOpen() const override { return open_; }
    bool PeerClosed() override { return !open_; }
    std::string LocalAddress() const override { return open_ ? "127.0.0.1" : ""; }

private:
    std::shared_ptr<TScript> s_;
    bool open_ = false;
    std::string line_;  // what the client wrote of a command line not yet ended
};

}  // namespace zuvtest
