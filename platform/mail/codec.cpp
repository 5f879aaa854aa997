#include "platform/mail/codec.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/mail/charset.h"

namespace zuv::mail {

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHex[] = "0123456789ABCDEF";

// Value of each base64 character, -1 for the rest.
struct TBase64Table {
    signed char value[256];
    TBase64Table() {
        for (signed char& v : value) v = -1;
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kBase64[i])] = static_cast<signed char>(i);
    }
};
const TBase64Table kBase64Values;

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of a parameter already parsed, or nullptr.
std::string* Param(THeaderParams& p, std::string_view name) {
    for (auto& [n, v] : p.params)
        if (n == name) return &v;
    return nullptr;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// ASCII letters in lower case; names and values of header fields are ASCII.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Decodes hexadecimal escapes introduced by `mark` ("%XX", "=XX"); with `underscoreBlank`,
// "_" stands for a blank (the Q encoding of header words). A mark without two hex digits
// after it stays as it is.
void AppendHexDecoded(std::string& out, std::string_view s, char mark, bool underscoreBlank) {
    out.reserve(out.size() + s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == mark && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else {
            out += underscoreBlank && s[i] == '_' ? ' ' : s[i];
        }
    }
}

std::string DecodeHexEscapes(std::string_view s, char mark, bool underscoreBlank = false) {
    std::string out;
    AppendHexDecoded(out, s, mark, underscoreBlank);
    return out;
}

// One encoded word "=?charset?enc?text?=" of a header value.
struct TWord {
    std::string_view charset;  // as written, without a language
    char enc = 0;              // 'B' or 'Q' in either case
    std::string_view text;
    size_t end = 0;  // where the word ends in the value

    // Appends the decoded bytes.
    void Decode(std::string& out) const {
        if (enc == 'B' || enc == 'b') TBase64Decoder().Feed(text, out);
        else AppendHexDecoded(out, text, '=', true);
    }
};

// The first place at or after a position where `find` succeeds, for positions that mostly
// grow: a result that still lies ahead is reused, so looking for encoded words all over a long
// header value costs one pass over it, not one pass per "=?".
template <typename Find>
class TForwardSearch {
public:
    TForwardSearch(std::string_view s, Find find) : s_(s), find_(find) {}
    size_t operator()(size_t at) {
        if (!searched_ || at < from_ || (found_ != std::string_view::npos && at > found_)) found_ = find_(s_, at);
        searched_ = true;
        from_ = at;
        return found_;
    }

private:
    std::string_view s_;
    Find find_;
    bool searched_ = false;
    size_t from_ = 0;
    size_t found_ = std::string_view::npos;
};

// Finds the encoded words "=?charset?enc?text?=" of one header value.
class TEncodedWords {
public:
    explicit TEncodedWords(std::string_view s) : s_(s) {}

    // Parses the word at `pos` (where "=?" stands).
    bool Parse(size_t pos, TWord& word) {
        size_t csEnd = question_(pos + 2);
        if (csEnd == std::string_view::npos || csEnd == pos + 2 || csEnd + 2 >= s_.size()) return false;
        char enc = s_[csEnd + 1];
        if (s_[csEnd + 2] != '?') return false;
        if (enc != 'B' && enc != 'b' && enc != 'Q' && enc != 'q') return false;
        size_t textEnd = terminator_(csEnd + 3);
        if (textEnd == std::string_view::npos) return false;
        // An encoded word holds no blank: not in its charset, nor in its text.
        size_t blank = blank_(pos);
        if (blank != std::string_view::npos && blank < textEnd) return false;
        std::string_view cs = s_.substr(pos + 2, csEnd - pos - 2);
        if (size_t star = cs.find('*'); star != std::string_view::npos) cs = cs.substr(0, star);  // language
        word.charset = cs;
        word.enc = enc;
        word.text = s_.substr(csEnd + 3, textEnd - csEnd - 3);
        word.end = textEnd + 2;
        return true;
    }

private:
    static size_t FindQuestion(std::string_view s, size_t at) { return s.find('?', at); }
    static size_t FindTerminator(std::string_view s, size_t at) { return s.find("?=", at); }
    static size_t FindBlank(std::string_view s, size_t at) {
        for (size_t i = at; i < s.size(); ++i)
            if (IsBlank(s[i])) return i;
        return std::string_view::npos;
    }

    std::string_view s_;
    TForwardSearch<size_t (*)(std::string_view, size_t)> question_{s_, FindQuestion};
    TForwardSearch<size_t (*)(std::string_view, size_t)> terminator_{s_, FindTerminator};
    TForwardSearch<size_t (*)(std::string_view, size_t)> blank_{s_, FindBlank};
};

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void TBase64Decoder::Feed(std::string_view text, std::string& out) {
    // Written into room made at the end, then cut to what was written.
    const size_t start = out.size();
    out.resize(start + text.size() * 3 / 4 + 1);
    char* const first = out.data() + start;
    char* dst = first;
    for (unsigned char c : text) {
        if (c == '=') {
            // Padding ends a run; a later run (joined chunks) starts afresh.
            bits_ = 0;
            count_ = 0;
            continue;
        }
        const int v = kBase64Values.value[c];
        if (v < 0) continue;
        bits_ = (bits_ << 6) | static_cast<unsigned>(v);
        count_ += 6;
        if (count_ >= 8) {
            count_ -= 8;
            *dst++ = static_cast<char>((bits_ >> count_) & 0xFF);
            bits_ &= (1u << count_) - 1;
        }
    }
    out.resize(start + static_cast<size_t>(dst - first));
}

std::string Base64Decode(std::string_view text) {
    std::string out;
    TBase64Decoder d;
    d.Feed(text, out);
    return out;
}

std::string QuotedPrintableDecodeLine(std::string_view line, bool& softBreak) {
    // Blanks at the end of an encoded line were added in transport and do not count.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    softBreak = !line.empty() && line.back() == '=';
    if (softBreak) line.remove_suffix(1);
    return DecodeHexEscapes(line, '=');
}

std::vector<std::string> QuotedPrintableEncodeLine(std::string_view line) {
    std::vector<std::string> out;
    std::string current;
    for (size_t i = 0; i < line.size(); ++i) {
        unsigned char c = line[i];
        bool last = i + 1 == line.size();
        std::string token;
        if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last)) {
            token = static_cast<char>(c);
        } else {
            token = {'=', kHex[c >> 4], kHex[c & 15]};
        }
        if (current.size() + token.size() > 75) {
            out.push_back(current + "=");
            current.clear();
        }
        current += token;
    }
    out.push_back(current);
    return out;
}

