#pragma once
// Character sets of mail peers. Text inside the program is UTF-8; legacy 8-bit sets are met
// only in headers and bodies of messages, and are converted here (glibc iconv).
#include <string>
#include <string_view>

namespace zuv::mail {

bool IsValidUtf8(std::string_view bytes);
bool IsAscii(std::string_view bytes);

// The charset name as messages declare it, trimmed of blanks and quotes, in lower case.
std::string NormalizeCharset(std::string_view name);

// Bytes in `charset` to UTF-8; the result is always valid UTF-8. Bytes that are not valid in
// that set become U+FFFD (in UTF-8, one for each ill-formed sequence). ASCII text is returned
// as it is only for sets whose ASCII bytes stand for ASCII; UTF-7, ISO-2022 and the like are
// decoded. An empty, "us-ascii" or unknown charset keeps valid UTF-8 as it is and reads
// anything else as windows-1250, the code page Czech mail without a declaration is written in.
std::string ToUtf8(std::string_view bytes, std::string_view charset);
// The same, appended to `out`.
void AppendUtf8(std::string& out, std::string_view bytes, std::string_view charset);

// UTF-8 to `charset`. False (and `out` untouched) when the charset is unknown or some
// character has no place in it.
bool FromUtf8(std::string_view utf8, std::string_view charset, std::string& out);

}  // namespace zuv::mail
