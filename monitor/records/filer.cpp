/*
 * Reads and writes a tagged binary value stream. Each value is a one-byte tag and a little-endian
 * payload: integers in 1, 2 or 4 bytes, strings with a 1- or 4-byte length, and floats as 10-byte
 * extended reals. TValueReader serves values from a buffer refilled from the file descriptor and
 * tracks the file offset of the buffer's first byte, so positions and seeks stay exact; a short or
 * wrongly tagged value throws EReadError with the value's start. TValueWriter buffers its output
 * and either appends it in one final write or builds a temporary file beside the target, which
 * Commit syncs and hands to TReplacingFile. Helpers copy values, lists and whole files, and keep
 * damaged files aside.
 */
#include "monitor/records/filer.h"

#include "platform/base/prompts.h"
#include "platform/base/replace_file.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

namespace zuv {

namespace {

// The text of the current errno. Where other calls come between the failure and the message, the
// callers save errno first (see the Append open and CopyFileReplacing).
std::string ErrnoText() { return std::strerror(errno); }

[[noreturn]] void ThrowOpenError(const std::string& path) {
    throw EFOpenError("Cannot open file \"" + path + "\". " + ErrnoText());
}

[[noreturn]] void ThrowCreateError(const std::string& path) {
    throw EFCreateError("Cannot create file \"" + path + "\". " + ErrnoText());
}

// Retries a read interrupted by a signal. Every other result, including 0 at the end of the file
// and −1 with errno set, goes back to the caller.
ssize_t ReadSome(int fd, void* dst, size_t n) {
    for (;;) {
        const ssize_t r = ::read(fd, dst, n);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

// An existing file without any write permission: the writers refuse it, even for the
// superuser, rather than append to it or replace it.
bool WriteProtected(const std::string& path) {
    struct stat st;
    // A failed stat (no such file) or any write bit counts as not protected, so a missing file can
    // still be created. errno is set so that the message built from it names a permission error.
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0) return false;
    errno = EACCES;
    return true;
}

// The permissions a replacement of `target` gets: the target's, or those a new file gets.
mode_t ReplacementMode(const std::string& target) {
    struct stat st;
    // Only the permission bits are carried over, including setuid, setgid and sticky.
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    // umask can be read only by setting it, so it is set back at once. With the common mask 022, a
    // new file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A locked temporary file beside `target`, with the permissions the target has (or would get).
std::unique_ptr<TReplacingFile> CreateTempBeside(const std::string& target) {
    // Checked here because the replacement is a new file beside the target, which the target's own
    // permissions would not stop.
    if (WriteProtected(target)) ThrowCreateError(target);
    auto file = std::make_unique<TReplacingFile>(target, ReplacementMode(target));
    if (!file->Ok()) ThrowCreateError(target);
    return file;
}

// Reads the whole file into out in buffer-sized chunks. It returns false when the file cannot be
// opened or a read fails.
bool ReadWholeFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char chunk[kFilerBufferSize];
    for (;;) {
        const ssize_t r = ReadSome(fd, chunk, sizeof chunk);
        if (r < 0) {
            ::close(fd);
            return false;
        }
        if (r == 0) break;
        out.append(chunk, static_cast<size_t>(r));
    }
    ::close(fd);
    return true;
}

// A little-endian 8-byte load: a plain copy on a little-endian host, otherwise built from the
// highest byte down.
uint64_t LoadLE64(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    } else {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    }
}

}  // namespace

// ---- errors ----

EReadError::EReadError(Kind kind, int64_t position)
    : EStreamError(kind == Kind::PastEnd ? "Stream read error" : "Invalid property value"),
      kind_(kind),
      position_(position) {}

// ---- extended reals ----

void DoubleToExtended(double value, uint8_t out[10]) {
    // Splits the double into its sign, 11-bit exponent and 52-bit fraction. The 80-bit format has
    // an explicit integer bit at mantissa bit 63 and a 15-bit exponent biased by 16383 instead of
    // 1023.
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint16_t sign = static_cast<uint16_t>((bits >> 63) << 15);
    const int exp = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
    uint64_t mant = 0;
    int e = 0;
    if (exp == 0x7FF) {  // infinity or NaN
        e = 0x7FFF;
        // Infinity keeps a zero fraction. A NaN's fraction moves to the top and keeps its payload.
        mant = (uint64_t{1} << 63) | (frac << 11);
    } else if (exp == 0) {
        if (frac != 0) {  // subnormal double: normal in the wider format
            const int shift = std::countl_zero(frac);
            mant = frac << shift;
            // For example, the smallest subnormal has frac = 1 and shift = 63, so e = 15309. That
            // is an exponent of 15309 − 16383 = −1074, or 2^−1074, with the leading one at bit 63.
            e = 15372 - shift;
        }
    } else {
        // Rebias: 1.0 has exp 1023 and gets e = 16383, and its implicit leading one becomes
        // explicit at bit 63.
        e = exp - 1023 + 16383;
        mant = (uint64_t{1} << 63) | (frac << 11);
    }
    // Bytes 0 to 7 hold the mantissa, low byte first; bytes 8 and 9 hold the sign and the
    // exponent.
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mant >> (8 * i));
    const uint16_t se = static_cast<uint16_t>(sign | e);
    out[8] = static_cast<uint8_t>(se & 0xFF);
    out[9] = static_cast<uint8_t>(se >> 8);
}

