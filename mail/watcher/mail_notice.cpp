/*
 * Gives each notice to the window the factory supplies, or to one static in-memory notice when no
 * factory is set or it returns null. ShowMailNotice replaces the text and AddMailNoticeLine
 * appends a line; both end in Shown, which shows the notice, journals its text and passes it to
 * the prompts.
 */
#include "mail/watcher/mail_notice.h"

#include "platform/base/prompts.h"

namespace zuv {

namespace {

// The notice while no window is plugged in: it keeps its text until it is closed.
class TMemoryNotice : public TMailNoticeWindow {
public:
    std::string Text() const override { return text_; }
    void SetText(const std::string& text) override { text_ = text; }
    bool IsVisible() const override { return visible_; }
    void FormShow() override {}
    void Show() override { visible_ = true; }
    // Not part of TMailNoticeWindow; only CloseMemoryMailNotice reaches it.
    void Close() {
        text_.clear();
        visible_ = false;
    }

private:
    std::string text_;
    bool visible_ = false;
};

TMemoryNotice& MemoryNotice() {
    static TMemoryNotice notice;
    return notice;
}

TMailNoticeFactory& Factory() {
    static TMailNoticeFactory factory;
    return factory;
}

void Shown(TMailNoticeWindow& notice) {
    notice.Show();
    Journal().write("MAILNOTICE", {notice.Text()});
    Prompts().notice("Informace", notice.Text());
}

}  // namespace

void SetMailNoticeFactory(TMailNoticeFactory factory) { Factory() = std::move(factory); }

TMailNoticeWindow& MailNotice(QWidget* owner) {
    if (Factory())
        if (TMailNoticeWindow* window = Factory()(owner)) return *window;
    return MemoryNotice();
}

void CloseMemoryMailNotice() { MemoryNotice().Close(); }

void ShowMailNotice(QWidget* owner, const std::string& text) {
    TMailNoticeWindow& notice = MailNotice(owner);
    // Read before SetText, so FormShow resizes only a window that was already showing.
    const bool visible = notice.IsVisible();
    notice.SetText(text);
    if (visible) notice.FormShow();
    Shown(notice);
}

void AddMailNoticeLine(QWidget* owner, const std::string& text) {
    TMailNoticeWindow& notice = MailNotice(owner);
    const std::string old = notice.Text();
    // A substring test: "mail" is skipped when the text holds "new mail"; otherwise "A" plus "B"
    // becomes "A\rB".
    if (old.find(text) == std::string::npos) {
        notice.SetText(old.empty() ? text : old + "\r" + text);
        if (notice.IsVisible()) notice.FormShow();
    }
    // Runs even when the line was already present, so the notice is shown and journalled again.
    Shown(notice);
}

}  // namespace zuv
