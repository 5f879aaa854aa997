#pragma once
// Texts of the connection list: connection states and numbered errors, in Czech or English.
// One language switch serves the whole module.
#include <stdexcept>
#include <string>

namespace zuv {

enum TLanguage { lgCzech = 0, lgEnglish = 1 };

TLanguage RasLanguage();
void SetRasLanguage(TLanguage language);

// Every failure of the connection list and the entry operations.
class ERasConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Our own state: the entry has no active connection (one above the service's Disconnected).
constexpr int NotConnected = 8194;

// Text of a connection state in the current language; empty for an unknown state.
std::string RasConnStateText(int state);
// Text of an error code 0–14 in the current language; empty for any other code.
std::string RasErrorText(int code);
// Raises ERasConnectionError with the text of the code.
[[noreturn]] void RaiseRasConnectionError(int code);

}  // namespace zuv
