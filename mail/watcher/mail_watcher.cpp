#include "mail/watcher/mail_watcher.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <string_view>

#include "mail/accounts/accounts.h"
#include "mail/compose/compose_engine.h"
#include "mail/compose/temp_folder.h"
#include "mail/message/message_text.h"
#include "mail/watcher/mail_notice.h"
#include "mail/watcher/run_command.h"
#include "monitor/connections/rasconnections.h"
#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

const char* const kAllAccounts = " Všechny";
const char* const kBusyNote = "Probíhá jiná operace s poštovním serverem, požadavek nebyl proveden";
const char* const kForwardedHeader = "X-Zuv-Forwarded";

namespace {

const char* const kNotForwardedAgain = "Pošta nebyla přesměrována - zprávu již jednou přesměrovala tato kontrola pošty";

// Without CR, LF and NUL: text of a message that goes into a header of another.
std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return s;
}

bool IsSeparator(const TTrayMenuItem& item) { return item.Kind == TTrayMenuItem::Separator; }

}  // namespace

const char* StateIconName(int icon) {
    static const char* const names[] = {"OLD", "NEW", "SELECT", "FORWARD", "READED"};
    return icon >= 0 && icon < 5 ? names[icon] : "";
}

std::string ForwardSubject(const std::string& subject) { return ReplySubject(subject); }

std::string ForwardSender(const std::string& to) {
    const size_t lt = to.find('<'), gt = to.find('>');
    if (lt == std::string::npos || gt == std::string::npos) return to;
    return gt > lt ? to.substr(lt + 1, gt - lt - 1) : std::string();
}

bool SenderMatches(const std::string& sender, const std::string& address) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    const auto at = std::search(sender.begin(), sender.end(), address.begin(), address.end(),
                                [&upper](char a, char b) { return upper(a) == upper(b); });
    return !address.empty() && at != sender.end();
}

// ---------------------------------------------------------------------------------------------

TMailWatcher::TMailWatcher(TRasConnectionsList* connections, const TSettingMail* settings, std::function<void()> pump)
    : connections_(connections), settings_(settings), pump_(std::move(pump)) {
    Pop3.Port = "pop3";
    Pop3.TimeOut = 15;
    Pop3.OnMessageBegin = [this] { Pop3MessageBegin(); };
    Pop3.OnMessageLine = [this] { Pop3MessageLine(); };
    Pop3.OnMessageEnd = [this] { Pop3MessageEnd(); };
    Timer.OnTimer = [this](TTimer*) { TimerTimer(); };
    PM = {{TTrayMenuItem::Command, "Obnovit", {}},       {TTrayMenuItem::Command, "Zkontrolovat", {}},
          {TTrayMenuItem::Command, "E-mail klient", {}}, {TTrayMenuItem::Command, "Nová zpráva", {}},
          {TTrayMenuItem::Separator, "-", {}},           {TTrayMenuItem::Command, "Možnosti", {}},
          {TTrayMenuItem::Separator, "-", {}},           {TTrayMenuItem::Command, "Ukončit", {}}};
}

TMailWatcher::~TMailWatcher() {
    Timer.SetEnabled(false);
}

int TMailWatcher::ActiveCount() const { return connections_ ? connections_->ActiveCount : 0; }

const TSettingMail& TMailWatcher::Settings() const {
    static const TSettingMail none;
    return settings_ ? *settings_ : none;
}

void TMailWatcher::Pump() const {
    if (pump_) pump_();
}

void TMailWatcher::SetStatus(const std::string& text) {
    Status = text;
    TrayHint = text;
    if (View) {
        View->StatusChanged();
        View->TrayHintChanged();
    }
}

void TMailWatcher::SetTrayHint(const std::string& hint) {
    TrayHint = hint;
    if (View) View->TrayHintChanged();
}

void TMailWatcher::SetTrayIcon(int icon) {
    TrayIcon = icon;
    if (View) View->TrayIconChanged();
}

void TMailWatcher::SetIdleStatus() {
    const int total = Servers.empty() ? 0 : Servers.front().MessageCount;
    SetStatus("Nečinný - Celkem je " + std::to_string(total) + " nových zpráv");
}

bool TMailWatcher::BeginNetworkUse() {
    if (busy_) {
        SetStatus(kBusyNote);
        Journal().write("MAILBUSY", {kBusyNote});
        return false;
    }
    if (aborted_) return false;
    busy_ = true;
    if (View) View->NetworkTaken();
    return true;
}

