/*
 * Pure string helpers for the message window. ReplySubject and MakeReply build a reply, LinesToRtf
 * turns UTF-8 lines into an RTF document, and IsOpenableLink checks link targets by scheme.
 */
#include "mail/message/message_text.h"

#include <strings.h>

#include <cstdint>

#include "platform/mail/codec.h"

namespace zuv {

std::string ReplySubject(const std::string& subject) {
    // Characters, not bytes: a letter outside ASCII is one character of several bytes.
    int chars = 0;
    // Bounded so strncasecmp always has three bytes to read. UTF-8 continuation bytes are skipped,
    // so chars counts characters. Example: "  RE: x" matches at the third character and is kept,
    // while "Fw: RE: x" stops after four characters and gets "Re: ".
    for (size_t i = 0; i + 3 <= subject.size() && chars < 4; ++i) {
        if ((static_cast<unsigned char>(subject[i]) & 0xC0) == 0x80) continue;
        if (strncasecmp(subject.c_str() + i, "RE:", 3) == 0) return subject;
        ++chars;
    }
    return "Re: " + subject;
}

TReplyFields MakeReply(const std::string& from, const std::string& to, const std::string& returnPath,
                       const std::string& subject, const std::vector<std::string>& textLines,
                       const std::vector<std::string>& htmlRuns) {
    TReplyFields r;
    r.Sender = mail::AddressPart(to);
    r.Recipient = !returnPath.empty() ? returnPath : mail::AddressPart(from);
    r.Subject = ReplySubject(subject);
    // Quotes the text lines, or the HTML runs only when there are no text lines.
    for (const auto& line : textLines.empty() ? htmlRuns : textLines) r.Quoted.push_back("> " + line);
    return r;
}

std::string LinesToRtf(const std::vector<std::string>& lines) {
    // Code page 1250, Courier New, and \fs20, which RTF measures in half-points, giving 10 points.
    std::string out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20\r\n";
    for (const std::string& line : lines) {
        for (size_t i = 0; i < line.size();) {
            const unsigned char c = line[i];
            if (c < 0x80) {
                if (c == '\\' || c == '{' || c == '}') out += '\\';
                // A tab becomes \tab; other control bytes, CR and LF included, are dropped.
                if (c == '\t') out += "\\tab ";
                else if (c >= 0x20) out += static_cast<char>(c);
                ++i;
                continue;
            }
            // One UTF-8 character as a Unicode escape with "?" for readers without Unicode.
            int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            uint32_t cp = len == 1 ? 0xFFFD : c & (0x7F >> len);
            for (int k = 1; k < len; ++k)
                cp = i + k < line.size() ? (cp << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F) : 0xFFFD;
            i += len;
            auto unit = [&out](uint32_t u) { out += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?"; };
            // Beyond U+FFFF a surrogate pair is written: U+1F600 gives 0xD83D and 0xDE00.
            if (cp > 0xFFFF) {
                cp -= 0x10000;
                unit(0xD800 + (cp >> 10));
                unit(0xDC00 + (cp & 0x3FF));
            } else {
                unit(cp);
            }
        }
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

bool IsOpenableLink(const std::string& target) {
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        const size_t n = std::char_traits<char>::length(scheme);
        // Needs at least one character after the scheme.
        if (target.size() > n && strncasecmp(target.c_str(), scheme, n) == 0) {
            // One argument to the opener: no control characters may ride along.
            for (unsigned char c : target)
                if (c < 0x20 || c == 0x7F) return false;
            return true;
        }
    }
    return false;
}

}  // namespace zuv
