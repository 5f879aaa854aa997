#pragma once
// Transfer encodings and header words of Internet mail: base64, quoted-printable, encoded
// words (RFC 2047) and header parameters (RFC 2045, with the extended form of RFC 2231).
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::mail {

// Base64 of the bytes, one unbroken run.
std::string Base64Encode(std::string_view bytes);

// Incremental base64 decoding: characters outside the alphabet are skipped, "=" ends the data.
class TBase64Decoder {
public:
    void Feed(std::string_view text, std::string& out);
    void Reset() { bits_ = 0, count_ = 0, ended_ = false; }

private:
    unsigned bits_ = 0;
    int count_ = 0;
    bool ended_ = false;
};
std::string Base64Decode(std::string_view text);

// Decodes one quoted-printable line (without its line end). `softBreak` tells whether it
// ended with "=", which joins it to the next line. Malformed escapes are kept as they stand.
std::string QuotedPrintableDecodeLine(std::string_view line, bool& softBreak);

// Encodes one line of text as quoted-printable, split by soft breaks into lines of at most
// 76 characters; trailing blanks are escaped.
std::vector<std::string> QuotedPrintableEncodeLine(std::string_view line);

// A header value as UTF-8: encoded words decoded (white space between two of them dropped,
// adjacent words of one charset joined before conversion), raw 8-bit text read as
// ToUtf8 reads undeclared text, CR and LF of folding removed.
std::string DecodeHeaderValue(std::string_view raw);
// The same into `out`, whose memory is used again.
void DecodeHeaderValue(std::string_view raw, std::string& out);

// A header value for sending: printable ASCII stays as it is; anything else becomes encoded
// words in `charset` (UTF-8 when the text does not fit that set), folded so that no encoded
// word is longer than 75 characters.
std::string EncodeHeaderText(std::string_view utf8, std::string_view charset);
// The same for an address header: only the display name of "Name <address>" is encoded.
std::string EncodeAddressHeader(std::string_view utf8, std::string_view charset);

// A structured header such as Content-Type or Content-Disposition.
struct THeaderParams {
    std::string value;  // lower case, e.g. "text/plain"
    // Lower-case names, each once, with UTF-8 values; a header has only a few of them.
    std::vector<std::pair<std::string, std::string>> params;
    // The value of a parameter; empty when missing.
    const std::string& get(std::string_view name) const;
};
THeaderParams ParseHeaderParams(std::string_view raw);

// The address inside a header value: the text between the first "<" and the first ">" after
// it when both stand there, otherwise the whole value trimmed.
std::string AddressPart(std::string_view value);

// The last component of a file name that may carry folders of either kind of separator or a
// drive; control characters are dropped; "." and ".." give an empty name.
std::string SafeFileName(std::string_view name);

}  // namespace zuv::mail