double ExtendedToDouble(const uint8_t in[10]) {
    uint64_t mant = LoadLE64(in);
    const uint16_t se = static_cast<uint16_t>(in[8] | (in[9] << 8));
    const uint64_t sign = static_cast<uint64_t>(se >> 15) << 63;
    const int e = se & 0x7FFF;
    if (e == 0x7FFF) {
        // An all-ones exponent with no fraction bits below the integer bit is infinity; with any
        // such bits it is a NaN.
        if ((mant << 1) == 0) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
        const uint64_t payload = (mant << 1) >> 12;  // fraction bits below the integer bit
        // Bit 51 is set, so the result is a quiet NaN even when the top 51 fraction bits are zero.
        return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52) | payload | (uint64_t{1} << 51));
    }
    // A zero mantissa is a signed zero, whatever the exponent.
    if (mant == 0) return std::bit_cast<double>(sign);
    // Unbiased exponent of the leading one bit (denormals count as exponent 1).
    const int shift = std::countl_zero(mant);
    mant <<= shift;
    // For 1.0 (e = 16383, mant = 1 << 63), shift is 0 and unb is 0.
    int unb = (e == 0 ? 1 : e) - 16383 - shift;
    // Beyond the double's largest exponent, the result is a signed infinity.
    if (unb > 1023) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
    if (unb >= -1022) {
        uint64_t m53 = mant >> 11;
        const uint64_t rem = mant & 0x7FF;
        // Round to nearest, ties to even, on the 11 dropped bits; 0x400 is exactly half of them.
        if (rem > 0x400 || (rem == 0x400 && (m53 & 1))) ++m53;
        // Rounding up an all-ones mantissa overflows to 2^53: it is halved and the exponent goes
        // up by one, which may itself overflow to infinity.
        if (m53 == (uint64_t{1} << 53)) {
            m53 >>= 1;
            if (++unb > 1023) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
        }
        // The leading one is masked off, because a double keeps it implicit.
        return std::bit_cast<double>(sign | (static_cast<uint64_t>(unb + 1023) << 52) |
                                     (m53 & ((uint64_t{1} << 52) - 1)));
    }
    // Subnormal result: the fraction is mant * 2^(unb + 1011); drop that many bits, rounding.
    const int drop = -(unb + 1011);
    // All bits would be shifted out, and the value is below half the smallest subnormal, so it
    // rounds to a signed zero.
    if (drop > 64) return std::bit_cast<double>(sign);
    // 128-bit arithmetic keeps a shift of 64 defined. For example, unb = −1023 gives drop = 12.
    const unsigned __int128 m = mant;
    uint64_t frac = static_cast<uint64_t>(m >> drop);
    const unsigned __int128 rem = m & ((static_cast<unsigned __int128>(1) << drop) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (drop - 1);
    if (rem > half || (rem == half && (frac & 1))) ++frac;  // may carry into the smallest normal
    // A carry out of the 52 fraction bits sets the exponent field to 1, which gives the smallest
    // normal double, the right result.
    return std::bit_cast<double>(sign | frac);
}

