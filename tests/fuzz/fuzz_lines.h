#pragma once
// The fuzzer's bytes as the text lines a decoder is fed, split at line feeds (the last line may
// be empty), for the targets of the readers that take a message line by line.
#include <string>
#include <vector>

namespace zuvfuzz {

inline std::vector<std::string> InputLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at <= text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        lines.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return lines;
}

}  // namespace zuvfuzz
