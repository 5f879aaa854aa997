#include "platform/mail/charset.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace zuv::mail {

namespace {

const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The iconv descriptor of one pair of sets, opened once per thread and kept: opening one
// costs more than converting a header. A name iconv does not know is remembered as such.
iconv_t Descriptor(const std::string& to, const std::string& from) {
    // Closed with the thread, so that nothing of them is left unreleased.
    struct TOpen : std::map<std::pair<std::string, std::string>, iconv_t> {
        ~TOpen() {
            for (auto& [pair, cd] : *this)
                if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    thread_local TOpen open;
    // Headers of one message mostly use one set again and again.
    thread_local const TOpen::value_type* last = nullptr;
    if (last && last->first.second == from && last->first.first == to) return last->second;
    auto [it, added] = open.try_emplace({to, from}, reinterpret_cast<iconv_t>(-1));
    if (added) it->second = iconv_open(to.c_str(), from.c_str());
    last = &*it;
    return it->second;
}

// One conversion over the pair's descriptor, which starts from its initial state.
class TConverter {
public:
    TConverter(const std::string& to, const std::string& from) : cd_(Descriptor(to, from)) {
        if (ok()) iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts the whole input, appended to `out`. An invalid or incomplete input sequence
    // either stops the conversion (returns false) or, with `replace`, becomes U+FFFD and one
    // byte is skipped.
    bool run(std::string_view in, std::string& out, bool replace) {
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            int err = errno;
            out.append(buffer, dst - buffer);
            if (r != static_cast<size_t>(-1) || err == E2BIG) continue;
            if (!replace || (err != EILSEQ && err != EINVAL)) return false;
            out += kReplacement;
            ++src;
            --srcLeft;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        while (true) {  // the closing shift sequence, if the set has one
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            if (r == static_cast<size_t>(-1) && errno == E2BIG) continue;
            return true;
        }
    }

private:
    iconv_t cd_;
};

bool IsUnlabelled(std::string_view cs) {
    return cs.empty() || cs == "us-ascii" || cs == "ascii" || cs == "us_ascii" || cs == "ansi_x3.4-1968";
}

bool IsUtf8Name(std::string_view cs) { return cs == "utf-8" || cs == "utf8"; }

// Sets whose bytes below 0x80 are ASCII, so that ASCII text needs no conversion. Others
// (UTF-7, the ISO-2022 family, HZ, UTF-16, EBCDIC…) give ASCII bytes meanings of their own.
bool IsAsciiCompatible(std::string_view cs) {
    auto starts = [&cs](std::string_view p) { return cs.substr(0, p.size()) == p; };
    return IsUnlabelled(cs) || IsUtf8Name(cs) || starts("iso-8859-") || starts("iso8859-") ||
           starts("iso_8859-") || starts("windows-125") || starts("cp125") || starts("koi8-");
}

// UTF-8 with every ill-formed sequence replaced by U+FFFD: a lead byte and the continuation
// bytes that may follow it up to the first that may not (that one starts anew), as the Unicode
// standard's maximal subparts. Overlong forms, surrogates, code points above U+10FFFF and
// 5- and 6-byte forms are ill-formed.
void AppendReplacingInvalidUtf8(std::string& out, std::string_view s) {
    out.reserve(out.size() + s.size() + 8);
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        int need = 0;
        unsigned char lower = 0x80, upper = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            if (c == 0xE0) lower = 0xA0;
            if (c == 0xED) upper = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            if (c == 0xF0) lower = 0x90;
            if (c == 0xF4) upper = 0x8F;
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool whole = true;
        for (int k = 0; k < need; ++k, ++j) {
            const auto cc = j < n ? static_cast<unsigned char>(s[j]) : 0;
            if (j >= n || cc < lower || cc > upper) {
                whole = false;
                break;
            }
            lower = 0x80;
            upper = 0xBF;
        }
        if (whole) out.append(s.substr(i, j - i));
        else out += kReplacement;
        i = j;
    }
}

// Text as valid UTF-8, appended: valid text as it is, ill-formed sequences replaced.
void AppendUtf8Checked(std::string& out, std::string_view text) {
    if (IsValidUtf8(text)) out.append(text);
    else AppendReplacingInvalidUtf8(out, text);
}

// The UTF-8 of every byte of a set with one byte per character (U+FFFD where the set has no
// character), made once through iconv: for the many short headers of a check a table is
// quicker than the converter and gives the same text.
struct TByteTable {
    char utf8[256][4];
    unsigned char size[256];
};

// Sets known to map each byte on its own, without state (windows-1258 composes characters).
bool IsSingleByteFamily(std::string_view cs) {
    auto starts = [&cs](std::string_view p) { return cs.substr(0, p.size()) == p; };
    if (cs == "windows-1258" || cs == "cp1258") return false;
    return starts("iso-8859-") || starts("iso8859-") || starts("iso_8859-") || starts("windows-125") ||
           starts("cp125") || starts("koi8-");
}

std::unique_ptr<TByteTable> MakeByteTable(const std::string& cs) {
    if (!IsSingleByteFamily(cs)) return nullptr;
    iconv_t cd = Descriptor("UTF-8", cs);
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    auto table = std::make_unique<TByteTable>();
    for (int b = 0; b < 256; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        char* src = &in;
        size_t srcLeft = 1;
        char buffer[16];
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int err = errno;
        std::string_view text(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1)) {
            // A byte the set does not have; anything else means the set is not what it seemed.
            if (err != EILSEQ || !text.empty()) return nullptr;
            text = kReplacement;
        } else if (srcLeft != 0 || text.empty() || text.size() > 4 || !IsValidUtf8(text) ||
                   iconv(cd, nullptr, nullptr, &dst, &dstLeft) != 0 || dst != buffer + text.size()) {
            return nullptr;
        }
        std::memcpy(table->utf8[b], text.data(), text.size());
        table->size[b] = static_cast<unsigned char>(text.size());
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return table;
}

// The table of a set (a normalized name); nullptr for a set without one.
const TByteTable* ByteTable(std::string_view cs) {
    using TTables = std::map<std::string, std::unique_ptr<TByteTable>, std::less<>>;
    thread_local TTables tables;
    thread_local const TTables::value_type* last = nullptr;
    if (last && last->first == cs) return last->second.get();
    auto it = tables.find(cs);
    if (it == tables.end()) {
        std::string name(cs);
        auto table = MakeByteTable(name);
        it = tables.emplace(std::move(name), std::move(table)).first;
    }
    last = &*it;
    return it->second.get();
}

void AppendThroughTable(std::string& out, std::string_view bytes, const TByteTable& table) {
    const size_t start = out.size();
    out.resize(start + bytes.size() * 4);
    char* dst = out.data() + start;
    for (unsigned char c : bytes) {
        std::memcpy(dst, table.utf8[c], 4);
        dst += table.size[c];
    }
    out.resize(static_cast<size_t>(dst - out.data()));
}

void AppendWindows1250(std::string& out, std::string_view bytes) {
    if (const TByteTable* table = ByteTable("windows-1250")) {
        AppendThroughTable(out, bytes, *table);
        return;
    }
    const size_t start = out.size();
    TConverter conv("UTF-8", "WINDOWS-1250");
    if (conv.ok() && conv.run(bytes, out, true)) return;
    // No converter at all: keep the ASCII and mark the rest.
    out.resize(start);
    for (unsigned char c : bytes) {
        if (c < 0x80) out += static_cast<char>(c);
        else out += kReplacement;
    }
}

// The charset name as NormalizeCharset gives it, without a copy when it is one already.
std::string_view NormalizedName(std::string_view name, std::string& storage) {
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '"' || c == '\'' || (c >= 'A' && c <= 'Z') ||
            static_cast<unsigned char>(c) >= 0x80) {
            storage = NormalizeCharset(name);
            return storage;
        }
    }
    return name;
}

}  // namespace

