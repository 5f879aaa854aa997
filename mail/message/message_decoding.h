#pragma once
// What the watcher's MIME decoder reports while a message is shown or its attachments are
// saved: header lines go to the header window, lines of text parts to the message window's
// text page, lines of HTML parts to HtmlLines (rendered on the HTML page once the message has
// been decoded, when a part has ended since the last rendering),
// and attachment names to its attachment list; in the saving pass the ticked attachments are
// written into the chosen folder.
//
// The windows are reached through the small interfaces below, only while they exist (the
// pointers are set and cleared by their owners). Qt-free.
#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace zuv {

class TMimeDecoder;

enum class TMessagePage { Text, Html, Attachments };

class THeaderView {
public:
    virtual ~THeaderView() = default;
    virtual void AppendHeaderLine(const std::string& line) = 0;
};

struct TAttachmentEntry {
    std::string Name;
    bool Ticked = false;
};

class TMessageView {
public:
    virtual ~TMessageView() = default;
    virtual void AppendText(const std::string& line) = 0;
    virtual void ShowPage(TMessagePage page) = 0;
    virtual void AddAttachment(const std::string& name) = 0;
    virtual std::vector<TAttachmentEntry> Attachments() const = 0;
    virtual void AdvanceProgress(int64_t by) = 0;
    virtual void AddProgressMaximum(int64_t by) = 0;
    virtual void SetState(const std::string& text) = 0;  // status panel 2
    virtual void RenderHtml(const std::vector<std::string>& htmlLines) = 0;
    // The folder the ticked attachments are saved into.
    virtual std::string SaveFolder() const = 0;
};

class TMessageDecoding {
public:
    TMessageDecoding();
    ~TMessageDecoding();
    TMessageDecoding(const TMessageDecoding&) = delete;
    TMessageDecoding& operator=(const TMessageDecoding&) = delete;
    // A window that goes away calls this: no decoding reaches it any more.
    static void Forget(const void* window);

    THeaderView* HeaderWindow = nullptr;
    TMessageView* MessageWindow = nullptr;
    std::vector<std::string> HtmlLines;
    bool SaveAttachmentsMode = false;

    // Makes this object the decoder's handler of headers and parts.
    void Attach(TMimeDecoder& mime);

    // Starts an attachment-saving pass: files written in it are named apart from each other.
    void BeginSavePass() { written_.clear(); }
    // The files written in the current saving pass, in order.
    const std::vector<std::string>& WrittenFiles() const { return writtenOrder_; }

    void HeaderLine(TMimeDecoder& mime);
    void PartLine(TMimeDecoder& mime, const std::string& text);
    void PartBegin(TMimeDecoder& mime);
    void PartEnd(TMimeDecoder& mime);
    void DecodeEnd();

private:
    std::shared_ptr<std::ostream> attachmentFile_;
    std::set<std::string> written_;
    std::vector<std::string> writtenOrder_;
    // A part has ended since the HTML was last laid out. The layout waits for the message's
    // end: at every part end it would be made anew for each of many parts.
    bool htmlPending_ = false;
};

// Opens a file for writing without following a link at its place: a new file, or an existing
// regular file emptied. Raises std::runtime_error naming the file when it cannot.
std::shared_ptr<std::ostream> OpenFileNoFollow(const std::string& path);

// Writes the bytes to the file (opened as OpenFileNoFollow does). Raises on failure.
void WriteFileNoFollow(const std::string& path, const std::string& bytes);

// `name` in `folder`, or "stem (2).ext", "stem (3).ext", … when a name in `taken` has it.
std::string UniqueFileName(const std::string& folder, const std::string& name, const std::set<std::string>& taken);

}  // namespace zuv
