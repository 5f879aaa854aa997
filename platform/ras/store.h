#pragma once
// The remote-access service's store: the phonebook, the active connections, the device list
// and injected failures, kept in one text file in a folder under the platform root.
//
// Writers take an exclusive lock, read, change, write a temporary file beside the state file,
// sync it and rename it over the old one, so a reader (who takes no lock) sees either the old
// or the new state, never a mix. Readers cache the parsed state keyed by the file's identity
// (inode, modification time, size); writers give every new file a later modification time
// than the one it replaces, so the key changes with every write.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/datetime.h"

namespace zuv::ras {

// A store that cannot be read or written, or whose file is damaged. `code` is the service
// error the functions report for it (622, 624 or 625).
class StoreError : public std::runtime_error {
public:
    StoreError(uint32_t code, const std::string& message) : std::runtime_error(message), code(code) {}
    uint32_t code;
};

// ---- State plans --------------------------------------------------------------------
// A dialled connection's state: the state of the last step whose time (ms after the dial)
// has passed; before the first step, the first step's state.
struct PlanStep {
    int64_t ms = 0;
    uint32_t state = 0;
    bool operator==(const PlanStep&) const = default;
};
using Plan = std::vector<PlanStep>;

// 0 OpenPort, 300 PortOpened, 600 ConnectDevice, 2000 DeviceConnected,
// 2200 AllDevicesConnected, 2500 Authenticate, 3500 Authenticated, 4000 Connected.
const Plan& DefaultPlan();
// "ms:state,ms:state,..."; steps are sorted by time. Throws std::invalid_argument.
Plan ParsePlan(const std::string& text);
std::string FormatPlan(const Plan& plan);
uint32_t PlanState(const Plan& plan, int64_t elapsedMs);

// The service's name of a connection state ("Connected"), or "" for a value it does not know.
const char* StateName(uint32_t state);

// ---- Stored records -----------------------------------------------------------------
using IpAddr = std::array<uint8_t, 4>;

struct DialParams {
    std::string phoneNumber, callbackNumber, userName, password, domain;
    bool hasPassword = false;
    bool operator==(const DialParams&) const = default;
};

// One phonebook entry: every field of the entry record, its dial parameters and its plan.
struct Entry {
    std::string name;
    uint32_t options = 0, countryId = 0, countryCode = 0;
    std::string areaCode, phoneNumber;
    IpAddr ip{}, dns{}, dnsAlt{}, wins{}, winsAlt{};
    uint32_t frameSize = 0, netProtocols = 0, framingProtocol = 0;
    std::string script, autodialDll, autodialFunc;
    std::string deviceType, deviceName;
    std::string x25PadType, x25Address, x25Facilities, x25UserData;
    uint32_t channels = 0, reserved1 = 0, reserved2 = 0;
    Plan plan;  // empty: the default plan
    DialParams dial;
    bool operator==(const Entry&) const = default;
};

struct Connection {
    std::string entryName;
    uint32_t handle = 0;
    std::string deviceType, deviceName;
    std::string userName;
    TDateTime dialTime = 0;
    std::optional<uint32_t> explicitState;  // set from outside; overrides the plan
    Plan plan;
    bool operator==(const Connection&) const = default;
};

struct Device {
    std::string type, name;
    bool operator==(const Device&) const = default;
};

struct Failure {
    std::string function;  // normalised key (FailureKey)
    uint32_t code = 0;
    int remaining = -1;  // calls left to fail; -1: always
    bool operator==(const Failure&) const = default;
};

constexpr uint32_t kFirstHandle = 0x10001;

struct State {
    State();  // empty phonebook, the default modem device
    std::vector<Entry> entries;
    std::vector<Connection> connections;
    std::vector<Device> devices;
    std::vector<Failure> failures;
    uint32_t nextHandle = kFirstHandle;

    // Entry names compare ignoring case (locale-aware), as phonebook names do.
    Entry* FindEntry(std::string_view name);
    const Entry* FindEntry(std::string_view name) const;
    const Connection* FindConnection(uint32_t handle) const;
    // The first connection of the entry (exact stored name), or nullptr.
    Connection* ConnectionOf(std::string_view entryName);
    // A fresh non-zero handle no connection holds; advances nextHandle.
    uint32_t TakeHandle();
    bool operator==(const State&) const = default;
};

// The state a connection reports at moment `now`.
uint32_t ConnectionState(const Connection& c, TDateTime now);

// Entry names: 1..256 bytes of UTF-8 without control characters.
bool ValidEntryName(std::string_view name);

// "RasDialA" and "RasDial" give "RasDialA"; "LoadLibrary:RASAPI32.DLL" gives
// "LoadLibrary:rasapi32.dll"; other texts are kept.
std::string FailureKey(const std::string& function);

// ---- Changes shared by the service functions and rasctl -------------------------------
// Each returns 0 or the service's error code and leaves the state unchanged on error.

// 623 unknown entry, 123 invalid new name, 183 another entry has the new name. The entry's
// active connections take the new name too, so a program following them by name keeps them.
uint32_t RenameEntry(State& s, const std::string& oldName, const std::string& newName);
// 623 unknown entry. Its connections stay up until hung up.
uint32_t DeleteEntry(State& s, const std::string& name);
// Dials the entry at moment `now`: a new connection with the entry's device and plan and a new
// handle, or, when the entry already has a connection, that one. 623 unknown entry.
uint32_t DialEntry(State& s, const std::string& name, const std::string& userName, TDateTime now,
                   uint32_t& handle);

// ---- Text form ----------------------------------------------------------------------
std::string Serialize(const State& state);
// Throws StoreError(625) for a damaged text.
State Parse(const std::string& text);

// ---- The store folder ---------------------------------------------------------------
// The folder (default <PlatformRoot()>/ras; an empty text restores the default).
std::string StoreDir();
void SetStoreDir(const std::string& dir);

// The current state; a missing store reads as a fresh State. Cheap when nothing changed.
// Throws StoreError (622 unreadable, 625 damaged).
std::shared_ptr<const State> ReadState();

// A batch of reads: while one lives on this thread, the store file is looked at by the first
// read only, and later reads answer from what it found (and from this process's own writes,
// which replace the cached state at once). Calls made together, such as one poll, so agree
// with each other and cost one look at the file. Batches nest; writers always read afresh.
void BeginReadBatch();
void EndReadBatch();
class ReadBatch {
public:
    ReadBatch() { BeginReadBatch(); }
    ~ReadBatch() { EndReadBatch(); }
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;
};

// Runs `change` on a copy of the current state under the store lock; when it returns true
// the copy is written as the new state. Creates the folder on the first write. Throws
// StoreError (624) when the store cannot be written, and passes on what `change` throws.
void Update(const std::function<bool(State&)>& change);

// Empties the store: no entries, connections or failures, the default device list. Also
// replaces a damaged store. Handles keep counting on, so an old handle is never reused.
void Reset();

// Consumes one injected failure for `function` (a key as FailureKey gives) and returns its
// code, or nothing when none is set.
std::optional<uint32_t> TakeFailure(const std::string& function);

}  // namespace zuv::ras
