#pragma once
// Text shown every second over the caption bar of whatever window is in the foreground.
// The desktop lets no program paint into another application's title bar, so the text is a
// small stay-on-top strip that takes no input and no focus, placed where the text would be
// painted: right-aligned 3 caption heights left of the window's right edge, 5 pixels below its
// top. Like text painted into a caption, it vanishes when it is not painted again: a strip not
// refreshed for 1.5 s hides itself.
#include <QFont>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/qt/x11_desktop.h"

class QLabel;

namespace zuv {

// Where the foreground window comes from: the window manager's active window on X11,
// otherwise this program's own active window. Tests replace it.
using TForegroundSource = std::function<std::optional<TForegroundWindow>()>;
void SetForegroundSource(TForegroundSource source);
std::optional<TForegroundWindow> ForegroundWindow();

class TCaptionText {
public:
    TCaptionText();
    ~TCaptionText();
    TCaptionText(const TCaptionText&) = delete;
    TCaptionText& operator=(const TCaptionText&) = delete;

    // Shows the text over the foreground window's caption; nothing when that window has no
    // caption text. Returns whether it was shown.
    bool Paint(const std::string& text, const QFont& font);
    // Takes the text away at once.
    void Clear();

    bool Shown() const;
    QRect Geometry() const;  // screen pixels
    std::string Text() const;

private:
    std::unique_ptr<QLabel> strip_;
    std::unique_ptr<class QTimer> expiry_;
};

}  // namespace zuv
