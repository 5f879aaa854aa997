#pragma once
// The mail watcher without its window: the account chooser, the message list, the tray menu's
// model, the status texts, the check timer, the POP3 client with its answer handlers, the
// sender rules and the announcements of new mail. The window (mail_form.h) shows this state
// and passes the user's commands in; tests drive it directly.
//
// A check logs in to every stored POP3 account in turn, lists the header of every waiting
// message (TOP n 0, from the last message down), applies the sender rules to each new one,
// sums the counts, and announces new mail (sound, notice, mail client, command, the window,
// the tray icon).
//
// One network operation at a time: a check, or an action of the window on a listed message,
// takes the watcher's POP3 client for itself (BeginNetworkUse); another one asked for while it
// waits is refused with a status note, and no QUIT is ever sent into a running session.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "mail/compose/compose_engine.h"
#include "monitor/settings/settings.h"
#include "platform/base/timer.h"
#include "platform/mail/mime.h"
#include "platform/mail/pop3.h"

class QWidget;

namespace zuv {

class TRasConnectionsList;

// One entry of the account chooser. The first entry, " Všechny", holds the sums.
struct TPopServer {
    std::string AccountName;
    int MessageCount = 0;
    int64_t TotalSize = 0;
};

// The data of one listed message: the account and its POP3 number in the check that listed it,
// with the server's unique id of the message where the server lists them (UIDL), else empty.
// An id the server gave to more than one message names none of them alone: IdRepeated says that
// its actions must find the id still at the message's number and match it by its headers.
struct TMessageItem {
    std::string AccountName;
    int MessageNumber = 0;
    std::string UniqueId;
    bool IdRepeated = false;
};

// State icons of the rows (and the tray icon's two pictures), by index.
enum TStateIcon { siOld = 0, siNew = 1, siSelect = 2, siForward = 3, siReaded = 4 };
const char* StateIconName(int icon);  // "OLD", "NEW", "SELECT", "FORWARD", "READED"

// One row of the message list.
struct TMessageRow {
    std::string Server;   // the row's caption: the account it was listed from
    std::string From;     // "Odesílatel"
    std::string Subject;  // "Záhlaví"
    std::string Date;     // "Datum"
    int Image = siOld;
    std::optional<TMessageItem> Item;
};

// The tray menu: its commands, separators and the items of the watched addresses, whose
// links lead to new messages from that sender.
struct TTrayLink {
    std::string Caption;  // sender + " | " + subject
    int Tag = 0;          // the row index the link was made for
};
struct TTrayMenuItem {
    enum TKind { Command, Separator, Address };
    TKind Kind = Command;
    std::string Caption;
    std::vector<TTrayLink> Links;  // Address items only
};

// The texts of the watcher.
extern const char* const kAllAccounts;  // " Všechny"
extern const char* const kBusyNote;     // the status note of a refused network operation

// What the window shows of the watcher's state; every call is optional.
class TMailWatcherView {
public:
    virtual ~TMailWatcherView() = default;
    virtual void StatusChanged() {}
    virtual void RowsChanged() {}
    // The chooser's choice, its two count fields and the selected row.
    virtual void CountsChanged() {}
    virtual void TrayIconChanged() {}
    virtual void TrayHintChanged() {}
    // GetHeaders: the window comes back (taskbar button too).
    virtual void ShowWatcher() {}
    // An operation has taken the POP3 client, and waits on it.
    virtual void NetworkTaken() {}
    // The operation that held the POP3 client has returned.
    virtual void NetworkIdle() {}
};

class TMailWatcher {
public:
    // The connection list tells whether a connection is up and dials one; the mail options are
    // read at each use; `pump` processes pending window messages (empty: nothing).
    TMailWatcher(TRasConnectionsList* connections, const TSettingMail* settings, std::function<void()> pump = {});
    ~TMailWatcher();
    TMailWatcher(const TMailWatcher&) = delete;
    TMailWatcher& operator=(const TMailWatcher&) = delete;

    TMailWatcherView* View = nullptr;
    QWidget* NoticeOwner = nullptr;  // the owner of the new-mail notice

    // ---- state ----
    std::vector<TPopServer> Servers;  // the chooser: " Všechny", then the accounts by name
    int ItemIndex = -1;               // the chosen entry
    std::string Edit4;                // "je celkem": the chosen entry's count
    std::string Edit1;                // "nových zpráv o velikosti": its size in bytes
    std::vector<TMessageRow> Rows;    // kept sorted by Server (stable)
    int Selected = -1;
    std::vector<std::string> WatchedAddresses;
    std::vector<std::string> PreviousKeys;
    std::vector<TTrayMenuItem> PM;
    std::string Status = "Nečinný";
    std::string TrayHint;
    int TrayIcon = siOld;
    bool EmailClientEnabled = false;
    // The window was closed while a wait ran in it (or the program ends): what is left of the
    // waits touches no window, no check starts, and the window's close is carried out once they
    // have returned. Opening the window again before that clears it.
    bool Closed = false;

    // Answer handling (shared with the message actions of the window).
    std::vector<std::string> MessageLines;
    bool MessageLinesMade = false;
    int CurrentItem = -1;  // the row being filled
    bool HeaderViewMode = false;
    bool ContentViewMode = false;
    bool ForwardFetchMode = false;
    bool DeleteRequested = false;

    TPop3Client Pop3;
    // The watcher's decoder. It decodes every answer of a check but those fetched for a
    // forward; the window hands the header lines it reports to an open header window.
    TMimeDecoder Mime1;
    // The SMTP transcript of the forwards (the POP3 one is Pop3.OnDisplay).
    std::function<void(const std::string& line)> OnForwardDisplay;
    TTimer Timer;        // the periodic check

