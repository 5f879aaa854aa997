#pragma once
// The connection list: one TRasConnection per phonebook entry, polled every ScanningTime
// seconds; state changes become events (counting starts, the connection ends, every state
// change with its text) and two repeating timers per connection (a limit in minutes and an
// impulse period in seconds).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "monitor/connections/rastexts.h"
#include "platform/base/datetime.h"
#include "platform/base/scoped.h"
#include "platform/base/timer.h"
#include "platform/ras/ras.h"

namespace zuv {

class TRasConnectionsList;
class TRasConnection;

using TNotifyEvent = std::function<void(void* sender)>;
using TRasConnectionNotifyEvent = std::function<void(TRasConnection* connection)>;
using TRasConnectionStatusNotifyEvent = std::function<void(TRasConnection* connection, const std::string& status)>;

// Binds one of the service functions looked up by name at first use ("RasRenameEntry",
// "RasDeleteEntry", "RasGetEntryProperties", "RasSetEntryProperties", "RasEnumDevices").
// Failures are plain run-time errors with English texts.
void* GetRasProc(const std::string& name);
// Forgets the bound library (the program's end releases the fallback library).
void ReleaseRasLibrary();

// Names of the phonebook's entries in the service's order (error 3 on failure).
std::vector<std::string> ListPhonebookEntries();
// State of the named entry's active connection (exact name match), or NotConnected.
int GetEntryConnState(const std::string& name);
// The entry's property record (error 5 on failure).
void GetEntryProperties(const std::string& name, RASENTRYA& entry);

class TRasConnection {
public:
    explicit TRasConnection(TRasConnectionsList* owner);
    ~TRasConnection();
    TRasConnection(const TRasConnection&) = delete;
    TRasConnection& operator=(const TRasConnection&) = delete;

    TRasConnectionsList* ConnectionsList = nullptr;

    const std::string& EntryName() const { return entryName_; }
    // Binds the item to the entry: reads its properties (error 5) and its current state;
    // fires no event.
    void SetEntryName(const std::string& name);

    int State = NotConnected;
    bool Connected = false;
    std::string DeviceType;
    std::string DeviceName;
    uint32_t CountryCode = 0;
    std::string AreaCode;
    std::string PhoneNumber;
    HRASCONN RasHandle = 0;
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;

    // The limit repeats every Limit minutes while the call counts. A limit of the same call
    // falling due while the handler of its last one still waits (its sound, a box, a notice) is
    // skipped: the limit reached is being told already, and boxes would pile up. A new call of
    // the entry begun inside that wait is told its own limits. On both timer drivers alike.
    TTimer LimitTimer;
    // Fires at each impulse, inside the handler's own waits as well: each impulse falls due and
    // is counted once, since the handler takes its impulse whole before it waits.
    TTimer ImpulsTimer;

    int Limit() const { return limit_; }
    // Minutes between OnLimit events while counting; 0 none; negative raises error 14.
    void SetLimit(int minutes);
    int ImpulsLimit() const { return impulsLimit_; }
    // Seconds between OnImpulsLimit events while counting; 0 none; negative raises error 14.
    void SetImpulsLimit(int seconds);

    TRasConnectionNotifyEvent OnConnected;
    TRasConnectionNotifyEvent OnDisconnected;
    TRasConnectionNotifyEvent OnLimit;
    TRasConnectionNotifyEvent OnImpulsLimit;
    TRasConnectionStatusNotifyEvent OnStatusChange;

    // The state machine, fed by the list's poll. True when the state changed: then, and only
    // then, the handlers ran.
    bool SetState(int newState);
    std::string GetStateText() const { return RasConnStateText(State); }

