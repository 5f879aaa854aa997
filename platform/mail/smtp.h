#pragma once
// SMTP client (RFC 5321) on the "smtp" service, plain text. Connect() opens the session,
// reads the greeting and introduces this computer with HELO; Send() connects first when no
// session is open, then sends MAIL FROM, one RCPT TO per recipient and DATA with the headers
// From, To, Subject, Date, MIME version and content type, the body lines asked for through
// OnGetData and every file of EmailFiles as a base64 attachment. Each operation waits for
// the server, pumping meanwhile, and reports success as a Boolean; ErrorMessage() says why
// it failed. The session stays open after a send, until Quit(); a later send goes out on it,
// and when the server dropped it meanwhile the message goes out on a new session instead.
//
// Text goes out in CharSet (converted from UTF-8; when some character has no place in that
// set, the message declares and carries UTF-8 instead), quoted-printable when it is not
// plain short ASCII, so no body line is ever cut. A line break or NUL inside a header value
// or an address is refused before anything is sent.
#include <functional>
#include <string>
#include <vector>

#include "platform/mail/session.h"

namespace zuv {

class TSmtpClient : public TMailSession {
public:
    TSmtpClient();
    ~TSmtpClient() override;

    // The name given after HELO when it is a valid domain name or address literal; otherwise
    // this computer's host name (or the address literal of the local end) is given.
    std::string SignOn;
    std::string CharSet = "iso-8859-2";
    std::string FromName;                 // envelope sender ("Name <address>" or an address)
    std::string HdrFrom, HdrTo, HdrSubject;
    std::vector<std::string> RcptName;    // envelope recipients, one per line
    std::vector<std::string> EmailFiles;  // paths of the files to attach
    // Further header lines ("Name: value") written after the standard ones.
    std::vector<std::string> ExtraHeaders;

    // Asks for body line LineNum (from 1): set Line, or set More to false when there is none.
    std::function<void(int LineNum, std::string& Line, bool& More)> OnGetData;

    bool Connect();
    bool Send();
    // True when a session to Host and Port is open and the server has not closed it: a send
    // then goes out on it without a new connect.
    bool KeptSession();
    bool Reset();  // RSET; fails when no session is open
    bool Quit();   // with no session open it does nothing and succeeds

    // The name HELO gives for the session now open.
    std::string HeloName() const;

private:
    bool ConnectSession();
    bool ReadReply(int& code);
    bool Command(const std::string& line, int expectedClass);
    bool Transfer(const std::vector<std::string>& bodyLines, const std::string& bodyCharset);
    // MAIL FROM, RCPT TO and DATA for the message on the open session. `dropped`: the server
    // had closed the session before it took the first command.
    bool Transaction(const std::vector<std::string>& encoded, const std::string& charset, bool& dropped);

    std::string sessionHost_, sessionPort_;  // where the open session leads
    bool idle_ = false;                     // the open session has carried a message already
};

}  // namespace zuv