std::string DecodeHeaderValue(std::string_view raw) {
    std::string out;
    DecodeHeaderValue(raw, out);
    return out;
}

void DecodeHeaderValue(std::string_view raw, std::string& out) {
    out.clear();
    const bool folded = raw.find('\r') != std::string_view::npos || raw.find('\n') != std::string_view::npos;
    // Most values hold no encoded word and no folding: they are read as undeclared text.
    if (!folded && raw.find("=?") == std::string_view::npos) {
        AppendUtf8(out, raw, "");
        return;
    }
    // The line ends of folding go; a value without them is read where it stands.
    std::string flat;
    std::string_view s = raw;
    if (folded) {
        flat.reserve(raw.size());
        for (char c : raw)
            if (c != '\r' && c != '\n') flat += c;
        s = flat;
    }

    // Converted in order: plain text as undeclared text, a run of encoded words in their
    // charset. Adjacent words of one charset join into one run before conversion, so that a
    // character split between two words comes out whole.
    std::string runCharset, wordCharset, runBytes;
    bool inRun = false;
    auto flushRun = [&] {
        if (inRun) AppendUtf8(out, runBytes, runCharset);
        inRun = false;
        runBytes.clear();
    };
    TEncodedWords words(s);
    TWord word;
    size_t pos = 0, textFrom = 0;  // plain text not yet converted starts at textFrom
    while (pos < s.size()) {
        size_t k = s.find("=?", pos);
        if (k == std::string_view::npos) break;
        if (!words.Parse(k, word)) {
            pos = k + 2;  // not a word: plain text
            continue;
        }
        const std::string_view text = s.substr(textFrom, k - textFrom);
        // Blanks between two encoded words are not part of the text.
        if (!inRun || !Trim(text).empty()) {
            flushRun();
            if (!text.empty()) AppendUtf8(out, text, "");
        }
        wordCharset = NormalizeCharset(word.charset);
        if (!inRun || runCharset != wordCharset) {
            flushRun();
            inRun = true;
            runCharset.swap(wordCharset);
        }
        word.Decode(runBytes);
        pos = textFrom = word.end;
    }
    flushRun();
    if (textFrom < s.size()) AppendUtf8(out, s.substr(textFrom), "");
}

std::string EncodeHeaderText(std::string_view utf8, std::string_view charset) {
    bool plain = utf8.find("=?") == std::string_view::npos;
    for (unsigned char c : utf8)
        if ((c < 0x20 && c != '\t') || c >= 0x7F) plain = false;
    if (plain) return std::string(utf8);

    std::string cs = NormalizeCharset(charset);
    std::string bytes;
    if (cs.empty() || !FromUtf8(utf8, cs, bytes)) {
        cs = "utf-8";
        bytes.assign(utf8);
    }
    const bool utf = cs == "utf-8" || cs == "utf8";
    const size_t overhead = 7 + cs.size();  // "=?" cs "?B?" ... "?="
    const size_t room = overhead < 75 ? (75 - overhead) / 4 * 3 : 3;
    std::string out;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t n = std::min(room, bytes.size() - i);
        // A UTF-8 character is never split between two words.
        if (utf)
            while (n > 0 && i + n < bytes.size() && (static_cast<unsigned char>(bytes[i + n]) & 0xC0) == 0x80) --n;
        if (n == 0) n = std::min(room, bytes.size() - i);
        if (!out.empty()) out += "\r\n ";
        out += "=?" + cs + "?B?" + Base64Encode(std::string_view(bytes).substr(i, n)) + "?=";
        i += n;
    }
    return out;
}