void TMailWatcher::AbortNetwork() {
    if (aborted_) return;
    aborted_ = true;
    Closed = true;
    Timer.SetEnabled(false);
    if (busy_) Journal().write("MAILABORT", {});
    Pop3.Abort();
}

void TMailWatcher::EndNetworkUse() {
    busy_ = false;
    if (View) View->NetworkIdle();
}

uint32_t TMailWatcher::CheckIntervalMs(int minutes) {
    if (minutes <= 0) return 0;
    const int64_t ms = static_cast<int64_t>(minutes) * 60000;
    return static_cast<uint32_t>(std::min<int64_t>(ms, std::numeric_limits<uint32_t>::max()));
}

void TMailWatcher::SetTimerEnabled(bool on) {
    if (Timer.Enabled() != on) Journal().write("MAILTIMER", {on ? "1" : "0"});
    Timer.SetEnabled(on);
}

void TMailWatcher::SetCheckInterval() { Timer.SetInterval(CheckIntervalMs(Settings().CheckMail)); }

// ---- life cycle --------------------------------------------------------------------------------

void TMailWatcher::FormCreate() {
    TMailEntries entries;
    Servers.clear();
    Servers.push_back({kAllAccounts, 0, 0});
    std::vector<std::string> names = entries.Pop3AccountNames();
    // The chooser is sorted; the totals entry stays first whatever the names are.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return AnsiUpperCase(a) < AnsiUpperCase(b); });
    for (const auto& n : names) Servers.push_back({n, 0, 0});
    WatchedAddresses = entries.SenderAddresses();
    ChooseEntry(0);
    if (!WatchedAddresses.empty() && Settings().MenuInsert) InsertAddressItems();
    EmailClientEnabled = !Settings().EmailClient.empty();
    SetCheckInterval();
    SetTimerEnabled(ActiveCount() > 0);
}

void TMailWatcher::InsertAddressItems() {
    std::vector<TTrayMenuItem> items{{TTrayMenuItem::Separator, "-", {}}};
    for (const auto& a : WatchedAddresses) items.push_back({TTrayMenuItem::Address, a, {}});
    PM.insert(PM.begin() + std::min<size_t>(4, PM.size()), items.begin(), items.end());
}

std::pair<int, int> TMailWatcher::AddressItemRange() const {
    const int n = static_cast<int>(PM.size());
    if (n <= 4 || !IsSeparator(PM[4])) return {5, 5};
    // Only address items count: without any, "Možnosti" follows the separator.
    int end = 5;
    while (end < n && PM[static_cast<size_t>(end)].Kind == TTrayMenuItem::Address) ++end;
    return {5, end};
}

// ---- the chooser ---------------------------------------------------------------------------------

void TMailWatcher::ChooseEntry(int index) {
    ItemIndex = index >= 0 && index < static_cast<int>(Servers.size()) ? index : -1;
}

void TMailWatcher::ComboBox1Change() {
    if (ItemIndex >= 0) {
        const TPopServer& s = Servers[static_cast<size_t>(ItemIndex)];
        Edit4 = std::to_string(s.MessageCount);
        Edit1 = std::to_string(s.TotalSize);
        // The rows of one account come one after another: each run of a caption is compared once.
        const std::string* compared = nullptr;
        for (size_t i = 0; i < Rows.size(); ++i) {
            if (compared && *compared == Rows[i].Server) continue;
            compared = &Rows[i].Server;
            if (AnsiSameText(Rows[i].Server, s.AccountName)) {
                Selected = static_cast<int>(i);
                break;
            }
        }
    }
    if (View) View->CountsChanged();
}

// ---- rows ------------------------------------------------------------------------------------------

int TMailWatcher::AddRow() {
    if (spareRows_.empty()) {
        Rows.push_back(TMessageRow{});
    } else {
        // A row of the last check, emptied, keeps the memory of its texts.
        TMessageRow& row = Rows.emplace_back(std::move(spareRows_.back()));
        spareRows_.pop_back();
        row.Server.clear(), row.From.clear(), row.Subject.clear(), row.Date.clear();
        row.Image = siOld;
        row.Item.reset();
    }
    if (View) View->RowsChanged();
    return static_cast<int>(Rows.size()) - 1;
}

