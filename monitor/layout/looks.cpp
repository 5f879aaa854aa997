/*
 * Turns stored colour values into Qt colours and applies them as widget palette roles. System
 * colours are looked up by index in the application palette. Stay-on-top and border styles are
 * kept as window flags, and every flag change goes through ChangeFlags, which shows a window again
 * if it was on screen. ShownTextLines counts the lines a text edit shows after wrapping.
 */
#include "monitor/layout/looks.h"

#include <QGuiApplication>
#include <QAbstractTextDocumentLayout>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QWidget>

namespace zuv {

namespace {

struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// Index order of the system colours.
constexpr SystemRole kSystemRoles[SystemColorCount] = {
    {QPalette::Active, QPalette::Button},           // clScrollBar
    {QPalette::Active, QPalette::Dark},             // clBackground (desktop)
    {QPalette::Active, QPalette::Highlight},        // clActiveCaption
    {QPalette::Inactive, QPalette::Highlight},      // clInactiveCaption
    {QPalette::Active, QPalette::Window},           // clMenu
    {QPalette::Active, QPalette::Base},             // clWindow
    {QPalette::Active, QPalette::Shadow},           // clWindowFrame
    {QPalette::Active, QPalette::WindowText},       // clMenuText
    {QPalette::Active, QPalette::Text},             // clWindowText
    {QPalette::Active, QPalette::HighlightedText},  // clCaptionText
    {QPalette::Active, QPalette::Window},           // clActiveBorder
    {QPalette::Inactive, QPalette::Window},         // clInactiveBorder
    {QPalette::Active, QPalette::Dark},             // clAppWorkSpace
    {QPalette::Active, QPalette::Highlight},        // clHighlight
    {QPalette::Active, QPalette::HighlightedText},  // clHighlightText
    {QPalette::Active, QPalette::Button},           // clBtnFace
    {QPalette::Active, QPalette::Dark},             // clBtnShadow
    {QPalette::Disabled, QPalette::Text},           // clGrayText
    {QPalette::Active, QPalette::ButtonText},       // clBtnText
    {QPalette::Inactive, QPalette::HighlightedText},// clInactiveCaptionText
    {QPalette::Active, QPalette::Light},            // clBtnHighlight
    {QPalette::Active, QPalette::Shadow},           // cl3DDkShadow
    {QPalette::Active, QPalette::Midlight},         // cl3DLight
    {QPalette::Active, QPalette::ToolTipText},      // clInfoText
    {QPalette::Active, QPalette::ToolTipBase},      // clInfoBk
};

// These are the bits SetBorderStyle replaces: the window type, frameless and fixed size. All other
// flags, such as stay-on-top, are carried over.
constexpr Qt::WindowFlags kBorderFlags =
    Qt::WindowType_Mask | Qt::FramelessWindowHint | Qt::MSWindowsFixedSizeDialogHint;

// New window flags; a window on screen is shown again, since changing flags hides it.
void ChangeFlags(QWidget* window, Qt::WindowFlags flags) {
    // Returning when nothing changes avoids hiding the window and showing it again for no reason.
    if (window->windowFlags() == flags) return;
    const bool shown = window->isVisible();
    window->setWindowFlags(flags);
    if (shown) window->show();
}

}  // namespace

// clNone maps to transparent. For a plain value the low byte is red, then green, then blue, so
// 0x0000FF (clRed) gives QColor(255, 0, 0).
QColor ColorToQColor(TColor color) {
    if (color == clNone) return QColor(Qt::transparent);
    int index = 0;
    if (IsSystemColor(color, &index)) {
        // Indexes 25 to 255 pass IsSystemColor but have no row in kSystemRoles, so they give
        // black.
        if (index >= SystemColorCount) return QColor(Qt::black);
        const SystemRole& r = kSystemRoles[index];
        return QGuiApplication::palette().color(r.group, r.role);
    }
    const auto v = static_cast<std::uint32_t>(color);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

// Alpha is dropped, and a palette colour comes back as a plain RGB value, not as its system
// colour. For example, QColor(255, 0, 0) gives 0x0000FF.
TColor QColorToColor(const QColor& color) {
    const QColor c = color.toRgb();
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

bool IsStayOnTop(const QWidget* window) { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void SetStayOnTop(QWidget* window, bool on) {
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    ChangeFlags(window, flags);
}

// This reads back what SetBorderStyle sets. Frameless is checked first, so a frameless tool window
// still reads as bsNone. A dialog reads as bsDialog whether or not it has the fixed-size hint.
TFormBorderStyle BorderStyleOf(const QWidget* window) {
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint)) return bsNone;
    const bool fixed = flags.testFlag(Qt::MSWindowsFixedSizeDialogHint);
    switch (window->windowType()) {
        case Qt::Tool: return fixed ? bsToolWindow : bsSizeToolWin;
        case Qt::Dialog: return bsDialog;
        default: return fixed ? bsSingle : bsSizeable;
    }
}

void SetBorderStyle(QWidget* window, TFormBorderStyle style) {
    const Qt::WindowFlags old = window->windowFlags();
    Qt::WindowFlags flags = old & ~kBorderFlags;
    switch (style) {
        // The old window type is kept, so a tool window set to bsNone stays a tool window, only
        // frameless.
        case bsNone: flags |= (old & Qt::WindowType_Mask) | Qt::FramelessWindowHint; break;
        case bsSingle: flags |= Qt::Window | Qt::MSWindowsFixedSizeDialogHint; break;
        case bsSizeable: flags |= Qt::Window; break;
        case bsDialog: flags |= Qt::Dialog; break;
        case bsToolWindow: flags |= Qt::Tool | Qt::MSWindowsFixedSizeDialogHint; break;
        case bsSizeToolWin: flags |= Qt::Tool; break;
    }
    ChangeFlags(window, flags);
}

// Both Window and Base are set, so plain widgets and text or item views take the colour. Auto-fill
// makes the Window role actually get painted.
void ApplyBackground(QWidget* widget, TColor color) {
    const QColor c = ColorToQColor(color);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

// The colour goes to every text role, so labels, text views and buttons all show it.
void ApplyLooksFont(QWidget* widget, const TLooksFont& font) {
    widget->setFont(font.Font);
    const QColor c = ColorToQColor(font.Color);
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    widget->setPalette(p);
}

// CRLF must be replaced first; otherwise "\r\n" would become two line feeds. For example,
// "a\r\nb\rc" becomes "a\nb\nc".
QString TextWithLineFeeds(const std::string& text) {
    QString s = QString::fromStdString(text);
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    return s;
}

int ShownTextLines(QTextEdit& edit) {
    QTextDocument* doc = edit.document();
    // Wrapping at the viewport width makes the count match what is on screen.
    doc->setTextWidth(edit.viewport()->width());
    doc->documentLayout()->documentSize();  // lays the whole text out
    int lines = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        if (const QTextLayout* layout = block.layout()) lines += layout->lineCount();
    // The empty last block left by a closing line feed shows nothing, so one line is taken off.
    // "a\n" has the blocks "a" and "".
    if (lines > 0 && doc->lastBlock().text().isEmpty()) --lines;
    return lines;
}

}  // namespace zuv
