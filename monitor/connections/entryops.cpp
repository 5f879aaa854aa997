/*
 * Wraps the Remote Access Service phonebook and dial calls: dial parameters, dialling and hang-up,
 * the system's edit and create dialogs, delete and rename, entry properties and the device list. A
 * failing service call ends in RaiseRasConnectionError with a code, so callers get an exception. A
 * false return means the user declined or there was nothing to do. Prompts switch between Czech
 * and English by RasLanguage. TRasConnection and TRasConnectionsList route their actions through
 * these functions while holding TItemsInUse, and while items are in use the list defers rebuilding
 * itself to a later poll.
 */
#include "monitor/connections/entryops.h"

#include <cstring>

#include "monitor/connections/rasconnections.h"
#include "platform/base/clock.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"
#include "platform/base/prompts.h"
#include "platform/ras/fields.h"

namespace zuv {

namespace {

// Set by SetRasDialMessagePump and called from RasDialCallback at each dial step; while it is
// empty the callback does nothing.
std::function<void()> g_dialPump;

bool English() { return RasLanguage() == lgEnglish; }
const char* Text(const char* czech, const char* english) { return English() ? english : czech; }

// The hourglass for the whole of an operation, restored also when an error ends it.
class TWaitCursor {
public:
    TWaitCursor() { PlatformEvent("CURSOR", {"wait"}); }
    ~TWaitCursor() { PlatformEvent("CURSOR", {"normal"}); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The service calls it at each step of a dial; it only lets pending window messages run.
void RasDialCallback(uint32_t, int, uint32_t) {
    if (g_dialPump) g_dialPump();
}

// The option bits in the order of the property record's Booleans.
struct OptionBit {
    DWORD bit;
    bool TRasConnectionProperties::*field;
};
// PropertiesFromRecord and SetProperties both walk this table and the protocol table, so an entry
// added here is read and written alike.
constexpr OptionBit kOptionBits[] = {
    {RASEO_UseCountryAndAreaCodes, &TRasConnectionProperties::UseCountryAndAreaCodes},
    {RASEO_SpecificIpAddr, &TRasConnectionProperties::SpecificIpAddr},
    {RASEO_SpecificNameServers, &TRasConnectionProperties::SpecificNameServers},
    {RASEO_IpHeaderCompression, &TRasConnectionProperties::IpHeaderCompression},
    {RASEO_RemoteDefaultGateway, &TRasConnectionProperties::RemoteDefaultGateway},
    {RASEO_DisableLcpExtensions, &TRasConnectionProperties::DisableLcpExtensions},
    {RASEO_TerminalBeforeDial, &TRasConnectionProperties::TerminalBeforeDial},
    {RASEO_TerminalAfterDial, &TRasConnectionProperties::TerminalAfterDial},
    {RASEO_ModemLights, &TRasConnectionProperties::ModemLights},
    {RASEO_SwCompression, &TRasConnectionProperties::SwCompression},
    {RASEO_RequireEncryptedPw, &TRasConnectionProperties::RequireEncryptedPw},
    {RASEO_RequireMsEncryptedPw, &TRasConnectionProperties::RequireMsEncryptedPw},
    {RASEO_RequireDataEncryption, &TRasConnectionProperties::RequireDataEncryption},
    {RASEO_NetworkLogon, &TRasConnectionProperties::NetworkLogon},
    {RASEO_UseLogonCredentials, &TRasConnectionProperties::UseLogonCredentials},
    {RASEO_PromoteAlternates, &TRasConnectionProperties::PromoteAlternates},
};
constexpr OptionBit kProtocolBits[] = {
    {RASNP_NetBEUI, &TRasConnectionProperties::NetBEUI},
    {RASNP_Ipx, &TRasConnectionProperties::IPX},
    {RASNP_Ip, &TRasConnectionProperties::IP},
};

// Sets or clears only that bit and keeps the others as they were read from the record.
void SetBit(DWORD& word, DWORD bit, bool on) { word = on ? (word | bit) : (word & ~bit); }

TRasConnectionProperties PropertiesFromRecord(const RASENTRYA& e) {
    TRasConnectionProperties p;
    p.CountryID = e.dwCountryID;
    p.CountryCode = e.dwCountryCode;
    p.AreaCode = FromField(e.szAreaCode);
    p.PhoneNumber = FromField(e.szLocalPhoneNumber);
    p.IpAddress = IpAddrToStr(e.ipaddr);
    p.DnsAddress = IpAddrToStr(e.ipaddrDns);
    p.DnsAltAddress = IpAddrToStr(e.ipaddrDnsAlt);
    p.WinsAddress = IpAddrToStr(e.ipaddrWins);
    p.WinsAltAddress = IpAddrToStr(e.ipaddrWinsAlt);
    p.FrameSize = e.dwFrameSize;
    p.Script = FromField(e.szScript);
    p.DeviceType = FromField(e.szDeviceType);
    p.DeviceName = FromField(e.szDeviceName);
    p.X25PadType = FromField(e.szX25PadType);
    p.X25Address = FromField(e.szX25Address);
    p.X25Facilities = FromField(e.szX25Facilities);
    p.X25UserData = FromField(e.szX25UserData);
    p.Channels = e.dwChannels;
    p.Reserved1 = e.dwReserved1;
    p.Reserved2 = e.dwReserved2;
    for (const OptionBit& o : kOptionBits) p.*o.field = (e.dwfOptions & o.bit) != 0;
    for (const OptionBit& o : kProtocolBits) p.*o.field = (e.dwfNetProtocols & o.bit) != 0;
    // NRN has no bit in the record, so it always reads false.
    p.NRN = false;
    // Each framing flag is tested on its own, so a record with several bits set shows several
    // flags true.
    p.PPP = (e.dwFramingProtocol & RASFP_Ppp) != 0;
    p.SLIP = (e.dwFramingProtocol & RASFP_Slip) != 0;
    p.RAS = (e.dwFramingProtocol & RASFP_Ras) != 0;
    return p;
}

}  // namespace

void SetRasDialMessagePump(std::function<void()> pump) { g_dialPump = std::move(pump); }

// ---- addresses ----

std::string IpAddrToStr(const RASIPADDR& a) {
    return std::to_string(a.a) + "." + std::to_string(a.b) + "." + std::to_string(a.c) + "." + std::to_string(a.d);
}

RASIPADDR StrToIpAddr(const std::string& text) {
    std::string rest;
    for (char ch : text)
        if (ch != ' ') rest += ch;
    unsigned char parts[4] = {0, 0, 0, 0};
    // At most three parts are taken before dots, and whatever remains becomes the last part. For
    // example, "10.1" takes 10, then finds no dot and breaks, then reads 1 as the last part,
    // giving 10.0.0.1.
    for (int i = 0; i < 3; ++i) {
        const size_t dot = rest.find('.');
        if (dot == std::string::npos) break;
        // Masking keeps the low byte, so 300 becomes 44.
        parts[i] = static_cast<unsigned char>(StrToInt(rest.substr(0, dot)) & 0xFF);
        rest.erase(0, dot + 1);
    }
    parts[3] = static_cast<unsigned char>(StrToInt(rest) & 0xFF);
    return RASIPADDR{parts[0], parts[1], parts[2], parts[3]};
}

// ---- dial parameters, dial and hang-up ----

void GetEntryDialParams(const std::string& entryName, RASDIALPARAMSA& params) {
    // Zeroed so every field the service does not fill reads as empty.
    std::memset(&params, 0, sizeof params);
    params.dwSize = sizeof(RASDIALPARAMSA);
    ToField(params.szEntryName, entryName);
    int32_t hasPassword = 0;
    if (RasGetEntryDialParamsA(nullptr, &params, &hasPassword) != 0) RaiseRasConnectionError(4);
}

bool SaveEntryDialParams(const std::string& entryName, const std::string& userName, const std::string& password,
                         const std::string& phoneNumber) {
    RASDIALPARAMSA params;
    std::memset(&params, 0, sizeof params);
    params.dwSize = sizeof(RASDIALPARAMSA);
    ToField(params.szEntryName, entryName);
    ToField(params.szUserName, userName);
    ToField(params.szPassword, password);
    ToField(params.szPhoneNumber, phoneNumber);
    const DWORD result = RasSetEntryDialParamsA(nullptr, &params, 0);
    // The typed password leaves no copy behind in this frame.
    std::memset(params.szPassword, 0, sizeof params.szPassword);
    if (result != 0) RaiseRasConnectionError(6);
    // Failure throws, so this function only ever returns true.
    return true;
}

bool DialEntry(HRASCONN& handle, const std::string& entryName, const std::string& userName,
               const std::string& password) {
    TWaitCursor wait;
    // An empty name dials nothing and returns false; TWaitCursor restores the cursor on this
    // return as well.
    if (entryName.empty()) return false;
    RASDIALPARAMSA params;
    GetEntryDialParams(entryName, params);
    // Once set up, Scrub clears the password in params on every way out, including the throw after
    // a failed dial.
    struct Scrub {
        RASDIALPARAMSA& p;
        ~Scrub() { std::memset(p.szPassword, 0, sizeof p.szPassword); }
    } scrub{params};
    // The handle is reset before any prompt, so a declined dial leaves the caller's handle 0.
    handle = 0;
    // An argument replaces the saved value only when it is non-empty; TRasConnection::Dial passes
    // both empty, so the saved values stand.
    if (!userName.empty()) ToField(params.szUserName, userName);
    if (!password.empty()) ToField(params.szPassword, password);

    // Ask for what the record lacks; the save question follows only when the last box shown
    // was confirmed.
    bool asked = false;
    bool lastConfirmed = false;
    // A box appears only for an empty field. Cancelling leaves the field empty, and the dial still
    // goes ahead.
    if (params.szUserName[0] == 0) {
        std::string typed;
        asked = true;
        lastConfirmed = InputQuery(Text("Zadání přístupového jména", "Entry user name"),
                                   Text("Zadejte přístupové jméno", "Please entry user name"), typed);
        ToField(params.szUserName, lastConfirmed ? typed : std::string());
    }
    if (params.szPassword[0] == 0) {
        std::string typed;
        asked = true;
        lastConfirmed = InputQuery(Text("Zadání přístupového hesla", "Entry password"),
                                   Text("Zadejte přístupové heslo", "Please entry password"), typed,
                                   /*password=*/true);
        ToField(params.szPassword, lastConfirmed ? typed : std::string());
        // The typed password is overwritten in the local string before that string goes out of
        // scope.
        std::fill(typed.begin(), typed.end(), '\0');
    }
    // For example, with a saved user name but no password, one box appears: confirming it offers
    // to save, and cancelling it skips the question. When both boxes appear, only the password
    // box's answer counts.
    if (asked && lastConfirmed) {
        const std::string question = English() ? "Save params for Connection " + entryName + "?"
                                                : "Uložit parametry pro připojení " + entryName + "?";
        if (MessageBox(question, Text("Varování", "Warning"), MsgIcon::Warning, MsgButtons::YesNo) == MsgResult::Yes) {
            SaveEntryDialParams(entryName, FromField(params.szUserName), FromField(params.szPassword),
                                FromField(params.szPhoneNumber));
        } else {
            MessageBox(Text("Nepodařilo se uložit nastavení", "Can't save params for Connection"),
                       Text("Upozornění", "Warning"), MsgIcon::Warning, MsgButtons::OK);
        }
    }

    // The program began to end while the boxes waited: no line goes up that nothing would
    // watch, record or hang up.
    if (ProgramEnding()) return false;
    HRASCONN opened = 0;
    // RasDialCallback is passed as the notifier, so g_dialPump runs at each step of the dial.
    const DWORD result = RasDialA(nullptr, nullptr, &params, 0, reinterpret_cast<void*>(&RasDialCallback), &opened);
    if (result != 0) {
        char text[100] = {};
        RasGetErrorStringA(result, text, sizeof text);  // fetched, not shown
        // A failed dial may still have opened a handle; it is hung up before the throw, and the
        // caller's handle stays 0.
        if (opened != 0) RasHangUpA(opened);
        RaiseRasConnectionError(8);
    }
    // The handle is written only after the dial succeeded.
    handle = opened;
    return true;
}

bool HangUpConnection(HRASCONN handle) {
    if (handle == 0) return false;
    if (RasHangUpA(handle) != 0) RaiseRasConnectionError(9);
    // Each successful hang-up blocks the calling thread for one second before returning true.
    SleepMs(1000);
    return true;
}

// ---- dialogs, rename, delete ----

bool EditEntry(const std::string& entryName) {
    if (RasEditPhonebookEntryA(nullptr, nullptr, entryName.c_str()) != 0) RaiseRasConnectionError(12);
    return true;
}

bool CreateEntry() {
    if (RasCreatePhonebookEntryA(nullptr, nullptr) != 0) RaiseRasConnectionError(13);
    return true;
}

bool DeleteEntry(const std::string& entryName) {
    const std::string question = English() ? entryName + " will be deleted. Be sure?"
                                           : entryName + " se má vymazat. Opravdu?";
    // No is passed as the default answer.
    if (MessageBox(question, Text("Varování", "Warning"), MsgIcon::Warning, MsgButtons::YesNo, MsgResult::No) !=
        MsgResult::Yes)
        return false;
    // Looked up by name at run time through GetRasProc rather than linked directly.
    auto deleteEntry = reinterpret_cast<PFN_RasDeleteEntry>(GetRasProc("RasDeleteEntry"));
    if (deleteEntry(nullptr, entryName.c_str()) != 0) RaiseRasConnectionError(10);
    return true;
}

bool RenameEntry(const std::string& entryName, std::string& newName) {
    // Cancel gives back the current name, which renames nothing.
    const std::string answer = InputBox(Text("Přejmenovat připojení", "Rename dialup"),
                                        Text("Zadejte nové jméno pro připojení", "Input new name for dialup"), entryName);
    // An empty answer returns false before the service is called.
    if (answer.empty()) return false;
    auto renameEntry = reinterpret_cast<PFN_RasRenameEntry>(GetRasProc("RasRenameEntry"));
    if (renameEntry(nullptr, entryName.c_str(), answer.c_str()) != 0) RaiseRasConnectionError(11);
    // newName is set only after the service has accepted the rename.
    newName = answer;
    return true;
}

// ---- properties and devices ----

bool SetEntryProperties(const std::string& entryName, const RASENTRYA& entry) {
    auto setProps = reinterpret_cast<PFN_RasSetEntryProperties>(GetRasProc("RasSetEntryProperties"));
    // A copy is passed because the call takes a non-const record.
    RASENTRYA record = entry;
    if (setProps(nullptr, entryName.c_str(), &record, sizeof record, nullptr, 0) != 0) RaiseRasConnectionError(7);
    return true;
}

void ListRasDevices(std::vector<std::string>* strings) {
    if (!strings) return;
    auto enumDevices = reinterpret_cast<PFN_RasEnumDevices>(GetRasProc("RasEnumDevices"));
    DWORD size = 0;
    DWORD count = 0;
    // The first call passes no buffer and only learns the size: the service answers
    // ERROR_BUFFER_TOO_SMALL with the bytes it needs, and any other answer is raised as an error.
    if (enumDevices(nullptr, &size, &count) != ERROR_BUFFER_TOO_SMALL) RaiseRasConnectionError(0);
    // Rounds the byte count up to whole records, and to at least one so that devices[0] exists.
    // For example, the size of three records plus one byte gives four.
    const size_t records = (size + sizeof(RASDEVINFOA) - 1) / sizeof(RASDEVINFOA);
    std::vector<RASDEVINFOA> devices(records > 0 ? records : 1, RASDEVINFOA{});
    // Only the first record carries dwSize, from which the service learns the record layout.
    devices[0].dwSize = sizeof(RASDEVINFOA);
    size = static_cast<DWORD>(devices.size() * sizeof(RASDEVINFOA));
    if (enumDevices(devices.data(), &size, &count) != 0) RaiseRasConnectionError(0);
    // count is also bounded by the vector, so reading stops at the records allocated.
    for (DWORD i = 0; i < count && i < devices.size(); ++i) strings->push_back(FromField(devices[i].szDeviceName));
}

// ---- TRasConnection ----

void TRasConnection::Dial() {
    if (entryName_.empty()) return;
    // TItemsInUse keeps the list's in-use count raised during the dial. A CreateConnection or
    // DeleteConnection reached from a message pumped meanwhile then defers its rebuild instead of
    // removing items.
    TRasConnectionsList::TItemsInUse inUse(ConnectionsList);
    HRASCONN handle = 0;
    // A refused dial leaves the item's handle as it was.
    if (DialEntry(handle, entryName_, "", "")) RasHandle = handle;
}

void TRasConnection::HangUp() {
    // Does nothing without a handle. A failed hang-up throws before RasHandle is cleared, so the
    // handle is kept.
    if (RasHandle == 0) return;
    HangUpConnection(RasHandle);
    RasHandle = 0;
}

void TRasConnection::Edit() {
    if (entryName_.empty()) return;
    TRasConnectionsList::TItemsInUse inUse(ConnectionsList);
    EditEntry(entryName_);
}

bool TRasConnection::Rename() {
    if (entryName_.empty()) return false;
    TRasConnectionsList::TItemsInUse inUse(ConnectionsList);
    std::string newName;
    if (!RenameEntry(entryName_, newName)) return false;
    // The item's name changes only after the service has renamed the entry.
    SetName(newName);
    return true;
}

TRasConnectionProperties TRasConnection::GetProperties() const {
    if (entryName_.empty()) {
        // An item without an entry gives an all-empty record, addresses included.
        TRasConnectionProperties empty;
        return empty;
    }
    RASENTRYA entry;
    GetEntryProperties(entryName_, entry);
    return PropertiesFromRecord(entry);
}

void TRasConnection::SetProperties(const TRasConnectionProperties& r) {
    if (entryName_.empty()) return;
    RASENTRYA e;
    GetEntryProperties(entryName_, e);
    for (const OptionBit& o : kOptionBits) SetBit(e.dwfOptions, o.bit, r.*o.field);
    // Country ID, country code and area code are written only with the flag on; otherwise the
    // record keeps its previous values.
    if (r.UseCountryAndAreaCodes) {
        e.dwCountryID = r.CountryID;
        e.dwCountryCode = r.CountryCode;
        ToField(e.szAreaCode, r.AreaCode);
    }
    ToField(e.szLocalPhoneNumber, r.PhoneNumber);
    for (const OptionBit& o : kProtocolBits) SetBit(e.dwfNetProtocols, o.bit, r.*o.field);
    SetBit(e.dwFramingProtocol, RASFP_Ppp, r.PPP);
    SetBit(e.dwFramingProtocol, RASFP_Slip, r.SLIP);
    // Frame size is written only for SLIP.
    if (r.SLIP) e.dwFrameSize = r.FrameSize;
    SetBit(e.dwFramingProtocol, RASFP_Ras, r.RAS);
    // Addresses are written only when IP is on; otherwise the record keeps the ones it had.
    if (r.IP) {
        // Every text converts before any reaches the record, so a bad one writes nothing.
        e.ipaddr = StrToIpAddr(r.IpAddress);
        e.ipaddrDns = StrToIpAddr(r.DnsAddress);
        e.ipaddrDnsAlt = StrToIpAddr(r.DnsAltAddress);
        e.ipaddrWins = StrToIpAddr(r.WinsAddress);
        e.ipaddrWinsAlt = StrToIpAddr(r.WinsAltAddress);
    }
    ToField(e.szScript, r.Script);
    ToField(e.szDeviceName, r.DeviceName);
    ToField(e.szDeviceType, r.DeviceType);
    // The record read at the start carries every field not set here back unchanged.
    SetEntryProperties(entryName_, e);
}

// ---- TRasConnectionsList ----

void TRasConnectionsList::CreateConnection() {
    {
        // The guard covers only the dialog and ends before the count is checked, so itemsInUse_
        // below counts only outer holders.
        TItemsInUse inUse(this);
        if (!CreateEntry()) return;
    }
    // Items in use (a handler or a poll waits): the new entry's item comes with the first poll
    // after them.
    if (itemsInUse_ > 0) {
        rebuildDue_ = true;
        return;
    }
    // Adds an item for each phonebook name the list lacks. Items already present are skipped, so a
    // second run adds nothing.
    for (const std::string& name : ListPhonebookEntries()) {
        if (FindByName(name)) continue;
        auto item = std::make_unique<TRasConnection>(this);
        item->SetEntryName(name);
        item->ConnectionsList = this;
        Add(std::move(item));
    }
    if (OnChangeConnections) OnChangeConnections(this);
}

void TRasConnectionsList::DeleteConnection(int index) {
    // The item is taken before the dialog is shown.
    TRasConnection* item = Items(index);
    {
        TItemsInUse inUse(this);
        if (!DeleteEntry(item->EntryName())) return;
    }
    // Items in use (a handler or a poll waits and may hold this one): the item goes with the
    // rebuild of the first poll after them, which ends its call.
    if (itemsInUse_ > 0) {
        rebuildDue_ = true;
        return;
    }
    // A call of the deleted entry that still counts is ended now, recorded, with its end states.
    if (item->Connected) EndLeavingCall(item);
    // The item is removed only after its call has ended, because EndLeavingCall works on it.
    connections_.erase(connections_.begin() + IndexOf(item));
    NamesChanged();
    // The handler runs last, after the item has gone from the list.
    if (OnChangeConnections) OnChangeConnections(this);
}

}  // namespace zuv
