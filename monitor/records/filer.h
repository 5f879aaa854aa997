#pragma once
// The filer value stream: every data file of Zuv is a headerless run of values, each a tag byte
// followed by its little-endian payload. Readers and writers move the bytes through buffers
// of 4096 bytes.
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zuv {

class TReplacingFile;

enum class TValueTag : uint8_t {
    Null = 0,        // end of list
    List = 1,        // begin of list
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,    // 10-byte x87 extended real
    String = 6,      // 1-byte length
    False = 8,
    True = 9,
    LString = 12,    // 4-byte length
};

// Errors of the file and stream layer, with the form library's texts.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
// A value that runs past the end of the file ("Stream read error"), or a tag the read does
// not accept ("Invalid property value").
class EReadError : public EStreamError {
public:
    enum class Kind { PastEnd, InvalidValue };
    EReadError(Kind kind, int64_t position);
    Kind kind() const { return kind_; }
    // Offset of the value whose reading failed.
    int64_t position() const { return position_; }

private:
    Kind kind_;
    int64_t position_;
};

// The 80-bit extended format: 64-bit significand with explicit integer bit, 15-bit exponent
// biased by 16383, sign bit; little-endian. Built by bit manipulation, so it does not depend
// on long double. Widening is exact; narrowing rounds to nearest, ties to even.
void DoubleToExtended(double value, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);

constexpr size_t kFilerBufferSize = 4096;

// Reads values from a file opened for reading.
class TValueReader {
public:
    // Opens the file; EFOpenError when it cannot be opened.
    explicit TValueReader(const std::string& path);
    ~TValueReader();
    TValueReader(const TValueReader&) = delete;
    TValueReader& operator=(const TValueReader&) = delete;

    const std::string& path() const { return path_; }
    // The file's size when it was opened, and the bytes consumed so far.
    int64_t Size() const { return size_; }
    int64_t Position() const { return bufStart_ + static_cast<int64_t>(pos_); }
    bool AtEnd() const { return Position() >= size_; }
    // Goes on reading at the given offset; bytes still in the buffer are not read again.
    void Seek(int64_t offset);

    // The next tag, not consumed (EReadError at the end of the file).
    TValueTag NextValue();
    // True when the next tag ends a list; not consumed.
    bool EndOfList() { return NextValue() == TValueTag::Null; }

    void ReadListBegin();
    void ReadListEnd();
    // Tags 2, 3, 4, sign-extended.
    int32_t ReadInteger();
    // Tag 5, or an integer converted.
    double ReadFloat();
    // Tags 6 and 12.
    std::string ReadString();
    // Any tag; true for tag 9. Only the tag byte is consumed.
    bool ReadBoolean();
    // Consumes the raw tag byte (any value).
    uint8_t ReadTagByte();

    // Fast paths used by the record loaders: the value of the given kind, read straight from
    // the buffer when it is there whole.
    inline double ReadExtendedValue();
    inline void ReadShortStringInto(std::string& out);

    // The unread bytes in the buffer, refilled first so that at least `want` bytes (at most
    // kFilerBufferSize) are there unless the file ends sooner; `avail` receives their number.
    // Advance(n) consumes n of them. Lets a parser take a whole record from the buffer at once.
    const uint8_t* Peek(size_t want, size_t& avail);
    void Advance(size_t n) { pos_ += n; }

private:
    [[noreturn]] void Fail(EReadError::Kind kind, int64_t at) const;
    // Makes at least n bytes available from pos_, or fails with a read error.
    void Need(size_t n, int64_t valueStart);
    bool Fill();
    void ReadBytes(void* dst, size_t n, int64_t valueStart);
    std::string ReadStringPayload(uint8_t tag, int64_t at);

    std::string path_;
    int fd_ = -1;
    int64_t size_ = 0;
    int64_t bufStart_ = 0;  // file offset of buf_[0]
    size_t pos_ = 0, len_ = 0;
    uint8_t buf_[kFilerBufferSize * 2];  // room for a value that straddles two fills
};

// Writes values to a file through a 4096-byte buffer.
class TValueWriter {
public:
    // The three ways a writer opens its file.
    enum class Mode {
        Append,   // existing file kept, writing after its last byte; a missing file is created;
                  // the bytes go out in one write at Commit(), and a failed write takes back
                  // what this writer appended
        Rewrite,  // a temporary file beside the target; Commit() renames it over the target
        Overlay,  // written from the first byte on; bytes behind the new content are kept
    };
    // EFCreateError or EFOpenError when the file cannot be opened or created; an existing file
    // without write permission is refused so, also for the superuser.
    TValueWriter(const std::string& path, Mode mode);
    // Without Commit() a rewrite leaves the target untouched and removes its temporary file.
    ~TValueWriter();
    TValueWriter(const TValueWriter&) = delete;
    TValueWriter& operator=(const TValueWriter&) = delete;

    void WriteListBegin() { Put(static_cast<uint8_t>(TValueTag::List)); }
    void WriteListEnd() { Put(static_cast<uint8_t>(TValueTag::Null)); }
    // The narrowest of tags 2, 3, 4.
    void WriteInteger(int32_t value);
    void WriteFloat(double value);
    // Tag 6 up to 255 bytes, tag 12 above.
    void WriteString(std::string_view text);
    void WriteBoolean(bool value);

    // Writes out the buffer and closes the file; a rewrite then replaces the target.
    // EWriteError when the bytes cannot be written or the file not replaced.
    void Commit();

private:
    void Put(uint8_t byte) {
        if (len_ == kFilerBufferSize) Flush();
        buf_[len_++] = byte;
    }
    void PutBytes(const void* src, size_t n);
    // Writes out the buffer; an append only collects it until the final flush, which writes
    // everything in one write.
    void Flush(bool final = false);
    void Abandon() noexcept;

    std::string path_;
    Mode mode_;
    int fd_ = -1;
    std::unique_ptr<TReplacingFile> replacing_;  // Rewrite and Overlay: the temporary file
    std::string pending_;                        // Append: the bytes not yet written
    std::string overlayTail_;  // Overlay: the old bytes that stay behind the new content
    off_t appendStart_ = 0;    // Append: the file's size when opened
    size_t len_ = 0;
    uint8_t buf_[kFilerBufferSize];
};

// Copies one value from the reader to the writer as a value of the same kind (integers again
// in the narrowest tag, strings in the form their length needs). Lists are not values here:
// a tag other than 2, 3, 4, 5, 6, 8, 9, 12 fails with the invalid-value read error.
void CopyValue(TValueReader& in, TValueWriter& out);
// Reads one list past, checking each value the same way.
void SkipList(TValueReader& in);
// Copies one list, value by value.
void CopyList(TValueReader& in, TValueWriter& out);

// Refuses, before anything is changed, an existing file that may not be written: one without
// any write permission (refused so also for the superuser) or one the user may not write. The
// error is EFCreateError when the file is to be created anew, otherwise EFOpenError.
void CheckWritable(const std::string& path, bool createAnew);

// Copies a file whole to another path, replacing it (temporary file and rename).
void CopyFileReplacing(const std::string& from, const std::string& to);

// ---- damaged files kept aside ----

// A name beside `path` that no file has: path + suffix, else with ".2", ".3", … after it.
std::string FreeSideName(const std::string& path, const std::string& suffix);
// The file name part of a path, as the boxes name files of the program folder.
std::string FileNameOf(const std::string& path);
// Before a damaged file is replaced: keeps a copy of it beside itself under a free name
// ("<name>.damaged") and says so in a box naming both. Each version of a file (same inode,
// size and modification time) is kept once. Returns the copy's path, or "" when none was
// made (the file is missing or empty, or was kept before).
std::string KeepDamagedFile(const std::string& path);
// True when the whole file reads with `read` (a function that reads it to its end and
// throws on damage); a missing or empty file is sound.
template <typename ReadAll>
bool FileReadsWhole(const std::string& path, ReadAll&& read);

template <typename ReadAll>
bool FileReadsWhole(const std::string& path, ReadAll&& read) {
    try {
        TValueReader in(path);
        if (in.Size() == 0) return true;
        read(in);
        return in.AtEnd();
    } catch (const EFOpenError&) {
        return true;  // nothing there to keep
    } catch (const EStreamError&) {
        return false;
    }
}

// ---- inline fast paths ----

// ExtendedToDouble for the values a record holds: a normal number in the range of doubles
// (or zero) is narrowed here; anything else goes the full way.
inline double ExtendedToDoubleInline(const uint8_t in[10]) {
    uint64_t mant;
    std::memcpy(&mant, in, 8);
    if constexpr (std::endian::native == std::endian::big) mant = __builtin_bswap64(mant);
    const unsigned se = static_cast<unsigned>(in[8]) | (static_cast<unsigned>(in[9]) << 8);
    const unsigned e = se & 0x7FFF;
    const uint64_t sign = static_cast<uint64_t>(se >> 15) << 63;
    if (mant == 0 && e == 0) return std::bit_cast<double>(sign);
    // Integer bit set and an exponent that stays normal after rounding carries one bit up.
    if ((mant >> 63) == 0 || e < 16383 - 1022 || e >= 16383 + 1023) return ExtendedToDouble(in);
    uint64_t m53 = mant >> 11;
    const uint64_t rem = mant & 0x7FF;
    if (rem > 0x400 || (rem == 0x400 && (m53 & 1))) ++m53;
    uint64_t biased = e - 16383 + 1023;
    if (m53 == (uint64_t{1} << 53)) {
        m53 >>= 1;
        ++biased;
    }
    return std::bit_cast<double>(sign | (biased << 52) | (m53 & ((uint64_t{1} << 52) - 1)));
}

inline double TValueReader::ReadExtendedValue() {
    if (len_ - pos_ >= 11 && buf_[pos_] == static_cast<uint8_t>(TValueTag::Extended)) {
        const double v = ExtendedToDoubleInline(buf_ + pos_ + 1);
        pos_ += 11;
        return v;
    }
    return ReadFloat();
}

inline void TValueReader::ReadShortStringInto(std::string& out) {
    if (len_ - pos_ >= 2 && buf_[pos_] == static_cast<uint8_t>(TValueTag::String)) {
        const size_t n = buf_[pos_ + 1];
        if (len_ - pos_ >= 2 + n) {
            out.assign(reinterpret_cast<const char*>(buf_ + pos_ + 2), n);
            pos_ += 2 + n;
            return;
        }
    }
    out = ReadString();
}

}  // namespace zuv
