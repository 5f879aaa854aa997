/*
 * Sends mail over SMTP. Send checks the header, recipient and attachment values first, then
 * collects the body lines from OnGetData and converts them to the declared character set, falling
 * back to UTF-8. It then either reuses a session still open to the same Host and Port or opens one
 * with the greeting and HELO. Transaction issues MAIL FROM, RCPT TO and DATA, and Transfer streams
 * the headers, the body and the base64 attachments through a TDataWriter. idle_ marks a session
 * that has already carried a message, so a drop at its first command leads to one resend on a new
 * session.
 */
#include "platform/mail/smtp.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/base/clock.h"
#include "platform/mail/charset.h"
#include "platform/mail/codec.h"

namespace zuv {

namespace {

// CR, LF and NUL would end a command or header line early and let text of the message
// become commands or headers of its own.
bool HasLineBreak(const std::string& s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos; }

// A domain name of letters, digits and hyphens with at least two labels, or an address literal.
bool IsHeloName(const std::string& name) {
    // An address literal: only letters, digits, dots and colons between the brackets; "[]" fails
    // the size test.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        for (char c : name.substr(1, name.size() - 2))
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != ':') return false;
        return true;
    }
    if (name.empty() || name.size() > 253 || name.find('.') == std::string::npos) return false;
    size_t label = 0;
    // The loop runs one past the end so the last label is checked as if a dot followed it. name[i
    // - label] is the label's first character; "a-.b" fails at the dot because name[1] is '-'.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '.') {
            if (label == 0 || label > 63 || name[i - 1] == '-' || name[i - label] == '-') return false;
            label = 0;
            continue;
        }
        if (!std::isalnum(static_cast<unsigned char>(name[i])) && name[i] != '-') return false;
        ++label;
    }
    return true;
}

