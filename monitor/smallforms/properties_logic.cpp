/*
 * Converts between an entry's property record and the plain values of the properties and TCP/IP
 * windows, field by field, and checks address texts. The ...ToControls functions fill controls
 * from a freshly read record. The Apply... functions write controls back into a record that keeps
 * every field the windows do not show. AddressPartOutOfRange scans each address text before
 * ApplyTcpControls runs.
 */
#include "monitor/smallforms/properties_logic.h"

#include "platform/base/format.h"

namespace zuv {

TPropertiesControls PropertiesToControls(const TRasConnectionProperties& p) {
    TPropertiesControls c;
    c.PouzTel = p.UseCountryAndAreaCodes;
    // The country code is shown as decimal text, and ApplyPropertiesControls parses it back with
    // StrToInt.
    c.TelStat = std::to_string(p.CountryCode);
    c.TelOkres = p.AreaCode;
    c.Tel = p.PhoneNumber;
    c.Zarizeni = p.DeviceName;
    c.StavMod = p.ModemLights;
    c.TermPVytoc = p.TerminalBeforeDial;
    c.TermZVytoc = p.TerminalAfterDial;
    c.NetBEUI = p.NetBEUI;
    c.IPX = p.IPX;
    c.IP = p.IP;
    c.NRN = p.NRN;
    c.PPP = p.PPP;
    c.SLIP = p.SLIP;
    c.RAS = p.RAS;
    c.NetworkLogon = p.NetworkLogon;
    c.RequireEncryptedPw = p.RequireEncryptedPw;
    c.RequireDataEncryption = p.RequireDataEncryption;
    c.SwCompression = p.SwCompression;
    return c;
}

TTcpControls TcpToControls(const TRasConnectionProperties& p) {
    TTcpControls c;
    c.SpecificIpAddr = p.SpecificIpAddr;
    c.IP = p.IpAddress;
    c.SpecificNameServers = p.SpecificNameServers;
    c.PDNS = p.DnsAddress;
    c.SDNS = p.DnsAltAddress;
    c.PWINS = p.WinsAddress;
    c.SWINS = p.WinsAltAddress;
    c.IpHeaderCompression = p.IpHeaderCompression;
    c.RemoteDefaultGateway = p.RemoteDefaultGateway;
    return c;
}

void ApplyPropertiesControls(const TPropertiesControls& c, TRasConnectionProperties& p) {
    // Converted before anything changes, so a bad text leaves the record as read; also while
    // the codes are switched off (the phonebook then keeps its stored codes).
    p.CountryCode = static_cast<uint32_t>(StrToInt(c.TelStat));
    p.UseCountryAndAreaCodes = c.PouzTel;
    // With the codes switched off, the area code is stored empty, while the country code above is
    // still written.
    p.AreaCode = c.PouzTel ? c.TelOkres : std::string();
    p.PhoneNumber = c.Tel;
    p.DeviceName = c.Zarizeni;
    p.ModemLights = c.StavMod;
    p.TerminalBeforeDial = c.TermPVytoc;
    p.TerminalAfterDial = c.TermZVytoc;
    p.NetBEUI = c.NetBEUI;
    p.IPX = c.IPX;
    p.IP = c.IP;
    p.NRN = c.NRN;
    p.PPP = c.PPP;
    p.SLIP = c.SLIP;
    p.RAS = c.RAS;
    p.NetworkLogon = c.NetworkLogon;
    p.RequireEncryptedPw = c.RequireEncryptedPw;
    p.RequireDataEncryption = c.RequireDataEncryption;
    p.SwCompression = c.SwCompression;
}

void ApplyTcpControls(const TTcpControls& c, TRasConnectionProperties& p) {
    p.SpecificIpAddr = c.SpecificIpAddr;
    p.IpAddress = c.IP;
    p.SpecificNameServers = c.SpecificNameServers;
    p.DnsAddress = c.PDNS;
    p.DnsAltAddress = c.SDNS;
    p.WinsAddress = c.PWINS;
    p.WinsAltAddress = c.SWINS;
    p.IpHeaderCompression = c.IpHeaderCompression;
    p.RemoteDefaultGateway = c.RemoteDefaultGateway;
}

// Parts are the texts between dots, with spaces skipped. A part that is not a whole number,
// including an empty one, counts as in range. For "10.0.3 00.1" the third part reads "300" and is
// returned; "1..2" returns empty.
std::string AddressPartOutOfRange(const std::string& text) {
    std::string part;
    auto check = [&]() -> bool {
        int value = 0;
        return TryStrToInt(part, value) && (value > 255 || value < 0);
    };
    for (char ch : text) {
        if (ch == ' ') continue;
        if (ch == '.') {
            if (check()) return part;
            part.clear();
        } else {
            part += ch;
        }
    }
    // The last part has no dot after it, so it is checked once the loop ends.
    return check() ? part : std::string();
}

std::string AddressRangeText(const std::string& part) {
    return "Část adresy '" + part + "' je mimo rozsah 0 až 255.";
}

}  // namespace zuv
