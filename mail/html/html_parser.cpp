#include "mail/html/html_parser.h"

#include <array>
#include <cctype>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/mail/charset.h"

namespace zuv {

namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The named references the decoder knows, each with the numeric reference it stands for:
// the four of markup, then the ISO 8859-1 entities of HTML 4 in code order (160 to 255).
const std::array<const char*, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The code a named reference ("amp", "nbsp", ...) stands for; nothing when it is not known.
std::optional<int> NamedEntityCode(std::string_view name) {
    static const std::unordered_map<std::string_view, int> table = [] {
        std::unordered_map<std::string_view, int> t{{"quot", 34}, {"amp", 38}, {"lt", 60}, {"gt", 62}};
        for (size_t i = 0; i < kLatin1Names.size(); ++i) t.emplace(kLatin1Names[i], static_cast<int>(160 + i));
        return t;
    }();
    const auto it = table.find(name);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// The character a code from 0 to 255 stands for: control codes and the no-break space are
// blanks, the rest the code page's character as UTF-8.
const std::string& NumericChar(int code) {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int c = 0; c < 256; ++c) {
            if (c < 32 || c == 160) t[c] = " ";
            else if (c < 128) t[c] = std::string(1, static_cast<char>(c));
            else t[c] = mail::ToUtf8(std::string(1, static_cast<char>(c)), "windows-1250");
        }
        return t;
    }();
    return table[static_cast<size_t>(code)];
}

// The number of a numeric reference's digits: hexadecimal after "x", decimal otherwise, at
// most three characters; nothing when it is no number.
std::optional<int> ReadReferenceNumber(std::string_view rest) {
    if (rest.empty() || rest.size() > 3) return std::nullopt;
    int base = 10;
    if (rest[0] == 'x' || rest[0] == 'X') {
        base = 16;
        rest.remove_prefix(1);
    }
    bool negative = false;
    if (base == 10 && !rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) return std::nullopt;
    int value = 0;
    for (char c : rest) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c))) digit = std::tolower(c) - 'a' + 10;
        else return std::nullopt;
        value = value * base + digit;
    }
    return negative ? -value : value;
}

}  // namespace

std::string DecodeCharacterReferences(const std::string& s) {
    // One pass from the start: what a reference stands for is never read again.
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const size_t amp = s.find('&', i);
        if (amp == std::string::npos) {
            out.append(s, i, std::string::npos);
            break;
        }
        out.append(s, i, amp - i);
        i = amp;
        // Collect the reference up to its ";" or blank; another "&" starts a new one.
        size_t end = i + 1;
        while (end < s.size() && s[end] != ';' && s[end] != ' ' && s[end] != '&') ++end;
        if (end >= s.size()) {  // not ended before the text ends: stays as it is
            out.append(s, i, std::string::npos);
            break;
        }
        if (s[end] == '&') {
            out.append(s, i, end - i);
            i = end;
            continue;
        }
        const std::string_view ref = std::string_view(s).substr(i, end - i + 1);
        std::optional<int> code;
        if (ref.size() >= 3 && ref[1] == '#') {
            code = ReadReferenceNumber(ref.substr(2, ref.size() - 3));
            // No number, too long or out of range: left as it stands.
            if (code && (*code < 0 || *code > 255)) code.reset();
        } else if (ref.back() == ';') {
            code = NamedEntityCode(ref.substr(1, ref.size() - 2));
        }
        if (code) {
            out += NumericChar(*code);
            i = end + 1;
        } else {
            out += '&';
            ++i;
        }
    }
    return out;
}

void THTMLParam::SetText(const std::string& text) {
    Source = text;
    Value.clear();
    const size_t eq = text.find('=');
    std::string key = text;
    if (eq != std::string::npos) {
        Value = text.substr(eq + 1);
        if (Value.size() >= 2 && Value.front() == '"' && Value.back() == '"') Value = Value.substr(1, Value.size() - 2);
        key = text.substr(0, eq);
    }
    Name = Upper(key);
}

void THTMLTag::SetText(const std::string& text) {
    Source = text;
    Params.clear();
    size_t pos = text.find(' ');
    if (pos == std::string::npos) pos = text.size();
    Name = Upper(std::string_view(text).substr(0, pos));
    while (pos < text.size()) {
        std::string param;
        bool quoted = false;
        while (pos < text.size() && (text[pos] != ' ' || quoted)) {
            if (text[pos] == '"') quoted = !quoted;
            param += text[pos++];
        }
        if (pos < text.size()) ++pos;  // the one blank that separates
        if (!param.empty()) {
            THTMLParam p;
            p.SetText(param);
            Params.push_back(std::move(p));
        }
    }
}

void THTMLText::SetText(const std::string& text) {
    Source = text;
    std::string t;
    t.reserve(text.size());
    for (char c : text) {
        if (c == '\n') c = ' ';
        if (c == ' ' && !t.empty() && t.back() == ' ') continue;
        t += c;
    }
    Text = DecodeCharacterReferences(t);
}

void THTMLParser::FlushText() {
    if (inTag_ || textBuffer_.empty()) return;
    auto text = std::make_unique<THTMLText>();
    text->SetText(textBuffer_);
    Elements.push_back(std::move(text));
    textBuffer_.clear();
}

void THTMLParser::FlushTag() {
    inTag_ = false;
    auto tag = std::make_unique<THTMLTag>();
    tag->SetText(tagBuffer_);
    Elements.push_back(std::move(tag));
    tagBuffer_.clear();
}

void THTMLParser::Execute() {
    textBuffer_.clear();
    tagBuffer_.clear();
    inTag_ = false;
    for (const std::string& line : Lines) {
        for (char c : line) {
            if (c == '<') {
                FlushText();
                inTag_ = true;
            } else if (c == '>') {
                FlushTag();
            } else if (inTag_) {
                tagBuffer_ += c;
            } else {
                textBuffer_ += c;
            }
        }
        if (!inTag_ && !textBuffer_.empty()) textBuffer_ += '\n';
    }
    if (inTag_ && !tagBuffer_.empty()) FlushTag();
    FlushText();
}

}  // namespace zuv