bool IsAscii(std::string_view bytes) {
    for (unsigned char c : bytes)
        if (c >= 0x80) return false;
    return true;
}

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned min;
        unsigned cp;
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07, min = 0x10000;
        else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

std::string NormalizeCharset(std::string_view name) {
    size_t b = 0, e = name.size();
    auto junk = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
    while (b < e && junk(name[b])) ++b;
    while (e > b && junk(name[e - 1])) --e;
    std::string out(name.substr(b, e - b));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        else if (static_cast<unsigned char>(c) >= 0x80) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

void AppendUtf8(std::string& out, std::string_view bytes, std::string_view charset) {
    std::string storage;
    const std::string_view cs = NormalizedName(charset, storage);
    if (IsAsciiCompatible(cs) && IsAscii(bytes)) {
        out.append(bytes);
        return;
    }
    if (IsUtf8Name(cs)) {
        // Checked here, not by the converter, which lets 5- and 6-byte forms and code points
        // above U+10FFFF through.
        AppendUtf8Checked(out, bytes);
        return;
    }
    if (IsUnlabelled(cs)) {
        if (IsValidUtf8(bytes)) out.append(bytes);
        else AppendWindows1250(out, bytes);
        return;
    }
    if (const TByteTable* table = ByteTable(cs)) {
        AppendThroughTable(out, bytes, *table);
        return;
    }
    TConverter conv("UTF-8", std::string(cs));
    const size_t start = out.size();
    if (conv.ok() && conv.run(bytes, out, true)) {
        // Whatever the converter let through must still come out as valid UTF-8.
        if (!IsValidUtf8(std::string_view(out).substr(start))) {
            const std::string converted = out.substr(start);
            out.resize(start);
            AppendReplacingInvalidUtf8(out, converted);
        }
        return;
    }
    out.resize(start);
    if (IsValidUtf8(bytes)) out.append(bytes);
    else AppendWindows1250(out, bytes);
}

std::string ToUtf8(std::string_view bytes, std::string_view charset) {
    std::string out;
    AppendUtf8(out, bytes, charset);
    return out;
}

bool FromUtf8(std::string_view utf8, std::string_view charset, std::string& out) {
    std::string cs = NormalizeCharset(charset);
    if (IsUtf8Name(cs)) {
        if (!IsValidUtf8(utf8)) return false;
        out.assign(utf8);
        return true;
    }
    TConverter conv(cs, "UTF-8");
    std::string result;
    if (!conv.ok() || !conv.run(utf8, result, false)) return false;
    out = std::move(result);
    return true;
}

}  // namespace zuv::mail
