#pragma once
// Stored colours, fonts and window styles applied to Qt widgets.
//
// System colours map to the closest role of the application palette (clWindow is the base
// colour, clWindowText the text colour, clBtnFace the button colour, clInfoBk the tool-tip
// base, …); clNone is transparent.
//
// Border styles map to window flags that can be read back: bsNone adds the frameless hint to
// the current window type; bsToolWindow and bsSizeToolWin make a tool window, bsSingle and
// bsSizeable an ordinary one, bsDialog a dialog; the fixed styles (bsToolWindow, bsSingle) carry
// the fixed-size dialog hint. Changing flags keeps a window on screen if it was.
#include <QColor>
#include <QString>
#include <string>

#include "monitor/layout/form_settings.h"

class QTextEdit;
class QWidget;

namespace zuv {

QColor ColorToQColor(TColor color);
// The stored value of a plain colour (lowest byte red).
TColor QColorToColor(const QColor& color);

bool IsStayOnTop(const QWidget* window);
void SetStayOnTop(QWidget* window, bool on);

TFormBorderStyle BorderStyleOf(const QWidget* window);
void SetBorderStyle(QWidget* window, TFormBorderStyle style);

// Fills the widget's background with the colour.
void ApplyBackground(QWidget* widget, TColor color);
// Gives the widget the font and its text colour.
void ApplyLooksFont(QWidget* widget, const TLooksFont& font);

// A text written with CR LF, CR or LF line ends, with line feeds only.
QString TextWithLineFeeds(const std::string& text);

// The lines the text box shows at its width: a wrapped paragraph counts each of its lines; an
// empty last line (a text ending in a line end, or no text at all) does not count.
int ShownTextLines(QTextEdit& edit);

}  // namespace zuv
