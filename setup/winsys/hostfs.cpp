/*
 * Host-file primitives shared by the platform layers: whole-file reading, atomic replacement
 * through a temporary sibling and a rename, folder creation with parents, and the line, field and
 * hexadecimal codecs of the tab-separated state files. EscapeField and SplitFields undo each
 * other, so an escaped tab, CR or LF inside a field never splits a field or a line.
 */
#include "setup/winsys/hostfs.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuv::winsys {

bool ReadHostFile(const std::string& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // A folder can be opened read-only on the host, so it is refused here, and the caller gets
    // false as for a missing file.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

std::string HostDirOf(const std::string& path) {
    // "/a/b/c" gives "/a/b", "/x" gives "/", and "c" with no slash gives ".".
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

DWORD ReplaceHostFile(const std::string& path, const std::string& bytes) {
    // A new file gets 0644; an existing one keeps its permission bits, and one without owner write
    // permission is refused before any temporary file is created.
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
        mode = st.st_mode & 07777;
    }
    // The temporary file sits beside the target, so the final rename stays on one file system and
    // replaces the target in one step: readers see either the old content or the new.
    std::string tmpl = path + ".XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return WinErrorFromErrno(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes may leave errno at zero; that case is answered as ENOSPC.
        if (n <= 0) {
            int err = errno;
            ::close(fd);
            ::unlink(tmpl.c_str());
            return WinErrorFromErrno(err ? err : ENOSPC);
        }
        done += static_cast<size_t>(n);
    }
    ::fchmod(fd, mode);
    if (::close(fd) != 0 || ::rename(tmpl.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmpl.c_str());
        return WinErrorFromErrno(err);
    }
    return ERROR_SUCCESS;
}

std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        std::string line = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // "a\r\nb\n" yields {"a","b"}, "a\n\n" yields {"a",""}, and an empty text yields no lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        pos = nl == std::string::npos ? bytes.size() : nl + 1;
    }
    return lines;
}

std::string EscapeField(const std::string& field) {
    std::string out;
    for (char c : field) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

namespace {
std::string UnescapeField(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        // Any other escaped character stands for itself, so an escaped backslash gives one
        // backslash; a lone backslash at the end is kept as written.
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}
}  // namespace

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t pos = 0;
    for (;;) {
        size_t tab = line.find('\t', pos);
        // Only raw tabs split; escaped tabs are still the two characters "\t" here. An empty line
        // gives one empty field, and "a\t" gives {"a",""}.
        fields.push_back(UnescapeField(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos)));
        if (tab == std::string::npos) return fields;
        pos = tab + 1;
    }
}

bool MakeHostDirs(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = HostDirOf(path);
    // Parents are created first, recursively; EEXIST below is accepted for a folder that appears
    // between the stat and the mkdir.
    if (parent != path && parent != "." && parent != "/") MakeHostDirs(parent);
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

std::string HexOfBytes(const std::string& bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string BytesOfHex(const std::string& text) {
    std::string out;
    // Two digits make one byte, so "3a" gives byte 0x3A; an odd trailing digit is ignored.
    for (size_t i = 0; i + 1 < text.size(); i += 2) out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace zuv::winsys