// ---- reader ----

TValueReader::TValueReader(const std::string& path) : path_(path) {
    // The size from fstat bounds the long-string length check in ReadStringPayload.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) ThrowOpenError(path);
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        ::close(fd_);
        ThrowOpenError(path);
    }
    size_ = st.st_size;
}

TValueReader::~TValueReader() {
    if (fd_ >= 0) ::close(fd_);
}

// The error carries the offset where the failing value starts, not where reading stopped.
void TValueReader::Fail(EReadError::Kind kind, int64_t at) const { throw EReadError(kind, at); }

// Moves the unread bytes to the front of the buffer and advances bufStart_ by the bytes consumed,
// then appends one read. It returns false at the end of the file or on a read error.
bool TValueReader::Fill() {
    if (pos_ > 0) {
        std::memmove(buf_, buf_ + pos_, len_ - pos_);
        bufStart_ += static_cast<int64_t>(pos_);
        len_ -= pos_;
        pos_ = 0;
    }
    const ssize_t r = ReadSome(fd_, buf_ + len_, kFilerBufferSize);
    if (r <= 0) return false;
    len_ += static_cast<size_t>(r);
    return true;
}

// Loops because one read may bring fewer bytes than asked. The end of the file before n bytes are
// buffered is a PastEnd error at the value's start.
void TValueReader::Need(size_t n, int64_t valueStart) {
    while (len_ - pos_ < n)
        if (!Fill()) Fail(EReadError::Kind::PastEnd, valueStart);
}

// Large payloads bypass the buffer: after the buffered bytes are taken, bufStart_ moves to the
// file's read offset and the rest is read straight into dst.
void TValueReader::ReadBytes(void* dst, size_t n, int64_t valueStart) {
    auto* out = static_cast<uint8_t*>(dst);
    const size_t have = std::min(n, len_ - pos_);
    std::memcpy(out, buf_ + pos_, have);
    pos_ += have;
    out += have;
    n -= have;
    if (n > 0) {  // the buffer is used up: it starts afresh at the file's read offset
        bufStart_ += static_cast<int64_t>(len_);
        pos_ = len_ = 0;
    }
    while (n > 0) {  // the rest goes straight from the file, in buffer-sized reads
        const ssize_t r = ReadSome(fd_, out, std::min(n, kFilerBufferSize));
        if (r <= 0) Fail(EReadError::Kind::PastEnd, valueStart);
        // Keeps bufStart_ equal to the file's read offset while the buffer is empty, so Position
        // and Seek stay right.
        bufStart_ += r;
        out += r;
        n -= static_cast<size_t>(r);
    }
}

// An offset inside the buffered bytes, or just after them, only moves pos_; any other offset goes
// to lseek and empties the buffer. lseek accepts offsets past the end, so such an offset fails
// only at the next read.
void TValueReader::Seek(int64_t offset) {
    if (offset >= bufStart_ && offset <= bufStart_ + static_cast<int64_t>(len_)) {
        pos_ = static_cast<size_t>(offset - bufStart_);
        return;
    }
    if (::lseek(fd_, offset, SEEK_SET) < 0) Fail(EReadError::Kind::PastEnd, offset);
    bufStart_ = offset;
    pos_ = len_ = 0;
}

// May give fewer than want bytes (avail) at the end of the file. want is capped at
// kFilerBufferSize.
const uint8_t* TValueReader::Peek(size_t want, size_t& avail) {
    want = std::min(want, kFilerBufferSize);
    while (len_ - pos_ < want && Fill()) {
    }
    avail = len_ - pos_;
    return buf_ + pos_;
}

// Looks at the tag without consuming it, so the caller can choose how to read the value.
TValueTag TValueReader::NextValue() {
    Need(1, Position());
    return static_cast<TValueTag>(buf_[pos_]);
}