// "Mon, 2 Jan 2006 15:04:05 +0100" for the platform clock's local time.
std::string MailDate() {
    // mktime with tm_isdst -1 lets the C library decide daylight saving; localtime_r then yields
    // the weekday and tm_gmtoff (seconds east of UTC) for that local time.
    DateTimeParts p = DecodeDateTime(Now());
    std::tm local{};
    local.tm_year = p.year - 1900;
    local.tm_mon = p.month - 1;
    local.tm_mday = p.day;
    local.tm_hour = p.hour;
    local.tm_min = p.minute;
    local.tm_sec = p.second;
    local.tm_isdst = -1;
    std::time_t t = std::mktime(&local);
    std::tm check{};
    localtime_r(&t, &check);
    long offset = check.tm_gmtoff / 60;
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[64];
    // (p.month + 11) % 12 maps months 1..12 to indexes 0..11. The offset in minutes is printed as
    // a sign and the hours and minutes of its absolute value, so -330 gives "-0530".
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[check.tm_wday % 7], p.day,
                  months[(p.month + 11) % 12], p.year, p.hour, p.minute, p.second, offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

std::string Boundary() {
    // "=_" never occurs in quoted-printable or base64 text, so the boundary cannot clash.
    std::random_device rd;
    std::string b = "=_zuv_";
    static const char hex[] = "0123456789abcdef";
    // Each of the 24 characters takes the low four bits of one random_device value.
    for (int i = 0; i < 24; ++i) b += hex[rd() & 15];
    return b;
}

// Parameter value of a file name: quoted when it is plain ASCII, else the extended form.
std::string FileNameParam(const std::string& param, const std::string& name) {
    // Printable ASCII without a quote or backslash is quoted as is. Anything else gets the
    // extended utf-8'' form, where every byte other than letters, digits, '.', '-' and '_' becomes
    // %XX, so a space becomes "%20".
    bool plain = !name.empty();
    for (unsigned char c : name)
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') plain = false;
    if (plain) return param + "=\"" + name + "\"";
    static const char hex[] = "0123456789ABCDEF";
    std::string out = param + "*=utf-8''";
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') out += static_cast<char>(c);
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

// Collects the lines of DATA, with the transparency dot, and sends them in large pieces.
class TDataWriter {
public:
    explicit TDataWriter(std::function<bool(std::string_view)> send) : send_(std::move(send)) {}
    bool Line(std::string_view line) {
        // A leading dot is doubled so the server does not take the line for the end of DATA.
        if (!line.empty() && line[0] == '.') buffer_ += '.';
        buffer_.append(line);
        buffer_ += "\r\n";
        // Sends once the buffer reaches 64 KiB; whatever is left stays until Flush, which clears
        // the buffer even when the send fails.
        return buffer_.size() < 65536 || Flush();
    }
    bool Flush() {
        bool ok = buffer_.empty() || send_(buffer_);
        buffer_.clear();
        return ok;
    }

private:
    std::function<bool(std::string_view)> send_;
    std::string buffer_;
};

}  // namespace

TSmtpClient::TSmtpClient() : TMailSession("smtp") {}

TSmtpClient::~TSmtpClient() = default;

std::string TSmtpClient::HeloName() const {
    if (IsHeloName(SignOn)) return SignOn;
    char host[256] = {};
    // One byte is held back so the name stays NUL-terminated even if gethostname truncates it.
    if (gethostname(host, sizeof host - 1) == 0 && IsHeloName(host)) return host;
    std::string local = LocalAddress();
    if (local.empty()) local = "127.0.0.1";
    return local.find(':') != std::string::npos ? "[IPv6:" + local + "]" : "[" + local + "]";
}

// Lines with '-' after the code continue a reply; the code is taken from the last line. A line not
// opening with three digits ends the session.
bool TSmtpClient::ReadReply(int& code) {
    while (true) {
        if (!ReadLine()) return false;
        Display(lastResponse_);
        const std::string& r = lastResponse_;
        if (r.size() < 3 || !std::isdigit(static_cast<unsigned char>(r[0])) ||
            !std::isdigit(static_cast<unsigned char>(r[1])) || !std::isdigit(static_cast<unsigned char>(r[2])))
            return Broken("Neočekávaná odpověď serveru: " + r);
        if (r.size() > 3 && r[3] == '-') continue;  // more lines of the same reply
        code = std::stoi(r.substr(0, 3));
        return true;
    }
}

// An empty line sends nothing and only reads a reply, as the greeting needs. expectedClass is the
// first digit: 2 for 2xx, 3 for the 354 after DATA.
bool TSmtpClient::Command(const std::string& line, int expectedClass) {
    int code = 0;
    if (!line.empty() && !SendLine(line)) return false;
    if (!ReadReply(code)) return false;
    if (code / 100 != expectedClass) return Fail(lastResponse_);
    return true;
}

bool TSmtpClient::ConnectSession() {
    // An open session is ended first; the QUIT outcome is ignored and its error cleared.
    if (Connected()) {
        SendLine("QUIT");
        int code;
        ReadReply(code);
        CloseConnection();
        ClearError();
    }
    idle_ = false;
    if (!OpenConnection()) return false;
    // Remembered so that KeptSession notices when Host or Port change.
    sessionHost_ = Host;
    sessionPort_ = Port;
    if (!Command("", 2)) {
        CloseConnection();
        return false;
    }
    if (!Command("HELO " + HeloName(), 2)) {
        CloseConnection();
        return false;
    }
    return true;
}

bool TSmtpClient::Connect() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    return ConnectSession();
}

