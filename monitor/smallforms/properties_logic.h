#pragma once
// What the entry-properties and TCP/IP windows write into an entry's property record, apart
// from their widgets, so that the rules can be checked without a window.
#include <string>

#include "monitor/connections/entryops.h"

namespace zuv {

// The controls of the properties window.
struct TPropertiesControls {
    bool PouzTel = false;
    std::string TelStat, TelOkres, Tel;
    std::string Zarizeni;  // the selected device; empty when none
    bool StavMod = false, TermPVytoc = false, TermZVytoc = false;
    bool NetBEUI = false, IPX = false, IP = false;
    bool NRN = false, PPP = false, SLIP = false, RAS = false;
    bool NetworkLogon = false, RequireEncryptedPw = false, RequireDataEncryption = false, SwCompression = false;
};

// The controls of the TCP/IP window; address texts as the masked edits hold them.
struct TTcpControls {
    bool SpecificIpAddr = false;
    std::string IP;
    bool SpecificNameServers = false;
    std::string PDNS, SDNS, PWINS, SWINS;
    bool IpHeaderCompression = false;
    bool RemoteDefaultGateway = false;
};

TPropertiesControls PropertiesToControls(const TRasConnectionProperties& p);
TTcpControls TcpToControls(const TRasConnectionProperties& p);

// Applies the properties window's controls to a record read afresh. The country code is
// converted whether or not the codes are switched on (EConvertError for a text that is not a
// whole number); the phonebook writes the codes only while they are switched on.
void ApplyPropertiesControls(const TPropertiesControls& c, TRasConnectionProperties& p);

// Applies the TCP/IP window's controls to a record read afresh: every address is replaced by
// its edit's text, switched on or not (the phonebook converts them only while the entry's
// TCP/IP protocol is on). The caller first checks every address with AddressPartOutOfRange.
void ApplyTcpControls(const TTcpControls& c, TRasConnectionProperties& p);

// The first part of an address text above 255 (blanks removed), or empty when none is.
std::string AddressPartOutOfRange(const std::string& text);
// The box text for such a part.
std::string AddressRangeText(const std::string& part);

}  // namespace zuv
