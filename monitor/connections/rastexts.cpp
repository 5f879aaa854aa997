/*
 * Turns connection-state codes and error codes into Czech or English texts, chosen by one switch
 * for the whole module. RasConnStateText searches kStates by code, RasErrorText indexes kErrors by
 * position, and RaiseRasConnectionError throws the text it gets. SetRasLanguage changes only
 * lookups made after it; texts already returned keep their language.
 */
#include "monitor/connections/rastexts.h"

#include <utility>

namespace zuv {

namespace {

// Czech until SetRasLanguage is called; any value other than lgEnglish selects Czech.
TLanguage g_language = lgCzech;

struct StateText {
    int state;
    const char* czech;
    const char* english;
};

// The codes have gaps (0–21, then 4096–4099, then 8192–8194), so the lookup searches the table
// instead of indexing it; 8194 is the module's own NotConnected.
const StateText kStates[] = {
    {0, "Otevírání portu", "Opening port"},
    {1, "Port otevřen", "Port opened"},
    {2, "Připojování k zařízení", "Connecting device"},
    {3, "Zařízení připojeno", "Device connected"},
    {4, "Všechna zařízení připojena", "All devices connected"},
    {5, "Probíhá ověřování", "Start authenticating"},
    {6, "Autorizace: oznámení", "Authentication: notify"},
    {7, "Autorizace: opakování", "Authentication: retry"},
    {8, "Autorizace: zpětné volání", "Authentication: callback"},
    {9, "Autorizace: změna hesla", "Authentication: change password"},
    {10, "Autorizace: promítnutí", "Authentication: projecting"},
    {11, "Autorizace: rychlost spojení", "Authentication: link speed"},
    {12, "Autorizace: potvrzení", "Authentication: acknowledge"},
    {13, "Autorizace: znovuověření", "Authentication: reauthenticate"},
    {14, "Ověřeno", "Authenticated"},
    {15, "Příprava pro zpětné volání", "Preparing for callback"},
    {16, "Čekání na vynulování modemu", "Waiting for modem reset"},
    {17, "Čekání na zpětné volání", "Waiting for callback"},
    {18, "Promítnuto", "Projected"},
    {19, "Probíhá ověřování", "Start authentication"},
    {20, "Zpětné volání dokončeno", "Callback complete"},
    {21, "Přihlašování k síti", "Logging on network"},
    {4096, "Interaktivní", "Interactive"},
    {4097, "Opakování autorizace", "Retry Authentication"},
    {4098, "Zpětné volání zvoleno u volajícího", "Callback set by caller"},
    {4099, "Vypršení platnosti hesla", "Password expired"},
    {8192, "Spojeno", "Connected"},
    {8193, "Odpojeno", "Disconnected"},
    {8194, "Nepřipojeno", "Not connected"},
};

// An entry's position is its error code: entry 0 is code 0 and entry 14, the "> 0" text, is code
// 14, the one SetLimit and SetImpulsLimit raise for negative values.
const std::pair<const char*, const char*> kErrors[] = {
    {"Chyba dostupný zařízení", "Dialup available error"},
    {"Chyba aktivních zařízení", "Dialup active error"},
    {"Chyba hledání připojení", "Dialup search error"},
    {"Nenalezeno žádné připojení", "No dialup found"},
    {"Chyba načtení parametrů", "Load parameters error"},
    {"Chyba vyhledání parametrů", "Search parameters error"},
    {"Chyba uložení parametrů", "Save parameters error"},
    {"Chyba nastavení parametrů", "Set parameters error"},
    {"Chyba vytáčení", "Dialup error"},
    {"Chyba zavěšení", "Hangup error"},
    {"Chyba odstranění připojení", "Connection remove error"},
    {"Chyba přejmenování připojení", "Connection rename error"},
    {"Chyba úprav připojení", "Connection edit error"},
    {"Chyba vytvoření připojení", "Connection create error"},
    {"Hodnota musí být > 0", "Value must be > 0"},
};

}  // namespace

TLanguage RasLanguage() { return g_language; }

void SetRasLanguage(TLanguage language) { g_language = language; }

std::string RasConnStateText(int state) {
    // The first matching entry wins; an unknown state such as 22 finds none and falls through to
    // the empty text.
    for (const auto& s : kStates)
        if (s.state == state) return g_language == lgEnglish ? s.english : s.czech;
    return "";
}

std::string RasErrorText(int code) {
    // Codes outside the table, such as -1 or 15, never read past its ends and give an empty text.
    if (code < 0 || code >= static_cast<int>(std::size(kErrors))) return "";
    return g_language == lgEnglish ? kErrors[code].second : kErrors[code].first;
}

// An out-of-range code still throws, with an empty message.
void RaiseRasConnectionError(int code) { throw ERasConnectionError(RasErrorText(code)); }

}  // namespace zuv
