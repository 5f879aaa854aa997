/*
 * Wraps Qt's message handler: Filter drops the listed notes unless they are critical or fatal, and
 * hands every other message to the handler that was in place before, kept by Previous().
 */
#include "platform/qt/qt_messages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstring>

namespace zuv {

namespace {

QtMessageHandler& Previous() {
    static QtMessageHandler previous = nullptr;
    return previous;
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg && type != QtCriticalMsg && IsPlatformNote(message.toUtf8().constData())) return;
    if (Previous()) Previous()(type, context, message);
}

}  // namespace

bool IsPlatformNote(const char* message) {
    if (!message) return false;
    static const char* const kNotes[] = {
        "This plugin does not support ",            // raise(), propagateSizeHints(), …
        "QStandardPaths: XDG_RUNTIME_DIR not set",  // Qt falls back to a folder of its own
    };
    for (const char* note : kNotes)
        if (std::strncmp(message, note, std::strlen(note)) == 0) return true;
    return false;
}

void InstallQuietQtMessages() {
    static bool installed = false;
    if (installed) return;
    // Set before installing, so a second call cannot record Filter as its own previous handler and
    // call itself.
    installed = true;
    Previous() = qInstallMessageHandler(Filter);
}

}  // namespace zuv
