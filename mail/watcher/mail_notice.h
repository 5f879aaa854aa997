#pragma once
// The new-mail notice as the mail check and the sender rules use it. The notice window plugs
// itself in through SetMailNoticeFactory; until it does, a notice lives only in memory and in
// the journal. Every showing is journalled as MAILNOTICE<TAB>text (lines joined by "\r").
#include <functional>
#include <string>

class QWidget;

namespace zuv {

class TMailNoticeWindow {
public:
    virtual ~TMailNoticeWindow() = default;
    // The notice's lines joined by "\r" (empty for a new window).
    virtual std::string Text() const = 0;
    // Sets the lines; "\r" (and "\r\n", "\n") separates them.
    virtual void SetText(const std::string& text) = 0;
    virtual bool IsVisible() const = 0;
    // Sizes the window to its lines (its show handler).
    virtual void FormShow() = 0;
    // Shows the window (not modal) above the other windows.
    virtual void Show() = 0;
};

// Gives the notice window, creating it (with `owner`) when none exists. A window freed when it
// closes is asked for anew each time, so the pointer is used only at once.
using TMailNoticeFactory = std::function<TMailNoticeWindow*(QWidget* owner)>;
void SetMailNoticeFactory(TMailNoticeFactory factory);

TMailNoticeWindow& MailNotice(QWidget* owner);

// Empties the in-memory notice, as closing its window would.
void CloseMemoryMailNotice();

// What the check and the rules do with the notice.
// The check: the text becomes `text`, then the notice is shown.
void ShowMailNotice(QWidget* owner, const std::string& text);
// A rule: `text` is added as a line of its own unless the notice already contains it; a
// visible notice is sized again to its lines; then it is shown.
void AddMailNoticeLine(QWidget* owner, const std::string& text);

}  // namespace zuv