uint8_t TValueReader::ReadTagByte() {
    Need(1, Position());
    return buf_[pos_++];
}

void TValueReader::ReadListBegin() {
    // On a wrong tag it fails and leaves the tag unread.
    if (NextValue() != TValueTag::List) Fail(EReadError::Kind::InvalidValue, Position());
    ++pos_;
}

void TValueReader::ReadListEnd() {
    if (NextValue() != TValueTag::Null) Fail(EReadError::Kind::InvalidValue, Position());
    ++pos_;
}

// The tag byte and a little-endian payload, sign-extended: Int16 bytes 0xFE 0xFF read as −2, and
// Int8 0x80 as −128.
int32_t TValueReader::ReadInteger() {
    const int64_t at = Position();
    switch (NextValue()) {
        case TValueTag::Int8:
            Need(2, at);
            pos_ += 2;
            return static_cast<int8_t>(buf_[pos_ - 1]);
        case TValueTag::Int16:
            Need(3, at);
            pos_ += 3;
            return static_cast<int16_t>(buf_[pos_ - 2] | (buf_[pos_ - 1] << 8));
        case TValueTag::Int32: {
            Need(5, at);
            const uint8_t* p = buf_ + pos_ + 1;
            pos_ += 5;
            return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                        (static_cast<uint32_t>(p[2]) << 16) |
                                        (static_cast<uint32_t>(p[3]) << 24));
        }
        default:
            Fail(EReadError::Kind::InvalidValue, at);
    }
}

double TValueReader::ReadFloat() {
    const int64_t at = Position();
    switch (NextValue()) {
        case TValueTag::Extended: {
            Need(11, at);
            // The 10 bytes after the tag are decoded before pos_ moves past them; Need has made
            // sure all 11 bytes are buffered.
            const double v = ExtendedToDouble(buf_ + pos_ + 1);
            pos_ += 11;
            return v;
        }
        // A value with an integer tag is also accepted as a float.
        case TValueTag::Int8:
        case TValueTag::Int16:
        case TValueTag::Int32:
            return ReadInteger();
        default:
            Fail(EReadError::Kind::InvalidValue, at);
    }
}

std::string TValueReader::ReadStringPayload(uint8_t tag, int64_t at) {
    size_t n;
    if (tag == static_cast<uint8_t>(TValueTag::String)) {
        Need(2, at);
        // Short string: one length byte, so at most 255 bytes.
        n = buf_[pos_ + 1];
        pos_ += 2;
    } else {
        Need(5, at);
        const uint8_t* p = buf_ + pos_ + 1;
        // For example, a 100-byte file with an LString at offset 10 may claim at most 100 − 15 =
        // 85 bytes; a claim of 1000 fails as PastEnd before anything is allocated.
        const int32_t len = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                                 (static_cast<uint32_t>(p[2]) << 16) |
                                                 (static_cast<uint32_t>(p[3]) << 24));
        // A damaged length never makes us allocate more than the file still holds.
        if (len < 0 || len > size_ - (Position() + 5)) Fail(EReadError::Kind::PastEnd, at);
        pos_ += 5;
        n = static_cast<size_t>(len);
    }
    // The payload may be larger than the buffer; ReadBytes then reads the rest straight from the
    // file.
    std::string out(n, '\0');
    ReadBytes(out.data(), n, at);
    return out;
}

std::string TValueReader::ReadString() {
    const int64_t at = Position();
    const TValueTag tag = NextValue();
    // Only the String and LString tags are accepted; any other tag fails at the tag with nothing
    // consumed.
    if (tag != TValueTag::String && tag != TValueTag::LString) Fail(EReadError::Kind::InvalidValue, at);
    return ReadStringPayload(static_cast<uint8_t>(tag), at);
}

// Consumes one byte, and only the True tag reads as true.
bool TValueReader::ReadBoolean() { return ReadTagByte() == static_cast<uint8_t>(TValueTag::True); }

// ---- writer ----

