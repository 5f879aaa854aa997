#include "monitor/connections/rasconnections.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/ras/fields.h"
#include "platform/ras/raslib.h"

namespace zuv {

namespace {

constexpr int kConnectionRoom = 100;

// The library the by-name functions come from.
struct BoundLibrary {
    void* handle = nullptr;
    bool fallback = false;
};
BoundLibrary g_library;

// The phonebook's entry-name records: one record first, then once more with the room the
// service asked for. Returns the service's result.
DWORD EnumEntries(std::vector<RASENTRYNAMEA>& records, DWORD& count) {
    records.assign(1, RASENTRYNAMEA{});
    records[0].dwSize = sizeof(RASENTRYNAMEA);
    DWORD cb = sizeof(RASENTRYNAMEA);
    count = 0;
    DWORD result = RasEnumEntriesA(nullptr, nullptr, records.data(), &cb, &count);
    if (result == ERROR_BUFFER_TOO_SMALL) {
        const size_t n = (cb + sizeof(RASENTRYNAMEA) - 1) / sizeof(RASENTRYNAMEA);
        records.assign(n ? n : 1, RASENTRYNAMEA{});
        records[0].dwSize = sizeof(RASENTRYNAMEA);
        cb = static_cast<DWORD>(records.size() * sizeof(RASENTRYNAMEA));
        count = 0;
        result = RasEnumEntriesA(nullptr, nullptr, records.data(), &cb, &count);
    }
    if (count > records.size()) count = static_cast<DWORD>(records.size());
    return result;
}

// The active connections, in room for 100 records; error 1 when the service fails.
struct TActiveConnections {
    std::unique_ptr<RASCONNA[]> records{new RASCONNA[kConnectionRoom]};  // the stamp is all the service reads
    size_t count = 0;
    const RASCONNA* begin() const { return records.get(); }
    const RASCONNA* end() const { return records.get() + count; }
};

TActiveConnections EnumConnections() {
    TActiveConnections conns;
    conns.records[0].dwSize = sizeof(RASCONNA);
    DWORD cb = kConnectionRoom * sizeof(RASCONNA);
    DWORD count = 0;
    if (RasEnumConnectionsA(conns.records.get(), &cb, &count) != 0) RaiseRasConnectionError(1);
    conns.count = count < kConnectionRoom ? count : kConnectionRoom;
    return conns;
}

bool ReadStatus(HRASCONN handle, RASCONNSTATUSA& status) {
    std::memset(&status, 0, sizeof status);
    status.dwSize = sizeof(RASCONNSTATUSA);
    return RasGetConnectStatusA(handle, &status) == 0;
}

}  // namespace

// ---- by-name binding ----

void* GetRasProc(const std::string& name) {
    if (!g_library.handle) {
        void* lib = RasLoadLibrary("rasapi32.dll");
        if (!lib) throw std::runtime_error("Error opening rasapi32.dll");
        if (void* proc = RasGetProcAddress(lib, (name + "A").c_str())) {
            g_library = {lib, false};
            return proc;
        }
        void* fallback = RasLoadLibrary("rnaph.dll");
        if (!fallback) throw std::runtime_error("Error opening rnaph.dll");
        if (void* proc = RasGetProcAddress(fallback, name.c_str())) {
            g_library = {fallback, true};
            return proc;
        }
        throw std::runtime_error("Function " + name + " not found!");
    }
    const std::string symbol = g_library.fallback ? name : name + "A";
    if (void* proc = RasGetProcAddress(g_library.handle, symbol.c_str())) return proc;
    throw std::runtime_error("Function " + name + " not found!");
}

void ReleaseRasLibrary() { g_library = {}; }

// ---- module functions ----

std::vector<std::string> ListPhonebookEntries() {
    std::vector<RASENTRYNAMEA> records;
    DWORD count = 0;
    if (EnumEntries(records, count) != 0) RaiseRasConnectionError(3);
    std::vector<std::string> names;
    names.reserve(count);
    for (DWORD i = 0; i < count; ++i)
        names.push_back(FromField(records[i].szEntryName));
    return names;
}

int GetEntryConnState(const std::string& name) {
    for (const RASCONNA& c : EnumConnections()) {
        RASCONNSTATUSA status;
        const bool read = ReadStatus(c.hrasconn, status);
        if (FromField(c.szEntryName) == name)
            return read ? static_cast<int>(status.rasconnstate) : NotConnected;
    }
    return NotConnected;
}

void GetEntryProperties(const std::string& name, RASENTRYA& entry) {
    auto getProps = reinterpret_cast<PFN_RasGetEntryProperties>(GetRasProc("RasGetEntryProperties"));
    DWORD size = 0;
    if (getProps(nullptr, name.c_str(), nullptr, &size, nullptr, nullptr) != ERROR_BUFFER_TOO_SMALL)
        RaiseRasConnectionError(5);
    std::vector<unsigned char> buffer(size < sizeof(RASENTRYA) ? sizeof(RASENTRYA) : size, 0);
    auto* record = reinterpret_cast<RASENTRYA*>(buffer.data());
    record->dwSize = sizeof(RASENTRYA);
    if (getProps(nullptr, name.c_str(), record, &size, nullptr, nullptr) != 0) RaiseRasConnectionError(5);
    std::memcpy(&entry, buffer.data(), sizeof(RASENTRYA));
}

// ---- TRasConnection ----

TRasConnection::TRasConnection(TRasConnectionsList* owner) : ConnectionsList(owner) {
    // A limit of 0 keeps its timer from ever firing, even while switched on.
    LimitTimer.SetInterval(0);
    ImpulsTimer.SetInterval(0);
    // The handlers may wait in a modal box: the item must outlive them.
    LimitTimer.OnTimer = [this](TTimer*) {
        if (limitCall_ == calls_) return;  // this call's last limit is still being told
        TRasConnectionsList::TItemsInUse inUse(ConnectionsList);
        const TScopedValue<uint64_t> telling(limitCall_, calls_);
        if (OnLimit) OnLimit(this);
    };
    ImpulsTimer.OnTimer = [this](TTimer*) {
        TRasConnectionsList::TItemsInUse inUse(ConnectionsList);
        if (OnImpulsLimit) OnImpulsLimit(this);
    };
}

TRasConnection::~TRasConnection() = default;

void TRasConnection::SetName(const std::string& name) {
    entryName_ = name;
    upperName_ = AnsiUpperCase(name);
    TRasConnectionsList::NamesChanged();
}

void TRasConnection::SetEntryName(const std::string& name) {
    if (name == entryName_) return;
    SetName(name);
    if (!name.empty()) {
        RASENTRYA entry;
        GetEntryProperties(name, entry);
        State = GetEntryConnState(name);
        Connected = State == RASCS_Connected;
        DeviceType = FromField(entry.szDeviceType);
        DeviceName = FromField(entry.szDeviceName);
        CountryCode = entry.dwCountryCode;
        AreaCode = FromField(entry.szAreaCode);
        PhoneNumber = FromField(entry.szLocalPhoneNumber);
    } else {
        State = NotConnected;
        Connected = false;
        DeviceType.clear();
        DeviceName.clear();
    }
    RasHandle = 0;
    StartTime = 0;
    EndTime = 0;
}

// The milliseconds of a period of `count` × `unitMs`; error 14 for a negative count and for
// one whose milliseconds no timer period (32 bits unsigned) holds.
static uint32_t PeriodMs(int count, uint32_t unitMs) {
    if (count < 0 || static_cast<uint64_t>(count) * unitMs > UINT32_MAX) RaiseRasConnectionError(14);
    return static_cast<uint32_t>(count) * unitMs;
}

void TRasConnection::SetLimit(int minutes) {
    if (minutes == limit_) return;
    const uint32_t ms = PeriodMs(minutes, 60'000u);
    limit_ = minutes;
    LimitTimer.SetInterval(ms);
}

void TRasConnection::SetImpulsLimit(int seconds) {
    if (seconds == impulsLimit_) return;
    const uint32_t ms = PeriodMs(seconds, 1000u);
    impulsLimit_ = seconds;
    ImpulsTimer.SetInterval(ms);
}

void TRasConnection::StopCounting() {
    LimitTimer.SetEnabled(false);
    ImpulsTimer.SetEnabled(false);
    Connected = false;
}

void TRasConnection::EndConnection() {
    EndTime = Now();
    StopCounting();
    RasHandle = 0;
    if (OnDisconnected) OnDisconnected(this);
}

// ---- TCallToken ----

TCallToken::TCallToken(TRasConnection* c)
    : inUse_(c->ConnectionsList),
      item_(c),
      call_(c->calls_),
      startTime_(c->StartTime),
      endTime_(c->EndTime),
      handle_(c->RasHandle),
      counted_(c->Connected) {}

bool TRasConnection::TellEnd() {
    const int to = std::exchange(endingTo_, 0);
    const uint64_t change = ++changes_;
    if (OnStatusChange) OnStatusChange(this, RasConnStateText(RASCS_Disconnected));
    if (changes_ != change) return false;
    if (to != NotConnected) return true;
    State = NotConnected;
    RasHandle = 0;
    StartTime = 0;
    EndTime = 0;
    if (OnStatusChange) OnStatusChange(this, RasConnStateText(NotConnected));
    return changes_ == change;
}

bool TRasConnection::SetState(int newState) {
    if (newState == State) return false;
    if (endingTo_ != 0 && !Connected) {
        // A poll inside the end handlers of this item's call. The line being down is the news
        // that change is telling, and it goes on to its own end ("Odpojeno", then
        // "Nepřipojeno").
        if (newState == NotConnected || newState == RASCS_Disconnected) return false;
        // The line is back first: the end is told before the new states, and that change,
        // superseded, stops.
        if (!TellEnd()) return true;
    }
    // A handler may wait, and a poll inside the wait may change this item again; that later
    // change has then told its own events, and this one ends where it stands.
    const uint64_t change = ++changes_;
    const auto superseded = [&] { return changes_ != change; };
    if (newState == NotConnected) {
        if (Connected) {
            const TScopedValue<int> ending(endingTo_, NotConnected);
            State = RASCS_Disconnected;
            EndConnection();
            if (superseded()) return true;
            if (OnStatusChange) OnStatusChange(this, RasConnStateText(RASCS_Disconnected));
            if (superseded()) return true;
        }
        State = NotConnected;
        RasHandle = 0;
        StartTime = 0;
        EndTime = 0;
    } else {
        State = newState;
        if (newState == RASCS_Authenticate || newState == RASCS_StartAuthentication ||
            (newState == RASCS_Connected && !Connected)) {
            StartTime = Now();
            EndTime = 0;
            // Switching a running timer off and on again restarts its period.
            LimitTimer.SetEnabled(false);
            ImpulsTimer.SetEnabled(false);
            LimitTimer.SetEnabled(true);
            ImpulsTimer.SetEnabled(true);
            Connected = true;
            ++calls_;
            const TCallToken call(this);
            if (OnConnected) OnConnected(this);
            // The close may have recorded the call inside the start's wait: it is told no more.
            if (superseded() || !call.StillCounting()) return true;
        } else if (newState == RASCS_Disconnected) {
            const TScopedValue<int> ending(endingTo_, RASCS_Disconnected);
            EndConnection();
            if (superseded()) return true;
            if (OnStatusChange) OnStatusChange(this, RasConnStateText(newState));
            return true;
        }
        if (superseded()) return true;
    }
    if (OnStatusChange) OnStatusChange(this, RasConnStateText(newState));
    return true;
}

// ---- TRasConnectionsList ----

TRasConnectionsList::TRasConnectionsList() {
    ScanTimer.SetInterval(1000);
    ScanTimer.Coarse = true;  // the poll may fall together with the bar's one-second tick
    ScanTimer.OnTimer = [this](TTimer*) { ScanTimerTick(); };
    SetRasLanguage(lgCzech);
}

TRasConnectionsList::~TRasConnectionsList() {
    ScanTimer.SetEnabled(false);
    Clear();
}

void TRasConnectionsList::SetLanguage(TLanguage language) {
    language_ = language;
    SetRasLanguage(language);
}

TRasConnection* TRasConnectionsList::Items(int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return connections_[static_cast<size_t>(index)].get();
}

void TRasConnectionsList::Add(std::unique_ptr<TRasConnection> item) {
    connections_.push_back(std::move(item));
    NamesChanged();
}

int TRasConnectionsList::IndexOf(const TRasConnection* item) const {
    for (size_t i = 0; i < connections_.size(); ++i)
        if (connections_[i].get() == item) return static_cast<int>(i);
    return -1;
}

void TRasConnectionsList::Clear() {
    while (!connections_.empty()) connections_.pop_back();
    NamesChanged();
}

int TRasConnectionsList::IndexOfName(const std::string& name) const {
    if (names_.generation != namesGeneration_) {
        names_.exact.clear();
        names_.upper.clear();
        for (size_t i = 0; i < connections_.size(); ++i) {
            const TRasConnection* c = connections_[i].get();
            if (!c) continue;
            const int first = names_.upper.try_emplace(c->upperName_, static_cast<int>(i)).first->second;
            names_.exact.try_emplace(c->entryName_, first);
        }
        names_.generation = namesGeneration_;
    }
    if (const auto it = names_.exact.find(name); it != names_.exact.end()) return it->second;
    if (const auto it = names_.upper.find(AnsiUpperCase(name)); it != names_.upper.end()) return it->second;
    return -1;
}

TRasConnection* TRasConnectionsList::FindByName(const std::string& name) const {
    const int index = IndexOfName(name);
    return index < 0 ? nullptr : connections_[static_cast<size_t>(index)].get();
}

void TRasConnectionsList::BuildItems(std::vector<std::unique_ptr<TRasConnection>>* counting) {
    // Binding reads each entry's record and state; no handler runs meanwhile (the new items
    // have none yet), so the service is read as one snapshot.
    const RasReadBatch batch;
    for (const std::string& name : ListPhonebookEntries()) {
        if (counting) {
            // A call that counts goes on across the rebuild in its own item: its start, its
            // timers and its state stay, so nothing of it is lost or charged twice.
            auto kept = std::find_if(counting->begin(), counting->end(),
                                     [&](const auto& c) { return c && c->EntryName() == name; });
            if (kept != counting->end()) {
                Add(std::move(*kept));
                counting->erase(kept);
                continue;
            }
        }
        auto item = std::make_unique<TRasConnection>(this);
        item->SetEntryName(name);
        item->ConnectionsList = this;
        item->SetState(NotConnected);
        Add(std::move(item));
    }
}

void TRasConnectionsList::EndLeavingCall(TRasConnection* item) {
    TItemsInUse inUse(this);
    item->leaving_ = true;
    item->SetState(NotConnected);
}

void TRasConnectionsList::EndLeavingCalls() {
    const std::vector<std::string> names = ListPhonebookEntries();
    for (size_t i = 0; i < connections_.size(); ++i) {
        TRasConnection* c = connections_[i].get();
        if (c->Connected && std::find(names.begin(), names.end(), c->EntryName()) == names.end())
            EndLeavingCall(c);
    }
}

std::vector<std::unique_ptr<TRasConnection>> TRasConnectionsList::RebuildItems() {
    std::vector<std::unique_ptr<TRasConnection>> counting;
    for (auto& c : connections_)
        if (c->Connected) counting.push_back(std::move(c));
    Clear();
    try {
        BuildItems(&counting);
    } catch (...) {
        // An interrupted rebuild keeps the calls it did not reach; the next poll rebuilds again.
        for (auto& c : counting) Add(std::move(c));
        throw;
    }
    return counting;
}

void TRasConnectionsList::SetScanning(bool on) {
    if (on == scanning_) return;
    if (on) {
        scanning_ = true;
        BuildItems();
        if (Count() == 0) {
            scanning_ = false;
            RaiseRasConnectionError(3);
        }
        ScanTimer.SetEnabled(true);
    } else {
        scanning_ = false;
        ScanTimer.SetEnabled(false);
        Clear();
    }
}

void TRasConnectionsList::SetScanningTime(int seconds) {
    if (seconds == scanningTime_) return;
    const uint32_t ms = PeriodMs(seconds, 1000u);
    scanningTime_ = seconds;
    if (seconds > 0) ScanTimer.SetInterval(ms);
}

void TRasConnectionsList::ScanTimerTick() {
    // The items a rebuild makes have no handlers until it has ended (nothing in it waits, so
    // only a failure box of the rebuild's set-up could let a poll in).
    if (rebuilding_) return;
    // A poll that falls due while a handler of a running poll (or any other holder of the
    // items) waits runs as well, so that the calls go on being followed; it does not rebuild.
    const bool mayRebuild = itemsInUse_ == 0;
    TItemsInUse inUse(this);
    ++pollsStarted_;

    if (OnBeforeMonitoring) OnBeforeMonitoring(this);

    // The service is read as one snapshot, apart from the handlers: they may wait in a modal
    // box, and the state must not stand still meanwhile.
    std::optional<RasReadBatch> batch(std::in_place);
    {
        std::vector<RASENTRYNAMEA> records;
        DWORD entryCount = 0;
        if (EnumEntries(records, entryCount) != 0) RaiseRasConnectionError(3);
        if ((static_cast<int>(entryCount) != Count() || rebuildDue_) && mayRebuild) {
            batch.reset();
            rebuildDue_ = false;
            // A counting call whose entry left the phonebook ends first, with the list whole and
            // its handlers bound: recorded, and its row and the state records told the end. Its
            // end handlers may wait, and the polls inside go on following the other calls.
            EndLeavingCalls();
            std::vector<std::unique_ptr<TRasConnection>> left;
            {
                const TScopedFlag rebuilding(rebuilding_);
                left = RebuildItems();
                if (OnChangeConnections) OnChangeConnections(this);
            }
            // An entry that left between the two listings: its call is ended all the same, out
            // of the list and kept alive here until its handlers have returned.
            for (auto& c : left) EndLeavingCall(c.get());
            batch.emplace();
        }
    }

    struct TActive {
        std::string name;
        HRASCONN handle;
        bool read;  // whether the status could be read
        int state;
    };
    // The statuses of the active connections from `from` on.
    const auto readStatuses = [](std::vector<TActive>& active, size_t from) {
        for (size_t i = from; i < active.size(); ++i) {
            RASCONNSTATUSA status;
            active[i].read = ReadStatus(active[i].handle, status);
            active[i].state = static_cast<int>(status.rasconnstate);
        }
    };
    const uint64_t thisPoll = pollsStarted_;
    std::vector<TActive> active;
    {
        const TActiveConnections connections = EnumConnections();
        active.reserve(connections.count);
        for (const RASCONNA& conn : connections) active.push_back({FromField(conn.szEntryName), conn.hrasconn, false, 0});
        readStatuses(active, 0);
    }
    batch.reset();

    ActiveCount = static_cast<int>(active.size());
    // A poll that ran inside a handler applied a later state of the service than this one read.
    const auto superseded = [&] { return pollsStarted_ != thisPoll; };
    // The items of this poll: the list neither shrinks nor grows while it is held.
    const size_t itemCount = connections_.size();
    std::vector<bool> matched(itemCount, false);
    bool handlersRan = false;
    for (size_t i = 0; i < active.size(); ++i) {
        if (handlersRan) {
            if (superseded()) break;
            // A handler may have waited in a modal box while the service moved on: the
            // statuses not applied yet are read again, so each item gets its state of now.
            const RasReadBatch statuses;
            readStatuses(active, i);
            handlersRan = false;
        }
        const TActive& conn = active[i];
        const int index = IndexOfName(conn.name);
        if (index < 0) continue;  // another phonebook's connection, or an entry not listed yet
        TRasConnection* item = connections_[static_cast<size_t>(index)].get();
        if (item->leaving_) continue;
        if (static_cast<size_t>(index) < itemCount) matched[static_cast<size_t>(index)] = true;
        // A status that cannot be read (the connection went meanwhile) changes neither the
        // item's state nor its handle.
        if (!conn.read) continue;
        handlersRan = item->SetState(conn.state);
        if (handlersRan && superseded()) break;
        if (item->RasHandle == 0 && conn.handle != 0) item->RasHandle = conn.handle;
    }
    // The items no active connection names have ended.
    for (size_t i = 0; i < itemCount && !superseded(); ++i) {
        TRasConnection* c = connections_[i].get();
        if (!matched[i] && !c->leaving_) c->SetState(NotConnected);
    }

    if (OnAfterMonitoring) OnAfterMonitoring(this);
}

}  // namespace zuv