std::string EncodeAddressHeader(std::string_view utf8, std::string_view charset) {
    size_t lt = utf8.rfind('<');
    if (lt == std::string_view::npos || utf8.find('>', lt) == std::string_view::npos)
        return EncodeHeaderText(utf8, charset);
    std::string_view name = Trim(utf8.substr(0, lt));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    std::string address(utf8.substr(lt));
    if (name.empty()) return address;
    std::string encoded = EncodeHeaderText(name, charset);
    if (encoded == name && name.find_first_of(",;:@<>()[]\"\\") != std::string_view::npos) {
        std::string quoted = "\"";
        for (char c : name) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        encoded = quoted + "\"";
    }
    return encoded + " " + address;
}

const std::string& THeaderParams::get(std::string_view name) const {
    static const std::string none;
    for (const auto& [n, v] : params)
        if (n == name) return v;
    return none;
}

THeaderParams ParseHeaderParams(std::string_view raw) {
    // Pieces split at ";" outside quoted strings; `at` moves past the piece taken.
    bool quoted = false;
    size_t at = 0;
    auto nextPiece = [&]() {
        const size_t start = at;
        for (; at < raw.size(); ++at) {
            char c = raw[at];
            if (quoted && c == '\\' && at + 1 < raw.size()) {
                ++at;
                continue;
            }
            if (c == '"') quoted = !quoted;
            if (c == ';' && !quoted) return raw.substr(start, at++ - start);
        }
        return raw.substr(start);
    };
    THeaderParams result;
    result.value = Lower(Trim(nextPiece()));

    struct TPiece {
        int index;
        bool extended;
        std::string text;
    };
    std::map<std::string, std::vector<TPiece>> extended;
    while (at < raw.size()) {
        std::string_view piece = Trim(nextPiece());
        size_t eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        std::string name = Lower(Trim(piece.substr(0, eq)));
        std::string_view v = Trim(piece.substr(eq + 1));
        std::string value;
        if (!v.empty() && v.front() == '"') {
            for (size_t i = 1; i < v.size() && v[i] != '"'; ++i) {
                if (v[i] == '\\' && i + 1 < v.size()) ++i;
                value += v[i];
            }
        } else {
            value.assign(v);
        }
        size_t star = name.find('*');
        if (star == std::string::npos) {
            // The first of two parameters of one name holds.
            if (!Param(result, name)) result.params.emplace_back(std::move(name), DecodeHeaderValue(value));
            continue;
        }
        // Extended or continued parameter: name*, name*N, name*N*.
        std::string base = name.substr(0, star);
        std::string rest = name.substr(star + 1);
        bool ext = !rest.empty() && rest.back() == '*';
        if (ext) rest.pop_back();
        int index = 0;
        if (rest.empty()) {
            ext = true;
        } else {
            if (!std::all_of(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
                rest.size() > 4)
                continue;
            index = std::stoi(rest);
        }
        extended[base].push_back({index, ext, value});
    }
    for (auto& [base, parts] : extended) {
        std::sort(parts.begin(), parts.end(), [](const TPiece& a, const TPiece& b) { return a.index < b.index; });
        std::string charset, bytes;
        for (size_t i = 0; i < parts.size(); ++i) {
            std::string_view text = parts[i].text;
            if (parts[i].extended && i == 0) {
                size_t q1 = text.find('\'');
                size_t q2 = q1 == std::string_view::npos ? q1 : text.find('\'', q1 + 1);
                if (q2 != std::string_view::npos) {
                    charset = NormalizeCharset(text.substr(0, q1));
                    text = text.substr(q2 + 1);
                }
            }
            bytes += parts[i].extended ? DecodeHexEscapes(text, '%') : std::string(text);
        }
        // The extended form holds over a plain parameter of the same name.
        if (std::string* v = Param(result, base)) *v = ToUtf8(bytes, charset);
        else result.params.emplace_back(base, ToUtf8(bytes, charset));
    }
    return result;
}

std::string AddressPart(std::string_view value) {
    size_t lt = value.find('<');
    if (lt != std::string_view::npos) {
        size_t gt = value.find('>', lt);
        if (gt != std::string_view::npos) return std::string(value.substr(lt + 1, gt - lt - 1));
    }
    return std::string(Trim(value));
}

std::string SafeFileName(std::string_view name) {
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string_view::npos) name = name.substr(cut + 1);
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) name = name.substr(2);
    std::string out;
    for (unsigned char c : name)
        if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
    if (out == "." || out == "..") out.clear();
    return out;
}

}  // namespace zuv::mail
