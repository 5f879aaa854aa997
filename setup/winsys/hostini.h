#pragma once
// Initialisation files on host paths with the Windows profile rules: section and key names
// matched ignoring case and surrounding blanks; a value read trimmed and without one pair of
// surrounding quotes; each write changes one key (or removes one key or section) and keeps
// every other line; a new section is appended at the end. Files are replaced atomically
// (a temporary file beside them, then a rename); a read-only file is never written.
#include <optional>
#include <string>
#include <vector>

namespace zuv::winsys {

class THostIni {
public:
    explicit THostIni(std::string hostPath);

    // The value of a key, or nothing when the file, section or key is missing.
    std::optional<std::string> Read(const std::string& section, const std::string& key) const;
    // Key names of a section in file order (lines without "=" count as keys with no value).
    std::vector<std::string> Keys(const std::string& section) const;
    std::vector<std::string> Sections() const;
    bool HasSection(const std::string& section) const;

    // Writes one key; false (with the Windows error in errorCode) when the file cannot be written.
    bool Write(const std::string& section, const std::string& key, const std::string& value,
               unsigned* errorCode = nullptr);
    bool DeleteKey(const std::string& section, const std::string& key, unsigned* errorCode = nullptr);
    bool DeleteSection(const std::string& section, unsigned* errorCode = nullptr);

private:
    struct Doc;
    bool load(Doc& doc) const;
    bool store(const Doc& doc, unsigned* errorCode);
    std::string path_;
};

// Blank-trimmed text (spaces and tabs).
std::string TrimBlanks(const std::string& text);
// Comparison without regard to case, letters beyond ASCII included (section and key names,
// Windows file names).
bool SameText(const std::string& a, const std::string& b);

}  // namespace zuv::winsys
