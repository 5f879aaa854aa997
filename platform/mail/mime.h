#pragma once
// MIME decoder: reads a message as lines (RFC 5322 headers, RFC 2045-2049 bodies) and reports
// it through events. The message's header lines go to OnHeaderLine (the line in
// CurrentData()); its headers are then offered decoded to UTF-8 (From, To, Subject, ...).
// Every leaf part - the body of a single-part message as part number 0, or the parts of a
// multipart message numbered from 1 in the order they begin, nested multiparts included -
// raises OnPartBegin, OnPartLine for each decoded line and OnPartEnd, with its content type,
// disposition, file name and charset readable meanwhile.
//
// OnPartLine gets, for text parts, one logical line at a time (quoted-printable soft breaks
// joined, base64 text split at its line ends) converted from the part's charset to UTF-8;
// for other parts, the decoded bytes of one encoded line. While DestStream is set (handlers
// set and clear it, usually in OnPartBegin and OnPartEnd), the part's decoded bytes are
// written into it unchanged: the exact bytes of a base64 attachment, CRLF line ends for text.
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/mail/codec.h"

namespace zuv {

// The message cannot be read or a part's bytes cannot be written.
class EMimeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMimeDecoder {
public:
    TMimeDecoder();
    ~TMimeDecoder();

    std::function<void()> OnHeaderLine;
    std::function<void()> OnPartBegin;
    std::function<void(std::string_view Data)> OnPartLine;
    std::function<void()> OnPartEnd;
    // The whole message has been decoded (after the last part's end).
    std::function<void()> OnDecodeEnd;

    std::shared_ptr<std::ostream> DestStream;

    void DecodeStream(std::istream& in);
    void DecodeFile(const std::string& path);
    void DecodeLines(const std::vector<std::string>& lines);

    // The message.
    const std::string& From() const { return from_; }
    const std::string& To() const { return to_; }
    const std::string& Subject() const { return subject_; }
    const std::string& Date() const { return date_; }
    const std::string& ReturnPath() const { return returnPath_; }
    const std::string& ContentType() const { return contentType_; }  // lower case, empty when missing
    // Any header of the message, decoded; empty when missing.
    std::string HeaderValue(const std::string& name) const;
    // The header line being reported by OnHeaderLine.
    const std::string& CurrentData() const;

    // The part being decoded.
    int PartNumber() const { return partNumber_; }
    const std::string& PartContentType() const { return part_.contentType; }
    const std::string& PartDisposition() const { return part_.disposition; }
    // The "filename" of the part's disposition, reduced to its last path component.
    const std::string& PartFileName() const { return part_.fileName; }
    const std::string& PartCharSet() const { return part_.charset; }
    const std::string& PartEncoding() const { return part_.encoding; }

private:
    // The header fields of one entity in one buffer: names in lower case, values as received
    // (folded lines joined). Cleared, it keeps its memory for the next entity.
    class THeaders {
    public:
        void clear() { text_.clear(), fields_.clear(); }
        void add(std::string_view name, std::string_view value);
        // A folded line goes on the last value (nothing without one).
        void fold(std::string_view line);
        // The value of the first field of that name (lower case); empty when missing.
        std::string_view find(std::string_view name) const;

    private:
        struct TField {
            size_t name, nameSize, value, valueSize;
        };
        std::string text_;
        std::vector<TField> fields_;
    };
    enum class TState { MessageHeader, PartHeader, Body, Skip };
    struct TPartInfo {
        std::string contentType, disposition, fileName, charset, encoding;
        bool text = false;
    };

    void Reset();
    void Line(std::string_view line);
    void Finish();
    static void AddHeaderLine(THeaders& headers, std::string_view line);
    // A header block is complete: a leaf part begins or a multipart opens its boundary.
    void EnterEntity(const THeaders& headers, bool topLevel);
    void BeginPart(TPartInfo&& info);
    void EndPart();
    void BodyLine(std::string_view line);
    void Write(std::string_view bytes);
    void Emit(std::string_view bytes);
    // Index in boundaries_ of the boundary this line is, or -1; `closing` for "--b--".
    int MatchBoundary(std::string_view line, bool& closing) const;

    TState state_ = TState::MessageHeader;
    THeaders messageHeaders_, partHeaders_;
    std::vector<std::string> boundaries_;
    std::string from_, to_, subject_, date_, returnPath_, contentType_;
    std::string currentLine_;              // the header line as received
    mutable std::string currentData_;      // the same in UTF-8, made when asked for
    mutable bool currentConverted_ = true;
    int partNumber_ = 0;
    TPartInfo part_;
    bool inPart_ = false;
    bool singlePart_ = false;
    bool pendingBreak_ = false;
    std::string logical_;  // the text line being assembled
    mail::TBase64Decoder base64_;
};

}  // namespace zuv
