#pragma once
// The engine of the compose window, without the window: the fields of one message (SMTP
// account, sender, recipient, subject, body, attached files), the decoding of a fetched
// message into those fields (text parts into the body, HTML parts into HtmlLines, named parts
// into files in "Temp" listed as attachments) and the send over SMTP. The sender rules'
// forwarding runs an engine of its own that no window shows; the compose window keeps one for
// what the user writes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mail/smtp.h"

namespace zuv {

class TMimeDecoder;

class TComposeEngine {
public:
    TComposeEngine();
    ~TComposeEngine();
    TComposeEngine(const TComposeEngine&) = delete;
    TComposeEngine& operator=(const TComposeEngine&) = delete;

    TSmtpClient Smtp;

    // The SMTP account sent through; its stored host becomes Smtp.Host.
    std::string Account;
    std::string Sender;
    std::string Recipient;
    std::string Subject;
    std::vector<std::string> Body;  // one entry per line
    std::vector<std::string> AttachmentPaths;
    std::vector<std::string> HtmlLines;
    // Further header lines of the message sent (a forward marks itself with one).
    std::vector<std::string> ExtraHeaders;

    // Whether a window shows the engine, asked once the send has ended: only then does a send
    // confirm its success. Empty: no window (a forward).
    std::function<bool()> Visible;
    // Checks (and offers to dial) a connection before sending; empty: no check.
    std::function<bool()> EnsureConnection;

    // Chooses the SMTP account by name: Smtp.Host := its "Server" (empty for an unknown name).
    void ChooseAccount(const std::string& name);
    // Chooses the stored account named like `defaultName` (letter case ignored); none when
    // no account has that name. Returns the chosen name, empty when none was chosen.
    std::string ChooseDefaultAccount(const std::string& defaultName);

    // Decodes a message file: lines of plain-text parts go to Body, of HTML parts to HtmlLines,
    // and every named part becomes a file in "Temp" appended to AttachmentPaths (when "Temp"
    // exists). A part's file keeps only the last component of its name and never replaces
    // another file.
    void DecodeMessageFile(const std::string& path);

    // Sends the fields: the connection check (false: nothing happens, nothing is shown), then
    // connect and send. A failure, also a sender that is not one address (of "Name <address>"
    // the address counts), shows "Nastala chyba při odesílání pošty"; success shows "Zpráva
    // byla odeslána" when Visible. A send ended by Smtp.Abort() shows nothing. True when the
    // message went out.
    bool Send();
    // The error box of a send that failed, with `error` journalled as SMTPERROR.
    void ReportFailure(const std::string& error);

    // Empties sender, recipient, subject, body and attachments; the account stays.
    void Clear();

    // The decoder of the last decoded message, with its headers.
    const TMimeDecoder& Mime() const { return *mime_; }

    // Ends the SMTP session.
    void Close();

private:
    void MimePartBegin();
    void MimePartLine(std::string_view data);
    void MimePartEnd();

    std::unique_ptr<TMimeDecoder> mime_;
    bool partOpen_ = false;
};

// True when `address` is one plain mail address (local@domain, no blanks, brackets, commas,
// quotes or control characters).
bool IsPlainAddress(const std::string& address);

}  // namespace zuv
