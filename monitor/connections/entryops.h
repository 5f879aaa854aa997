#pragma once
// Operations on one phonebook entry through the remote-access service: dial, hang up, the
// edit and new-entry dialogs, rename, delete, the dial-up devices and the entry's properties.
// Every failure raises ERasConnectionError with its numbered text; every question follows the
// module language switch.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ras/ras.h"

namespace zuv {

// The program's view of an entry's property record.
struct TRasConnectionProperties {
    uint32_t CountryID = 0;
    uint32_t CountryCode = 0;
    std::string AreaCode;
    std::string PhoneNumber;
    std::string IpAddress;
    std::string DnsAddress;
    std::string DnsAltAddress;
    std::string WinsAddress;
    std::string WinsAltAddress;
    uint32_t FrameSize = 0;
    std::string Script;
    std::string DeviceType;
    std::string DeviceName;
    // Read only: writing the properties keeps the stored values.
    std::string X25PadType;
    std::string X25Address;
    std::string X25Facilities;
    std::string X25UserData;
    uint32_t Channels = 0;
    uint32_t Reserved1 = 0;
    uint32_t Reserved2 = 0;
    // Bits 0..15 of the entry's option word, in this order.
    bool UseCountryAndAreaCodes = false;
    bool SpecificIpAddr = false;
    bool SpecificNameServers = false;
    bool IpHeaderCompression = false;
    bool RemoteDefaultGateway = false;
    bool DisableLcpExtensions = false;
    bool TerminalBeforeDial = false;
    bool TerminalAfterDial = false;
    bool ModemLights = false;
    bool SwCompression = false;
    bool RequireEncryptedPw = false;
    bool RequireMsEncryptedPw = false;
    bool RequireDataEncryption = false;
    bool NetworkLogon = false;
    bool UseLogonCredentials = false;
    bool PromoteAlternates = false;
    // Network protocols.
    bool NetBEUI = false;
    bool IPX = false;
    bool IP = false;
    // Framing: NRN has no bit (reads False, writes nothing).
    bool NRN = false;
    bool PPP = false;
    bool SLIP = false;
    bool RAS = false;

    bool operator==(const TRasConnectionProperties&) const = default;
};

// "%d.%d.%d.%d", first byte first.
std::string IpAddrToStr(const RASIPADDR& address);
// Spaces removed; up to three parts before full stops, missing leading parts 0, the rest the
// last byte; each part a whole number taken modulo 256. A part that is not a whole number
// raises EConvertError ("'x' is not a valid integer value").
RASIPADDR StrToIpAddr(const std::string& text);

// The entry's stored dial record (error 4 when it cannot be read).
void GetEntryDialParams(const std::string& entryName, RASDIALPARAMSA& params);
// Stores user name, password (kept with the record) and phone number; error 6 on failure.
bool SaveEntryDialParams(const std::string& entryName, const std::string& userName,
                         const std::string& password, const std::string& phoneNumber);
// Starts dialling the entry: asks for a missing user name or password and offers to save
// them; handle receives the new connection. False for an empty name, and when the program
// began to end (nothing is dialled then); error 8 when the service refuses (no half-open
// connection is left behind).
bool DialEntry(HRASCONN& handle, const std::string& entryName, const std::string& userName,
               const std::string& password);
// False for handle 0; error 9 when the service refuses; on success waits 1000 ms so that the
// service can finish closing the line.
bool HangUpConnection(HRASCONN handle);
// The service's entry dialog (error 12).
bool EditEntry(const std::string& entryName);
// The service's new-entry dialog (error 13).
bool CreateEntry();
// Asks (No is the default) and deletes the entry (error 10); false when the answer is No.
bool DeleteEntry(const std::string& entryName);
// Asks for the new name and renames the entry (error 11); false for an empty answer.
bool RenameEntry(const std::string& entryName, std::string& newName);
// Writes the property record into the entry (error 7).
bool SetEntryProperties(const std::string& entryName, const RASENTRYA& entry);
// Appends the names of the dial-up devices (error 0); nothing for a null list.
void ListRasDevices(std::vector<std::string>* strings);

// What the dial notifier does while the service dials: let the program handle its pending
// window messages. The program installs its event processing; nothing by default.
void SetRasDialMessagePump(std::function<void()> pump);

}  // namespace zuv
