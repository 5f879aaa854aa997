#pragma once
// The one way a window waits. A box, a sound or a mail command waits with the event loop
// running, so the user may close the window (or a window that owns it) inside the wait. Every
// window that waits holds itself with a TWindowWait for the wait, and its closeEvent starts
// with PutOffClose:
//
//   void TMyForm::closeEvent(QCloseEvent* e) {
//       if (TWindowWait::PutOffClose(this, e)) return;  // hidden now, closed after the wait
//       ...                                             // the close as usual
//   }
//   void TMyForm::TestClick() {
//       TWindowWait wait(this, [this] { client.Abort(); });  // how a close ends the wait
//       client.Connect();                                    // waits
//       if (wait.Going()) return;  // the one check after a wait: closed meanwhile, or the end
//       ...
//   }
//
// While a wait holds a window, a close of that window or of a window that owns it is ignored:
// the closed window hides, each wait inside it is ended once (its `endWait`), and the close is
// carried out (a plain close(), so WA_DeleteOnClose frees the window as usual) once no wait
// holds the window or a window it owns. Nothing is freed under a wait, and nothing is kept
// from Qt's own freeing.
//
// The windows that wait: the mail watcher (while an operation holds its POP3 client, and
// around a view's error box), the message window (its attachment save), the compose window
// (send, cancel, the QUIT of its close) and the mail settings window (its server tests). The
// compose window's send is the one wait that a close does not end (TOnClose::GoOn).
#include <QPointer>
#include <functional>

class QCloseEvent;
class QWidget;

namespace zuv {

class TWindowWait {
public:
    // What a close of the window or of an owner does to the wait.
    enum class TOnClose {
        End,   // the wait is over for the code that waited: Going() turns true
        GoOn,  // nothing: what the user asked for (a send) goes on to its end and tells its
               // result, and the close follows it; only the program's end stops it
    };
    // `endWait` ends the wait at once when the window or an owner is closed (empty: the wait
    // runs on, and the code after it only checks Going()).
    explicit TWindowWait(QWidget* window, std::function<void()> endWait = {}, TOnClose onClose = TOnClose::End);
    // Carries out the closes put off for this wait.
    ~TWindowWait();
    TWindowWait(const TWindowWait&) = delete;
    TWindowWait& operator=(const TWindowWait&) = delete;

    // The window is on its way out: freed, closed during the wait (the close follows it; not
    // for a wait that goes on), or the program ends. The code that waited then reports nothing
    // and goes no further.
    bool Going() const;

    // A close of the window or of an owner waits for this wait to return (one that goes on):
    // the code after it asks nothing more, since the window goes then.
    bool Closed() const;

    // For the start of a closeEvent: true, with the event ignored, the window hidden and the
    // waits inside it ended, when a wait holds the window or a window it owns.
    static bool PutOffClose(QWidget* window, QCloseEvent* event);
    // The window is opened again before its put-off close was carried out: the close is
    // dropped, and the waits it ended go on (Going() is false again) unless a close still put
    // off holds them too. What their `endWait` did stays done (a client it aborted has failed),
    // so the code after such a wait finds that and says what did not happen. True when there
    // was a close put off.
    static bool KeepOpen(QWidget* window);

private:
    QPointer<QWidget> window_;
    std::function<void()> endWait_;
    TOnClose onClose_;
    bool ended_ = false;
};

// Ends the program, whatever waits: `endWaits` ends every client that waits, each visible
// window is asked to close as QApplication::quit() asks them, and the event loop is left with
// `code` through QCoreApplication::exit(), which no window can call off (quit() is called off
// by a window that ignores its close, as a busy one does). The waits on the stack return at
// once, their boxes withdrawn (ProgramEnding), and the main event loop ends after them; from
// then on (EndedWaitsReturned) the end's own steps show their boxes again.
void EndProgram(int code, const std::function<void()>& endWaits);

}  // namespace zuv