    // ---- life cycle ----
    // Fills the chooser, the watched addresses and the tray menu, sets the timer.
    void FormCreate();
    // Switches the check timer, journalled as MAILTIMER<TAB>1|0 when it changes.
    void SetTimerEnabled(bool on);
    // Sets the timer's interval from CheckMail (minutes; 0 or less never fires).
    void SetCheckInterval();
    static uint32_t CheckIntervalMs(int minutes);

    // ---- the check ----
    void Zkontrolovat1Click();
    // The header pass; the error of a session that broke during it, empty otherwise (refused
    // TOP commands are passed over, and a run of them ends the TOP commands, not the check).
    std::string FetchAllHeaders();
    void TimerTimer();
    bool EnsureDialupConnection();
    // Chooses a chooser entry and shows its count and size; selects its first row.
    void ComboBox1Change();
    void ChooseEntry(int index);

    // ---- answers of the POP3 client ----
    void Pop3MessageBegin();
    void Pop3MessageLine();
    void Pop3MessageEnd();

    // ---- tray menu ----
    // Inserts a separator at position 4 and one item per watched address after it.
    void InsertAddressItems();
    // The address items: positions from 5 up to the item before the next separator (empty
    // when position 4 is no separator).
    std::pair<int, int> AddressItemRange() const;
    void ReconcileTrayLinks(int previousRowCount);
    // The address items rebuilt for these addresses (each listed row linked under the first
    // address its sender contains), or removed with the separator after them. Both do nothing
    // unless position 4 is a separator.
    void RebuildAddressItems(const std::vector<std::string>& addresses);
    void RemoveAddressItems();
    // A row is going: its links go, the links of later rows move up.
    void DropRowLinks(int row);

    // ---- helpers of the commands ----
    bool RunCommand(const std::string& commandLine);
    std::string GetTempMessageFile();
    void SetStatus(const std::string& text);
    void SetTrayIcon(int icon);
    void SetTrayHint(const std::string& hint);
    // The status after an operation: "Nečinný - Celkem je " + the total + " nových zpráv".
    void SetIdleStatus();

    // ---- one network operation at a time ----
    bool NetworkBusy() const { return busy_; }
    // The program is ending: a waiting operation ends at once (the session closed without
    // QUIT), reports nothing and touches no window; no network operation starts after it.
    void AbortNetwork();
    bool Aborted() const { return aborted_; }
    // Takes the POP3 client; false (with the status note) while another operation holds it.
    bool BeginNetworkUse();
    void EndNetworkUse();
    class TNetworkUse {
    public:
        explicit TNetworkUse(TMailWatcher& w) : w_(w), held_(w.BeginNetworkUse()) {}
        ~TNetworkUse() {
            if (held_) w_.EndNetworkUse();
        }
        explicit operator bool() const { return held_; }

    private:
        TMailWatcher& w_;
        bool held_;
    };

    int ActiveCount() const;
    const TSettingMail& Settings() const;
    void Pump() const;

    // The row index of a message listed in this check; the list stays sorted by Server.
    int AddRow();
    void RemoveRow(int index);

private:
    void RememberShownRows();
    void CheckAccount(const std::string& name, int64_t& totalCount, int64_t& totalSize, std::string& summary);
    // The chooser's entry of an account (letter case ignored), or null.
    TPopServer* AccountEntry(const std::string& name);
    // The counts of an account go to its entry, when the chooser still holds it.
    void StoreCounts(const TPopServer& counted);
    // Asks the server for the unique ids of the messages (Pop3.UniqueIds()), when it has any,
    // and notes the ids it gives to more than one message (repeatedIds_).
    void ListUniqueIds();
    void Announce(const std::string& summary);
    void ApplySenderRules(int row, bool isNew);
    // Forwards the message just listed; true when it went out.
    enum class TForward { Sent, Failed, NoTempFile };
    TForward ForwardMessage(int row, const std::string& forwardTo);
    void PlaceRow(int row);

    // Whether the key, in capitals, is one of the keys shown before in capitals.
    bool ShownBeforeInCapitals(const std::string& key);

    // PreviousKeys as they are and in capitals: a key shown before is mostly found as it is,
    // without turning it into capitals. The capitals are made only when a key is not found.
    std::unordered_set<std::string> previousExact_, previousUpper_;
    bool previousUpperMade_ = false;
    std::vector<std::string> spareLines_;  // strings of earlier MessageLines, filled again
    std::vector<TMessageRow> spareRows_;   // rows of the last check, filled again by AddRow
    std::string rowKey_;                   // the key of the row being filled
    std::string checkedAccount_;           // the account the check lists, the caption of its rows
    std::unordered_set<std::string> repeatedIds_;  // the ids of its listing that name several messages
    std::string forwardError_;             // the client's error of a forward's failed RETR
    TRasConnectionsList* connections_;
    const TSettingMail* settings_;
    std::function<void()> pump_;
    bool busy_ = false;
    bool aborted_ = false;
};


// The subject of a forward, made as an answer's is (ReplySubject): unchanged when "RE:" (any
// letter case) begins at one of its first four characters, otherwise "Re: " + subject.
std::string ForwardSubject(const std::string& subject);

// The sender of a forward: the text between the first "<" and the first ">" of the To header
// when both occur in it (empty when the ">" comes first), otherwise the whole To header.
std::string ForwardSender(const std::string& to);

// Whether a watched address occurs in a sender text, the letters a to z compared without case.
bool SenderMatches(const std::string& sender, const std::string& address);

// The header a forward carries, by which the watcher knows its own forwards.
extern const char* const kForwardedHeader;  // "X-Zuv-Forwarded"

}  // namespace zuv
