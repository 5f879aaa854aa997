#pragma once
// Qt's diagnostic lines on the terminal. Without a display the offscreen platform reports, for
// every window it shows, what it cannot do (raise a window, pass size hints), and Qt notes a
// missing runtime folder at start: notes for Qt's developers, not for the user, whose terminal
// shows the program's boxes and notices. Every other message of Qt goes out as before.

namespace zuv {

// Installs the filter. Call before the application object is made: some notes come while it
// starts.
void InstallQuietQtMessages();

// Whether Qt's message is one of those notes.
bool IsPlatformNote(const char* message);

}  // namespace zuv
