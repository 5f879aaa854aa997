/*
 * Reads and edits initialisation files on host paths line by line. Each public call loads the
 * whole file into a Doc, locates the section with FindSection and searches its body; the changing
 * calls then rewrite every line through store, which keeps the file's line-ending style and
 * replaces the file through ReplaceHostFile. Nothing but the path is kept between calls, so each
 * call sees the file as it is on disk at that moment.
 */
#include "setup/winsys/hostini.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/format.h"
#include "setup/winsys/hostfs.h"
#include "setup/winsys/winerror.h"

namespace zuv::winsys {

std::string TrimBlanks(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return text.substr(b, e - b);
}

bool SameText(const std::string& a, const std::string& b) {
    // Equal-length names are first compared by strncasecmp; any other case goes to AnsiSameText,
    // which also folds letters beyond ASCII.
    if (a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0) return true;
    return zuv::AnsiSameText(a, b);
}

struct THostIni::Doc {
    std::vector<std::string> lines;
    // Defaults to CRLF, so a file that does not exist yet is created with CRLF line ends.
    bool crlf = true;
    bool exists = false;
};

namespace {

// "[name]" → name; nothing for other lines.
std::optional<std::string> SectionOf(const std::string& line) {
    std::string t = TrimBlanks(line);
    // "[ Main ] ; note" gives "Main": text after the first "]" is ignored, and a header needs at
    // least two characters after trimming.
    if (t.size() < 2 || t[0] != '[') return std::nullopt;
    size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return TrimBlanks(t.substr(1, close - 1));
}

bool IsComment(const std::string& line) {
    std::string t = TrimBlanks(line);
    return t.empty() || t[0] == ';';
}

std::string KeyOf(const std::string& line) {
    size_t eq = line.find('=');
    // A line without "=" is its own key, trimmed whole.
    return TrimBlanks(eq == std::string::npos ? line : line.substr(0, eq));
}

std::string ValueOf(const std::string& line) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) return {};
    std::string v = TrimBlanks(line.substr(eq + 1));
    // Only a matching pair of quotes is removed: "\"a b\"" gives a b, while "\"a b'" stays as
    // read.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// Index range [begin, end) of a section's body; begin is the header line, or npos when missing.
struct Range {
    size_t header = std::string::npos, end = 0;
};

Range FindSection(const std::vector<std::string>& lines, const std::string& section) {
    Range r;
    std::string want = TrimBlanks(section);
    for (size_t i = 0; i < lines.size(); ++i) {
        auto s = SectionOf(lines[i]);
        if (!s) continue;
        // The first matching header wins, and its body ends at the next header of any name, so a
        // later section of the same name is never seen.
        if (r.header != std::string::npos) {
            r.end = i;
            return r;
        }
        if (SameText(*s, want)) r.header = i;
    }
    // When the match is the last section, or nothing matched, the end is the line count.
    r.end = lines.size();
    return r;
}

}  // namespace

THostIni::THostIni(std::string hostPath) : path_(std::move(hostPath)) {}

bool THostIni::load(Doc& doc) const {
    std::string bytes;
    if (!ReadHostFile(path_, bytes)) return false;
    doc.exists = true;
    // Any CRLF makes the whole file CRLF when rewritten, and a file without any newline counts as
    // CRLF; "a\nb\n" keeps LF.
    doc.crlf = bytes.find("\r\n") != std::string::npos || bytes.find('\n') == std::string::npos;
    doc.lines = SplitLines(bytes);
    return true;
}

bool THostIni::store(const Doc& doc, unsigned* errorCode) {
    std::string bytes;
    const char* eol = doc.crlf ? "\r\n" : "\n";
    // Every line, the last included, gets a terminator, so the rewritten file always ends with a
    // line end.
    for (const auto& l : doc.lines) bytes += l + eol;
    DWORD err = ReplaceHostFile(path_, bytes);
    if (errorCode) *errorCode = err;
    return err == ERROR_SUCCESS;
}

