#pragma once
// Window layout kept in "Zuv.ini" in the program folder.
//
// Every window keeps its position and size ("PX", "PY", "DX", "DY") in the section named after
// the window: QObject::objectName() at the moment of the call, so each window must be given
// its form name ("Desk", "ConnectionsForm", "PrehledForm", …). A window that keeps more
// implements one of the interfaces below besides being a QWidget; LoadFormSettings and
// SaveFormSettings find the interface by dynamic_cast and read or write its keys:
//
//   TDeskFormSettings          main window: "Menu", "Panel", "Status" in section "Aplikace"
//   TConnectionsBarSettings    connections bar: "Hidden", "Styl", "Border", "Color", font keys,
//                              "Sloupec0" … one key per grid column; a bar that also
//                              implements TBarDockingSettings keeps "Edge", "SlideEffect" and
//                              "SlideTime" after them
//   TConnectionWindowSettings  small connection window: "Styl", "Color", font keys (read only)
//   TNoticeSettings            notice window: "Styl", "Border", "Color", font keys
//   TRecordGridsSettings       overview and archive windows: "StrGrid10" …, "StrGrid20" …
//
// Any other window keeps its position and size only. Colours are kept as the stored 32-bit
// values (colors.h) so that symbolic system colours survive a round trip; looks.h turns them
// into Qt colours and applies looks and window styles.
#include <QFont>
#include <functional>

#include "monitor/layout/colors.h"

class QAction;
class QWidget;

namespace zuv {

// Window border styles, as stored and compared by the layout keys.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

// The font that the looks keys describe.
struct TLooksFont {
    QFont Font;        // family ("FontName"), point size ("FontSize"), bold, italic, underline,
                       // strike-out ("FontStyle…")
    int Charset = 1;   // "FontCharset": no meaning here; kept so that it is written back as read
    TColor Color = clWindowText;  // "FontColor"
};

// Base of the interfaces through which a window exposes the keys of its kind.
class FormSettings {
public:
    virtual ~FormSettings() = default;
};

// Main window. Visibility means the widget's own visible flag (!isHidden()), not whether it is
// on screen, so a window hidden in the notification area still saves its bars as they are.
class TDeskFormSettings : public FormSettings {
public:
    virtual bool MainMenuAttached() const = 0;
    // Takes the main menu off the window (the "Menu" key read as 0).
    virtual void DetachMainMenu() = 0;
    virtual QAction* MenuBarItem() = 0;      // mMenuBar
    virtual QWidget* ToolBarWidget() = 0;    // ToolBar1
    virtual QAction* ToolBarItem() = 0;      // mToolBar
    virtual QWidget* StatusBarWidget() = 0;  // StatusBar1
    virtual QAction* StatusBarItem() = 0;    // mStatusBar
};

// Looks shared by the bar, the small connection window and the notice window: the
// stay-on-top switch and the background colour and font of the looks target (the bar's grid,
// the small window's Label1, the notice's InfoText).
class TLooksFormSettings : public FormSettings {
public:
    virtual bool StayOnTop() const = 0;
    virtual void SetStayOnTop(bool on) = 0;
    virtual TColor LooksColor() const = 0;
    virtual void SetLooksColor(TColor color) = 0;
    virtual TLooksFont LooksFont() const = 0;
    virtual void SetLooksFont(const TLooksFont& font) = 0;
};

// Connections bar: "Border" 1 is bsSizeToolWin, 0 bsNone; saving writes 1 only for
// bsSizeToolWin. Column widths of the grid StrGrid.
class TConnectionsBarSettings : public TLooksFormSettings {
public:
    virtual bool BarHidden() const = 0;  // the remembered auto-hide state
    virtual void SetBarHidden(bool hidden) = 0;
    virtual TFormBorderStyle BorderStyle() const = 0;
    virtual void SetBorderStyle(TFormBorderStyle style) = 0;
    virtual int ColumnCount() const = 0;
    virtual int ColumnWidth(int column) const = 0;
    virtual void SetColumnWidth(int column, int width) = 0;
};

// The docking choices of the connections bar, kept with its layout so that they survive a
// restart: the edge (1 top, 3 bottom, 5 floating; anything else reads as top), whether hiding
// slides, and the slide time in milliseconds (held to 100 … 2000).
struct TBarDocking {
    int Edge = 1;
    bool SlideEffect = true;
    int SlideTime = 300;
};
class TBarDockingSettings {
public:
    virtual ~TBarDockingSettings() = default;
    virtual TBarDocking Docking() const = 0;
    // Restoring runs before the bar's create handler docks it, which then takes these.
    virtual void SetDocking(const TBarDocking& docking) = 0;
};

// Small connection window: "Color" is the window's background and then Label1's (LooksColor).
// It keeps its designed border, and its class keys are read, never written.
class TConnectionWindowSettings : public TLooksFormSettings {
public:
    virtual void SetWindowColor(TColor color) = 0;
};

// Notice window: "Border" 1 is bsToolWindow (fixed tool-window border), 0 bsNone; saving
// writes 1 only for bsToolWindow.
class TNoticeSettings : public TLooksFormSettings {
public:
    virtual TFormBorderStyle BorderStyle() const = 0;
    virtual void SetBorderStyle(TFormBorderStyle style) = 0;
};

// Overview and archive windows: grid 0 is StrGrid1, grid 1 is StrGrid2.
class TRecordGridsSettings : public FormSettings {
public:
    virtual int ColumnCount(int grid) const = 0;
    virtual int ColumnWidth(int grid, int column) const = 0;
    virtual void SetColumnWidth(int grid, int column, int width) = 0;
};

// Where the option SaveFormsPosition of section Setting is read at each call. Until a source
// is set (before the settings are loaded) the option counts as off.
void SetSaveFormsPositionSource(std::function<bool()> source);
bool SaveFormsPositionOn();

// Where it is read whether layouts may be written at all: false while the program's
// settings have not been read (a start cut short), so that no window overwrites the layout
// kept for the next start. Until a source is set, writing is allowed.
void SetLayoutSavingSource(std::function<bool()> source);

// Restores the window's layout; with SaveFormsPosition off it does nothing at all. The keys of
// the window's kind are applied first, then the position and size. A colour that is neither a
// name nor a number stops the restore at that key with EConvertError (the caller reports it;
// what was restored before it stays).
void LoadFormSettings(QWidget* window);

// Writes the window's layout: the keys of its kind always, the position and size only while
// SaveFormsPosition is on (otherwise those already in the file stay). All keys go to the file
// in one replacement; a write the file system refuses raises EIniFileException naming the file
// and leaves the file as it was.
void SaveFormSettings(QWidget* window);

}  // namespace zuv
