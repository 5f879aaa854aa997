// Zuv: watches the dial-up connections, counts and prices them, records them.
#include <QApplication>
#include <cstdlib>
#include <exception>

#include "monitor/bar/connections_form.h"
#include "monitor/desk/desk.h"
#include "monitor/tapi/tapi_line_devices.h"
#include "monitor/tray/tray_mouse.h"
#include "platform/base/autostart.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/base/replace_file.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_messages.h"
#include "platform/qt/qt_prompts.h"
#include "platform/qt/qt_sound.h"
#include "platform/qt/qt_timer_driver.h"
#include "platform/qt/qt_translations.h"
#include "platform/qt/ras_dialogs.h"
#include "platform/qt/shell_open.h"
#include "platform/qt/unix_signals.h"

namespace {

// An error escaping an event handler goes to the application error box; the program goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            zuv::HandleApplicationException();
            return false;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    zuv::InstallQuietQtMessages();
    TApplication app(argc, argv);
    // The title "Zuv" is the application's name only: a display name would be appended to
    // every window and box caption, which must read exactly as given.
    app.setApplicationName("Zuv");
    app.setQuitOnLastWindowClosed(false);
    zuv::InstallFormFonts();
    zuv::InstallQtTranslations();

    zuv::InstallQtTimerDriver();
    zuv::InstallPromptServiceFromEnvironment();
    zuv::InstallSoundPlayer();
    // Scripted runs only journal what they would open.
    if (!std::getenv("ZUV_ANSWERS")) zuv::InstallShellOpener();
    zuv::InstallRasDialogs();
    zuv::InstallTapiLineDevices();
    zuv::SetApplicationErrorHandler([](const std::string& text) { zuv::ShowApplicationError(text); });

    // Temporary files of replacements that a killed run left: in the program folder (the
    // settings, the record files), the platform root (the registry) and the autostart folder.
    for (const std::string& folder : {zuv::ProgramDir(), zuv::PlatformRoot(), zuv::AutostartDir()})
        zuv::RemoveStaleReplacementTemps(folder);

    // Module start-up: the notification icon's message.
    zuv::RegisterNotifyIconMessage();

    auto* desk = new zuv::TDesk();
    auto* bar = new zuv::TConnectionsForm();
    // A logout or Ctrl+C closes the program as the user's close does; another one while that
    // close waits in its question answers it Yes, and one while the ending program shows a
    // report of its own last steps takes it as read.
    static bool closing = false;
    zuv::InstallTerminationHandler([desk] {
        if (zuv::ProgramEnding()) {
            zuv::Prompts().answerWaitingBox(zuv::MsgResult::OK);
            return;
        }
        if (closing) {
            zuv::Prompts().answerWaitingBox(zuv::MsgResult::Yes);
            return;
        }
        closing = true;
        desk->close();
        closing = false;
    });

    if (desk->Setting.CreateAsApplication || !desk->TrayAvailable()) {
        // Without a notification area the window stays in reach.
        desk->show();
    } else {
        desk->HideToTray();
    }
    zuv::Journal().write("STARTED", {});
    const int rc = app.exec();
    {
        // The end's steps (the layouts, the settings and the sums, written as the windows are
        // freed) all reach the disk before any of their reports waits: a kill inside such a box
        // loses nothing. The reports then wait with nothing of the program left to run.
        zuv::TPutOffReports endReports;
        delete bar;
        delete desk;
    }
    zuv::Journal().write("ENDED", {std::to_string(rc)});
    return rc;
}
