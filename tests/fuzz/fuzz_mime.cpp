// The MIME decoder on the fuzzer's bytes as the lines of a fetched message, with every header
// value read and every part's bytes written.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mail/codec.h"
#include "platform/mail/mime.h"
#include "tests/fuzz/fuzz_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = zuvfuzz::InputLines(text);
    zuv::TMimeDecoder mime;
    size_t seen = 0;
    mime.OnHeaderLine = [&] { seen += mime.CurrentData().size(); };
    mime.OnPartBegin = [&] {
        seen += mime.PartFileName().size() + mime.PartContentType().size();
        mime.DestStream = std::make_shared<std::ostringstream>();
    };
    mime.OnPartLine = [&](std::string_view line) { seen += line.size(); };
    mime.OnPartEnd = [&] { mime.DestStream.reset(); };
    try {
        mime.DecodeLines(lines);
    } catch (const zuv::EMimeError&) {
    }
    seen += mime.From().size() + mime.To().size() + mime.Subject().size() + mime.Date().size();
    seen += mime.HeaderValue("Reply-To").size() + mime.HeaderValue("X-Zuv-Forwarded").size();
    // The header decoder alone, on the whole input as one value.
    seen += zuv::mail::DecodeHeaderValue(text).size();
    return seen == static_cast<size_t>(-1);
}
