#pragma once
// POP3 client (RFC 1939), plain text on the "pop3" service. Connect() opens the session and
// reads the greeting; the first command after it logs in with USER and PASS. Every operation
// waits for the whole answer, pumping meanwhile, and reports success as a Boolean, with
// ErrorMessage() telling why it failed (the server's own "-ERR" line when it refused).
// An answer may hold what its command needs and no more: a header (TOP n 0) 1 MiB, a message
// about the size LIST gave for it (256 MiB when none was asked for), a line 1 MiB; a longer one
// fails the command and ends the session. Counts and sizes out of range are the server's
// protocol error.
//
// The lines of a TOP or RETR answer go to OnMessageBegin, OnMessageLine (the line, without
// its line end and with the transparency dot removed, in LastResponse()) and OnMessageEnd,
// all before the command returns. The client is ready again before OnMessageEnd runs, so a
// handler of that event may issue the next command (RETR, DELE, ...). An exception thrown by
// a handler ends the command: the rest of the answer is read first, so the session stays
// usable, and the exception then reaches the caller.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/mail/session.h"

namespace zuv {

class TPop3Client : public TMailSession {
public:
    TPop3Client();
    ~TPop3Client() override;

    std::string UserName;
    std::string PassWord;
    int MsgNum = 0;    // the message of TOP, RETR, DELE and LIST
    int MsgLines = 0;  // body lines that TOP asks for

    std::function<void()> OnMessageBegin;
    std::function<void()> OnMessageLine;
    std::function<void()> OnMessageEnd;

    // STAT: number and total size of the messages; LIST with MsgNum > 0: that message's
    // size in MsgSize; LIST without a number: the count and the sum of all sizes.
    int MsgCount() const { return msgCount_; }
    int64_t MsgSize() const { return msgSize_; }
    bool LoggedIn() const { return loggedIn_; }

    // Opens the session (ending one that is open) and reads the greeting.
    bool Connect();
    bool Stat();
    bool Top();
    bool Retr();
    bool List();
    bool Dele();
    // UIDL for MsgNum: the server's unique id of that message in UniqueId(). With MsgNum 0 or
    // less, the listing of every message: UniqueIds() maps each number to its id. Fails when
    // the server does not offer the command (it is optional) or has no such message.
    bool Uidl();
    const std::string& UniqueId() const { return uniqueId_; }
    const std::map<int, std::string>& UniqueIds() const { return uniqueIds_; }
    // Ends the session. With none open it does nothing and succeeds.
    bool Quit();

private:
    bool Login();
    // Sends a command and reads its status line; false on "-ERR" or a broken connection.
    bool Command(const std::string& line, const std::string& shown = std::string());
    // Reads a multi-line answer up to its "." line; with `events`, through the handlers.
    // An answer longer than `limit` bytes fails the command and ends the session.
    bool ReadMultiLine(bool events, TCommandGuard& guard, int64_t limit);
    bool PrepareMessageCommand();
    // What a message answer (RETR, TOP with body lines) of MsgNum may hold.
    int64_t MessageLimit() const;

    int msgCount_ = 0;
    int64_t msgSize_ = 0;
    bool loggedIn_ = false;
    std::string uniqueId_;
    std::map<int, std::string> uniqueIds_;
    int listedNum_ = 0;  // the message whose size the last LIST n gave (in msgSize_)
};

}  // namespace zuv
