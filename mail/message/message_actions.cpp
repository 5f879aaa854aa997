#include "mail/message/message_actions.h"

#include <strings.h>


#include "mail/accounts/accounts.h"
#include "platform/base/prompts.h"
#include "platform/mail/pop3.h"

namespace zuv {

namespace {

// The box of a view or save whose message is no longer on the server.
const char* const kMessageGone = "Zpráva se již na serveru nenachází!";

// Restores the client's answer handlers when the action ends.
struct THandlers {
    TPop3Client& p;
    std::function<void()> begin, line, end;
    explicit THandlers(TPop3Client& pop3) : p(pop3), begin(p.OnMessageBegin), line(p.OnMessageLine), end(p.OnMessageEnd) {}
    ~THandlers() {
        p.OnMessageBegin = begin;
        p.OnMessageLine = line;
        p.OnMessageEnd = end;
    }
};

}  // namespace

// One action's hold on the client: while it runs, the answer's lines are collected and
// decoded at its end; however it ends, the closing steps run and the client gets its own
// handlers back.
class TMessageActions::TActionScope {
public:
    explicit TActionScope(TMessageActions& a) : a_(a), keep_(a.Pop3) {
        a.Pop3.OnMessageBegin = [&a] { a.lines_.clear(); };
        a.Pop3.OnMessageLine = [&a] { a.lines_.push_back(a.Pop3.LastResponse()); };
        a.Pop3.OnMessageEnd = [&a] { a.Mime.DecodeLines(a.lines_); };
    }
    ~TActionScope() {
        if (closing) a_.Close();
    }
    bool closing = true;

private:
    TMessageActions& a_;
    THandlers keep_;
};

TMessageActions::TMessageActions(TPop3Client& pop3) : Pop3(pop3) { Decoding.Attach(Mime); }

TMessageActions::~TMessageActions() = default;

bool TMessageActions::LogIn(const TListedMessage& message, bool showStatus, const std::function<void()>& loggedOut) {
    if (SetStatus) SetStatus("Probíhá odhlašování");
    Pop3.Quit();
    if (loggedOut) loggedOut();
    const TMailEntries entries = SettingsFile.empty() ? TMailEntries() : TMailEntries(SettingsFile);
    const Pop3Account account = entries.ReadPop3Account(message.AccountName);
    Pop3.Host = account.Server;
    Pop3.UserName = account.UserName;
    Pop3.PassWord = account.PassWord;
    if (showStatus && SetStatus) SetStatus("Probíhá přihlašování k serveru " + message.AccountName);
    if (Pop3.Connect()) return true;
    if (!Pop3.ErrorMessage().empty())
        MessageBox("Bohužel se nepodařilo připojit na server " + Pop3.Host + "\r" + "Vyskytla se chyba: " +
                       Pop3.ErrorMessage(),
                   "Upozornění", MsgIcon::Warning, MsgButtons::OK);
    return false;
}

void TMessageActions::Close() {
    if (Pop3.Connected()) Pop3.Quit();
    Decoding.SaveAttachmentsMode = false;
    if (SetStatus && IdleStatus) SetStatus(IdleStatus());
}

TActionResult TMessageActions::OpenMessage(const TListedMessage& message, const std::string& doing,
                                           const std::function<void()>& loggedOut) {
    if (!LogIn(message, true, loggedOut)) return TActionResult::NotConnected;
    // A message listed with its id is found by it: a deletion since the listing renumbers the
    // messages after it, and another message may stand at its number now. One whose id was
    // repeated is matched at its number by that id and its headers.
    const bool byNumber = message.UniqueId.empty();
    const int number = byNumber ? message.MessageNumber : NumberNow(message);
    if (number <= 0) return Pop3.Connected() ? TActionResult::Gone : ClientFailed();
    Pop3.MsgNum = number;
    if (SetStatus) SetStatus(doing + " zprávy č.: " + std::to_string(number));
    return TActionResult::Done;
}

void TMessageActions::Report(TActionResult result) const {
    if (MayReport && !MayReport()) return;
    if (result == TActionResult::Failed && ReportFailure) ReportFailure(error_);
    if (result == TActionResult::Gone) MessageBox(kMessageGone, "Upozornění", MsgIcon::Warning, MsgButtons::OK);
}

TActionResult TMessageActions::ClientFailed() {
    error_ = Pop3.ErrorMessage();
    return TActionResult::Failed;
}

TActionResult TMessageActions::HeaderView(const TListedMessage& message, const std::function<void()>& prepare) {
    if (!EnsureDialupConnection()) return TActionResult::NotConnected;
    if (prepare) prepare();
    TActionScope scope(*this);
    if (const TActionResult opened = OpenMessage(message, "Probíhá zobrazování záhlaví"); opened != TActionResult::Done)
        return opened;
    Pop3.MsgLines = 0;
    return Pop3.Top() ? TActionResult::Done : ClientFailed();
}

TActionResult TMessageActions::ContentView(const TListedMessage& message, TShownMessage& shown,
                                           const TContentViewSteps& steps) {
    if (!EnsureDialupConnection()) return TActionResult::NotConnected;
    Decoding.HtmlLines.clear();
    if (steps.Prepare) steps.Prepare();
    TActionScope scope(*this);
    if (const TActionResult opened = OpenMessage(message, "Probíhá zobrazování obsahu", steps.LoggedOut);
        opened != TActionResult::Done)
        return opened;
    if (!Pop3.List()) return ClientFailed();
    shown.Size = Pop3.MsgSize();
    if (steps.BeforeFetch) steps.BeforeFetch(shown.Size);
    if (shown.Size > 100000) {
        const bool yes = steps.AskLarge
                             ? steps.AskLarge()
                             : MessageBox("Velikost zobrazované zprávy přesahuje 100 Kb\rDekódování zprávy bude trvat "
                                          "déle\rOpravdu ji chcete zobrazit?",
                                          "Upozornění", MsgIcon::Warning, MsgButtons::YesNo, MsgResult::No) == MsgResult::Yes;
        if (!yes) return TActionResult::Declined;
    }
    if (!Pop3.Retr()) return ClientFailed();
    shown.From = Mime.From();
    shown.To = Mime.To();
    shown.ReturnPath = Mime.ReturnPath();
    shown.Subject = Mime.Subject();
    shown.SourceLines = lines_;
    return TActionResult::Done;
}

TActionResult TMessageActions::SaveAttachments(const TListedMessage& message, const std::function<void()>& prepare) {
    if (!EnsureDialupConnection()) return TActionResult::NotConnected;
    if (prepare) prepare();
    TActionScope scope(*this);
    Decoding.SaveAttachmentsMode = true;
    Decoding.BeginSavePass();
    if (const TActionResult opened = OpenMessage(message, "Probíhá zobrazování obsahu"); opened != TActionResult::Done)
        return opened;
    if (!Pop3.List() || !Pop3.Retr()) return ClientFailed();
    return TActionResult::Done;
}

int TMessageActions::NumberNow(const TListedMessage& message) {
    // By the id the listing recorded, wherever the message stands now.
    if (!message.UniqueId.empty()) {
        Pop3.MsgNum = 0;
        if (Pop3.Uidl()) {
            int found = 0, carriers = 0;
            for (const auto& [number, id] : Pop3.UniqueIds())
                if (id == message.UniqueId && carriers++ == 0) found = number;
            if (!message.IdRepeated && carriers <= 1) return found;
            // An id the server gave (or now gives) to more than one message identifies none of
            // them alone: the message now at the listed number must still carry it, and its
            // header must be the listed one's, as below.
            const auto at = Pop3.UniqueIds().find(message.MessageNumber);
            if (at == Pop3.UniqueIds().end() || at->second != message.UniqueId) return 0;
        } else if (!Pop3.Connected()) {
            return 0;
        }
    }
    // Without an id that names it alone (or on a server that answers UIDL no more): the header
    // of the message now at the listed number, decoded as the listing decoded it, must be the
    // listed one's.
    std::vector<std::string> header;
    THandlers keep(Pop3);
    Pop3.OnMessageBegin = [&header] { header.clear(); };
    Pop3.OnMessageLine = [this, &header] { header.push_back(Pop3.LastResponse()); };
    Pop3.OnMessageEnd = nullptr;
    Pop3.MsgNum = message.MessageNumber;
    Pop3.MsgLines = 0;
    if (!Pop3.Top()) return 0;
    TMimeDecoder mime;
    mime.DecodeLines(header);
    const bool same = mime.From() == message.From && mime.Subject() == message.Subject && mime.Date() == message.Date;
    return same ? message.MessageNumber : 0;
}

TActionResult TMessageActions::Delete(const TListedMessage& message) {
    TActionScope scope(*this);
    if (MessageBox("Opravdu chcete smazat označenou zprávu?", "Dotaz", MsgIcon::Question, MsgButtons::YesNo,
                   MsgResult::No) != MsgResult::Yes)
        return TActionResult::Declined;
    if (message.MessageNumber <= 0 || !EnsureDialupConnection()) return TActionResult::NotConnected;
    if (!LogIn(message, false)) return TActionResult::NotConnected;
    if (SetStatus) SetStatus("Probíhá mazání pošty č.: " + std::to_string(message.MessageNumber));
    const int number = NumberNow(message);
    if (number <= 0 || (Pop3.MsgNum = number, !Pop3.Dele())) {
        MessageBox("Zprávu se nepodařilo smazat!", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
        return TActionResult::Failed;
    }
    // The session stays open: the check that follows ends it, and the server deletes then.
    scope.closing = false;
    Decoding.SaveAttachmentsMode = false;
    if (SetStatus && IdleStatus) SetStatus(IdleStatus());
    return TActionResult::Done;
}

}  // namespace zuv
