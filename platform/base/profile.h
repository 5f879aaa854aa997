#pragma once
// Initialisation files with the Windows private-profile rules: sections and keys matched
// ignoring case; a value is read trimmed, without surrounding quotes, up to 1023 bytes (cut at
// a UTF-8 character boundary); each write replaces one key (or appends it to its section,
// creating the section at the end of the file) and keeps every other line; the file is opened
// for each operation and written by replacing it atomically (a temporary file beside it, then a
// rename), keeping its mode; a new file is created with mode 0600. CRLF and LF files are both
// read; a file keeps its line ends.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zuv {

// A write that the file system refuses. The message names the file.
class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIniFile {
public:
    static constexpr size_t MaxValueBytes = 1023;

    explicit TIniFile(std::string fileName);
    const std::string& FileName() const { return fileName_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // Decimal, or hexadecimal when it begins "0x", "0X" or "$"; anything else gives def.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // Read as an integer: any value other than 0 is true; a value that does not parse gives def.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    // A decimal number with the settings' decimal separator; anything else gives def.
    double ReadFloat(const std::string& section, const std::string& key, double def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);  // "1"/"0"
    void WriteFloat(const std::string& section, const std::string& key, double value);

    // Keys of a section in file order (empty when missing).
    std::vector<std::string> ReadSection(const std::string& section) const;
    // Section names in file order.
    std::vector<std::string> ReadSections() const;
    // "key=value" lines of a section.
    std::vector<std::string> ReadSectionValues(const std::string& section) const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    // Several writes in one file replacement: the file is read once at begin and written once
    // at end (a failed end raises EIniFileException and leaves the file as it was).
    void BeginUpdate();
    void EndUpdate();
    // Drops the pending writes (after a failure between begin and end).
    void CancelUpdate();

private:
    struct Doc;
    Doc load() const;
    void store(const Doc& doc);
    template <typename F>
    void modify(F&& change);

    std::string fileName_;
    struct Pending;
    std::shared_ptr<Pending> pending_;
};

}  // namespace zuv
