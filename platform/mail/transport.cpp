/*
 * Implements the mail transport as a non-blocking TCP socket. Open resolves the host and a port
 * (digits as given; a service name through the platform's services file, then the system database,
 * then the fixed pop3 and smtp ports) and tries each resolved address in turn until one connects.
 * Write and Read retry on EINTR and, when the socket would block, wait in WaitFor, which polls in
 * slices of at most 20 ms and runs the pump hook between them. The pump may call Close on this
 * transport, so WaitFor takes the descriptor by reference and ends the wait once it drops below 0.
 */
#include "platform/mail/transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/paths.h"

namespace zuv {

namespace {

// A function-local static, so the hook is built on first use and one instance is shared by
// SetMailPumpHook and MailPumpHook.
TPumpHook& GlobalPump() {
    static TPumpHook hook;
    return hook;
}

using Clock = std::chrono::steady_clock;

// Waits for `events` on fd, calling the pump between short polls. Returns 1 when ready,
// 0 on time-out, -1 on a poll error, -2 when the pump closed the connection (fd is then below
// 0: it is read again after every call of the pump).
int WaitFor(const int& fd, short events, int timeoutMs, const TPumpHook& pump) {
    // With timeoutMs of 0 or less the deadline is never consulted: slice stays -1 (or 20 with a
    // pump) and the check after poll is skipped, so the wait has no limit.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        int slice = -1;
        if (timeoutMs > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) left = 0;
            slice = static_cast<int>(left);
        }
        // With a pump each poll lasts at most 20 ms, so the pump runs about fifty times a second;
        // for a 5000 ms wait that gives 20 ms slices until under 20 ms are left, then one slice of
        // the remainder.
        if (pump && (slice < 0 || slice > 20)) slice = 20;
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, slice);
        if (r < 0) {
            // A signal restarts the poll with a slice recomputed against the same deadline, so
            // interruptions do not stretch the wait.
            if (errno == EINTR) continue;
            return -1;
        }
        // Any event counts, POLLERR and POLLHUP too; the caller learns the actual error from
        // SO_ERROR, send or recv.
        if (r > 0) return 1;
        if (timeoutMs > 0 && Clock::now() >= deadline) return 0;
        if (pump) {
            pump();
            // fd refers to the caller's member (fd_ or connecting_), which Close sets to -1;
            // checking it after each pump call ends the wait instead of polling a closed
            // descriptor.
            if (fd < 0) return -2;
        }
    }
}

// The port a service name stands for in the platform's own services file, "services" under
// the platform root (lines "name port[/tcp]", "#" starts a comment); empty when not listed.
std::string PlatformServicePort(const std::string& service) {
    // A missing file fails the first getline and gives the empty result. The first line naming the
    // service with an all-digit port wins: "smtp 2525/tcp" gives "2525", while "smtp abc/tcp" is
    // skipped and later lines are still read.
    std::ifstream in(PlatformRoot() + "/services");
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string name, port;
        if (!(words >> name >> port) || name != service) continue;
        port = port.substr(0, port.find('/'));
        if (!port.empty() && port.find_first_not_of("0123456789") == std::string::npos) return port;
    }
    return {};
}

const char* const kClosedText = "Spojení se serverem není otevřeno";

std::string TimeoutText(int timeoutMs) {
    // Rounded up to whole seconds: 1500 ms reads as 2 s.
    return "Server neodpověděl do " + std::to_string((timeoutMs + 999) / 1000) + " s";
}

class TSocketTransport : public TMailTransport {
public:
    ~TSocketTransport() override { Close(); }