    // Entry operations (entryops.h); all but HangUp do nothing for an item without a name.
    // Dials the entry, asking for a missing user name or password; the new connection's
    // handle goes into RasHandle.
    void Dial();
    // Hangs up the connection when it has a handle; the handle becomes 0 (it stays when the
    // hang-up raised error 9).
    void HangUp();
    // The service's entry dialog; the copied fields are not refreshed.
    void Edit();
    // Asks for a new name; on success the item carries it (nothing else changes).
    bool Rename();
    // The entry's properties (an all-empty record for an item without a name) and writing
    // them back: only the writable fields change, and a bad address text fails before
    // anything is written.
    struct TRasConnectionProperties GetProperties() const;
    void SetProperties(const struct TRasConnectionProperties& properties);
    // The call counts no further: its limit and impulse timers stop and it is no longer
    // connected (the end of a connection, and the program's close, which records it).
    void StopCounting();

private:
    friend class TRasConnectionsList;
    friend class TCallToken;
    // Ends the count: EndTime now, timers off, the handle forgotten, OnDisconnected.
    void EndConnection();
    // Tells the end states of the call a superseded change was ending ("Odpojeno", and
    // "Nepřipojeno" when it was going there). False when a change nested in them superseded it.
    bool TellEnd();
    // The only writer of the name: keeps its upper case and tells the lists' name indexes.
    void SetName(const std::string& name);

    std::string entryName_;
    std::string upperName_;  // AnsiUpperCase(entryName_)
    int limit_ = 0;
    int impulsLimit_ = 0;
    // Counts the state changes: a change made by a poll nested in one of the change's handlers
    // supersedes it, and the outer change then stops.
    uint64_t changes_ = 0;
    // Counts the calls begun in this item (TCallToken).
    uint64_t calls_ = 0;
    // While a change ends this item's call (its end handlers may wait): the state it goes to
    // (Disconnected or NotConnected), 0 otherwise. A nested poll's news that the line is down
    // is the same end, and that change finishes it; news that the line is back first tells
    // the end (TellEnd).
    int endingTo_ = 0;
    // The item's entry is gone and its call is being ended: polls leave it alone.
    bool leaving_ = false;
    // The call (calls_) whose limit's handler runs (LimitTimer), 0 none.
    uint64_t limitCall_ = 0;
};

class TRasConnectionsList {
public:
    TRasConnectionsList();
    ~TRasConnectionsList();
    TRasConnectionsList(const TRasConnectionsList&) = delete;
    TRasConnectionsList& operator=(const TRasConnectionsList&) = delete;

    TTimer ScanTimer;
    // Active connections found by the last successful poll.
    int ActiveCount = 0;

    bool Scanning() const { return scanning_; }
    void SetScanning(bool on);
    int ScanningTime() const { return scanningTime_; }
    void SetScanningTime(int seconds);
    TLanguage Language() const { return language_; }
    void SetLanguage(TLanguage language);

    TNotifyEvent OnBeforeMonitoring;
    TNotifyEvent OnAfterMonitoring;
    TNotifyEvent OnChangeConnections;

    int Count() const { return static_cast<int>(connections_.size()); }
    TRasConnection* Items(int index) const;
    void Add(std::unique_ptr<TRasConnection> item);
    int IndexOf(const TRasConnection* item) const;
    void Clear();
    // First item whose entry name equals name ignoring case (locale-aware upper case).
    TRasConnection* FindByName(const std::string& name) const;

    // Entry operations (entryops.h): the new-entry dialog, after which every phonebook entry
    // without an item gets one; deleting the entry of the item at index (after a question).
    // Both fire OnChangeConnections when the entry was created or deleted.
    void CreateConnection();
    void DeleteConnection(int index);

    // One poll (the scan timer's handler).
    void ScanTimerTick();

    // Held while a poll, a handler or an entry operation uses items and may wait in a modal
    // box, during which polls keep running: the items are then neither freed nor added (a
    // rebuild, a deletion or a creation through the list is put off until the first poll after
    // the last holder has gone).
    class TItemsInUse {
    public:
        explicit TItemsInUse(TRasConnectionsList* list) : list_(list) {
            if (list_) ++list_->itemsInUse_;
        }
        ~TItemsInUse() {
            if (list_) --list_->itemsInUse_;
        }
        TItemsInUse(const TItemsInUse&) = delete;
        TItemsInUse& operator=(const TItemsInUse&) = delete;

    private:
        TRasConnectionsList* list_;
    };

private:
    friend class TRasConnection;
    // Position of FindByName's item, or -1.
    int IndexOfName(const std::string& name) const;
    // Every change of an item's name or of a list's items makes the name indexes stale.
    static void NamesChanged() { ++namesGeneration_; }
    static inline uint64_t namesGeneration_ = 1;

