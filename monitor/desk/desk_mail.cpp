// Where the connection handlers meet the mail watcher.
#include "monitor/desk/desk.h"

namespace zuv {

// The mail watcher window joins with the mail check; until it exists no connection starts or
// stops a check.
void TDesk::MailWatcherConnectionUp() {}

void TDesk::MailWatcherConnectionDown() {}

}  // namespace zuv
