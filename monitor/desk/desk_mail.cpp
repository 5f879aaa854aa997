// Where the connection handlers meet the mail watcher.
#include <utility>

#include "mail/watcher/mail_form.h"
#include "monitor/desk/desk.h"
#include "platform/mail/session.h"

namespace zuv {

namespace {

// The watcher was closed inside one of its waits and goes once that wait returns: it checks
// nothing more.
bool WatcherOnItsWayOut() { return MailForm && MailForm->Watcher.Closed; }

}  // namespace

void TDesk::MailWatcherConnectionUp(const TCallToken& call) {
    if (WatcherOnItsWayOut()) {
        mailUpAfterClose_.emplace_back(call.Item()->EntryName(), call.StartTime());
        return;
    }
    // Created hidden, owned by the main window; a failure of the check reaches the caller.
    if (!MailForm) new TMailForm(this, &RasConnectionsList, &SettingMail);
    TMailForm* form = MailForm;
    form->Watcher.Zkontrolovat1Click();
    if (MailForm == form && !form->Watcher.Closed && call.StillCounting()) form->Watcher.SetTimerEnabled(true);
}

void TDesk::MailWatcherAfterClose() {
    if (mailUpAfterClose_.empty() || WatcherOnItsWayOut()) return;
    const auto calls = std::exchange(mailUpAfterClose_, {});
    if (ending_ || !SettingMail.Kontrola) return;
    for (const auto& [name, start] : calls) {
        TRasConnection* c = RasConnectionsList.FindByName(name);
        if (!c || !c->Connected || c->StartTime != start) continue;
        const TCallToken call(c);
        MailWatcherConnectionUp(call);
        return;
    }
}

void TDesk::MailWatcherConnectionDown() {
    if (!MailForm) return;
    MailForm->Watcher.SetTimerEnabled(false);
    if (MailForm->Watcher.Edit4 == "0") MailForm->close();
}

void TDesk::MailWatcherProgramEnds() {
    if (MailForm) MailForm->Watcher.AbortNetwork();
    // Every other client waiting for its server ends too: the forwards, the compose windows'
    // sends, the mail settings window's tests. None of them reports anything after it.
    TMailSession::AbortWaiting();
}

}  // namespace zuv