    // Makes one bound item per phonebook entry and appends them (scanning on and rebuilds).
    // An item of `counting` whose entry is listed is taken over in place of a new one.
    void BuildItems(std::vector<std::unique_ptr<TRasConnection>>* counting = nullptr);
    // Ends the calls of the items whose entries left the phonebook (OnDisconnected and their
    // end states), the items staying in the list.
    void EndLeavingCalls();
    // The poll's rebuild, in which nothing waits: calls that count keep their items. Returns
    // the counting items whose entries were gone by the second listing, to be ended by the
    // caller (instead of being freed unrecorded).
    std::vector<std::unique_ptr<TRasConnection>> RebuildItems();
    // Ends the call of an item whose entry is gone, the item still in the list and left alone
    // by the polls that run while the call's handlers wait.
    void EndLeavingCall(TRasConnection* item);

    std::vector<std::unique_ptr<TRasConnection>> connections_;
    bool scanning_ = false;
    int scanningTime_ = 1;
    TLanguage language_ = lgCzech;
    int itemsInUse_ = 0;
    // A change of the items was put off while they were in use: the next poll without a
    // holder rebuilds them, whatever the entry count.
    bool rebuildDue_ = false;
    // A rebuild is under way (its items have no handlers yet): polls falling due meanwhile
    // are skipped. Nothing waits while it is set.
    bool rebuilding_ = false;
    // Polls started so far: a poll that finds a later one ran inside its handlers stops, since
    // that one applied the service's newer state.
    uint64_t pollsStarted_ = 0;

    // FindByName's index, built from the items when the names changed since: the position of
    // the first item of each upper-case name, and of each exact name the position of the first
    // item of its upper case (so that names as the service reports them need no case mapping).
    struct TNameIndex {
        uint64_t generation = 0;
        std::unordered_map<std::string, int> exact;
        std::unordered_map<std::string, int> upper;
    };
    mutable TNameIndex names_;
};

// Waits inside the call handlers. A box, a sound, a notice or a mail check runs the event loop,
// and the timers fire inside it (timer.h): polls, impulses, limits, signals and the close run
// meanwhile and may end the call a handler works for, or end it and begin another call of the
// entry in the same item. The rule, for every handler that may wait:
//   - finish the step before the wait (what a firing inside it would do again or undo);
//   - take a TCallToken of the call before the wait;
//   - after each wait, go on for that call only while token.Current() holds, the one check
//     after a wait (for a call that counted, StillCounting(); for an ended call, no new call
//     of the entry begun since);
//   - take what the call is or was from the token (StartTime, EndTime, Handle), not from the
//     item, which may hold another call by then.
// The token holds the list's items, so the item outlives the wait.
class TCallToken {
public:
    explicit TCallToken(TRasConnection* c);
    TCallToken(const TCallToken&) = delete;
    TCallToken& operator=(const TCallToken&) = delete;

    TRasConnection* Item() const { return item_; }
    // The call the token was taken of still counts: no poll, close or rebuild ended it.
    bool StillCounting() const { return item_->Connected && item_->calls_ == call_; }
    // Another call of the entry began in the item after the token was taken.
    bool Redialled() const { return item_->calls_ != call_; }
    // The call's start and end: the item's while the call counts, else as they were when the
    // token was taken (a nested poll clears the item's times once the line is down).
    TDateTime StartTime() const { return StillCounting() ? item_->StartTime : startTime_; }
    TDateTime EndTime() const { return StillCounting() ? item_->EndTime : endTime_; }
    // The call's connection handle (the item's while the call counts).
    HRASCONN Handle() const { return StillCounting() ? item_->RasHandle : handle_; }
    // The call is as the token found it: still counting when it counted then; once ended, no
    // new call of the entry begun since. What is shown of the call after a wait is shown only
    // while this holds.
    bool Current() const { return counted_ ? StillCounting() : !Redialled(); }

private:
    TRasConnectionsList::TItemsInUse inUse_;
    TRasConnection* item_;
    uint64_t call_;
    TDateTime startTime_;
    TDateTime endTime_;
    HRASCONN handle_;
    bool counted_;
};

}  // namespace zuv
