#pragma once
// The one way a file is replaced whole: a temporary file beside it, written, flushed to disk,
// renamed over the target, and the folder flushed. Temporary files carry a recognisable name
// ("<target>.zuvtmp.XXXXXX") and stay locked (flock) from creation to the rename, so that a
// start after a crash can remove the ones no writer holds.
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zuv {

class TReplacingFile {
public:
    // Creates and locks the temporary file beside `target` with the given permissions; check
    // Ok() (errno tells why it failed).
    TReplacingFile(const std::string& target, mode_t mode);
    // Without Commit() the temporary file is removed and the target stays as it was.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    bool Ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::string& TempPath() const { return tempPath_; }

    // Writes all bytes at the current position; false (errno set) on failure.
    bool Write(std::string_view bytes);
    // Flushes the file, renames it over the target and flushes the folder; false (errno set)
    // when the file could not be written out or replace the target, which then stays as it was.
    bool Commit();
    // Removes the temporary file (nothing replaced).
    void Discard() noexcept;

private:
    std::string target_, tempPath_;
    int fd_ = -1;
};

// Writes all bytes to the descriptor, retrying after interruptions and short writes; false
// (errno set) on failure.
bool WriteAll(int fd, const void* data, size_t n);

// Replaces `path` with `bytes` through a TReplacingFile; false (errno set) on failure.
bool WriteFileReplacing(const std::string& path, std::string_view bytes, mode_t mode = 0644);

// True for the name of a replacement's temporary file.
bool IsReplacementTempName(std::string_view fileName);
// Removes from `folder` the temporary files of replacements that no writer holds any more
// (left by a writer that was killed); returns how many were removed.
int RemoveStaleReplacementTemps(const std::string& folder);

}  // namespace zuv
