// The service functions over the store (store.h).
#include "platform/ras/ras.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/ras/errortext.h"
#include "platform/ras/store.h"
#include "platform/ras/fields.h"

using namespace zuv::ras;
using zuv::FromField;
using zuv::ToField;

namespace {

// ras.h declares no constant for this code. The value matches the table's "not enough memory" text
// in errortext.cpp.
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;

// Runs a service function: an injected failure answers first; store problems become their
// error codes. The look for a failure and the function itself read the store once.
template <class Body>
DWORD Call(const char* function, Body&& body) {
    // The batch is a local, so it ends on every exit, thrown ones included. Any Update made by the
    // body runs while the batch is open. Exceptions other than the two caught here pass on to the
    // caller.
    try {
        const ReadBatch batch;
        // An injected code returns before the body runs, so no argument is checked. A call with
        // null pointers still gets the injected code.
        if (auto code = TakeFailure(function)) return *code;
        return body();
    } catch (const StoreError& e) {
        return e.code;
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Only the default phonebook exists. Callers answer 621 for any other non-empty name.
bool DefaultPhonebook(const char* phonebook) { return !phonebook || !*phonebook; }

// Octets map in order: a to [0] up to d to [3]. ToIp reverses this exactly.
IpAddr FromIp(const RASIPADDR& a) { return {a.a, a.b, a.c, a.d}; }
RASIPADDR ToIp(const IpAddr& a) { return {a[0], a[1], a[2], a[3]}; }

// Zeroing first leaves every field that Entry lacks at 0, such as dwAlternateOffset and any
// padding. It also removes whatever the caller left in the record.
void EntryToRecord(const Entry& e, RASENTRYA& r) {
    std::memset(&r, 0, sizeof r);
    // The stamp is written again because the memset cleared it.
    r.dwSize = sizeof r;
    r.dwfOptions = e.options;
    r.dwCountryID = e.countryId;
    r.dwCountryCode = e.countryCode;
    ToField(r.szAreaCode, e.areaCode);
    ToField(r.szLocalPhoneNumber, e.phoneNumber);
    r.ipaddr = ToIp(e.ip);
    r.ipaddrDns = ToIp(e.dns);
    r.ipaddrDnsAlt = ToIp(e.dnsAlt);
    r.ipaddrWins = ToIp(e.wins);
    r.ipaddrWinsAlt = ToIp(e.winsAlt);
    r.dwFrameSize = e.frameSize;
    r.dwfNetProtocols = e.netProtocols;
    r.dwFramingProtocol = e.framingProtocol;
    ToField(r.szScript, e.script);
    ToField(r.szAutodialDll, e.autodialDll);
    ToField(r.szAutodialFunc, e.autodialFunc);
    ToField(r.szDeviceType, e.deviceType);
    ToField(r.szDeviceName, e.deviceName);
    ToField(r.szX25PadType, e.x25PadType);
    ToField(r.szX25Address, e.x25Address);
    ToField(r.szX25Facilities, e.x25Facilities);
    ToField(r.szX25UserData, e.x25UserData);
    r.dwChannels = e.channels;
    r.dwReserved1 = e.reserved1;
    r.dwReserved2 = e.reserved2;
}

// Every field of the record except the stamp and the alternate-number offset (no alternates).
void RecordToEntry(const RASENTRYA& r, Entry& e) {
    // The entry's name and dial parameters are left alone, so setting properties on an existing
    // entry keeps its stored user name and password.
    e.options = r.dwfOptions;
    e.countryId = r.dwCountryID;
    e.countryCode = r.dwCountryCode;
    // FromField stops at the field's room even without a zero. An 11-byte szAreaCode filled to the
    // brim gives at most 10 bytes of text.
    e.areaCode = FromField(r.szAreaCode);
    e.phoneNumber = FromField(r.szLocalPhoneNumber);
    e.ip = FromIp(r.ipaddr);
    e.dns = FromIp(r.ipaddrDns);
    e.dnsAlt = FromIp(r.ipaddrDnsAlt);
    e.wins = FromIp(r.ipaddrWins);
    e.winsAlt = FromIp(r.ipaddrWinsAlt);
    e.frameSize = r.dwFrameSize;
    e.netProtocols = r.dwfNetProtocols;
    e.framingProtocol = r.dwFramingProtocol;
    e.script = FromField(r.szScript);
    e.autodialDll = FromField(r.szAutodialDll);
    e.autodialFunc = FromField(r.szAutodialFunc);
    e.deviceType = FromField(r.szDeviceType);
    e.deviceName = FromField(r.szDeviceName);
    e.x25PadType = FromField(r.szX25PadType);
    e.x25Address = FromField(r.szX25Address);
    e.x25Facilities = FromField(r.szX25Facilities);
    e.x25UserData = FromField(r.szX25UserData);
    e.channels = r.dwChannels;
    e.reserved1 = r.dwReserved1;
    e.reserved2 = r.dwReserved2;
}

// The enumeration pattern: the first record's stamp is checked, too little room gives 603
// with the bytes needed and the count, otherwise every item fills one stamped record.
template <class Rec, class Item, class Fill>
DWORD Enumerate(Rec* buffer, DWORD* lpcb, DWORD* lpcCount, const std::vector<Item>& items, Fill fill) {
    // Both counters are required even for a size probe. The buffer itself may be null.
    if (!lpcb || !lpcCount) return ERROR_INVALID_PARAMETER;
    // Only the first record's stamp is checked, and only when the buffer has room for a DWORD. A
    // non-null buffer with *lpcb of 0 skips the check.
    if (buffer && *lpcb >= sizeof(DWORD) && buffer->dwSize != sizeof(Rec)) return ERROR_INVALID_SIZE;
    // The product is computed in 64 bits so a huge count cannot wrap. Anything above a 32-bit size
    // answers 8 instead of a truncated size.
    const uint64_t needed = uint64_t(items.size()) * sizeof(Rec);
    if (needed > UINT32_MAX) return ERROR_NOT_ENOUGH_MEMORY;
    *lpcCount = static_cast<DWORD>(items.size());
    // Example: 3 entries of 264 bytes need 792. With *lpcb of 264 the call gives 603, *lpcb
    // becomes 792 and the count becomes 3. A null buffer with no items succeeds with both values
    // at 0.
    if (needed > *lpcb || (!buffer && needed > 0)) {
        *lpcb = static_cast<DWORD>(needed);
        return ERROR_BUFFER_TOO_SMALL;
    }
    *lpcb = static_cast<DWORD>(needed);
    for (size_t i = 0; i < items.size(); ++i) {
        // Every record is zeroed and stamped here, so only the first needs a stamp from the
        // caller. Text fields shorter than their room end in zeros.
        std::memset(&buffer[i], 0, sizeof(Rec));
        buffer[i].dwSize = sizeof(Rec);
        fill(buffer[i], items[i]);
    }
    return ERROR_SUCCESS;
}

// Guards only the two hooks. Callers copy a hook out under the lock and run it after the lock is
// released, so a hook may call RasSetDialogHooks without deadlock.
std::mutex g_hookMutex;
std::function<DWORD(const std::string&)> g_editHook;
std::function<DWORD()> g_createHook;

}  // namespace

// reserved must be null (87). Names come out in the store's entry order, each cut to 256 bytes by
// ToField.
DWORD RasEnumEntriesA(const char* reserved, const char* lpszPhonebook, RASENTRYNAMEA* lprasentryname,
                      DWORD* lpcb, DWORD* lpcEntries) {
    return Call("RasEnumEntriesA", [&]() -> DWORD {
        if (reserved) return ERROR_INVALID_PARAMETER;
        if (!DefaultPhonebook(lpszPhonebook)) return ERROR_CANNOT_OPEN_PHONEBOOK;
        const auto state = ReadState();
        return Enumerate(lprasentryname, lpcb, lpcEntries, state->entries,
                         [](RASENTRYNAMEA& r, const Entry& e) { ToField(r.szEntryName, e.name); });
    });
}

// No phonebook argument, so the only possible errors are 87, 632, 603, 8 or store errors.
DWORD RasEnumConnectionsA(RASCONNA* lprasconn, DWORD* lpcb, DWORD* lpcConnections) {
    return Call("RasEnumConnectionsA", [&]() -> DWORD {
        const auto state = ReadState();
        return Enumerate(lprasconn, lpcb, lpcConnections, state->connections,
                         [](RASCONNA& r, const Connection& c) {
                             r.hrasconn = c.handle;
                             ToField(r.szEntryName, c.entryName);
                             ToField(r.szDeviceType, c.deviceType);
                             ToField(r.szDeviceName, c.deviceName);
                         });
    });
}

// The stamp must equal sizeof(RASCONNSTATUSA), 160, exactly, and the whole record is rewritten on
// success.
DWORD RasGetConnectStatusA(HRASCONN hrasconn, RASCONNSTATUSA* lprasconnstatus) {
    return Call("RasGetConnectStatusA", [&]() -> DWORD {
        if (!lprasconnstatus) return ERROR_INVALID_PARAMETER;
        if (lprasconnstatus->dwSize != sizeof(RASCONNSTATUSA)) return ERROR_INVALID_SIZE;
        const auto state = ReadState();
        const Connection* c = state->FindConnection(hrasconn);
        // Handle 0 is refused even if a stored connection carries it, since 0 is what a failed
        // RasDialA leaves in *lphRasConn.
        if (!c || hrasconn == 0) return ERROR_INVALID_HANDLE;
        RASCONNSTATUSA& r = *lprasconnstatus;
        std::memset(&r, 0, sizeof r);
        r.dwSize = sizeof r;
        // The state is computed from the connection and the current time rather than stored, so
        // repeated calls can report later states.
        r.rasconnstate = ConnectionState(*c, zuv::Now());
        r.dwError = 0;
        ToField(r.szDeviceType, c->deviceType);
        ToField(r.szDeviceName, c->deviceName);
        return ERROR_SUCCESS;
    });
}

// The argument checks run in a fixed order, so a bad stamp with a non-default phonebook answers
// 632, not 621. A non-zero notifier type is accepted when no notifier is passed.
DWORD RasDialA(RASDIALEXTENSIONS* lpRasDialExtensions, const char* lpszPhonebook,
               RASDIALPARAMSA* lpRasDialParams, DWORD dwNotifierType, void* lpvNotifier,
               HRASCONN* lphRasConn) {
    return Call("RasDialA", [&]() -> DWORD {
        if (!lpRasDialParams || !lphRasConn) return ERROR_INVALID_PARAMETER;
        if (lpvNotifier && dwNotifierType != 0) return ERROR_INVALID_PARAMETER;
        if (lpRasDialParams->dwSize != sizeof(RASDIALPARAMSA)) return ERROR_INVALID_SIZE;
        if (!DefaultPhonebook(lpszPhonebook)) return ERROR_CANNOT_OPEN_PHONEBOOK;
        *lphRasConn = 0;
        // The texts are copied out of the caller's record before the store update. The lambda then
        // works only on its own copies.
        const std::string name = FromField(lpRasDialParams->szEntryName);
        const std::string user = FromField(lpRasDialParams->szUserName);
        DWORD result = ERROR_SUCCESS;
        HRASCONN handle = 0;
        // The lambda returns true only when DialEntry succeeded. Its result code is carried out
        // through `result`.
        Update([&](State& s) {
            result = DialEntry(s, name, user, zuv::Now(), handle);
            return result == ERROR_SUCCESS;
        });
        if (result != ERROR_SUCCESS) return result;
        *lphRasConn = handle;
        // The notifier runs after the store update, outside it, and exactly once. If the
        // connection cannot be found by then, it gets RASCS_OpenPort (0).
        if (lpvNotifier) {
            const auto state = ReadState();
            const Connection* c = state->FindConnection(handle);
            const DWORD now = c ? ConnectionState(*c, zuv::Now()) : DWORD(RASCS_OpenPort);
            reinterpret_cast<RASDIALFUNC>(lpvNotifier)(WM_RASDIALEVENT, static_cast<int>(now), 0);
        }
        return ERROR_SUCCESS;
    });
}

// `result` starts as 6, so both an unknown handle and handle 0 answer ERROR_INVALID_HANDLE. The
// lambda reports true only after it erased one connection.
DWORD RasHangUpA(HRASCONN hrasconn) {
    return Call("RasHangUpA", [&]() -> DWORD {
        DWORD result = ERROR_INVALID_HANDLE;
        Update([&](State& s) {
            const auto it = std::find_if(s.connections.begin(), s.connections.end(),
                                         [&](const Connection& c) { return c.handle == hrasconn; });
            if (hrasconn == 0 || it == s.connections.end()) return false;
            s.connections.erase(it);
            result = ERROR_SUCCESS;
            return true;
        });
        return result;
    });
}

// The record's stamp is checked before anything is read. The entry is looked up while szEntryName
// is still intact, because the memset further down clears it.
DWORD RasGetEntryDialParamsA(const char* lpszPhonebook, RASDIALPARAMSA* lprasdialparams,
                             int32_t* lpfPassword) {
    return Call("RasGetEntryDialParamsA", [&]() -> DWORD {
        if (!lprasdialparams) return ERROR_INVALID_PARAMETER;
        if (lprasdialparams->dwSize != sizeof(RASDIALPARAMSA)) return ERROR_INVALID_SIZE;
        if (!DefaultPhonebook(lpszPhonebook)) return ERROR_CANNOT_OPEN_PHONEBOOK;
        const auto state = ReadState();
        const Entry* e = state->FindEntry(FromField(lprasdialparams->szEntryName));
        if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
        RASDIALPARAMSA& p = *lprasdialparams;
        std::memset(&p, 0, sizeof p);
        p.dwSize = sizeof p;
        ToField(p.szEntryName, e->name);
        ToField(p.szPhoneNumber, e->dial.phoneNumber);
        ToField(p.szCallbackNumber, e->dial.callbackNumber);
        ToField(p.szUserName, e->dial.userName);
        // With no stored password, the zeroed szPassword stays empty.
        if (e->dial.hasPassword) ToField(p.szPassword, e->dial.password);
        ToField(p.szDomain, e->dial.domain);
        // lpfPassword is optional; a null pointer simply gets no flag.
        if (lpfPassword) *lpfPassword = e->dial.hasPassword ? 1 : 0;
        return ERROR_SUCCESS;
    });
}

// Every field from the record replaces the stored one, empty texts included. The entry must
// already exist, and `result` stays 623 when it does not.
DWORD RasSetEntryDialParamsA(const char* lpszPhonebook, RASDIALPARAMSA* lprasdialparams,
                             int32_t fRemovePassword) {
    return Call("RasSetEntryDialParamsA", [&]() -> DWORD {
        if (!lprasdialparams) return ERROR_INVALID_PARAMETER;
        const RASDIALPARAMSA& p = *lprasdialparams;
        if (p.dwSize != sizeof(RASDIALPARAMSA)) return ERROR_INVALID_SIZE;
        if (!DefaultPhonebook(lpszPhonebook)) return ERROR_CANNOT_OPEN_PHONEBOOK;
        DWORD result = ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
        Update([&](State& s) {
            Entry* e = s.FindEntry(FromField(p.szEntryName));
            if (!e) return false;
            DialParams& d = e->dial;
            d.phoneNumber = FromField(p.szPhoneNumber);
            d.callbackNumber = FromField(p.szCallbackNumber);
            d.userName = FromField(p.szUserName);
            d.domain = FromField(p.szDomain);
            // A non-zero fRemovePassword clears both the flag and the text. Otherwise the password
            // is stored and flagged even when it is empty.
            d.hasPassword = !fRemovePassword;
            d.password = fRemovePassword ? "" : FromField(p.szPassword);
            result = ERROR_SUCCESS;
            return true;
        });
        return result;
    });
}

// The entry must exist (623) before any hook runs. The hook gets the name as stored, not the
// argument.
DWORD RasEditPhonebookEntryA(void* hwnd, const char* lpszPhonebook, const char* lpszEntryName) {
    return Call("RasEditPhonebookEntryA", [&]() -> DWORD {
        if (!lpszEntryName) return ERROR_INVALID_PARAMETER;
        if (!DefaultPhonebook(lpszPhonebook)) return ERROR_CANNOT_OPEN_PHONEBOOK;
        const auto state = ReadState();
        const Entry* e = state->FindEntry(lpszEntryName);
        if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
        std::function<DWORD(const std::string&)> hook;
        {
            std::lock_guard lock(g_hookMutex);
            hook = g_editHook;
        }
        // The hook's code is returned unchanged. It runs inside Call's read batch but outside the
        // hook mutex.
        return hook ? hook(e->name) : ERROR_INTERACTIVE_MODE;
    });
}

// Unlike editing, no entry lookup happens. Only the phonebook is checked before the hook runs.
DWORD RasCreatePhonebookEntryA(void* hwnd, const char* lpszPhonebook) {
    return Call("RasCreatePhonebookEntryA", [&]() -> DWORD {
        if (!DefaultPhonebook(lpszPhonebook)) return ERROR_CANNOT_OPEN_PHONEBOOK;
        std::function<DWORD()> hook;
        {
            std::lock_guard lock(g_hookMutex);
            hook = g_createHook;
        }
        return hook ? hook() : ERROR_INTERACTIVE_MODE;
    });
}

// Example: 676 gives "The line is busy.", which is 17 characters and needs 18 bytes with its zero.
// A cBufSize of 17 answers 122 and leaves the buffer untouched.
DWORD RasGetErrorStringA(uint32_t uErrorValue, char* lpszErrorString, DWORD cBufSize) {
    return Call("RasGetErrorStringA", [&]() -> DWORD {
        const char* text = ErrorText(uErrorValue);
        // A null buffer and a code without text both answer 87. No size is reported back to the
        // caller.
        if (!lpszErrorString || !text) return ERROR_INVALID_PARAMETER;
        const size_t n = std::strlen(text);
        if (n + 1 > cBufSize) return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(lpszErrorString, text, n + 1);
        return ERROR_SUCCESS;
    });
}

// RenameEntry decides the code. The Update lambda reports a change only when it succeeded.
DWORD RasRenameEntryA(const char* lpszPhonebook, const char* lpszOldEntry, const char* lpszNewEntry) {
    return Call("RasRenameEntryA", [&]() -> DWORD {
        if (!lpszOldEntry || !lpszNewEntry) return ERROR_INVALID_PARAMETER;
        if (!DefaultPhonebook(lpszPhonebook)) return ERROR_CANNOT_OPEN_PHONEBOOK;
        DWORD result = ERROR_SUCCESS;
        Update([&](State& s) {
            result = RenameEntry(s, lpszOldEntry, lpszNewEntry);
            return result == ERROR_SUCCESS;
        });
        return result;
    });
}

// DeleteEntry decides the code. A failed delete is reported as no change.
DWORD RasDeleteEntryA(const char* lpszPhonebook, const char* lpszEntry) {
    return Call("RasDeleteEntryA", [&]() -> DWORD {
        if (!lpszEntry) return ERROR_INVALID_PARAMETER;
        if (!DefaultPhonebook(lpszPhonebook)) return ERROR_CANNOT_OPEN_PHONEBOOK;
        DWORD result = ERROR_SUCCESS;
        Update([&](State& s) {
            result = DeleteEntry(s, lpszEntry);
            return result == ERROR_SUCCESS;
        });
        return result;
    });
}

// The entry is looked up before the size check, so a size probe for an unknown entry answers 623,
// not 603.
DWORD RasGetEntryPropertiesA(const char* lpszPhonebook, const char* lpszEntry, RASENTRYA* lpRasEntry,
                             DWORD* lpdwEntryInfoSize, unsigned char* lpbDeviceInfo,
                             DWORD* lpdwDeviceInfoSize) {
    return Call("RasGetEntryPropertiesA", [&]() -> DWORD {
        if (!lpszEntry || !lpdwEntryInfoSize) return ERROR_INVALID_PARAMETER;
        if (!DefaultPhonebook(lpszPhonebook)) return ERROR_CANNOT_OPEN_PHONEBOOK;
        const auto state = ReadState();
        const Entry* e = state->FindEntry(lpszEntry);
        if (!e) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
        // The device size is zeroed before the size check, so even a probe that gets 603 learns
        // that no device data exists.
        if (lpdwDeviceInfoSize) *lpdwDeviceInfoSize = 0;
        // A null record or a size below 1768 answers 603 with 1768. The record's stamp is checked
        // only once there is room for it.
        if (!lpRasEntry || *lpdwEntryInfoSize < sizeof(RASENTRYA)) {
            *lpdwEntryInfoSize = sizeof(RASENTRYA);
            return ERROR_BUFFER_TOO_SMALL;
        }
        if (lpRasEntry->dwSize != sizeof(RASENTRYA)) return ERROR_INVALID_SIZE;
        EntryToRecord(*e, *lpRasEntry);
        *lpdwEntryInfoSize = sizeof(RASENTRYA);
        return ERROR_SUCCESS;
    });
}

// The size and stamp are checked, then the name is validated with ValidEntryName, all before the
// store is touched. An invalid name answers 123 and creates nothing.
DWORD RasSetEntryPropertiesA(const char* lpszPhonebook, const char* lpszEntry, RASENTRYA* lpRasEntry,
                             DWORD dwEntryInfoSize, unsigned char* lpbDeviceInfo, DWORD dwDeviceInfoSize) {
    return Call("RasSetEntryPropertiesA", [&]() -> DWORD {
        if (!lpszEntry || !lpRasEntry) return ERROR_INVALID_PARAMETER;
        if (dwEntryInfoSize < sizeof(RASENTRYA) || lpRasEntry->dwSize != sizeof(RASENTRYA))
            return ERROR_INVALID_SIZE;
        if (!DefaultPhonebook(lpszPhonebook)) return ERROR_CANNOT_OPEN_PHONEBOOK;
        const std::string name = lpszEntry;
        if (!ValidEntryName(name)) return ERROR_INVALID_NAME;
        Update([&](State& s) {
            Entry* e = s.FindEntry(name);
            // A new entry starts default-constructed with the given name, so its dial parameters
            // start empty. RecordToEntry then fills the rest.
            if (!e) {
                s.entries.emplace_back();
                e = &s.entries.back();
                e->name = name;
            }
            RecordToEntry(*lpRasEntry, *e);
            return true;
        });
        // Success is reported once Update returns. A store failure arrives at Call as a StoreError
        // instead.
        return ERROR_SUCCESS;
    });
}

// Device types are cut to 16 bytes and names to 128 by ToField.
DWORD RasEnumDevicesA(RASDEVINFOA* lpRasDevInfo, DWORD* lpcb, DWORD* lpcDevices) {
    return Call("RasEnumDevicesA", [&]() -> DWORD {
        const auto state = ReadState();
        return Enumerate(lpRasDevInfo, lpcb, lpcDevices, state->devices, [](RASDEVINFOA& r, const Device& d) {
            ToField(r.szDeviceType, d.type);
            ToField(r.szDeviceName, d.name);
        });
    });
}

// Goes straight to the store, outside Call, so injected failures do not apply.
void RasSetStoreDir(const std::string& dir) { SetStoreDir(dir); }

// Begin and End are paired through the object's lifetime, and copying is deleted so each Begin
// gets exactly one End.
RasReadBatch::RasReadBatch() { BeginReadBatch(); }
RasReadBatch::~RasReadBatch() { EndReadBatch(); }
std::string RasStoreDir() { return StoreDir(); }

// Both hooks are replaced together under the mutex. Passing an empty function removes that hook.
void RasSetDialogHooks(std::function<DWORD(const std::string&)> edit, std::function<DWORD()> create) {
    std::lock_guard lock(g_hookMutex);
    g_editHook = std::move(edit);
    g_createHook = std::move(create);
}

// FailureKey normalises the name, and any earlier failure for the same key is dropped first. A
// count of 0 therefore only removes, and every negative count is stored as -1.
void RasSetFailure(const std::string& function, DWORD code, int count) {
    const std::string key = FailureKey(function);
    Update([&](State& s) {
        std::erase_if(s.failures, [&](const Failure& f) { return f.function == key; });
        // This runs outside Call, so a StoreError from Update reaches the caller, as ras.h states.
        if (count != 0) s.failures.push_back({key, code, count < 0 ? -1 : count});
        return true;
    });
}

// With nothing injected the lambda returns false, reporting no change.
void RasClearFailures() {
    Update([](State& s) {
        if (s.failures.empty()) return false;
        s.failures.clear();
        return true;
    });
}