void TMailWatcher::RemoveRow(int index) {
    if (index < 0 || index >= static_cast<int>(Rows.size())) return;
    Rows.erase(Rows.begin() + index);
    if (Selected == index) Selected = -1;
    else if (Selected > index) --Selected;
    if (CurrentItem == index) CurrentItem = -1;
    else if (CurrentItem > index) --CurrentItem;
    if (View) View->RowsChanged();
}

// Moves a filled row to its place: after every row whose caption sorts before or equal to it.
void TMailWatcher::PlaceRow(int row) {
    // The row was appended after a row of the same account: it is in its place already.
    if (row == static_cast<int>(Rows.size()) - 1 && (row == 0 || Rows[static_cast<size_t>(row - 1)].Server == Rows.back().Server)) {
        CurrentItem = row;
        if (View) View->RowsChanged();
        return;
    }
    TMessageRow moving = std::move(Rows[static_cast<size_t>(row)]);
    Rows.erase(Rows.begin() + row);
    const std::string key = AnsiUpperCase(moving.Server);
    // Rows of one account come one after another: most rows go to the end.
    const auto pos = Rows.empty() || !(key < AnsiUpperCase(Rows.back().Server)) ? Rows.end() : std::upper_bound(Rows.begin(), Rows.end(), key, [](const std::string& k, const TMessageRow& r) {
        return k < AnsiUpperCase(r.Server);
    });
    CurrentItem = static_cast<int>(pos - Rows.begin());
    Rows.insert(pos, std::move(moving));
    if (View) View->RowsChanged();
}

void TMailWatcher::RememberShownRows() {
    PreviousKeys.clear();
    previousExact_.clear();
    previousUpper_.clear();
    previousUpperMade_ = false;
    PreviousKeys.reserve(Rows.size());
    for (auto& r : Rows) {
        std::string& key = PreviousKeys.emplace_back();
        key.reserve(r.Server.size() + r.From.size() + r.Subject.size() + r.Date.size());
        key.append(r.Server).append(r.From).append(r.Subject).append(r.Date);
        previousExact_.insert(key);
        r.Item.reset();
    }
    // The rows go; their strings are filled again by the rows of this check.
    spareRows_.clear();
    std::move(Rows.begin(), Rows.end(), std::back_inserter(spareRows_));
    Rows.clear();
    Selected = -1;
    CurrentItem = -1;
    if (View) View->RowsChanged();
}

// ---- the check ---------------------------------------------------------------------------------

bool TMailWatcher::EnsureDialupConnection() {
    if (ActiveCount() > 0) return true;
    if (!connections_) return false;
    if (MessageBox("Není aktivní žádné připojení. Chcete se připojit?", "Upozornění", MsgIcon::Warning,
                   MsgButtons::YesNoCancel) != MsgResult::Yes)
        return false;
    // The items stay while the wait below lets the list poll.
    TRasConnectionsList::TItemsInUse inUse(connections_);
    TRasConnection* entry = nullptr;
    if (connections_->Count() == 1) {
        entry = connections_->Items(0);
    } else {
        for (int i = 0; i < connections_->Count() && !entry; ++i) {
            TRasConnection* c = connections_->Items(i);
            if (MessageBox("Chcete se připojit pomocí \"" + c->EntryName() + "\"?", "Dotaz", MsgIcon::Question,
                           MsgButtons::YesNo) == MsgResult::Yes)
                entry = c;
        }
    }
    if (!entry) return false;
    entry->Dial();
    while (entry->State != RASCS_Connected && entry->RasHandle != 0 && !aborted_) Pump();
    return entry->RasHandle != 0 && !aborted_;
}