std::optional<std::string> THostIni::Read(const std::string& section, const std::string& key) const {
    Doc doc;
    if (!load(doc)) return std::nullopt;
    Range r = FindSection(doc.lines, section);
    if (r.header == std::string::npos) return std::nullopt;
    std::string want = TrimBlanks(key);
    for (size_t i = r.header + 1; i < r.end; ++i) {
        // Blank lines and lines starting with ";" are skipped, so a commented-out "; key=value"
        // never matches.
        if (IsComment(doc.lines[i])) continue;
        if (SameText(KeyOf(doc.lines[i]), want)) return ValueOf(doc.lines[i]);
    }
    return std::nullopt;
}

std::vector<std::string> THostIni::Keys(const std::string& section) const {
    std::vector<std::string> out;
    Doc doc;
    if (!load(doc)) return out;
    Range r = FindSection(doc.lines, section);
    if (r.header == std::string::npos) return out;
    for (size_t i = r.header + 1; i < r.end; ++i)
        if (!IsComment(doc.lines[i])) out.push_back(KeyOf(doc.lines[i]));
    return out;
}

std::vector<std::string> THostIni::Sections() const {
    std::vector<std::string> out;
    Doc doc;
    if (!load(doc)) return out;
    for (const auto& l : doc.lines)
        if (auto s = SectionOf(l)) out.push_back(*s);
    return out;
}

bool THostIni::HasSection(const std::string& section) const {
    Doc doc;
    if (!load(doc)) return false;
    return FindSection(doc.lines, section).header != std::string::npos;
}

bool THostIni::Write(const std::string& section, const std::string& key, const std::string& value,
                     unsigned* errorCode) {
    Doc doc;
    // A file that cannot be read starts as an empty CRLF document, and the store below creates it.
    load(doc);
    std::string line = TrimBlanks(key) + "=" + value;
    Range r = FindSection(doc.lines, section);
    if (r.header == std::string::npos) {
        // A blank line separates the new section from existing text unless the file already ends
        // with one.
        if (!doc.lines.empty() && !TrimBlanks(doc.lines.back()).empty()) doc.lines.push_back("");
        doc.lines.push_back("[" + TrimBlanks(section) + "]");
        doc.lines.push_back(line);
        return store(doc, errorCode);
    }
    std::string want = TrimBlanks(key);
    // Starting at the header makes a section without keys get the new line directly after its
    // header.
    size_t lastKey = r.header;
    for (size_t i = r.header + 1; i < r.end; ++i) {
        if (IsComment(doc.lines[i])) continue;
        // The insert point follows the last key line, so blank lines and comments at the section's
        // end stay before the next header.
        lastKey = i;
        if (SameText(KeyOf(doc.lines[i]), want)) {
            // Only the value changes; a line that had no "=" gains one.
            doc.lines[i] = KeyOf(doc.lines[i]) + "=" + value;  // the key keeps its spelling
            return store(doc, errorCode);
        }
    }
    doc.lines.insert(doc.lines.begin() + static_cast<long>(lastKey + 1), line);
    return store(doc, errorCode);
}

bool THostIni::DeleteKey(const std::string& section, const std::string& key, unsigned* errorCode) {
    Doc doc;
    // Nothing to delete counts as success, for a missing file, section or key alike.
    if (!load(doc)) return true;
    Range r = FindSection(doc.lines, section);
    if (r.header == std::string::npos) return true;
    std::string want = TrimBlanks(key);
    for (size_t i = r.header + 1; i < r.end; ++i) {
        if (IsComment(doc.lines[i])) continue;
        if (SameText(KeyOf(doc.lines[i]), want)) {
            doc.lines.erase(doc.lines.begin() + static_cast<long>(i));
            return store(doc, errorCode);
        }
    }
    return true;
}

bool THostIni::DeleteSection(const std::string& section, unsigned* errorCode) {
    Doc doc;
    if (!load(doc)) return true;
    Range r = FindSection(doc.lines, section);
    if (r.header == std::string::npos) return true;
    // Removes the header and its whole body up to the next header, blank lines and comments
    // included.
    doc.lines.erase(doc.lines.begin() + static_cast<long>(r.header),
                    doc.lines.begin() + static_cast<long>(r.end));
    return store(doc, errorCode);
}

}  // namespace zuv::winsys
