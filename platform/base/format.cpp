/*
 * Formats dates and numbers and parses integers and floats according to one process-wide
 * TFormatSettings, read afresh on every call, so a change through FormatSettings() or
 * ResetFormatSettings() affects all later output. FormatDateTime walks a pattern and fills it from
 * DecodeDateTime. FormatFloat reads a digit pattern and takes its rounded digits from FixedDigits.
 * The Try parsers back StrToInt, StrToIntDef and StrToFloat. Case mapping decodes UTF-8, maps each
 * code point through fixed range rules and re-encodes it.
 */
#include <algorithm>
#include "platform/base/format.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zuv {

namespace {

TFormatSettings& Settings() {
    static TFormatSettings s;
    return s;
}

std::string Trim(const std::string& s) {
    // Any byte up to and including space, control characters among them, is stripped from both
    // ends; bytes above 0x7F stay.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string Pad2(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

const char* kShortDayNames[] = {"ne", "po", "út", "st", "čt", "pá", "so"};
const char* kLongDayNames[] = {"neděle", "pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota"};
const char* kShortMonthNames[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
const char* kLongMonthNames[] = {"leden", "únor", "březen", "duben", "květen", "červen",
                                 "červenec", "srpen", "září", "říjen", "listopad", "prosinec"};

// Decimal digits of |value| rounded to `decimals` places, half away from zero, computed on the
// value's 15 significant digits so that binary noise (0.285 held as 0.28499999…) does not
// decide the rounding.
std::string FixedDigits(double value, int decimals) {
    char sig[64];
    // Fifteen significant digits: 0.285 prints as 2.85000000000000e-01, giving mant
    // "285000000000000" and exp10 -1.
    std::snprintf(sig, sizeof sig, "%.14e", std::fabs(value));  // d.dddddddddddddde±XX
    std::string mant;
    mant += sig[0];
    mant.append(sig + 2, 14);
    const int exp10 = std::atoi(std::strchr(sig, 'e') + 1);
    // Number = 0.mant × 10^(exp10+1): place digits in a wide fixed buffer.
    const int intDigits = exp10 + 1;
    std::string digits;  // integer part then `decimals` fraction digits, before rounding
    int pointPos;        // index in `all` where the fraction starts
    std::string all;
    if (intDigits > 0) {
        if (static_cast<int>(mant.size()) < intDigits) mant.append(intDigits - mant.size(), '0');
        all = mant;
        pointPos = intDigits;
    } else {
        // For a value below 1 a single 0 goes before the point and -intDigits zeros after it, so
        // 0.285 becomes "0285000…" with pointPos 1.
        all = std::string(-intDigits, '0') + mant;
        all.insert(0, "0");
        pointPos = 1;
    }
    const int need = pointPos + decimals;
    // At least one digit beyond the kept ones must exist, since it decides the rounding.
    if (static_cast<int>(all.size()) < need + 1) all.append(need + 1 - all.size(), '0');
    const bool roundUp = all[need] >= '5';
    all.resize(need);
    // The carry runs leftward through 9s and prepends a 1 if it passes the first digit: 9.995 to
    // two places gives "999", carries to "000", becomes "1000" with pointPos 2, hence "10.00";
    // 0.285 ends as "029", returned as "0.29".
    if (roundUp) {
        int i = need - 1;
        while (i >= 0) {
            if (all[i] == '9') {
                all[i] = '0';
                --i;
            } else {
                ++all[i];
                break;
            }
        }
        if (i < 0) {
            all.insert(0, "1");
            ++pointPos;
        }
    }
    std::string intPart = all.substr(0, pointPos);
    while (intPart.size() > 1 && intPart[0] == '0') intPart.erase(0, 1);
    return intPart + (decimals > 0 ? "." + all.substr(pointPos) : "");
}

}  // namespace

TFormatSettings& FormatSettings() { return Settings(); }

void ResetFormatSettings() { Settings() = TFormatSettings{}; }

std::string FormatDateTime(const std::string& format, TDateTime value) {
    const DateTimeParts p = DecodeDateTime(value);
    const TFormatSettings& fs = Settings();
    std::string out;
    bool lastWasHour = false;
    size_t i = 0;
    // Counts the run of letter c starting at i in either case, since c ^ 0x20 is the other case of
    // an ASCII letter; the run is not consumed here.
    auto count = [&](char c) {
        size_t n = 0;
        while (i + n < format.size() && (format[i + n] == c || format[i + n] == (c ^ 0x20))) ++n;
        return n;
    };
    while (i < format.size()) {
        const char c = format[i];
        const char lc = static_cast<char>(c | 0x20);
        if (c == '\'' || c == '"') {
            // Quoted text is copied without its quotes; an unclosed quote takes the rest of the
            // pattern literally.
            const size_t end = format.find(c, i + 1);
            const size_t stop = end == std::string::npos ? format.size() : end;
            out += format.substr(i + 1, stop - i - 1);
            i = stop == format.size() ? stop : stop + 1;
            continue;
        }
        if (c == '/') { out += fs.DateSeparator; ++i; continue; }
        if (c == ':') { out += fs.TimeSeparator; ++i; continue; }
        // 'c' is the short date, followed by the long time only when the time of day is not
        // exactly midnight.
        if (lc == 'c' ) {
            out += FormatDateTime(fs.ShortDateFormat, value);
            if (p.hour || p.minute || p.second || p.msec) out += " " + FormatDateTime(fs.LongTimeFormat, value);
            ++i;
            continue;
        }
        // Only a doubled t means the long time; a single t falls through and is copied as itself.
        if (lc == 't' && i + 1 < format.size() && (format[i + 1] | 0x20) == 't') {
            out += FormatDateTime(fs.LongTimeFormat, value);
            i += 2;
            continue;
        }
        if (lc == 'd') {
            size_t n = count('d');
            i += n;
            const int dow = DayOfWeek(value) - 1;
            // d, dd, ddd and dddd give the day, the padded day, the short and the long weekday
            // name, and five or more give the whole short date; DayOfWeek's 1 = Sunday becomes
            // index 0 of the name tables.
            if (n == 1) out += std::to_string(p.day);
            else if (n == 2) out += Pad2(p.day);
            else if (n == 3) out += kShortDayNames[dow];
            else if (n == 4) out += kLongDayNames[dow];
            else out += FormatDateTime(fs.ShortDateFormat, value);
            lastWasHour = false;
            continue;
        }
        if (lc == 'y') {
            size_t n = count('y');
            i += n;
            // One or two y give the last two digits padded (2005 gives 05); three or more give the
            // full year.
            out += n <= 2 ? Pad2(p.year % 100) : std::to_string(p.year);
            lastWasHour = false;
            continue;
        }
        if (lc == 'h') {
            size_t n = count('h');
            i += n;
            out += n == 1 ? std::to_string(p.hour) : Pad2(p.hour);
            // Remembered so that an m run after an h run means minutes; ':' and other literal
            // characters leave the flag as it is, so "hh:mm" prints minutes while "dd.mm" prints
            // the month.
            lastWasHour = true;
            continue;
        }
        if (lc == 'n' || (lc == 'm' && lastWasHour)) {
            size_t n = count(lc);
            i += n;
            out += n == 1 ? std::to_string(p.minute) : Pad2(p.minute);
            lastWasHour = false;
            continue;
        }
        if (lc == 'm') {
            size_t n = count('m');
            i += n;
            // m to mmmm give the month number, the padded number, the short name and the long
            // name.
            if (n == 1) out += std::to_string(p.month);
            else if (n == 2) out += Pad2(p.month);
            else if (n == 3) out += kShortMonthNames[p.month - 1];
            else out += kLongMonthNames[p.month - 1];
            continue;
        }
        if (lc == 's') {
            size_t n = count('s');
            i += n;
            out += n == 1 ? std::to_string(p.second) : Pad2(p.second);
            continue;
        }
        if (lc == 'z') {
            size_t n = count('z');
            i += n;
            char buf[8];
            // Three or more z pad the milliseconds to three digits (5 gives 005); one or two print
            // them unpadded.
            std::snprintf(buf, sizeof buf, n >= 3 ? "%03d" : "%d", p.msec);
            out += buf;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

std::string DateToStr(TDateTime value) { return FormatDateTime(Settings().ShortDateFormat, value); }

std::string TimeToStr(TDateTime value) { return FormatDateTime(Settings().LongTimeFormat, value); }

std::string DateTimeToStr(TDateTime value) { return FormatDateTime("c", value); }

std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buf[64];
    // %.15G keeps 15 significant digits, drops trailing zeros and switches to exponent form for
    // very large or very small values.
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string s = buf;
    const size_t e = s.find('E');
    if (e != std::string::npos) {
        // Keep the form library's exponent shape: 1,5E20, 1E-7.
        std::string mant = s.substr(0, e);
        // The exponent is rewritten without leading zeros: printf's 1E-07 becomes 1E-7.
        int ex = std::atoi(s.c_str() + e + 1);
        s = mant + "E" + (ex < 0 ? "-" : "+") + std::to_string(std::abs(ex));
    }
    for (char& c : s)
        if (c == '.') c = Settings().DecimalSeparator;
    return s;
}

std::string FormatFloat(const std::string& pattern, double value) {
    // Only the first section of a pattern is honoured; literal text outside the digit
    // placeholders is kept where it stands.
    const size_t first = pattern.find_first_of("0#");
    if (first == std::string::npos) return pattern;
    // Everything between the first and last placeholder forms the body; a ',' anywhere in it
    // switches on grouping and the first '.' splits integer from fraction digits.
    size_t last = pattern.find_last_of("0#");
    std::string prefix = pattern.substr(0, first);
    std::string suffix = pattern.substr(last + 1);
    std::string body = pattern.substr(first, last - first + 1);
    const size_t dot = body.find('.');
    const bool group = body.find(',') != std::string::npos;
    std::string intSpec = dot == std::string::npos ? body : body.substr(0, dot);
    std::string fracSpec = dot == std::string::npos ? "" : body.substr(dot + 1);
    int minInt = 0;
    // Each 0 in the integer part demands a digit and # only allows one, so the count of 0s is the
    // minimum width.
    for (char c : intSpec) if (c == '0') ++minInt;
    int minFrac = 0, maxFrac = 0;
    for (char c : fracSpec) {
        // In the fraction each 0 is a fixed digit and each # an optional one; rounding uses their
        // total.
        if (c == '0') { ++minFrac; ++maxFrac; }
        else if (c == '#') ++maxFrac;
    }
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    std::string digits = FixedDigits(value, maxFrac);
    std::string ip = digits, fp;
    if (const size_t d = digits.find('.'); d != std::string::npos) {
        ip = digits.substr(0, d);
        fp = digits.substr(d + 1);
    }
    while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
    // With no required integer digit a lone zero is dropped, so "#.##" with 0.5 yields just the
    // decimal separator and 5.
    if (ip == "0" && minInt == 0) ip.clear();
    while (static_cast<int>(ip.size()) < minInt) ip.insert(0, "0");
    if (group && Settings().ThousandSeparator) {
        std::string g;
        int n = 0;
        // Walks from the right, putting a separator before every third digit except in front of
        // the first one: 1234567 becomes 1,234,567 when ',' is the separator.
        for (size_t k = ip.size(); k-- > 0;) {
            g.insert(g.begin(), ip[k]);
            if (++n % 3 == 0 && k > 0) g.insert(g.begin(), Settings().ThousandSeparator);
        }
        ip = g;
    }
    std::string out = ip;
    if (!fp.empty()) out += Settings().DecimalSeparator + fp;
    // An empty result, such as 0 under "#", is shown as a single 0.
    if (out.empty()) out = "0";
    bool zero = true;
    for (char c : out) if (c >= '1' && c <= '9') zero = false;
    // The minus sign is added only if a nonzero digit survived rounding, so -0.001 under "0.00"
    // prints 0.00.
    if (value < 0 && !zero) out.insert(0, "-");
    return prefix + out + suffix;
}

bool TryStrToInt(const std::string& text, int& out) {
    std::string s = Trim(text);
    if (s.empty()) return false;
    bool neg = false;
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') {
        neg = s[i] == '-';
        ++i;
    }
    int base = 10;
    // Both $ and 0x select hexadecimal after an optional sign; a sign or prefix with no digits
    // after it fails.
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    unsigned long long v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
        // Checked after every digit, so the accumulator never grows past 32 bits plus one digit
        // and cannot overflow.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (base == 16) {
        // Hexadecimal text covers the full 32-bit pattern ($FFFFFFFF is -1).
        const auto u = static_cast<uint32_t>(v);
        int32_t r = static_cast<int32_t>(u);
        // The negated smallest integer ("-$80000000") is out of range.
        if (neg && r == INT32_MIN) return false;
        // A sign on hex text negates the 32-bit pattern, so "-$1" gives -1.
        out = neg ? -r : r;
        return true;
    }
    if (neg) {
        // A negative decimal may reach 2147483648, which becomes INT_MIN; a positive one stops at
        // 2147483647.
        if (v > 2147483648ull) return false;
        out = static_cast<int>(-static_cast<long long>(v));
    } else {
        if (v > 2147483647ull) return false;
        out = static_cast<int>(v);
    }
    return true;
}

int StrToInt(const std::string& text) {
    int v;
    if (!TryStrToInt(text, v)) throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

int StrToIntDef(const std::string& text, int def) {
    int v;
    return TryStrToInt(text, v) ? v : def;
}

bool TryStrToFloat(const std::string& text, double& out) {
    std::string s = Trim(text);
    if (s.empty()) return false;
    std::string c;
    const char sep = Settings().DecimalSeparator;
    bool seenDigit = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char ch = s[i];
        // The settings' separator becomes the '.' strtod expects, and a literal '.' is refused
        // when the separator is something else, so with ',' "1.5" fails and "1,5" parses.
        if (ch == sep) ch = '.';
        else if (ch == '.' && sep != '.') return false;
        if (ch >= '0' && ch <= '9') seenDigit = true;
        else if (!(ch == '.' || ch == '+' || ch == '-' || ch == 'e' || ch == 'E')) return false;
        c += ch;
    }
    if (!seenDigit) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(c.c_str(), &end);
    // strtod must consume everything, so "1e" or "1-2" fails, and a value out of range (ERANGE) is
    // refused.
    if (!end || *end != '\0' || errno == ERANGE) return false;
    out = v;
    return true;
}

double StrToFloat(const std::string& text) {
    double v;
    if (!TryStrToFloat(text, v)) throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}

std::string IntToStr(long long value) { return std::to_string(value); }

namespace {

// UTF-8 decoding of one character; invalid bytes pass through as themselves.
bool DecodeUtf8(const std::string& s, size_t& i, char32_t& cp, size_t& len) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) { cp = b0; len = 1; return true; }
    // The lead byte gives the length, 110xxxxx two bytes, 1110xxxx three, 11110xxx four; a stray
    // continuation byte or a sequence cut off by the end of the text is treated as one invalid
    // byte.
    int n = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) { len = 1; return false; }
    // 0x7F >> n keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    cp = b0 & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // A missing continuation byte makes only the lead byte invalid; decoding resumes at the
        // next byte.
        if ((b & 0xC0) != 0x80) { len = 1; return false; }
        cp = (cp << 6) | (b & 0x3F);
    }
    len = n;
    return true;
}

