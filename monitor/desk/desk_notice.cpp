// The notice window shown at connection events.
#include <QCoreApplication>

#include "monitor/desk/desk.h"
#include "monitor/notice/info_message_form.h"
#include "platform/base/format.h"
#include "platform/base/prompts.h"

namespace zuv {

void TDesk::ShowInfoMessage(const TCallToken& call, const std::string& text, bool hangUpButton,
                            bool closeButton, double price, bool autoHangUp) {
    // Pending messages run first, polls among them: a call that has ended meanwhile (or, for
    // an ended call's notice, an entry dialled again) is told nothing more.
    QCoreApplication::processEvents();
    if (!call.Current()) return;
    if (!InfoMessageForm) {
        auto* form = new TInfoMessageForm(this);
        // The connection is looked up by name when the hang-up comes: the list may have
        // rebuilt its items since the notice was shown.
        form->HangUpConnection = [this](const std::string& name, uint32_t handle) { NoticeHangUp(name, handle); };
    }
    QCoreApplication::processEvents();
    if (!call.Current()) return;
    TNotice notice;
    notice.EntryName = call.Item()->EntryName();
    notice.Handle = call.Handle();
    notice.Duration = TimeToStr(ConnectionDuration(call));
    notice.Text = text;
    notice.HangUpButton = hangUpButton;
    notice.CloseButton = closeButton;
    notice.Price = price;
    notice.AutoHangUp = autoHangUp;
    Journal().write("NOTICE", {notice.EntryName, text, hangUpButton ? "1" : "0", closeButton ? "1" : "0",
                               FormatFloat("0.00", price), autoHangUp ? "1" : "0"});
    // Where the window cannot be seen (a headless run) the prompt service shows it its way.
    Prompts().notice("Informace", notice.EntryName.empty() || text.empty() ? notice.EntryName + text
                                                                           : notice.EntryName + ": " + text);
    // The window may have been closed meanwhile.
    if (InfoMessageForm) InfoMessageForm->ShowNotice(notice);
}

void TDesk::NoticeHangUp(const std::string& entryName, uint32_t handle) {
    TRasConnection* c = RasConnectionsList.FindByName(entryName);
    // Only the entry's own call, and with a handle given, only while it is still that call.
    if (!c || c->RasHandle == 0 || (handle != 0 && c->RasHandle != handle)) return;
    Journal().write("NOTICEHANGUP", {entryName});
    c->HangUp();
}

}  // namespace zuv
