#include "platform/mail/pop3.h"

#include <climits>
#include <exception>
#include <sstream>

namespace zuv {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

TPop3Client::TPop3Client() : TMailSession("pop3") {}

TPop3Client::~TPop3Client() = default;

bool TPop3Client::Connect() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    if (Connected()) {
        // A session left open is ended first; its outcome does not matter here.
        SendLine("QUIT") && ReadLine();
        CloseConnection();
        ClearError();
    }
    loggedIn_ = false;
    msgCount_ = 0;
    msgSize_ = 0;
    if (!OpenConnection()) return false;
    if (!ReadLine()) return false;
    Display(lastResponse_);
    if (!StartsWith(lastResponse_, "+OK")) {
        CloseConnection();
        return Fail(lastResponse_.empty() ? "Server se neohlásil" : lastResponse_);
    }
    return true;
}

bool TPop3Client::Command(const std::string& line, const std::string& shown) {
    if (!SendLine(line, shown)) return false;
    if (!ReadLine()) return false;
    Display(lastResponse_);
    if (StartsWith(lastResponse_, "+OK")) return true;
    if (StartsWith(lastResponse_, "-ERR")) return Fail(lastResponse_);
    return Fail("Neočekávaná odpověď serveru: " + lastResponse_);
}

bool TPop3Client::Login() {
    if (loggedIn_) return true;
    // A line break would let the values smuggle in commands of their own.
    if (HasLineBreak(UserName) || HasLineBreak(PassWord))
        return Fail("Jméno nebo heslo obsahuje konec řádku");
    if (!Command("USER " + UserName)) return false;
    if (!Command("PASS " + PassWord, "PASS ********")) return false;
    loggedIn_ = true;
    return true;
}

bool TPop3Client::PrepareMessageCommand() {
    if (!Connected()) return Fail("Spojení se serverem není otevřeno");
    return Login();
}

bool TPop3Client::ReadMultiLine(bool events, TCommandGuard& guard) {
    const std::string status = lastResponse_;
    std::exception_ptr failure;
    auto fire = [&](const std::function<void()>& handler) {
        if (!events || failure || !handler) return;
        try {
            handler();
        } catch (...) {
            failure = std::current_exception();  // the answer is read to its end first
        }
    };
    fire(OnMessageBegin);
    // Each line is read into lastResponse_, where the handlers find it.
    const std::string& line = lastResponse_;
    bool ok = true;
    while (true) {
        if (!ReadLine()) {
            ok = false;
            break;
        }
        if (line == ".") break;
        if (!line.empty() && line[0] == '.') lastResponse_.erase(0, 1);
        if (events) {
            fire(OnMessageLine);
        } else {
            Display(line);
            std::istringstream in(line);
            long long number = 0, size = 0;
            if (in >> number >> size) {
                ++msgCount_;
                msgSize_ += size;
            }
        }
    }
    if (ok) lastResponse_ = status;
    guard.Release();
    if (failure) std::rethrow_exception(failure);
    if (!ok) return false;
    if (events && OnMessageEnd) OnMessageEnd();
    return true;
}

bool TPop3Client::Stat() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    // A failed STAT must not leave the count of an earlier session behind.
    msgCount_ = 0;
    msgSize_ = 0;
    if (!PrepareMessageCommand() || !Command("STAT")) return false;
    std::istringstream in(lastResponse_.substr(3));
    long long count = 0, size = 0;
    if (!(in >> count >> size) || count < 0 || size < 0)
        return Fail("Neočekávaná odpověď serveru: " + lastResponse_);
    msgCount_ = static_cast<int>(count);
    msgSize_ = size;
    return true;
}

bool TPop3Client::Top() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    if (!PrepareMessageCommand()) return false;
    if (!Command("TOP " + std::to_string(MsgNum) + " " + std::to_string(MsgLines < 0 ? 0 : MsgLines))) return false;
    return ReadMultiLine(true, guard);
}

bool TPop3Client::Retr() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    if (!PrepareMessageCommand() || !Command("RETR " + std::to_string(MsgNum))) return false;
    return ReadMultiLine(true, guard);
}

bool TPop3Client::List() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    if (!PrepareMessageCommand()) return false;
    if (MsgNum > 0) {
        if (!Command("LIST " + std::to_string(MsgNum))) return false;
        std::istringstream in(lastResponse_.substr(3));
        long long number = 0, size = 0;
        if (!(in >> number >> size) || size < 0) return Fail("Neočekávaná odpověď serveru: " + lastResponse_);
        msgSize_ = size;
        return true;
    }
    if (!Command("LIST")) return false;
    msgCount_ = 0;
    msgSize_ = 0;
    return ReadMultiLine(false, guard);
}

bool TPop3Client::Dele() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    return PrepareMessageCommand() && Command("DELE " + std::to_string(MsgNum));
}

bool TPop3Client::Uidl() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    uniqueId_.clear();
    if (MsgNum <= 0) {
        uniqueIds_.clear();
        if (!PrepareMessageCommand() || !Command("UIDL")) return false;
        // "number id" lines up to the "." line; an id never begins with the dot.
        while (ReadLine()) {
            if (lastResponse_ == ".") return true;
            Display(lastResponse_);
            std::istringstream in(lastResponse_);
            long long number = 0;
            std::string id;
            if (in >> number >> id && number > 0 && number <= INT_MAX) uniqueIds_[static_cast<int>(number)] = id;
        }
        uniqueIds_.clear();
        return false;
    }
    if (!PrepareMessageCommand() || !Command("UIDL " + std::to_string(MsgNum))) return false;
    std::istringstream in(lastResponse_.substr(3));
    long long number = 0;
    std::string id;
    if (!(in >> number >> id) || number != MsgNum) return Fail("Neočekávaná odpověď serveru: " + lastResponse_);
    uniqueId_ = id;
    return true;
}

bool TPop3Client::Quit() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    loggedIn_ = false;
    if (!Connected()) return true;
    bool ok = SendLine("QUIT") && ReadLine();
    if (ok) {
        Display(lastResponse_);
        if (!StartsWith(lastResponse_, "+OK")) ok = Fail(lastResponse_);
    }
    CloseConnection();
    return ok;
}

}  // namespace zuv
