// The notice window shown at connection events.
#include "monitor/desk/desk.h"
#include "platform/base/format.h"
#include "platform/base/prompts.h"

namespace zuv {

void TDesk::ShowInfoMessage(TRasConnection* connection, const std::string& text, bool hangUpButton,
                            bool closeButton, double price, bool autoHangUp) {
    Journal().write("NOTICE", {connection ? connection->EntryName() : "", text, hangUpButton ? "1" : "0",
                               closeButton ? "1" : "0", FormatFloat("0.00", price), autoHangUp ? "1" : "0"});
}

}  // namespace zuv
