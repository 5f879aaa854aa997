#include "platform/mail/pop3.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <exception>
#include <sstream>
#include <string_view>

namespace zuv {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// What one answer may hold: a header (TOP n 0), a message whose size the server listed (that
// size twice, for servers that count bare line feeds, and a little more), any other message.
constexpr int64_t kHeaderAnswerLimit = 1 << 20;
constexpr int64_t kListedMargin = 64 << 10;
constexpr int64_t kMessageAnswerLimit = int64_t{256} << 20;

// The error of an answer that ran past what its command allows.
std::string TooLongAnswer(int64_t limit) {
    return "Odpověď serveru je delší než " + std::to_string(limit) + " bajtů, kolik příkaz připouští";
}

// The next blank-separated word of `text` from `pos` on.
std::string_view NextWord(std::string_view text, size_t& pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    const size_t start = pos;
    while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') ++pos;
    return text.substr(start, pos - start);
}

// A count or size: decimal digits only, at most `max`.
bool ReadNumber(std::string_view word, int64_t max, int64_t& out) {
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
    return ec == std::errc() && end == word.data() + word.size() && out <= max;
}

// The two numbers that open a STAT reply after "+OK" or a scan listing ("number size").
bool ReadPair(std::string_view text, int64_t firstMax, int64_t& first, int64_t& second) {
    size_t pos = 0;
    return ReadNumber(NextWord(text, pos), firstMax, first) && ReadNumber(NextWord(text, pos), INT64_MAX, second);
}

// What a listing (LIST, UIDL) may hold: a line of at most `lineBytes` for each of the `counted`
// messages a STAT of this session counted, and one more; a generous cap when none were counted.
int64_t ListingLimit(int64_t counted, int64_t lineBytes) {
    return counted > 0 ? std::max<int64_t>(kHeaderAnswerLimit, (counted + 1) * lineBytes) : kMessageAnswerLimit / 4;
}

std::string ProtocolError(const std::string& line) {
    return "Chyba protokolu serveru: počet nebo velikost zpráv mimo rozsah nebo nečitelné: " + line;
}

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
    listedNum_ = 0;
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

bool TPop3Client::ReadMultiLine(bool events, TCommandGuard& guard, int64_t limit) {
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
    std::string listingError;
    int64_t held = 0;
    while (true) {
        if (!ReadLine()) {
            ok = false;
            break;
        }
        if (line == ".") break;
        held += static_cast<int64_t>(line.size()) + 2;
        if (held > limit) {
            // The rest is not read: the session cannot go on and ends here.
            ok = Broken(TooLongAnswer(limit));
            break;
        }
        if (!line.empty() && line[0] == '.') lastResponse_.erase(0, 1);
        if (events) {
            fire(OnMessageLine);
            continue;
        }
        Display(line);
        int64_t number = 0, size = 0;
        if (!listingError.empty()) continue;
        if (!ReadPair(line, INT_MAX, number, size) || number == 0 || msgCount_ == INT_MAX ||
            msgSize_ > INT64_MAX - size) {
            listingError = ProtocolError(line);  // the answer is read to its end first
            continue;
        }
        ++msgCount_;
        msgSize_ += size;
    }
    if (ok && !listingError.empty()) {
        msgCount_ = 0;
        msgSize_ = 0;
        ok = Fail(listingError);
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
    listedNum_ = 0;
    if (!PrepareMessageCommand() || !Command("STAT")) return false;
    int64_t count = 0, size = 0;
    if (!ReadPair(std::string_view(lastResponse_).substr(3), INT_MAX, count, size))
        return Fail(ProtocolError(lastResponse_));
    msgCount_ = static_cast<int>(count);
    msgSize_ = size;
    return true;
}

bool TPop3Client::Top() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    if (!PrepareMessageCommand()) return false;
    if (!Command("TOP " + std::to_string(MsgNum) + " " + std::to_string(MsgLines < 0 ? 0 : MsgLines))) return false;
    return ReadMultiLine(true, guard, MsgLines <= 0 ? kHeaderAnswerLimit : MessageLimit());
}

bool TPop3Client::Retr() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    if (!PrepareMessageCommand() || !Command("RETR " + std::to_string(MsgNum))) return false;
    return ReadMultiLine(true, guard, MessageLimit());
}

bool TPop3Client::List() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    listedNum_ = 0;
    if (!PrepareMessageCommand()) return false;
    if (MsgNum > 0) {
        if (!Command("LIST " + std::to_string(MsgNum))) return false;
        int64_t number = 0, size = 0;
        if (!ReadPair(std::string_view(lastResponse_).substr(3), INT_MAX, number, size))
            return Fail(ProtocolError(lastResponse_));
        msgSize_ = size;
        listedNum_ = MsgNum;
        return true;
    }
    if (!Command("LIST")) return false;
    // A listing holds one short line per message ("number size", at most 32 bytes), each dealt
    // with as it arrives; one that runs on past the messages a STAT of this session counted (or
    // past a generous cap) ends the session.
    const int64_t limit = ListingLimit(msgCount_, 32);
    msgCount_ = 0;
    msgSize_ = 0;
    return ReadMultiLine(false, guard, limit);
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
        // "number id" lines up to the "." line; an id never begins with the dot. A line is at
        // most 70 characters of id after the number, one for each message the server counted
        // (when this session counted them): a listing beyond that ends the session rather than
        // the memory.
        const int maxNumber = msgCount_ > 0 ? msgCount_ : INT_MAX;
        const int64_t limit = ListingLimit(msgCount_, 84);
        int64_t held = 0;
        while (ReadLine()) {
            if (lastResponse_ == ".") return true;
            held += static_cast<int64_t>(lastResponse_.size()) + 2;
            if (held > limit) {
                uniqueIds_.clear();
                return Broken(TooLongAnswer(limit));
            }
            Display(lastResponse_);
            std::istringstream in(lastResponse_);
            long long number = 0;
            std::string id;
            if (in >> number >> id && number > 0 && number <= maxNumber) uniqueIds_[static_cast<int>(number)] = id;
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

int64_t TPop3Client::MessageLimit() const {
    if (listedNum_ == 0 || listedNum_ != MsgNum) return kMessageAnswerLimit;
    const int64_t size = msgSize_;
    return size > (INT64_MAX - kListedMargin) / 2 ? INT64_MAX : 2 * size + kListedMargin;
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