TValueWriter::TValueWriter(const std::string& path, Mode mode) : path_(path), mode_(mode) {
    switch (mode) {
        // Append: the data goes to the end of the existing file, which is created if it is
        // missing; appendStart_ records where this writer's bytes begin.
        case Mode::Append:
            if (WriteProtected(path)) ThrowOpenError(path);
            fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
            if (fd_ < 0) {
                // errno is saved around access() so the message reports why open failed. A missing
                // file gives a create error and an existing one an open error.
                const int err = errno;
                const bool exists = ::access(path.c_str(), F_OK) == 0;
                errno = err;
                if (!exists) ThrowCreateError(path);
                ThrowOpenError(path);
            }
            appendStart_ = ::lseek(fd_, 0, SEEK_END);
            break;
        case Mode::Overlay:
            if (WriteProtected(path)) ThrowOpenError(path);
            // Overlay keeps the old content past the new data: the old file is read whole, and
            // Commit writes the part the new bytes did not cover.
            if (::access(path.c_str(), F_OK) == 0 && !ReadWholeFile(path, overlayTail_)) ThrowOpenError(path);
            replacing_ = CreateTempBeside(path);
            fd_ = replacing_->fd();
            break;
        case Mode::Rewrite:
            // Rewrite: the new content replaces the file, and the old file stays as it was until
            // Commit.
            replacing_ = CreateTempBeside(path);
            fd_ = replacing_->fd();
            break;
    }
}

// A writer destroyed without Commit leaves the target as it was: a Rewrite or Overlay temporary
// file is removed, and an Append never wrote anything because its bytes wait in pending_ until the
// final flush.
TValueWriter::~TValueWriter() { Abandon(); }

void TValueWriter::Abandon() noexcept {
    if (replacing_) {
        replacing_.reset();  // removes the temporary file
    } else if (fd_ >= 0) {
        ::close(fd_);
    }
    // With fd_ at −1, a later Flush that has data to write throws instead of writing to a closed
    // descriptor.
    fd_ = -1;
    pending_.clear();
}

void TValueWriter::Flush(bool final) {
    // With nothing buffered there is nothing to do, even after Abandon.
    if (len_ == 0 && pending_.empty()) return;
    if (fd_ < 0) throw EWriteError("Stream write error");
    if (mode_ == Mode::Append) {
        // An append reaches the file in one write at the end, so that a kill never leaves
        // part of a long record behind.
        pending_.append(reinterpret_cast<const char*>(buf_), len_);
        len_ = 0;
        if (!final) return;
        const bool written = WriteAll(fd_, pending_.data(), pending_.size());
        pending_.clear();
        if (!written) {
            // A full disk must not leave a torn record at the end of a record file: whatever
            // this writer appended is taken back.
            (void)::ftruncate(fd_, appendStart_);
            throw EWriteError("Stream write error");
        }
        return;
    }
    // The other modes write the buffer to the temporary file at each flush.
    if (!WriteAll(fd_, buf_, len_)) throw EWriteError("Stream write error");
    if (mode_ == Mode::Overlay) {
        // The new content covers this much of the old file.
        const size_t covered = std::min(overlayTail_.size(), len_);
        // For example, with an old file of 300 bytes and 120 bytes written, the first 120 bytes of
        // the tail go and 180 remain for Commit, so the file stays 300 bytes long with its start
        // replaced.
        overlayTail_.erase(0, covered);
    }
    len_ = 0;
}

void TValueWriter::PutBytes(const void* src, size_t n) {
    const auto* p = static_cast<const uint8_t*>(src);
    while (n > 0) {
        // A full buffer is flushed before more is copied; in Append mode that Flush only moves the
        // bytes into pending_.
        if (len_ == kFilerBufferSize) Flush();
        const size_t k = std::min(n, kFilerBufferSize - len_);
        std::memcpy(buf_ + len_, p, k);
        len_ += k;
        p += k;
        n -= k;
    }
}

