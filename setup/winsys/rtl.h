#pragma once
// The installer's run-time error classes: the base exception every installer failure descends
// from, the silent abort, and the input/output error of file reads and writes.
#include <cstdarg>
#include <stdexcept>
#include <string>

namespace zuv::setup {

// The run time's base exception: carries a message only.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The silent abort: ends an operation without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// A file read or write that failed or ended early. Codes follow the run time's numbering
// (100 = read beyond the end of the file, 101 = disk full on write) or carry the system error.
class EInOutError : public Exception {
public:
    explicit EInOutError(int code);
    int ErrorCode;
};

// Raises the silent abort.
[[noreturn]] void Abort();

// printf-style formatting into a std::string (the installer's message texts use C formats).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace zuv::setup
