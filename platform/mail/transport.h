#pragma once
// The byte stream under the mail clients, and the wait while it is slow. A wait calls the
// pump hook between short polls, so the program's window messages keep running (the hook is
// Qt's event processing in the program and nothing in tests).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zuv {

using TPumpHook = std::function<void()>;

// The hook every client uses unless it has one of its own.
void SetMailPumpHook(TPumpHook hook);
const TPumpHook& MailPumpHook();

class TMailTransport {
public:
    virtual ~TMailTransport() = default;
    // Connects to host and port (a number or a service name such as "pop3"; a service name
    // listed in the platform's "services" file under the platform root takes the port given
    // there, otherwise the system's service database decides); a timeout of 0
    // or less waits without a limit. On failure `error` holds the reason.
    virtual bool Open(const std::string& host, const std::string& port, int timeoutMs,
                      const TPumpHook& pump, std::string& error) = 0;
    virtual bool Write(std::string_view data, int timeoutMs, const TPumpHook& pump, std::string& error) = 0;
    // Appends what arrives to `into`, waiting for at least one byte. Returns the count
    // appended, 0 when the peer closed the connection, -1 on an error or time-out.
    virtual long Read(std::string& into, int timeoutMs, const TPumpHook& pump, std::string& error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // True when the peer has closed the connection; does not wait.
    virtual bool PeerClosed() = 0;
    // The local end's address as text ("127.0.0.1", "::1"), empty when closed.
    virtual std::string LocalAddress() const = 0;
};

// A TCP connection over POSIX sockets.
std::unique_ptr<TMailTransport> NewSocketTransport();

}  // namespace zuv