    bool Open(const std::string& host, const std::string& port, int timeoutMs, const TPumpHook& pump,
              std::string& error) override {
        // Any earlier connection is dropped first, so a failed Open leaves the transport closed.
        Close();
        if (host.empty()) {
            error = "Není zadán server";
            return false;
        }
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        std::string service = port;
        // Only a port with a non-digit goes through the services file; a name not listed there is
        // passed on unchanged to getaddrinfo.
        if (!service.empty() && service.find_first_not_of("0123456789") != std::string::npos) {
            if (std::string mapped = PlatformServicePort(service); !mapped.empty()) service = mapped;
        }
        int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
        // This retry keys on the name the caller gave, not on any mapped port, and runs only when
        // the resolver rejected the service itself.
        if (rc == EAI_SERVICE) {
            // The service database may lack the mail services; their ports are well known.
            std::string number = port == "pop3" ? "110" : port == "smtp" ? "25" : "";
            if (!number.empty()) rc = getaddrinfo(host.c_str(), number.c_str(), &hints, &list);
        }
        if (rc != 0) {
            error = "Nelze najít server " + host + ": " + gai_strerror(rc);
            return false;
        }
        std::string lastError = "Nelze se připojit k serveru " + host;
        for (addrinfo* ai = list; ai; ai = ai->ai_next) {
            // The new socket is kept in connecting_ during the wait so that a Close from the pump
            // closes it and WaitFor returns -2; fd keeps the number for the steps after.
            connecting_ = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
            const int fd = connecting_;
            if (fd < 0) continue;
            int r = connect(fd, ai->ai_addr, ai->ai_addrlen);
            // A non-blocking connect normally reports EINPROGRESS and finishes later; an immediate
            // success skips the wait. Each address gets the full timeoutMs of its own.
            if (r < 0 && errno == EINPROGRESS) {
                int w = WaitFor(connecting_, POLLOUT, timeoutMs, pump);
                if (w == -2) {
                    // Closed from the pump: the attempt is over, whatever address is left.
                    freeaddrinfo(list);
                    error = kClosedText;
                    return false;
                }
                if (w == 1) {
                    int soError = 0;
                    socklen_t len = sizeof soError;
                    // Once writable, SO_ERROR holds the connect's outcome; it is copied into errno
                    // so the message below names the real cause, such as a refused connection.
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
                    r = soError == 0 ? 0 : -1;
                    errno = soError;
                } else {
                    r = -1;
                    // On a poll error (w of -1) errno is left as poll set it.
                    if (w == 0) errno = ETIMEDOUT;
                }
            }
            // The attempt is decided, so the socket is no longer Close's to close: it either
            // becomes fd_ below or is closed at the end of this round.
            connecting_ = -1;
            if (r == 0) {
                int one = 1;
                // Disables Nagle's algorithm so short command lines go out at once instead of
                // waiting for earlier data to be acknowledged.
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                fd_ = fd;
                peerClosed_ = false;
                freeaddrinfo(list);
                return true;
            }
            // Each failed address overwrites the text, so the error reported is that of the last
            // address tried.
            lastError = "Nelze se připojit k serveru " + host + ": " +
                        (errno == ETIMEDOUT ? TimeoutText(timeoutMs) : std::string(strerror(errno)));
            ::close(fd);
        }
        freeaddrinfo(list);
        error = lastError;
        return false;
    }

    // Loops until every byte is sent, dropping what each partial send took. fd_ is checked on
    // every round because the pump inside WaitFor may have closed the transport; MSG_NOSIGNAL
    // turns a write to a closed peer into EPIPE instead of SIGPIPE.
    bool Write(std::string_view data, int timeoutMs, const TPumpHook& pump, std::string& error) override {
        while (!data.empty()) {
            if (fd_ < 0) {
                error = kClosedText;
                return false;
            }
            ssize_t n = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n > 0) {
                data.remove_prefix(static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                int w = WaitFor(fd_, POLLOUT, timeoutMs, pump);
                // After -2 the loop goes round once more, and the check at its top reports the
                // closed connection.
                if (w == 1 || w == -2) continue;
                error = w == 0 ? TimeoutText(timeoutMs) : std::string(strerror(errno));
                return false;
            }
            error = std::string("Chyba při odesílání: ") + strerror(errno);
            return false;
        }
        return true;
    }

    // Returns after the first chunk, at most 16384 bytes, so callers append repeatedly until their
    // reply is complete.
    long Read(std::string& into, int timeoutMs, const TPumpHook& pump, std::string& error) override {
        char buffer[16384];
        while (true) {
            if (fd_ < 0) {
                error = kClosedText;
                return -1;
            }
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                into.append(buffer, static_cast<size_t>(n));
                return n;
            }
            if (n == 0) {
                // Remembered so PeerClosed answers without touching the socket again.
                peerClosed_ = true;
                return 0;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                int w = WaitFor(fd_, POLLIN, timeoutMs, pump);
                if (w == 1 || w == -2) continue;
                error = w == 0 ? TimeoutText(timeoutMs) : std::string(strerror(errno));
                return -1;
            }
            error = std::string("Chyba při příjmu: ") + strerror(errno);
            return -1;
        }
    }

    // Calling it twice does nothing more; it also closes the socket of a pending connect, which is
    // how a Close from the pump ends Open.
    void Close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (connecting_ >= 0) ::close(connecting_);
        connecting_ = -1;
    }

    bool IsOpen() const override { return fd_ >= 0; }

    // A zero-timeout poll: readable with a peeked recv of 0 means the peer shut down. MSG_PEEK
    // leaves any waiting data in place, and when data is waiting the answer is false.
    bool PeerClosed() override {
        if (fd_ < 0) return true;
        if (peerClosed_) return true;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) {
            if (p.revents & (POLLHUP | POLLERR)) return peerClosed_ = true;
            char c;
            if (recv(fd_, &c, 1, MSG_PEEK) == 0) return peerClosed_ = true;
        }
        return false;
    }

    // getsockname gives the address the system chose for this connection; any family other than
    // IPv4 or IPv6 leaves the text empty.
    std::string LocalAddress() const override {
        if (fd_ < 0) return {};
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        if (getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
        char text[INET6_ADDRSTRLEN] = {};
        if (ss.ss_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr, text, sizeof text);
        else if (ss.ss_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr, text, sizeof text);
        return text;
    }

private:
    int fd_ = -1;
    int connecting_ = -1;  // the socket of a connect still waiting
    bool peerClosed_ = false;
};

}  // namespace

void SetMailPumpHook(TPumpHook hook) { GlobalPump() = std::move(hook); }
const TPumpHook& MailPumpHook() { return GlobalPump(); }

// Each call gives a new, unopened transport.
std::unique_ptr<TMailTransport> NewSocketTransport() { return std::make_unique<TSocketTransport>(); }

}  // namespace zuv
