/*
 * Decodes a MIME message fed one line at a time and reports it through the handlers. Line routes
 * each line by state_: message header lines are collected until a blank line, then EnterEntity
 * either opens a multipart (its boundary pushed on boundaries_, state Skip) or starts a leaf part
 * in Body state. From then on, each line is first checked against the open boundaries, which end
 * the current part, and otherwise goes to the part's header or to BodyLine. BodyLine decodes by
 * transfer encoding, writes the bytes to DestStream and emits logical lines. Each Decode call runs
 * Reset first and Finish last.
 */
#include "platform/mail/mime.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/mail/charset.h"

namespace zuv {

namespace {

void LowerInPlace(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string Lower(std::string_view s) {
    std::string out(s);
    LowerInPlace(out);
    return out;
}

// Cuts spaces and tabs at both ends, and a CR only at the end.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

TMimeDecoder::TMimeDecoder() = default;
TMimeDecoder::~TMimeDecoder() = default;

// Every field goes back to its start value, so one decoder can read several messages in turn.
void TMimeDecoder::Reset() {
    state_ = TState::MessageHeader;
    messageHeaders_.clear();
    partHeaders_.clear();
    boundaries_.clear();
    from_.clear(), to_.clear(), subject_.clear(), date_.clear(), returnPath_.clear();
    contentType_.clear(), currentData_.clear(), currentLine_.clear();
    currentConverted_ = true;
    partNumber_ = 0;
    part_ = TPartInfo();
    inPart_ = false;
    singlePart_ = false;
    pendingBreak_ = false;
    logical_.clear();
    base64_.Reset();
}

// getline splits at LF only; the CR dropped here makes CRLF and LF messages give the same lines.
void TMimeDecoder::DecodeStream(std::istream& in) {
    Reset();
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Line(line);
    }
    // Only a read error throws, after the lines read so far have been reported; end of file ends
    // the loop normally.
    if (in.bad()) throw EMimeError("Zprávu nelze přečíst");
    Finish();
}

void TMimeDecoder::DecodeFile(const std::string& path) {
    // Binary mode keeps CR bytes as they are, for DecodeStream to strip.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EMimeError("Nelze otevřít soubor " + path);
    DecodeStream(in);
}

void TMimeDecoder::DecodeLines(const std::vector<std::string>& lines) {
    Reset();
    for (const std::string& l : lines) {
        std::string_view v = l;
        if (!v.empty() && v.back() == '\r') v.remove_suffix(1);
        Line(v);
    }
    Finish();
}

std::string TMimeDecoder::HeaderValue(const std::string& name) const {
    // Names are stored in lower case, so the asked name is lowered to match. Only the message's
    // own header is searched, and the first field of that name wins.
    return mail::DecodeHeaderValue(messageHeaders_.find(Lower(name)));
}

const std::string& TMimeDecoder::CurrentData() const {
    // Converted at most once per header line: Line sets currentConverted_ to false for each new
    // one, and the mutable cache lets this const accessor fill it.
    if (!currentConverted_) {
        currentData_ = mail::ToUtf8(currentLine_, "");
        currentConverted_ = true;
    }
    return currentData_;
}

void TMimeDecoder::THeaders::add(std::string_view name, std::string_view value) {
    // The name is lowered in place before the value is appended, so the loop touches only the
    // name. Example: "Subject: Hi" into an empty buffer gives text_ "subjectHi" and the field {0,
    // 7, 7, 2}.
    TField f{text_.size(), name.size(), 0, value.size()};
    text_.append(name);
    for (char* c = text_.data() + f.name; c != text_.data() + text_.size(); ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    f.value = text_.size();
    text_.append(value);
    fields_.push_back(f);
}

void TMimeDecoder::THeaders::fold(std::string_view line) {
    if (fields_.empty()) return;
    // The last value ends the buffer: the line goes on where it ends.
    text_.append(line);
    fields_.back().valueSize += line.size();
}

std::string_view TMimeDecoder::THeaders::find(std::string_view name) const {
    for (const TField& f : fields_)
        if (std::string_view(text_).substr(f.name, f.nameSize) == name)
            return std::string_view(text_).substr(f.value, f.valueSize);
    // A missing field and a field with an empty value both give an empty view.
    return {};
}

void TMimeDecoder::AddHeaderLine(THeaders& headers, std::string_view line) {
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
        headers.fold(line);  // a folded line goes on
        return;
    }
    size_t colon = line.find(':');
    // Leading blanks of the value go; its trailing blanks stay.
    if (colon == std::string_view::npos || colon == 0) return;  // not a header (an mbox "From " line)
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    headers.add(TrimBlanks(line.substr(0, colon)), value);
}

int TMimeDecoder::MatchBoundary(std::string_view line, bool& closing) const {
    if (line.size() < 3 || line[0] != '-' || line[1] != '-') return -1;
    // Searched from the innermost boundary outward, so a nested boundary is matched first.
    for (int i = static_cast<int>(boundaries_.size()) - 1; i >= 0; --i) {
        const std::string& b = boundaries_[i];
        if (line.compare(2, b.size(), b) != 0) continue;
        std::string_view rest = line.substr(2 + b.size());
        // Example: boundaries {"a", "b"} and the line "--a-- " match index 0 with closing set; the
        // trailing blank is allowed.
        closing = rest.size() >= 2 && rest[0] == '-' && rest[1] == '-';
        if (closing) rest.remove_prefix(2);
        if (TrimBlanks(rest).empty()) return i;
    }
    return -1;
}

void TMimeDecoder::Line(std::string_view line) {
    if (state_ == TState::MessageHeader) {
        if (TrimBlanks(line).empty()) {
            EnterEntity(messageHeaders_, true);
            return;
        }
        // The line is converted when a handler asks for it.
        currentLine_.assign(line);
        currentConverted_ = false;
        AddHeaderLine(messageHeaders_, line);
        if (OnHeaderLine) OnHeaderLine();
        return;
    }
    bool closing = false;
    // Boundaries are checked in every state after the message header, even inside a body, so a
    // boundary line always ends the part.
    int level = boundaries_.empty() ? -1 : MatchBoundary(line, closing);
    if (level >= 0) {
        EndPart();
        // Example: with boundaries {outer, inner}, "--outer" gives level 0 and drops inner; when
        // closing, outer is removed as well.
        boundaries_.resize(level + 1);  // inner multiparts left open end here
        if (closing) {
            boundaries_.pop_back();
            state_ = TState::Skip;  // epilogue, up to the next boundary of an outer level
        } else {
            partHeaders_.clear();
            state_ = TState::PartHeader;
        }
        return;
    }
    switch (state_) {
        case TState::PartHeader:
            if (TrimBlanks(line).empty()) EnterEntity(partHeaders_, false);
            else AddHeaderLine(partHeaders_, line);
            break;
        case TState::Body:
            BodyLine(line);
            break;
        default:
            break;  // preamble and epilogue text is not part of any part
    }
}

void TMimeDecoder::EnterEntity(const THeaders& headers, bool topLevel) {
    mail::THeaderParams type = mail::ParseHeaderParams(headers.find("content-type"));
    // From, To, Subject, Date, Return-Path and ContentType() are taken only from the message's own
    // header.
    if (topLevel) {
        mail::DecodeHeaderValue(headers.find("from"), from_);
        mail::DecodeHeaderValue(headers.find("to"), to_);
        mail::DecodeHeaderValue(headers.find("subject"), subject_);
        mail::DecodeHeaderValue(headers.find("date"), date_);
        mail::DecodeHeaderValue(headers.find("return-path"), returnPath_);
        contentType_ = type.value;
    }
    const std::string& boundary = type.get("boundary");
    // A multipart without a boundary is read as one leaf part, with the multipart type.
    if (type.value.rfind("multipart/", 0) == 0 && !boundary.empty()) {
        boundaries_.push_back(boundary);
        state_ = TState::Skip;
        return;
    }
    TPartInfo info;
    // A part without a type is plain text; a message without one reports it as missing.
    info.contentType = type.value.empty() && !topLevel ? "text/plain" : type.value;
    info.charset = mail::NormalizeCharset(type.get("charset"));
    if (const std::string_view raw = headers.find("content-disposition"); !raw.empty()) {
        mail::THeaderParams disposition = mail::ParseHeaderParams(raw);
        info.disposition = disposition.value;
        info.fileName = mail::SafeFileName(disposition.get("filename"));
    }
    info.encoding = Lower(TrimBlanks(headers.find("content-transfer-encoding")));
    // An empty type can only remain at the top level; such a body is handled as text.
    info.text = info.contentType.empty() || info.contentType.rfind("text/", 0) == 0;
    // A leaf at the top level is the whole message body: its number stays 0.
    singlePart_ = topLevel;
    BeginPart(std::move(info));
}

void TMimeDecoder::BeginPart(TPartInfo&& info) {
    // The part's line buffer and base64 state start anew, so nothing left from the previous part
    // leaks into this one.
    if (!singlePart_) ++partNumber_;
    part_ = std::move(info);
    inPart_ = true;
    pendingBreak_ = false;
    logical_.clear();
    base64_.Reset();
    state_ = TState::Body;
    if (OnPartBegin) OnPartBegin();
}

void TMimeDecoder::EndPart() {
    if (!inPart_) return;
    if (!logical_.empty()) Emit(logical_);  // a last line without its line end
    logical_.clear();
    // The line break before a boundary belongs to the boundary; a whole message ends with it.
    if (singlePart_) Write("");
    pendingBreak_ = false;
    inPart_ = false;
    state_ = TState::Skip;
    if (OnPartEnd) OnPartEnd();
}

void TMimeDecoder::Write(std::string_view bytes) {
    if (!DestStream) return;
    // A line's CRLF is written only when more bytes follow, which keeps the break before a
    // boundary out of the part.
    if (pendingBreak_) {
        DestStream->write("\r\n", 2);
        pendingBreak_ = false;
    }
    DestStream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failing stream stops the decoding with an exception.
    if (!*DestStream) throw EMimeError("Dekódovanou část zprávy nelze zapsat");
}

void TMimeDecoder::Emit(std::string_view bytes) {
    if (!OnPartLine) return;
    // Text parts are converted from their charset to UTF-8; other parts pass through as bytes.
    if (part_.text) {
        std::string text = mail::ToUtf8(bytes, part_.charset);
        OnPartLine(text);
    } else {
        OnPartLine(bytes);
    }
}

void TMimeDecoder::BodyLine(std::string_view line) {
    // Base64 state carries over between lines, so a group split across encoded lines still
    // decodes. pendingBreak_ is never set here, so DestStream gets exactly the decoded bytes.
    if (part_.encoding == "base64") {
        std::string bytes;
        base64_.Feed(line, bytes);
        if (bytes.empty()) return;
        Write(bytes);
        if (!part_.text) {
            Emit(bytes);
            return;
        }
        // Only the new bytes are searched for a line end: a long text without one (HTML in
        // one line) must not be scanned again for every encoded line.
        size_t from = logical_.size();
        logical_ += bytes;
        size_t start = 0, nl;
        // Example: logical_ "ab" plus bytes "c\r\nd" gives from 2 and nl 4; "abc" is emitted
        // without its CR and "d" waits for the next line.
        while ((nl = logical_.find('\n', from)) != std::string::npos) {
            size_t end = nl > start && logical_[nl - 1] == '\r' ? nl - 1 : nl;
            Emit(std::string_view(logical_).substr(start, end - start));
            start = from = nl + 1;
        }
        logical_.erase(0, start);
        return;
    }
    if (part_.encoding == "quoted-printable") {
        bool soft = false;
        std::string bytes = mail::QuotedPrintableDecodeLine(line, soft);
        Write(bytes);
        // After a soft break no CRLF is due, and the logical line goes on into the next encoded
        // line.
        pendingBreak_ = !soft;
        logical_ += bytes;
        if (!soft) {
            Emit(logical_);
            logical_.clear();
        }
        return;
    }
    // Other encodings (7bit, 8bit, none) keep the line as it is, with a deferred CRLF.
    Write(line);
    pendingBreak_ = true;
    Emit(line);
}

void TMimeDecoder::Finish() {
    // A message cut off before its blank line still fills its fields and raises the begin and end
    // events of an empty part.
    if (state_ == TState::MessageHeader) EnterEntity(messageHeaders_, true);  // header without a body
    // A part left open by a missing closing boundary ends here.
    EndPart();
    state_ = TState::Skip;
    if (OnDecodeEnd) OnDecodeEnd();
}

}  // namespace zuv
