/*
 * Implements TIniFile by reading the whole file into a vector of lines, editing that vector and
 * writing all of it back through WriteFileReplacing. Reads go through load and FindSection; writes
 * go through modify, which calls store only when the change reports an edit. Between BeginUpdate
 * and EndUpdate, load and store use the shared pending document instead of the disk, and the
 * outermost EndUpdate writes it once if anything changed. Comments, blank lines and untouched keys
 * keep their text.
 */
#include "platform/base/profile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/replace_file.h"

namespace zuv {

// The file as lines, with its line-end style.
struct TIniFile::Doc {
    // Line text without its '\n'; a '\r' is removed only before a '\n'.
    std::vector<std::string> lines;
    // New files are written with CRLF.
    bool crlf = true;
    bool exists = false;
};

struct TIniFile::Pending {
    Doc doc;
    // Nesting count of BeginUpdate calls.
    int depth = 0;
    bool dirty = false;
};

namespace {

// Blanks and tabs are stripped from both ends, '\r' only from the end.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Names match ignoring case and the blanks around them, on both sides, as the system's
// profile functions do.
bool SameName(const std::string& a, const std::string& b) { return AnsiSameText(Trim(a), Trim(b)); }

// "[name]" → name; nullopt-like empty flag when the line is not a section header.
bool SectionName(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    // Text after ']' is ignored, so "[Main] ; note" gives "Main"; "[Main" is not a header.
    if (t.size() < 2 || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string::npos) return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// "key=value" → key, value (both trimmed); false for comments and lines without '='.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    const std::string t = Trim(line);
    // Only ';' marks a comment line.
    if (t.empty() || t[0] == ';') return false;
    // The first '=' splits, so "a=b=c" gives key "a" and value "b=c"; "=x" is rejected by the
    // empty-key check.
    const size_t eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return !key.empty();
}

std::string Unquote(const std::string& v) {
    // Only a matching pair is removed: "'x'" gives x, "'x" stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// [begin, end) line range of the first section with this name; begin is the header line.
bool FindSection(const std::vector<std::string>& lines, const std::string& section, size_t& begin,
                 size_t& end) {
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only the first section with the name is used; a later duplicate is never read or
        // written. Its range runs to the next header or the end of the file, blank lines included.
        if (SectionName(lines[i], name) && SameName(name, section)) {
            begin = i;
            end = i + 1;
            while (end < lines.size() && !SectionName(lines[end], name)) ++end;
            return true;
        }
    }
    return false;
}

std::string WriteError(const std::string& file) { return "Unable to write to " + file; }

}  // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::Doc TIniFile::load() const {
    // During an update a copy of the pending document is returned, so reads see pending writes.
    if (pending_) return pending_->doc;
    Doc doc;
    std::ifstream in(fileName_, std::ios::binary);
    // A missing or unreadable file gives an empty document that will be written with CRLF.
    if (!in) return doc;
    doc.exists = true;
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    size_t crlfCount = 0, lfCount = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (nl != std::string::npos) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
                ++crlfCount;
            } else {
                ++lfCount;
            }
        }
        doc.lines.push_back(std::move(line));
        // A last line without '\n' is still kept, while a final '\n' adds no empty line.
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    // Ties choose CRLF; for example 2 CRLF and 3 LF lines give LF, and a single unterminated line
    // gives CRLF.
    doc.crlf = crlfCount >= lfCount;
    return doc;
}

void TIniFile::store(const Doc& doc) {
    // Inside an update, the write is only recorded.
    if (pending_) {
        pending_->doc = doc;
        pending_->dirty = true;
        return;
    }
    // A file without write permission is refused even for the superuser, as on the desktop.
    struct stat st{};
    const bool exists = ::stat(fileName_.c_str(), &st) == 0;
    mode_t mode = 0600;
    if (exists) {
        if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            throw EIniFileException(WriteError(fileName_));
        // Opening for writing checks real access beyond the mode bits.
        const int probe = ::open(fileName_.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) throw EIniFileException(WriteError(fileName_));
        ::close(probe);
        // Existing files keep their permission and special bits.
        mode = st.st_mode & 07777;
    }
    std::string text;
    const char* eol = doc.crlf ? "\r\n" : "\n";
    // Every line gets a line end, the last one included.
    for (const auto& line : doc.lines) {
        text += line;
        text += eol;
    }
    if (!WriteFileReplacing(fileName_, text, mode)) throw EIniFileException(WriteError(fileName_));
}