void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

char32_t ToUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // Codes 0xE0 to 0xFE, except 0xF7, sit 32 above their capitals as ASCII does; 0xFF maps
    // outside that block to 0x178.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    // In these ranges capitals are the even codes, so an odd code drops by one (0x10D gives
    // 0x10C).
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
    // Here capitals are the odd codes, so an even code drops by one (0x17E gives 0x17D).
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

char32_t ToLower(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    // The inverse pairing: an even capital rises by one here, an odd one in the next ranges.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c : c + 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

template <typename F>
std::string MapCase(const std::string& text, F f) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        size_t len;
        // Bytes that do not decode are copied as they are, so mapping never alters text it cannot
        // read.
        if (DecodeUtf8(text, i, cp, len)) EncodeUtf8(f(cp), out);
        else out += text[i];
        i += len;
    }
    return out;
}

}  // namespace

std::string AnsiUpperCase(const std::string& text) {
    // Plain ASCII, the common case of names and addresses, needs no character decoding.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out = text;
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    return MapCase(text, ToUpper);
}

std::string AnsiLowerCase(const std::string& text) { return MapCase(text, ToLower); }

bool AnsiSameText(const std::string& a, const std::string& b) {
    // Both sides are upper-cased, so characters ToUpper leaves alone must match exactly.
    return AnsiUpperCase(a) == AnsiUpperCase(b);
}

std::string Utf8Cut(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

}  // namespace zuv