bool TSmtpClient::Send() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);

    for (const std::string* value : {&FromName, &HdrFrom, &HdrTo, &HdrSubject})
        if (HasLineBreak(*value)) return Fail("Záhlaví zprávy nesmí obsahovat konec řádku");
    // An extra header needs a colon and must not open with a space, which would make it a
    // continuation of the previous header.
    for (const std::string& h : ExtraHeaders)
        if (HasLineBreak(h) || h.find(':') == std::string::npos || h.front() == ' ' || h.front() == ':')
            return Fail("Záhlaví zprávy nesmí obsahovat konec řádku");
    for (const std::string& r : RcptName)
        if (HasLineBreak(r)) return Fail("Adresa příjemce nesmí obsahovat konec řádku");
    if (RcptName.empty()) return Fail("Není zadán příjemce zprávy");
    // Attachments are probed before anything is sent, so a missing file fails without a
    // transaction.
    for (const std::string& path : EmailFiles) {
        std::ifstream probe(path, std::ios::binary);
        if (!probe || std::filesystem::is_directory(path)) return Fail("Nelze přečíst přílohu " + path);
    }

    // The body, split into lines, in the declared set or else in UTF-8.
    std::vector<std::string> lines;
    bool more = true;
    // Calls OnGetData with n counting from 1; the call that clears `more` ends the body and its
    // line is dropped. CR, LF and CRLF all split, so "a\r\nb\nc" gives "a", "b", "c".
    for (int n = 1; OnGetData && more; ++n) {
        std::string line;
        OnGetData(n, line, more);
        if (!more) break;
        size_t start = 0;
        while (true) {
            size_t nl = line.find_first_of("\r\n", start);
            lines.push_back(line.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
            if (nl == std::string::npos) break;
            start = nl + (line.compare(nl, 2, "\r\n") == 0 ? 2 : 1);
        }
    }
    std::string charset = mail::NormalizeCharset(CharSet);
    // If any line fails to convert, every line goes out unconverted and the part is declared as
    // UTF-8.
    std::vector<std::string> encoded(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (charset.empty() || !mail::FromUtf8(lines[i], charset, encoded[i])) {
            charset = "utf-8";
            encoded = lines;
            break;
        }
    }

    // An open session to the same host and port that the peer has not closed is reused.
    if (!KeptSession() && !ConnectSession()) return false;
    // A session that has waited since its last message may have been dropped by the server
    // meanwhile (an idle time-out). That shows at the first command; the message is then sent
    // once more on a new session. Nothing of it had reached the server, so it arrives once.
    const bool kept = idle_;
    bool dropped = false;
    if (Transaction(encoded, charset, dropped)) return true;
    // An aborted send ends here: its closed session is no server's idle time-out.
    if (!kept || !dropped || Aborted()) return false;
    Display("Server ukončil nečinné spojení, nové připojení");
    CloseConnection();
    ClearError();
    if (!ConnectSession()) return false;
    return Transaction(encoded, charset, dropped);
}

bool TSmtpClient::KeptSession() {
    return Connected() && sessionHost_ == Host && sessionPort_ == Port && !PeerClosed();
}

bool TSmtpClient::Transaction(const std::vector<std::string>& encoded, const std::string& charset, bool& dropped) {
    // Whatever happens below, the session (if it stays open) waits for the next message.
    idle_ = true;
    // RSET's own failure would replace the error text, so the failure of the refused command is
    // kept and recorded again.
    auto failAndReset = [this]() {
        std::string why = ErrorMessage();
        if (Connected()) Command("RSET", 2);
        return Fail(why);
    };
    if (!Command("MAIL FROM:<" + mail::AddressPart(FromName) + ">", 2)) {
        // A broken connection or "421" (the server is closing the session) at the first command.
        dropped = !Connected() || lastResponse_.rfind("421", 0) == 0;
        if (dropped) {
            CloseConnection();
            return false;
        }
        return failAndReset();
    }
    for (const std::string& r : RcptName)
        if (!Command("RCPT TO:<" + mail::AddressPart(r) + ">", 2)) return failAndReset();
    if (!Command("DATA", 3)) return failAndReset();
    // Partway through DATA no RSET can be sent; closing the connection makes the server discard
    // the partial message.
    if (!Transfer(encoded, charset)) {
        // Without the closing dot the server drops what it received.
        std::string why = ErrorMessage();
        CloseConnection();
        return Fail(why);
    }
    // Sent with SendLine, so this lone dot is not doubled and ends the data.
    return Command(".", 2);
}

