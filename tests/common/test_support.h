#pragma once
// Small helpers shared by the test suites.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zuvtest {

// A fresh folder under the system temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);
// What a shell command prints on its standard output ("" when it cannot be started).
std::string CommandOutput(const std::string& command);
// The non-empty lines of a text, each with the blanks between its words squeezed to one and
// none at its end: the columns of pdftotext -layout read as words.
std::vector<std::string> SqueezedLines(const std::string& text);
// Whether this machine gives out pseudo-terminals (some containers do not).
bool PseudoTerminalsAvailable();
// The resident memory of this process in bytes (VmRSS of /proc/self/status), 0 when unknown.
long long ResidentBytes();

// A test name made of `text`: every character other than a letter or digit becomes '_'.
std::string TestName(std::string_view text);
// The name generator of a parameterised suite whose parameters carry a `name` text.
struct NameOfParam {
    template <class Info>
    std::string operator()(const Info& info) const {
        return TestName(info.param.name);
    }
};

}  // namespace zuvtest
