#pragma once
// A message window and header window that record what the decoder routes to them, and a font
// measurer of fixed arithmetic, so that a decoded message can be compared as text.
#include <string>
#include <vector>

#include "mail/html/html_layout.h"
#include "mail/message/message_decoding.h"

namespace zuvtest {

// Character height = points at 96 dots per inch; characters half as wide as high; a wrapped
// text takes as many lines as its characters need at the width.
class FixedMeasure : public zuv::THtmlMeasure {
public:
    int FontHeight(const zuv::THtmlFont& font) override { return (font.Size * 96 + 36) / 72; }
    int TextHeight(const zuv::THtmlFont& font, const std::string& text, int width, bool wordWrap) override;
    int TextWidth(const zuv::THtmlFont& font, const std::string& text) override;
};

class RecordingWindows : public zuv::TMessageView, public zuv::THeaderView {
public:
    std::vector<std::string> header, text, attachmentsShown;
    std::vector<zuv::TAttachmentEntry> attachments;
    bool pages[3] = {false, false, false};
    int64_t progress = 0, progressMax = 0;
    std::string state, folder;
    std::string html;  // the last rendering, described
    int renderings = 0;

    void AppendHeaderLine(const std::string& line) override { header.push_back(line); }
    void AppendText(const std::string& line) override { text.push_back(line); }
    void ShowPage(zuv::TMessagePage page) override { pages[static_cast<int>(page)] = true; }
    void AddAttachment(const std::string& name) override { attachments.push_back({name, false}); }
    std::vector<zuv::TAttachmentEntry> Attachments() const override { return attachments; }
    void AdvanceProgress(int64_t by) override { progress += by; }
    void AddProgressMaximum(int64_t by) override { progressMax += by; }
    void SetState(const std::string& s) override { state = s; }
    void RenderHtml(const std::vector<std::string>& lines) override;
    std::string SaveFolder() const override { return folder; }

    // Everything shown, as the golden files hold it.
    std::string Describe() const;
};

}  // namespace zuvtest
