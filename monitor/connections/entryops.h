#pragma once
// Operations on one phonebook entry through the remote-access service.
#include "platform/ras/ras.h"

namespace zuv {

// Hangs the connection up: false for handle 0; error 9 when the service refuses; on success
// waits 1000 ms so that the service can finish closing the line.
bool HangUpConnection(HRASCONN handle);

}  // namespace zuv
