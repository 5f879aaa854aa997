#include "monitor/connections/entryops.h"

#include "monitor/connections/rasconnections.h"
#include "platform/base/clock.h"

namespace zuv {

bool HangUpConnection(HRASCONN handle) {
    if (handle == 0) return false;
    if (RasHangUpA(handle) != 0) RaiseRasConnectionError(9);
    SleepMs(1000);
    return true;
}

void TRasConnection::HangUp() {
    if (RasHandle == 0) return;
    HangUpConnection(RasHandle);
    RasHandle = 0;
}

}  // namespace zuv