// The smallest encoding that holds the value: 100 takes 2 bytes, 1000 takes 3 (Int16 0xE8 0x03),
// and 100000 takes 5.
void TValueWriter::WriteInteger(int32_t value) {
    if (value >= -128 && value <= 127) {
        const uint8_t b[2] = {static_cast<uint8_t>(TValueTag::Int8), static_cast<uint8_t>(value)};
        PutBytes(b, 2);
    } else if (value >= -32768 && value <= 32767) {
        const auto v = static_cast<uint16_t>(value);
        const uint8_t b[3] = {static_cast<uint8_t>(TValueTag::Int16), static_cast<uint8_t>(v & 0xFF),
                              static_cast<uint8_t>(v >> 8)};
        PutBytes(b, 3);
    } else {
        const auto v = static_cast<uint32_t>(value);
        const uint8_t b[5] = {static_cast<uint8_t>(TValueTag::Int32), static_cast<uint8_t>(v),
                              static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        PutBytes(b, 5);
    }
}

void TValueWriter::WriteFloat(double value) {
    uint8_t b[11];
    b[0] = static_cast<uint8_t>(TValueTag::Extended);
    // Always the 10-byte extended form, even for whole numbers.
    DoubleToExtended(value, b + 1);
    PutBytes(b, 11);
}

void TValueWriter::WriteString(std::string_view text) {
    // Up to 255 bytes, the short form with one length byte. A 300-byte text gets the LString tag
    // and a 4-byte length, 305 bytes in all. The length counts bytes, not characters.
    if (text.size() <= 255) {
        const uint8_t b[2] = {static_cast<uint8_t>(TValueTag::String), static_cast<uint8_t>(text.size())};
        PutBytes(b, 2);
    } else {
        const auto n = static_cast<uint32_t>(text.size());
        const uint8_t b[5] = {static_cast<uint8_t>(TValueTag::LString), static_cast<uint8_t>(n),
                              static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                              static_cast<uint8_t>(n >> 24)};
        PutBytes(b, 5);
    }
    PutBytes(text.data(), text.size());
}

void TValueWriter::WriteBoolean(bool value) {
    Put(static_cast<uint8_t>(value ? TValueTag::True : TValueTag::False));
}

// Nothing reaches the target until Commit. On any failure the writer is abandoned, which removes
// the temporary file and drops a pending append, and the exception passes on. Either way fd_ ends
// at −1, so the writer cannot be used again.
void TValueWriter::Commit() {
    try {
        Flush(true);
        if (mode_ == Mode::Overlay && !overlayTail_.empty() && !WriteAll(fd_, overlayTail_.data(), overlayTail_.size()))
            throw EWriteError("Stream write error");
        if (replacing_) {
            // The data is synced before TReplacingFile::Commit puts the file in the target's
            // place.
            if (::fsync(replacing_->fd()) != 0) throw EWriteError("Stream write error");
            if (!replacing_->Commit()) throw EWriteError("Cannot replace file \"" + path_ + "\". " + ErrnoText());
            replacing_.reset();
            fd_ = -1;
        } else {
            const int fd = fd_;
            // fd_ is cleared before close, so a failing close does not make Abandon close the
            // descriptor a second time.
            fd_ = -1;
            if (::close(fd) != 0) throw EWriteError("Stream write error");
        }
    } catch (...) {
        Abandon();
        throw;
    }
}

// ---- copying ----

void CopyValue(TValueReader& in, TValueWriter& out) {
    // Copies one scalar value, which the writer encodes again. An Int32 holding 5 comes out as
    // Int8, and an extended real passes through double and is rounded to its precision. A list or
    // an unknown tag fails.
    switch (in.NextValue()) {
        case TValueTag::Int8:
        case TValueTag::Int16:
        case TValueTag::Int32:
            out.WriteInteger(in.ReadInteger());
            break;
        case TValueTag::Extended:
            out.WriteFloat(in.ReadFloat());
            break;
        case TValueTag::String:
        case TValueTag::LString:
            out.WriteString(in.ReadString());
            break;
        case TValueTag::False:
        case TValueTag::True:
            out.WriteBoolean(in.ReadBoolean());
            break;
        default:
            throw EReadError(EReadError::Kind::InvalidValue, in.Position());
    }
}

// Skips a flat list of scalars; a nested list or an unknown tag fails with InvalidValue at that
// value.
void SkipList(TValueReader& in) {
    in.ReadListBegin();
    while (!in.EndOfList()) {
        switch (in.NextValue()) {
            case TValueTag::Int8:
            case TValueTag::Int16:
            case TValueTag::Int32:
                in.ReadInteger();
                break;
            case TValueTag::Extended:
                in.ReadFloat();
                break;
            case TValueTag::String:
            case TValueTag::LString:
                in.ReadString();
                break;
            case TValueTag::False:
            case TValueTag::True:
                in.ReadBoolean();
                break;
            default:
                throw EReadError(EReadError::Kind::InvalidValue, in.Position());
        }
    }
    in.ReadListEnd();
}

// The same rule as SkipList: only scalar items.
void CopyList(TValueReader& in, TValueWriter& out) {
    in.ReadListBegin();
    out.WriteListBegin();
    while (!in.EndOfList()) CopyValue(in, out);
    in.ReadListEnd();
    out.WriteListEnd();
}

// The copy goes to a temporary file beside `to`, so `to` is either replaced whole or left as it
// was.
void CopyFileReplacing(const std::string& from, const std::string& to) {
    const int src = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (src < 0) ThrowOpenError(from);
    std::unique_ptr<TReplacingFile> dst;
    try {
        dst = CreateTempBeside(to);
    } catch (...) {
        ::close(src);
        throw;
    }
    bool ok = true;
    char chunk[kFilerBufferSize];
    for (;;) {
        const ssize_t r = ReadSome(src, chunk, sizeof chunk);
        if (r < 0 || (r > 0 && !dst->Write(std::string_view(chunk, static_cast<size_t>(r))))) {
            ok = false;
            break;
        }
        if (r == 0) break;
    }
    ::close(src);
    if (!ok || !dst->Commit()) {
        // errno is taken before Discard, which could change it.
        const std::string why = ErrnoText();
        dst->Discard();
        throw EWriteError("Cannot copy \"" + from + "\" to \"" + to + "\". " + why);
    }
}

// ---- damaged files kept aside ----

std::string FreeSideName(const std::string& path, const std::string& suffix) {
    // Tries path plus suffix, then the suffix with ".2", ".3" and so on. The search stops at
    // ".99999" and returns that name.
    std::string name = path + suffix;
    for (int n = 2; ::access(name.c_str(), F_OK) == 0 && n < 100000; ++n) name = path + suffix + "." + std::to_string(n);
    return name;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string KeepDamagedFile(const std::string& path) {
    struct stat st;
    // A missing or empty file has nothing to keep, and the empty string tells the caller that no
    // copy was made.
    if (::stat(path.c_str(), &st) != 0 || st.st_size == 0) return {};
    using Version = std::tuple<dev_t, ino_t, off_t, time_t, long>;
    static std::set<Version> kept;  // the user-interface thread's alone
    // The identity of this state of the file: device and inode, size and nanosecond modification
    // time. Any rewrite gives a new version and a new copy.
    const Version version{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    if (kept.count(version)) return {};
    const std::string copy = FreeSideName(path, ".damaged");
    CopyFileReplacing(path, copy);
    // Recorded only after the copy succeeded, so a copy that threw is tried again the next time.
    kept.insert(version);
    // The message names only the file names, not the folders.
    MessageBox("Soubor \"" + FileNameOf(path) + "\" je poškozený. Před jeho přepsáním byl uschován jako \"" +
                   FileNameOf(copy) + "\".",
               "Upozornění", MsgIcon::Warning, MsgButtons::OK);
    return copy;
}

void CheckWritable(const std::string& path, bool createAnew) {
    // Passes when the file is not write-protected and either does not exist or access() finds it
    // writable. Otherwise errno is set to EACCES, and createAnew decides whether a create error or
    // an open error is thrown.
    if (!WriteProtected(path) && (::access(path.c_str(), F_OK) != 0 || ::access(path.c_str(), W_OK) == 0)) return;
    errno = EACCES;
    if (createAnew) ThrowCreateError(path);
    ThrowOpenError(path);
}

}  // namespace zuv
