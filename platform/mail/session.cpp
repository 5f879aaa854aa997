#include "platform/mail/session.h"

#include <algorithm>
#include <vector>

namespace zuv {

const char* const kAbortedText = "Spojení se serverem bylo přerušeno";

namespace {
// A line longer than this is not mail; the server is taken to be broken.
constexpr size_t kMaxLine = 1u << 20;
// While data keeps arriving no wait calls the pump; it is called after this much instead.
constexpr size_t kPumpEvery = 64u << 10;

// Every session alive, for AbortWaiting (the clients live on the user-interface thread).
std::vector<TMailSession*>& Sessions() {
    static std::vector<TMailSession*> sessions;
    return sessions;
}
}  // namespace

TMailSession::TMailSession(std::string port) : Port(std::move(port)), transport_(NewSocketTransport()) {
    Sessions().push_back(this);
}

TMailSession::~TMailSession() { std::erase(Sessions(), this); }

void TMailSession::AbortWaiting() {
    // An abort reports itself in the transcript, whose handler might free a session: the walk
    // goes over a copy and skips a session gone meanwhile.
    const std::vector<TMailSession*> sessions = Sessions();
    for (TMailSession* s : sessions)
        if (std::find(Sessions().begin(), Sessions().end(), s) != Sessions().end() && s->Busy()) s->Abort();
}

void TMailSession::SetTransport(std::unique_ptr<TMailTransport> transport) {
    transport_ = std::move(transport);
    buffer_.clear();
    start_ = scanned_ = 0;
}

bool TMailSession::BeginCommand() {
    if (busy_) return Fail("Klient právě čeká na odpověď serveru");
    errorMessage_.clear();
    return true;
}

bool TMailSession::OpenConnection() {
    CloseConnection();
    aborted_ = false;
    if (!transport_) transport_ = NewSocketTransport();
    Display("Připojování k serveru " + Host + " (" + Port + ")");
    std::string error;
    if (!transport_->Open(Host, Port, TimeoutMs(), ActivePump(), error)) {
        Display(error);
        return Fail(error);
    }
    Display("Připojeno k serveru " + Host);
    return true;
}

void TMailSession::CloseConnection() {
    if (transport_ && transport_->IsOpen()) transport_->Close();
    buffer_.clear();
    start_ = scanned_ = 0;
}

bool TMailSession::SendLine(const std::string& line, const std::string& shown) {
    Display(shown.empty() ? line : shown);
    return SendRaw(line + "\r\n");
}

bool TMailSession::SendRaw(std::string_view data) {
    if (!Connected()) return Fail("Spojení se serverem není otevřeno");
    std::string error;
    if (!transport_->Write(data, TimeoutMs(), ActivePump(), error)) return Broken(error);
    return true;
}

bool TMailSession::ReadLine(std::string& line) {
    if (!ReadLine()) return false;
    line = lastResponse_;
    return true;
}

bool TMailSession::ReadLine() {
    while (true) {
        size_t nl = buffer_.find('\n', scanned_);
        if (nl != std::string::npos) {
            size_t end = nl > start_ && buffer_[nl - 1] == '\r' ? nl - 1 : nl;
            lastResponse_.assign(buffer_, start_, end - start_);
            start_ = scanned_ = nl + 1;
            return true;
        }
        // Lines already taken are dropped before the buffer grows.
        buffer_.erase(0, start_);
        start_ = 0;
        scanned_ = buffer_.size();
        if (buffer_.size() > kMaxLine) return Broken("Server poslal řádek delší než 1 MiB");
        if (!Connected()) return Fail(aborted_ ? kAbortedText : "Spojení se serverem není otevřeno");
        std::string error;
        long n = transport_->Read(buffer_, TimeoutMs(), ActivePump(), error);
        if (aborted_) return Fail(kAbortedText);
        if (n == 0) return Broken("Server ukončil spojení");
        if (n < 0) return Broken(error);
        sincePump_ += static_cast<size_t>(n);
        if (sincePump_ >= kPumpEvery) {
            // The window keeps answering while a long answer streams in.
            sincePump_ = 0;
            if (const TPumpHook& pump = ActivePump()) pump();
            if (aborted_) return Fail(kAbortedText);
        }
    }
}

void TMailSession::Abort() {
    aborted_ = true;
    CloseConnection();
    Display(kAbortedText);
}

bool TMailSession::Fail(const std::string& text) {
    errorMessage_ = text;
    return false;
}

bool TMailSession::Broken(const std::string& text) {
    CloseConnection();
    Display(text);
    return Fail(text);
}

void TMailSession::Display(const std::string& line) {
    if (OnDisplay) OnDisplay(line);
}

}  // namespace zuv