void TMailWatcher::Zkontrolovat1Click() {
    // A watcher closed while a wait runs in its window checks nothing more: its close follows
    // that wait.
    if (Closed) return;
    TNetworkUse use(*this);
    if (!use) return;
    if (!EnsureDialupConnection()) return;

    SetTrayHint("");
    int64_t totalCount = 0, totalSize = 0;
    std::string summary;
    RememberShownRows();
    const int previousRowCount = static_cast<int>(PreviousKeys.size());

    std::exception_ptr failure;
    try {
        SetStatus("Probíhá odhlašování");
        Pop3.Quit();
        // The accounts as the check found them: the mail settings window may store or remove
        // accounts in the chooser while the check waits. One stored meanwhile is checked from
        // the next check on; one removed before its turn is not checked.
        std::vector<std::string> accounts;
        for (size_t i = 1; i < Servers.size(); ++i) accounts.push_back(Servers[i].AccountName);
        for (const std::string& account : accounts) {
            if (ActiveCount() == 0 || aborted_) break;
            if (!AccountEntry(account)) continue;
            CheckAccount(account, totalCount, totalSize, summary);
        }
        checkedAccount_.clear();
        Servers.front().MessageCount = static_cast<int>(std::min<int64_t>(totalCount, std::numeric_limits<int>::max()));
        Servers.front().TotalSize = totalSize;
        ChooseEntry(0);
        ComboBox1Change();
        if (Settings().MenuInsert) ReconcileTrayLinks(previousRowCount);
    } catch (...) {
        failure = std::current_exception();
    }

    // Closing steps, however the pass ended. With a connection still up the session is ended
    // (a connection that went down took the session with it).
    if (ActiveCount() > 0) Pop3.Quit();
    // An aborted check ends here: its error goes nowhere.
    if (aborted_) failure = nullptr;
    if (!Closed) {
        SetStatus("Nečinný - Celkem je " + std::to_string(totalCount) + " nových zpráv");
        const bool announced = totalCount > 0 && totalCount > previousRowCount;
        if (announced) Announce(summary);
        if (Settings().GetIcon) {
            if (announced) SetTrayIcon(siNew);
            else if (totalCount == 0) SetTrayIcon(siOld);
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void TMailWatcher::Announce(const std::string& summary) {
    const TSettingMail& m = Settings();
    if (m.GetSound && FileExists(m.SoundName)) PlaySoundFile(m.SoundName);
    if (m.GetMessage) ShowMailNotice(NoticeOwner, m.MessageText);
    if (m.GetDetailedMessage) ShowMailNotice(NoticeOwner, m.MessageText + "\r" + summary);
    if (m.RunClient) RunCommand(m.EmailClient);
    if (m.GetCommand) RunCommand(m.CommandText);
    if (m.GetHeaders && View) View->ShowWatcher();
}

TPopServer* TMailWatcher::AccountEntry(const std::string& name) {
    for (size_t i = 1; i < Servers.size(); ++i)
        if (AnsiSameText(Servers[i].AccountName, name)) return &Servers[i];
    return nullptr;
}

void TMailWatcher::StoreCounts(const TPopServer& counted) {
    if (TPopServer* entry = AccountEntry(counted.AccountName)) {
        entry->MessageCount = counted.MessageCount;
        entry->TotalSize = counted.TotalSize;
    }
}

void TMailWatcher::CheckAccount(const std::string& name, int64_t& totalCount, int64_t& totalSize, std::string& summary) {
    // The chooser may change while the account waits for its server: its entry is looked up
    // by name each time, and the counts are kept here until the account is done.
    checkedAccount_ = name;
    if (TPopServer* entry = AccountEntry(name)) ChooseEntry(static_cast<int>(entry - Servers.data()));
    TPopServer server{name, 0, 0};
    StoreCounts(server);
    const Pop3Account account = TMailEntries().ReadPop3Account(server.AccountName);
    Pop3.Host = account.Server;
    Pop3.UserName = account.UserName;
    Pop3.PassWord = account.PassWord;
    SetStatus("Probíhá přihlašování k serveru " + server.AccountName);
    std::string error;
    bool ok = Pop3.Connect();
    if (!ok) {
        error = Pop3.ErrorMessage();
    } else {
        SetStatus("Probíhá načítání záhlaví pošty na serveru " + server.AccountName);
        // The first command logs in, so a refused login fails it as a failed connect fails.
        ok = Pop3.Stat();
        if (ok) {
            // The error that ended the pass is the one reported, not what follows from it.
            error = FetchAllHeaders();
            ok = error.empty();
        }
        // Messages a rule deleted are not counted.
        if (ok) ok = Pop3.Stat();
        if (ok) {
            server.MessageCount = Pop3.MsgCount();
            server.TotalSize = Pop3.MsgSize();
        } else if (error.empty()) {
            error = Pop3.ErrorMessage();
        }
        SetStatus("Probíhá odhlašování od serveru " + server.AccountName);
        Pop3.Quit();
    }
    StoreCounts(server);
    if (!ok && !Settings().ErrorIgnore && !error.empty() && !aborted_)
        MessageBox("Bohužel se nepodařilo připojit na server " + Pop3.Host + "\r" + "Vyskytla se chyba: " + error,
                   "Upozornění", MsgIcon::Warning, MsgButtons::OK);
    totalCount += server.MessageCount;
    totalSize += server.TotalSize;
    if (!summary.empty()) summary += "\r";
    summary += server.AccountName + " - " + std::to_string(server.MessageCount);
}

std::string TMailWatcher::FetchAllHeaders() {
    ListUniqueIds();
    // A refused TOP passes the message over (another client may have removed it meanwhile).
    // TOP is optional: a run of refusals means a server without it, and no further TOP is sent;
    // the messages left are passed over as refused ones, and the check goes on.
    constexpr int kRefusalRun = 10;
    int refusals = 0;
    std::string error;
    forwardError_.clear();
    Pop3.MsgLines = 0;
    for (int n = Pop3.MsgCount(); n >= 1 && refusals < kRefusalRun; --n) {
        if (ActiveCount() <= 0 || aborted_) break;
        DeleteRequested = false;
        Pump();
        if (aborted_) break;
        Pop3.MsgNum = n;
        Pop3.MsgLines = 0;
        if (!Pop3.Top()) {
            // A session that broke lists nothing more.
            if (!Pop3.Connected()) {
                error = Pop3.ErrorMessage();
                break;
            }
            ++refusals;
            continue;
        }
        refusals = 0;
        if (!forwardError_.empty()) {
            error = std::move(forwardError_);
            forwardError_.clear();
            break;
        }
        if (DeleteRequested) {
            Pop3.MsgNum = n;
            Pop3.Dele();
        }
    }
    DeleteRequested = false;
    return error;
}

void TMailWatcher::ListUniqueIds() {
    // The server's ids of the messages, by which an action finds the listed message again.
    // The command is optional: without it the rows carry no id.
    repeatedIds_.clear();
    if (Pop3.MsgCount() <= 0) return;
    Pop3.MsgNum = 0;
    if (!Pop3.Uidl()) return;
    std::unordered_set<std::string_view> seen;
    for (const auto& [number, id] : Pop3.UniqueIds())
        if (!seen.insert(id).second) repeatedIds_.insert(id);
}

void TMailWatcher::TimerTimer() {
    SetTrayHint("");
    Timer.SetEnabled(false);
    struct TRestart {
        TMailWatcher& w;
        ~TRestart() {
            if (w.ActiveCount() > 0 && !w.Closed) w.Timer.SetEnabled(true);
            else w.SetTimerEnabled(false);
        }
    } restart{*this};
    Zkontrolovat1Click();
}

// ---- answers of the POP3 client ------------------------------------------------------------------

void TMailWatcher::Pop3MessageBegin() {
    // The row is made when the header has arrived whole (at the answer's end).
    if (!HeaderViewMode && !ContentViewMode && !ForwardFetchMode) CurrentItem = -1;
    // The strings of the last answer's lines are filled again; a few short ones are enough
    // for the headers of a check, and a long message would hold its memory for no use.
    for (std::string& line : MessageLines)
        if (spareLines_.size() < 64 && line.capacity() <= 1024) spareLines_.push_back(std::move(line));
    MessageLines.clear();
    MessageLinesMade = true;
}

void TMailWatcher::Pop3MessageLine() {
    if (spareLines_.empty()) {
        MessageLines.push_back(Pop3.LastResponse());
        return;
    }
    MessageLines.push_back(std::move(spareLines_.back()));
    spareLines_.pop_back();
    MessageLines.back().assign(Pop3.LastResponse());
}

void TMailWatcher::Pop3MessageEnd() {
    if (!MessageLinesMade) return;
    if (!ForwardFetchMode) Mime1.DecodeLines(MessageLines);
    if (HeaderViewMode || ContentViewMode || ForwardFetchMode) return;
    CurrentItem = AddRow();

    const std::string& server = checkedAccount_;
    std::string& key = rowKey_;
    key.clear();
    key.append(server).append(Mime1.From()).append(Mime1.Subject()).append(Mime1.Date());
    const bool isNew = previousExact_.count(key) == 0 && !ShownBeforeInCapitals(key);
    TMessageRow& row = Rows[static_cast<size_t>(CurrentItem)];
    row.Image = isNew ? siNew : siOld;
    row.Server = server;
    row.From = Mime1.From();
    row.Subject = Mime1.Subject();
    row.Date = Mime1.Date();
    row.Item = TMessageItem{server, Pop3.MsgNum, {}, false};
    if (const auto id = Pop3.UniqueIds().find(Pop3.MsgNum); id != Pop3.UniqueIds().end()) {
        row.Item->UniqueId = id->second;
        row.Item->IdRepeated = repeatedIds_.count(id->second) != 0;
    }
    PlaceRow(CurrentItem);
    ApplySenderRules(CurrentItem, isNew);
}

bool TMailWatcher::ShownBeforeInCapitals(const std::string& key) {
    if (previousExact_.empty()) return false;
    // The keys in capitals are made at the first key not found as it is, once per check.
    if (!previousUpperMade_) {
        for (const std::string& k : previousExact_) previousUpper_.insert(AnsiUpperCase(k));
        previousUpperMade_ = true;
    }
    return previousUpper_.count(AnsiUpperCase(key)) != 0;
}

void TMailWatcher::ApplySenderRules(int row, bool isNew) {
    const std::string from = Rows[static_cast<size_t>(row)].From;
    // The rules' sounds and forwards wait, and the mail settings window may change the watched
    // addresses meanwhile: the rules are walked as they were when the row came.
    const std::vector<std::string> addresses = WatchedAddresses;
    for (const std::string& address : addresses) {
        if (!SenderMatches(from, address)) continue;
        Rows[static_cast<size_t>(row)].Image = siSelect;
        if (View) View->RowsChanged();
        if (!isNew) return;
        const SenderRule rule = TMailEntries().ReadSenderRule(address);
        if (Settings().MenuInsert) {
            for (size_t i = 5; i < PM.size(); ++i) {
                if (PM[i].Kind == TTrayMenuItem::Address && PM[i].Caption == address) {
                    const TMessageRow& r = Rows[static_cast<size_t>(row)];
                    PM[i].Links.push_back({r.From + " | " + r.Subject, row});
                    break;
                }
            }
        }
        if (!rule.Sound.empty() && FileExists(rule.Sound)) PlaySoundFile(rule.Sound);
        if (!rule.Message.empty()) AddMailNoticeLine(NoticeOwner, rule.Message);
        if (!rule.ForwardAddress.empty()) {
            switch (ForwardMessage(row, rule.ForwardAddress)) {
            case TForward::Sent:
                break;
            case TForward::Failed:
                // The message stays on the server: it is deleted only after a forward that went out.
                return;
            case TForward::NoTempFile:
                // As if this address had not matched: the next one is tried.
                continue;
            }
        }
        if (rule.Delete) {
            DeleteRequested = true;
            RemoveRow(row);
        }
        return;
    }
}

TMailWatcher::TForward TMailWatcher::ForwardMessage(int row, const std::string& forwardTo) {
    // A message this watcher forwarded is never forwarded again: a rule that forwards into a
    // watched mailbox would otherwise send it round for ever.
    if (!Mime1.HeaderValue(kForwardedHeader).empty()) {
        SetStatus(kNotForwardedAgain);
        return TForward::Failed;
    }
    Rows[static_cast<size_t>(row)].Image = siForward;
    if (View) View->RowsChanged();

    ForwardFetchMode = true;
    bool fetched = false;
    try {
        fetched = Pop3.Retr();
    } catch (...) {
        ForwardFetchMode = false;
        throw;
    }
    ForwardFetchMode = false;
    // A message the server did not hand over is neither forwarded nor deleted; the client's
    // error ends the header pass as a broken session's does.
    if (!fetched) {
        forwardError_ = Pop3.ErrorMessage();
        return TForward::Failed;
    }

    const std::string file = GetTempMessageFile();
    if (file.empty()) {
        MessageBox("Pošta nemohla být přesměrována", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
        return TForward::NoTempFile;
    }
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (const auto& line : MessageLines) out << line << "\r\n";
    }

    // An engine of its own, shown by no window: a compose window of the user stays untouched.
    TComposeEngine engine;
    engine.Smtp.OnDisplay = OnForwardDisplay;
    engine.EnsureConnection = [this] { return EnsureDialupConnection(); };
    engine.ChooseDefaultAccount(Settings().SmtpServer);
    struct TCleanUp {
        TComposeEngine& engine;
        std::string file;
        ~TCleanUp() {
            std::remove(file.c_str());
            ClearTempFolder();
            engine.Close();
        }
    } cleanUp{engine, file};
    engine.DecodeMessageFile(file);
    std::remove(file.c_str());

    // Sent from the address that received the message; a sender that is not one address
    // fails the send with its error box, and the message stays on the server.
    engine.Sender = ForwardSender(engine.Mime().To());
    engine.Recipient = forwardTo;
    engine.Subject = OneLine(ForwardSubject(engine.Mime().Subject()));
    if (engine.Body.empty() && !engine.HtmlLines.empty()) engine.Body = engine.HtmlLines;
    engine.ExtraHeaders = {std::string(kForwardedHeader) + ": " + OneLine(forwardTo)};
    return engine.Send() ? TForward::Sent : TForward::Failed;
}

// ---- tray links ------------------------------------------------------------------------------------

void TMailWatcher::ReconcileTrayLinks(int previousRowCount) {
    if (PM.size() <= 4 || !IsSeparator(PM[4])) return;
    const auto [first, end] = AddressItemRange();
    const int rowCount = static_cast<int>(Rows.size());
    auto shows = [&](int index, const std::string& caption) {
        const TMessageRow& r = Rows[static_cast<size_t>(index)];
        return r.From + " | " + r.Subject == caption;
    };
    for (int a = end - 1; a >= first; --a) {
        auto& links = PM[static_cast<size_t>(a)].Links;
        for (int l = static_cast<int>(links.size()) - 1; l >= 0; --l) {
            TTrayLink& link = links[static_cast<size_t>(l)];
            if (link.Tag >= 0 && link.Tag < rowCount && shows(link.Tag, link.Caption)) continue;
            const int64_t shifted = std::llabs(static_cast<int64_t>(rowCount) - previousRowCount + link.Tag);
            if (shifted < rowCount && shows(static_cast<int>(shifted), link.Caption)) {
                link.Tag = static_cast<int>(shifted);
                continue;
            }
            links.erase(links.begin() + l);
        }
    }
}

void TMailWatcher::RemoveAddressItems() {
    if (PM.size() <= 4 || !IsSeparator(PM[4])) return;
    const auto [first, end] = AddressItemRange();
    if (end == first) return;
    // The address items and the separator that closes them.
    const int last = end < static_cast<int>(PM.size()) ? end + 1 : end;
    PM.erase(PM.begin() + first, PM.begin() + last);
}

void TMailWatcher::RebuildAddressItems(const std::vector<std::string>& addresses) {
    if (PM.size() <= 4 || !IsSeparator(PM[4])) return;
    RemoveAddressItems();
    if (addresses.empty()) return;
    std::vector<TTrayMenuItem> items;
    for (const auto& a : addresses) items.push_back({TTrayMenuItem::Address, a, {}});
    for (size_t r = 0; r < Rows.size(); ++r) {
        for (auto& item : items) {
            if (!SenderMatches(Rows[r].From, item.Caption)) continue;
            item.Links.push_back({Rows[r].From + " | " + Rows[r].Subject, static_cast<int>(r)});
            break;
        }
    }
    items.push_back({TTrayMenuItem::Separator, "-", {}});
    PM.insert(PM.begin() + 5, items.begin(), items.end());
}

void TMailWatcher::DropRowLinks(int row) {
    const auto [first, end] = AddressItemRange();
    for (int a = first; a < end; ++a) {
        auto& links = PM[static_cast<size_t>(a)].Links;
        std::erase_if(links, [row](const TTrayLink& l) { return l.Tag == row; });
        for (auto& l : links)
            if (l.Tag > row) --l.Tag;
    }
}

// ---- commands ----------------------------------------------------------------------------------------

bool TMailWatcher::RunCommand(const std::string& commandLine) {
    if (commandLine.empty()) {
        MessageBox("Nebyl zadán žádný příkaz", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
        return false;
    }
    const TCommandLine command = ParseCommandLine(commandLine);
    if (command.Program.empty()) return false;
    return StartProgram(command);
}

std::string TMailWatcher::GetTempMessageFile() { return CreateTempMessageFile(); }

}  // namespace zuv
