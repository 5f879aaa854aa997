#pragma once
// The actions on a listed message: show its header, show its content, save its attachments
// and delete it from the server. Each runs a POP3 session of its own (QUIT of any session
// left open, log-in with the account's stored name and password, the command, QUIT) and
// addresses the message by the number it had in the check that listed it.
//
// A deletion deletes exactly the listed message: where the listing recorded the server's
// unique id (UIDL), the message is found by it at whatever number it has now; otherwise the
// message at the listed number must have the listed From, Subject and Date. When the listed
// message is gone, or another one stands at its number, nothing is deleted. An id the server
// gives to several messages (POP3 forbids it), at the listing or now, identifies none: such a
// message is matched by its headers at its listed number, as one without an id. The header
// and content views and the attachment save find a message with an id, or with an id that was
// repeated at the listing, the same way, and say so when it is gone rather than show another;
// one listed without an id is fetched by its number.
// Qt-free: windows are reached through the decoding's interfaces and the callbacks below.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mail/message/message_decoding.h"
#include "platform/mail/mime.h"

namespace zuv {

class TPop3Client;

// A listed message: the row's account and number, and what the row shows of it.
struct TListedMessage {
    std::string AccountName;
    int MessageNumber = 0;
    std::string From, Subject, Date;
    std::string UniqueId;     // the server's UIDL when the listing asked for it, else empty
    bool IdRepeated = false;  // the listing gave its id to other messages too: matched at its number
};

// What a content view hands to the message window.
struct TShownMessage {
    int64_t Size = 0;
    std::string From, To, ReturnPath, Subject;
    std::vector<std::string> SourceLines;
};

// Gone: the listed message is no longer on the server (Report says so).
enum class TActionResult { Done, Declined, NotConnected, Failed, Gone };

// The window's part of a content view, in the order the view runs them.
struct TContentViewSteps {
    // Once the connection check passed: the message window made and emptied.
    std::function<void()> Prepare;
    // After the QUIT that ends a session left open, before the log-in: the row is marked read.
    std::function<void()> LoggedOut;
    // Once the message's size is known (it sets the window's size panel).
    std::function<void(int64_t size)> BeforeFetch;
    // Whether a message above 100000 bytes is shown (empty: the box asks).
    std::function<bool()> AskLarge;
};

class TMessageActions {
public:
    explicit TMessageActions(TPop3Client& pop3);
    ~TMessageActions();

    TPop3Client& Pop3;
    TMimeDecoder Mime;
    TMessageDecoding Decoding;

    // Offers to dial when no connection is up; false: the action does nothing.
    std::function<bool()> EnsureDialupConnection = [] { return true; };
    // Status texts of the watcher (also its tray hint).
    std::function<void(const std::string&)> SetStatus;
    // The status after an action ("Nečinný - Celkem je " + count + " nových zpráv").
    std::function<std::string()> IdleStatus;
    // The settings file the accounts are read from (empty: "Zuv.ini" in the program folder).
    std::string SettingsFile;

    // Shows the error of a failed action in the application error box, after its closing
    // steps (set by the watcher).
    std::function<void(const std::string&)> ReportFailure;
    // Whether an action's end is still to be reported (unset: always); the watcher shows
    // nothing once it is closing or the program ends.
    std::function<bool()> MayReport;
    // Hands a failed action's error to ReportFailure; a message no longer there gets its box.
    void Report(TActionResult result) const;

    // The watcher's hold on its POP3 client, for an action that a window other than the
    // watcher's starts (the attachment save): false, with the watcher's busy note, while
    // another operation holds the client. Unset: always taken.
    std::function<bool()> TakeClient;
    std::function<void()> ReleaseClient;

    // The header lines go to Decoding.HeaderWindow; `prepare` runs once the connection check
    // passed (the window made and emptied). NotConnected when the check failed (nothing
    // else happened) or after the connection box; Failed when the client failed TOP.
    TActionResult HeaderView(const TListedMessage& message, const std::function<void()>& prepare = {});
    // Fetches and decodes the message into Decoding.MessageWindow; the HTML lines are emptied
    // once the connection check passed. Declined when a message above 100000 bytes was not
    // to be shown; Failed when the client failed LIST or RETR.
    TActionResult ContentView(const TListedMessage& message, TShownMessage& shown, const TContentViewSteps& steps = {});
    // Fetches the message again with Decoding.SaveAttachmentsMode on: the ticked attachments
    // are written into the window's folder; `prepare` runs once the connection check passed.
    // Failed when the client failed LIST or RETR.
    TActionResult SaveAttachments(const TListedMessage& message, const std::function<void()>& prepare = {});
    // Asks "Opravdu chcete smazat označenou zprávu?"; on Yes deletes the listed message where
    // it stands now. Done only when the server accepted DELE (the session is still open:
    // the caller's next QUIT carries the deletion out, as the check that follows does).
    TActionResult Delete(const TListedMessage& message);

private:
    class TActionScope;
    // `loggedOut` runs after the QUIT of a session left open.
    bool LogIn(const TListedMessage& message, bool showStatus, const std::function<void()>& loggedOut = {});
    // The log-in of a fetching action: then the message is found and addressed, and the
    // status says `doing` with its number. Done, or NotConnected when the log-in failed, Gone
    // when the message is no longer there, Failed when the session broke meanwhile.
    TActionResult OpenMessage(const TListedMessage& message, const std::string& doing,
                              const std::function<void()>& loggedOut = {});
    // Failed, with the client's error kept for Report.
    TActionResult ClientFailed();
    void Close();
    // The number the listed message has on the server now; 0 when it is not there (or,
    // matched by its headers, when another message stands at its listed number).
    int NumberNow(const TListedMessage& message);

    // The client's error that ended the last Failed fetch (LIST, RETR or TOP).
    std::string error_;
    std::vector<std::string> lines_;
    bool collecting_ = false;
};

}  // namespace zuv
