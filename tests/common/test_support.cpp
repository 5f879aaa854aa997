/*
 * Test helpers: a temporary folder made by mkdtemp and removed with everything in it when its
 * object dies, binary file reading and writing, capture of a shell command's output, line
 * squeezing, a pseudo-terminal probe, the resident-memory reading, and test-name cleaning.
 */
#include "tests/common/test_support.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace zuvtest {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zuvtest-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of tmpl in place, so tmpl then holds the created path.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

std::vector<std::string> SqueezedLines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    auto flush = [&] {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (!line.empty()) out.push_back(line);
        line.clear();
    };
    for (char c : text) {
        if (c == '\n') {
            flush();
        } else if (c != ' ' || (!line.empty() && line.back() != ' ')) {
            line += c;
        }
    }
    flush();
    return out;
}

bool PseudoTerminalsAvailable() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return false;
    const bool usable = ::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname(master) != nullptr;
    ::close(master);
    return usable;
}

long long ResidentBytes() {
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word)
        if (word == "VmRSS:") {
            long long kb = 0;
            in >> kb;
            // VmRSS is given in kB: 1500 gives 1536000.
            return kb * 1024;
        }
    return 0;
}

std::string TestName(std::string_view text) {
    std::string name;
    // The cast avoids passing negative chars to isalnum; each byte of a UTF-8 letter becomes its
    // own '_'.
    for (char ch : text) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

}  // namespace zuvtest
