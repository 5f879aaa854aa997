/*
 * Routes the MIME decoder's callbacks into the header and message windows and, in a saving pass,
 * into attachment files. Attach binds the decoder's hooks to HeaderLine, PartBegin, PartLine,
 * PartEnd and DecodeEnd. When saving, PartBegin opens a uniquely named file through
 * OpenFileNoFollow and makes it the decoder's destination stream, and PartEnd flushes and checks
 * that file. A process-wide set of live decodings lets Forget clear window pointers. HTML lines
 * pile up and are rendered once, at DecodeEnd, if a part has ended since.
 */
#include "mail/message/message_decoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <streambuf>

#include "platform/mail/codec.h"
#include "platform/mail/mime.h"

namespace zuv {

namespace {

// An output buffer over a file descriptor that it closes; a failed write sets badbit.
class TFdBuf : public std::streambuf {
public:
    explicit TFdBuf(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
    // Flushes the rest of the buffer before closing; a failed write here goes unreported because
    // sync's result is discarded.
    ~TFdBuf() override {
        sync();
        ::close(fd_);
    }

protected:
    // Runs when the 8192-byte buffer is full. It empties the buffer first and then stores c as the
    // first byte of the fresh one; returning eof makes the stream set badbit.
    int overflow(int c) override {
        if (sync() != 0) return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // Loops because write may take fewer bytes than asked; EINTR retries. Any other error returns
    // -1 and keeps the buffer as it is, so flush sets badbit.
    int sync() override {
        const char* p = pbase();
        while (p < pptr()) {
            const ssize_t n = ::write(fd_, p, pptr() - p);
            if (n < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            p += n;
        }
        setp(buf_, buf_ + sizeof buf_);
        return 0;
    }

private:
    int fd_;
    char buf_[8192];
};

class TFdStream : public std::ostream {
public:
    // The base is built with no buffer because buf_ is constructed after it; rdbuf then points the
    // stream at buf_.
    explicit TFdStream(int fd) : std::ostream(nullptr), buf_(fd) { rdbuf(&buf_); }
    ~TFdStream() override { flush(); }

private:
    TFdBuf buf_;
};

bool SameText(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

// O_NOFOLLOW makes open fail when the last path component is a symbolic link. The fstat check
// rejects a FIFO, device or other non-regular file and closes the descriptor before throwing.
std::shared_ptr<std::ostream> OpenFileNoFollow(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) throw std::runtime_error("Soubor " + path + " nelze vytvořit: " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::runtime_error("Soubor " + path + " nelze vytvořit: není to obyčejný soubor");
    }
    return std::make_shared<TFdStream>(fd);
}

void WriteFileNoFollow(const std::string& path, const std::string& bytes) {
    auto out = OpenFileNoFollow(path);
    out->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Forces the buffered bytes out now, so a write error shows in the stream state here and is
    // not lost when the destructor closes the file.
    out->flush();
    if (!*out) throw std::runtime_error("Do souboru " + path + " nelze zapsat");
}

std::string UniqueFileName(const std::string& folder, const std::string& name, const std::set<std::string>& taken) {
    std::string dir = folder;
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::string path = dir + name;
    if (!taken.count(path)) return path;
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int i = 2;; ++i) {
        path = dir + stem + " (" + std::to_string(i) + ")" + ext;
        if (!taken.count(path)) return path;
    }
}

namespace {
// Never destroyed, so that decodings destroyed at exit still find it.
std::set<TMessageDecoding*>& Live() {
    static auto* live = new std::set<TMessageDecoding*>;
    return *live;
}
}  // namespace

TMessageDecoding::TMessageDecoding() { Live().insert(this); }

TMessageDecoding::~TMessageDecoding() { Live().erase(this); }

void TMessageDecoding::Forget(const void* window) {
    for (TMessageDecoding* d : Live()) {
        // Compares addresses only, so a window already being destroyed can still pass itself.
        if (static_cast<const void*>(d->HeaderWindow) == window) d->HeaderWindow = nullptr;
        if (static_cast<const void*>(d->MessageWindow) == window) d->MessageWindow = nullptr;
    }
}

void TMessageDecoding::Attach(TMimeDecoder& mime) {
    // Each hook captures this and mime, so both must outlive the decoder's use of the hooks.
    mime.OnHeaderLine = [this, &mime] { HeaderLine(mime); };
    mime.OnPartBegin = [this, &mime] { PartBegin(mime); };
    mime.OnPartLine = [this, &mime](std::string_view data) {
        // The text is cut at its first NUL byte.
        PartLine(mime, std::string(data.substr(0, data.find('\0'))));
    };
    mime.OnPartEnd = [this, &mime] { PartEnd(mime); };
    mime.OnDecodeEnd = [this] { DecodeEnd(); };
}

void TMessageDecoding::HeaderLine(TMimeDecoder& mime) {
    if (HeaderWindow) HeaderWindow->AppendHeaderLine(mime.CurrentData());
}

// In a saving pass every line only advances progress. While showing, attachment lines only raise
// the progress maximum, and other lines are sorted by content type.
void TMessageDecoding::PartLine(TMimeDecoder& mime, const std::string& text) {
    if (!MessageWindow) return;
    if (SaveAttachmentsMode) {
        MessageWindow->AdvanceProgress(static_cast<int64_t>(text.size()));
        MessageWindow->SetState("Ukládání");
        return;
    }
    if (mime.PartDisposition() == "attachment") {
        MessageWindow->AddProgressMaximum(static_cast<int64_t>(text.size()));
        return;
    }
    // Part 0 is the message itself; a single-part message with no content type counts as plain
    // text.
    const std::string& type = mime.PartNumber() > 0 ? mime.PartContentType() : mime.ContentType();
    if (type == "text/plain" || (mime.PartNumber() == 0 && type.empty())) {
        MessageWindow->AppendText(text);
        MessageWindow->ShowPage(TMessagePage::Text);
    } else if (type == "text/html") {
        HtmlLines.push_back(text);
        MessageWindow->ShowPage(TMessagePage::Html);
    }
}

void TMessageDecoding::PartBegin(TMimeDecoder& mime) {
    if (!MessageWindow) return;
    const std::string name = mail::SafeFileName(mime.PartFileName());
    // An empty safe name means the part is not an attachment and is ignored.
    if (name.empty()) return;
    if (!SaveAttachmentsMode) {
        MessageWindow->AddAttachment(name);
        MessageWindow->ShowPage(TMessagePage::Attachments);
        return;
    }
    // The first listed attachment with the same name, ignoring case, decides; when none matches,
    // the decoder's stream is left as it was.
    for (const TAttachmentEntry& entry : MessageWindow->Attachments()) {
        if (!SameText(entry.Name, name)) continue;
        if (!entry.Ticked) {
            mime.DestStream.reset();  // the part's bytes go nowhere
            return;
        }
        // Releases the previous file before a new one is opened, so its last owner closes it.
        attachmentFile_.reset();
        mime.DestStream.reset();
        MessageWindow->SetState("Dekódování");
        // Two attachments of one name in one message are both kept.
        const std::string path = UniqueFileName(MessageWindow->SaveFolder(), name, written_);
        // When this throws, the path is recorded in neither written_ nor writtenOrder_.
        attachmentFile_ = OpenFileNoFollow(path);
        written_.insert(path);
        writtenOrder_.push_back(path);
        mime.DestStream = attachmentFile_;
        return;
    }
}

// Checks the stream state after the flush and releases the file before throwing, so the file
// closes even on failure. writtenOrder_.back() names the file that was opened last.
void TMessageDecoding::PartEnd(TMimeDecoder& mime) {
    if (attachmentFile_) {
        attachmentFile_->flush();
        const bool ok = static_cast<bool>(*attachmentFile_);
        attachmentFile_.reset();
        mime.DestStream.reset();
        if (!ok) throw std::runtime_error("Přílohu se nepodařilo zapsat: " + writtenOrder_.back());
    }
    if (!MessageWindow) return;
    MessageWindow->SetState("Nečinný");
    htmlPending_ = true;
}

void TMessageDecoding::DecodeEnd() {
    const bool pending = htmlPending_;
    htmlPending_ = false;
    // The flag is cleared even when nothing is rendered, so only a later part end triggers a new
    // rendering.
    if (pending && MessageWindow && !SaveAttachmentsMode && !HtmlLines.empty()) MessageWindow->RenderHtml(HtmlLines);
}

}  // namespace zuv
