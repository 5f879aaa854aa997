#pragma once
// What the POP3 and SMTP clients share: the connection with its line reading and writing,
// the time-out of every wait, the transcript (OnDisplay), the texts of the last reply and of
// the last failure, and the guard against a second command while one waits.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/mail/transport.h"

namespace zuv {

class TMailSession {
public:
    std::string Host;
    std::string Port;        // a number or a service name
    int TimeOut = 15;        // seconds without progress before a wait fails; 0 or less: no limit
    TPumpHook Pump;          // called while waiting; empty means MailPumpHook()
    // The transcript: notes of the client, the commands it sends (a password never shows)
    // and the replies it receives, one line each.
    std::function<void(const std::string& line)> OnDisplay;

    TMailSession(const TMailSession&) = delete;
    TMailSession& operator=(const TMailSession&) = delete;

    // Why the last operation failed, empty after a success.
    const std::string& ErrorMessage() const { return errorMessage_; }
    // The last line received from the server.
    const std::string& LastResponse() const { return lastResponse_; }
    bool Connected() const { return transport_ && transport_->IsOpen(); }
    // True while a command waits for the server.
    bool Busy() const { return busy_; }
    // Replaces the connection used from the next connect on (tests use scripted peers).
    void SetTransport(std::unique_ptr<TMailTransport> transport);
    // Ends the session at once, also from the pump while a command waits: the connection is
    // closed without a word to the server and the waiting command fails with kAbortedText.
    void Abort();
    // True after Abort until a connection is opened again: a failure then is the abort's.
    bool Aborted() const { return aborted_; }
    // The program is ending: every session whose command waits for its server is aborted.
    static void AbortWaiting();

protected:
    explicit TMailSession(std::string port);
    virtual ~TMailSession();

    // Marks the client busy for the lifetime of a command; Release() ends it early (so that
    // an event handler may start the next command).
    class TCommandGuard {
    public:
        explicit TCommandGuard(TMailSession& s) : s_(s) { s_.busy_ = true; }
        ~TCommandGuard() { Release(); }
        void Release() { s_.busy_ = false; }

    private:
        TMailSession& s_;
    };

    // Starts a command: false (with the error text) while another command waits.
    bool BeginCommand();
    bool OpenConnection();
    void CloseConnection();
    // Sends one line with CRLF; `shown` is what the transcript gets (empty: the line itself).
    bool SendLine(const std::string& line, const std::string& shown = std::string());
    bool SendRaw(std::string_view data);
    // Reads one line without its line end into `line` and LastResponse.
    bool ReadLine(std::string& line);
    // The same, the line only in LastResponse.
    bool ReadLine();
    // Records the failure text and returns false.
    bool Fail(const std::string& text);
    // A transport failure: the connection is closed and the text recorded.
    bool Broken(const std::string& text);
    void Display(const std::string& line);
    void ClearError() { errorMessage_.clear(); }
    int TimeoutMs() const { return TimeOut > 0 ? TimeOut * 1000 : 0; }
    const TPumpHook& ActivePump() const { return Pump ? Pump : MailPumpHook(); }
    bool PeerClosed() { return !transport_ || transport_->PeerClosed(); }
    std::string LocalAddress() const { return transport_ ? transport_->LocalAddress() : std::string(); }

    std::string lastResponse_;

private:
    std::unique_ptr<TMailTransport> transport_;
    std::string buffer_;
    size_t start_ = 0;    // where the next line begins in buffer_
    size_t scanned_ = 0;  // how far buffer_ has been searched for a line end
    std::string errorMessage_;
    size_t sincePump_ = 0;  // bytes read since the pump was last called
    bool busy_ = false;
    bool aborted_ = false;
};

// The failure of a command whose session was ended by Abort.
extern const char* const kAbortedText;

}  // namespace zuv
