/*
 * Builds the installer's exception messages and other formatted texts: Format gathers its variadic
 * arguments and hands them to FormatV, which measures the result before writing it.
 */
#include "setup/winsys/rtl.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace zuv::setup {

EInOutError::EInOutError(int code) : Exception(Format("I/O error %d", code)), ErrorCode(code) {}

void Abort() { throw EAbort(); }

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = FormatV(format, args);
    va_end(args);
    return out;
}

std::string FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // This measuring pass uses a copy, so args is still usable for the writing pass; a zero length
    // or an error gives an empty string.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(n));
    }
    return out;
}

}  // namespace zuv::setup