template <typename F>
void TIniFile::modify(F&& change) {
    Doc doc = load();
    // A change returning false leaves the file untouched, for example deleting a key that is
    // absent.
    if (change(doc)) store(doc);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) const {
    const Doc doc = load();
    size_t b, e;
    if (!FindSection(doc.lines, section, b, e)) return Utf8Cut(def, MaxValueBytes);
    std::string k, v;
    for (size_t i = b + 1; i < e; ++i)
        if (KeyValue(doc.lines[i], k, v) && SameName(k, key)) return Utf8Cut(Unquote(v), MaxValueBytes);
    return Utf8Cut(def, MaxValueBytes);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    // A missing key becomes empty text; def is returned whenever TryStrToInt fails.
    const std::string s = ReadString(section, key, "");
    int v;
    return TryStrToInt(s, v) ? v : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // The default maps to 1 or 0, so a missing value gives def, "2" gives true and text that does
    // not parse gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
    const std::string s = ReadString(section, key, "");
    double v;
    return TryStrToFloat(s, v) ? v : def;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    modify([&](Doc& doc) {
        // The key is trimmed but the value is not; reads trim values, so leading blanks are lost
        // on read.
        const std::string line = Trim(key) + "=" + value;
        size_t b, e;
        if (!FindSection(doc.lines, section, b, e)) {
            // A blank line separates the new section unless the file already ends with one.
            if (!doc.lines.empty() && !Trim(doc.lines.back()).empty()) doc.lines.push_back("");
            doc.lines.push_back("[" + Trim(section) + "]");
            doc.lines.push_back(line);
            return true;
        }
        std::string k, v;
        for (size_t i = b + 1; i < e; ++i) {
            if (KeyValue(doc.lines[i], k, v) && SameName(k, key)) {
                // The whole line is replaced, dropping its original spacing.
                doc.lines[i] = line;
                return true;
            }
        }
        // Append after the section's last non-blank line.
        size_t at = e;
        while (at > b + 1 && Trim(doc.lines[at - 1]).empty()) --at;
        doc.lines.insert(doc.lines.begin() + static_cast<long>(at), line);
        return true;
    });
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
    // FloatToStr uses the settings' decimal separator, which ReadFloat parses back.
    WriteString(section, key, FloatToStr(value));
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    const Doc doc = load();
    size_t b, e;
    if (!FindSection(doc.lines, section, b, e)) return keys;
    std::string k, v;
    for (size_t i = b + 1; i < e; ++i)
        if (KeyValue(doc.lines[i], k, v)) keys.push_back(k);
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    const Doc doc = load();
    std::string name;
    for (const auto& line : doc.lines)
        if (SectionName(line, name)) names.push_back(name);
    return names;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::string> out;
    const Doc doc = load();
    size_t b, e;
    if (!FindSection(doc.lines, section, b, e)) return out;
    std::string k, v;
    for (size_t i = b + 1; i < e; ++i)
        if (KeyValue(doc.lines[i], k, v)) out.push_back(k + "=" + Utf8Cut(Unquote(v), MaxValueBytes));
    return out;
}

bool TIniFile::SectionExists(const std::string& section) const {
    const Doc doc = load();
    size_t b, e;
    return FindSection(doc.lines, section, b, e);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    // Reloads the document and matches names ignoring case and blanks.
    for (const auto& k : ReadSection(section))
        if (SameName(k, key)) return true;
    return false;
}

void TIniFile::EraseSection(const std::string& section) {
    modify([&](Doc& doc) {
        size_t b, e;
        if (!FindSection(doc.lines, section, b, e)) return false;
        // Removes the header and everything up to the next header, comments and blank lines
        // included.
        doc.lines.erase(doc.lines.begin() + static_cast<long>(b), doc.lines.begin() + static_cast<long>(e));
        return true;
    });
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    modify([&](Doc& doc) {
        size_t b, e;
        if (!FindSection(doc.lines, section, b, e)) return false;
        std::string k, v;
        for (size_t i = b + 1; i < e; ++i) {
            if (KeyValue(doc.lines[i], k, v) && SameName(k, key)) {
                // Only the first matching key is removed.
                doc.lines.erase(doc.lines.begin() + static_cast<long>(i));
                return true;
            }
        }
        return false;
    });
}

void TIniFile::BeginUpdate() {
    if (pending_) {
        ++pending_->depth;
        return;
    }
    // Loaded before pending_ is set, so the disk is read.
    Doc doc = load();
    pending_ = std::make_shared<Pending>();
    pending_->doc = std::move(doc);
    pending_->depth = 1;
}

void TIniFile::EndUpdate() {
    if (!pending_) return;
    if (--pending_->depth > 0) return;
    // pending_ is cleared before store so that store writes the disk instead of recording; if it
    // throws, the pending writes are already gone.
    auto pending = std::move(pending_);
    pending_.reset();
    if (pending->dirty) store(pending->doc);
}

// Drops the pending document at any depth without writing.
void TIniFile::CancelUpdate() { pending_.reset(); }

}  // namespace zuv
