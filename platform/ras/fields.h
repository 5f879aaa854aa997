#pragma once
// The service's fixed-size character fields to and from texts.
#include <cstring>
#include <string>

#include "platform/base/format.h"

namespace zuv {

// The text of a field: a field without its terminating zero is read up to its room (the
// size less the zero), never beyond.
template <size_t N>
std::string FromField(const char (&field)[N]) {
    return Utf8Cut(std::string(field, strnlen(field, N)), N - 1);
}

// Writes a text into a field, cut to its room so that it never spills into the neighbouring
// field and never ends inside a UTF-8 character; the rest of the field is zeroed.
template <size_t N>
void ToField(char (&field)[N], const std::string& text) {
    const std::string cut = Utf8Cut(text, N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, cut.data(), cut.size());
}

}  // namespace zuv