bool TSmtpClient::Transfer(const std::vector<std::string>& body, const std::string& charset) {
    Display("Odesílání zprávy");
    TDataWriter out([this](std::string_view data) { return SendRaw(data); });

    // All lines ASCII and at most 998 bytes: 7bit. Otherwise every line is quoted-printable and
    // may turn into several pieces.
    bool plain = true;
    for (const std::string& l : body)
        if (l.size() > 998 || !mail::IsAscii(l)) plain = false;
    const std::string textType = "Content-Type: text/plain; charset=\"" + charset + "\"";
    const std::string textEncoding =
        std::string("Content-Transfer-Encoding: ") + (plain ? "7bit" : "quoted-printable");
    auto writeBody = [&]() {
        for (const std::string& l : body) {
            if (plain) {
                if (!out.Line(l)) return false;
                continue;
            }
            for (const std::string& piece : mail::QuotedPrintableEncodeLine(l))
                if (!out.Line(piece)) return false;
        }
        return true;
    };

    bool ok = out.Line("From: " + mail::EncodeAddressHeader(HdrFrom, charset)) &&
              out.Line("To: " + mail::EncodeAddressHeader(HdrTo, charset)) &&
              out.Line("Subject: " + mail::EncodeHeaderText(HdrSubject, charset)) &&
              out.Line("Date: " + MailDate()) && out.Line("MIME-Version: 1.0");
    for (const std::string& h : ExtraHeaders) ok = ok && out.Line(h);
    if (!ok) return false;
    // Without attachments the message is a single text/plain part.
    if (EmailFiles.empty()) {
        ok = out.Line(textType) && out.Line(textEncoding) && out.Line("") && writeBody();
        return ok && out.Flush();
    }

    // Multipart: the text part first, then each file as an application/octet-stream part, all
    // separated by the random boundary.
    const std::string boundary = Boundary();
    ok = out.Line("Content-Type: multipart/mixed; boundary=\"" + boundary + "\"") && out.Line("") &&
         out.Line("--" + boundary) && out.Line(textType) && out.Line(textEncoding) && out.Line("") && writeBody();
    for (const std::string& path : EmailFiles) {
        if (!ok) return false;
        std::string name = std::filesystem::path(path).filename().string();
        ok = out.Line("--" + boundary) &&
             out.Line("Content-Type: application/octet-stream; " +
                      (mail::IsAscii(name) ? FileNameParam("name", name)
                                           : "name=\"" + mail::EncodeHeaderText(name, "utf-8") + "\"")) &&
             out.Line("Content-Transfer-Encoding: base64") &&
             out.Line("Content-Disposition: attachment; " + FileNameParam("filename", name)) && out.Line("");
        std::ifstream in(path, std::ios::binary);
        if (!in) return Fail("Nelze přečíst přílohu " + path);
        // The chunk is a multiple of 57 bytes, so every base64 line encodes 57 bytes (76
        // characters) and only the file's last line can be shorter.
        std::string chunk(57 * 1024, '\0');
        while (ok && in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            std::string_view got(chunk.data(), static_cast<size_t>(in.gcount()));
            for (size_t i = 0; ok && i < got.size(); i += 57) ok = out.Line(mail::Base64Encode(got.substr(i, 57)));
        }
        // End of file merely ends the loop; only bad() marks a read error.
        if (in.bad()) return Fail("Nelze přečíst přílohu " + path);
    }
    return ok && out.Line("--" + boundary + "--") && out.Flush();
}

bool TSmtpClient::Reset() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    if (!Connected()) return Fail("Spojení se serverem není otevřeno");
    return Command("RSET", 2);
}

// The connection is closed even when the server refuses QUIT.
bool TSmtpClient::Quit() {
    if (!BeginCommand()) return false;
    TCommandGuard guard(*this);
    if (!Connected()) return true;
    bool ok = Command("QUIT", 2);
    CloseConnection();
    return ok;
}

}  // namespace zuv
