#include "monitor/layout/form_settings.h"

#include <QAction>
#include <QWidget>
#include <algorithm>
#include <string>
#include <utility>

#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "platform/qt/qt_screens.h"

namespace zuv {

namespace {

std::function<bool()>& SaveFormsPositionSource() {
    static std::function<bool()> source;
    return source;
}

std::function<bool()>& LayoutSavingSource() {
    static std::function<bool()> source;
    return source;
}

const char* const kDeskBars = "Aplikace";

std::string SectionOf(const QWidget* window) { return window->objectName().toStdString(); }

TColor ReadColor(const TIniFile& ini, const std::string& section, const char* key, TColor def) {
    return StringToColor(ini.ReadString(section, key, ColorToString(def)));
}

void WriteColor(TIniFile& ini, const std::string& section, const char* key, TColor color) {
    ini.WriteString(section, key, ColorToString(color));
}

// Points when positive; a negative size is a pixel height; 0 keeps the font's size.
void SetFontSize(QFont& font, int size) {
    if (size > 0) font.setPointSize(size);
    else if (size < 0) font.setPixelSize(-size);
}

int FontSize(const QFont& font) {
    if (font.pointSize() > 0) return font.pointSize();
    if (font.pixelSize() > 0) return -font.pixelSize();
    return 0;
}

struct StyleKey {
    const char* key;
    bool (QFont::*get)() const;
    void (QFont::*set)(bool);
};

constexpr StyleKey kStyleKeys[] = {
    {"FontStyleBold", &QFont::bold, &QFont::setBold},
    {"FontStyleItalic", &QFont::italic, &QFont::setItalic},
    {"FontStyleUnderline", &QFont::underline, &QFont::setUnderline},
    {"FontStyleStrikeout", &QFont::strikeOut, &QFont::setStrikeOut},
};

// The font keys; what is read before a bad "FontColor" is already applied when it raises.
void LoadFont(const TIniFile& ini, const std::string& section, TLooksFormSettings& window) {
    TLooksFont font = window.LooksFont();
    font.Font.setFamily(QString::fromStdString(ini.ReadString(section, "FontName", "MS Sans Serif")));
    font.Charset = ini.ReadInteger(section, "FontCharset", 1);
    window.SetLooksFont(font);
    font.Color = ReadColor(ini, section, "FontColor", clWindowText);
    SetFontSize(font.Font, ini.ReadInteger(section, "FontSize", 8));
    // A style key of 1 adds its style; 0 takes nothing away.
    for (const auto& s : kStyleKeys)
        if (ini.ReadBool(section, s.key, false)) (font.Font.*s.set)(true);
    window.SetLooksFont(font);
}

void SaveFont(TIniFile& ini, const std::string& section, const TLooksFormSettings& window) {
    const TLooksFont font = window.LooksFont();
    ini.WriteString(section, "FontName", font.Font.family().toStdString());
    ini.WriteInteger(section, "FontCharset", font.Charset);
    WriteColor(ini, section, "FontColor", font.Color);
    ini.WriteInteger(section, "FontSize", FontSize(font.Font));
    for (const auto& s : kStyleKeys) ini.WriteBool(section, s.key, (font.Font.*s.get)());
}

// Column keys: prefix + index, one per column the grid has now.
template <typename SetWidth>
void LoadColumns(const TIniFile& ini, const std::string& section, const std::string& prefix, int count,
                 SetWidth&& set) {
    for (int c = 0; c < count; ++c) set(c, ini.ReadInteger(section, prefix + std::to_string(c), 50));
}

template <typename GetWidth>
void SaveColumns(TIniFile& ini, const std::string& section, const std::string& prefix, int count, GetWidth&& get) {
    for (int c = 0; c < count; ++c) ini.WriteInteger(section, prefix + std::to_string(c), get(c));
}

void LoadDesk(const TIniFile& ini, TDeskFormSettings& desk) {
    if (ini.ReadBool(kDeskBars, "Menu", true)) {
        if (QAction* item = desk.MenuBarItem()) item->setChecked(true);
    } else {
        desk.DetachMainMenu();
    }
    const std::pair<const char*, std::pair<QWidget*, QAction*>> bars[] = {
        {"Panel", {desk.ToolBarWidget(), desk.ToolBarItem()}},
        {"Status", {desk.StatusBarWidget(), desk.StatusBarItem()}},
    };
    for (const auto& [key, bar] : bars) {
        const bool shown = ini.ReadBool(kDeskBars, key, true);
        if (!bar.first) continue;
        bar.first->setVisible(shown);
        if (bar.second) bar.second->setChecked(!bar.first->isHidden());
    }
}

void SaveDesk(TIniFile& ini, TDeskFormSettings& desk) {
    ini.WriteBool(kDeskBars, "Menu", desk.MainMenuAttached());
    const QWidget* toolBar = desk.ToolBarWidget();
    const QWidget* statusBar = desk.StatusBarWidget();
    ini.WriteBool(kDeskBars, "Panel", toolBar && !toolBar->isHidden());
    ini.WriteBool(kDeskBars, "Status", statusBar && !statusBar->isHidden());
}

void LoadBar(const TIniFile& ini, const std::string& section, TConnectionsBarSettings& bar) {
    bar.SetBarHidden(ini.ReadBool(section, "Hidden", false));
    bar.SetStayOnTop(ini.ReadBool(section, "Styl", true));
    bar.SetBorderStyle(ini.ReadBool(section, "Border", true) ? bsSizeToolWin : bsNone);
    bar.SetLooksColor(ReadColor(ini, section, "Color", clWindow));
    LoadFont(ini, section, bar);
    LoadColumns(ini, section, "Sloupec", bar.ColumnCount(), [&](int c, int w) { bar.SetColumnWidth(c, w); });
    if (auto* docking = dynamic_cast<TBarDockingSettings*>(&bar)) {
        TBarDocking d;  // the designed choices where the file has none
        d.Edge = ini.ReadInteger(section, "Edge", d.Edge);
        if (d.Edge != 1 && d.Edge != 3 && d.Edge != 5) d.Edge = 1;
        d.SlideEffect = ini.ReadBool(section, "SlideEffect", d.SlideEffect);
        d.SlideTime = std::clamp(ini.ReadInteger(section, "SlideTime", d.SlideTime), 100, 2000);
        docking->SetDocking(d);
    }
}

void SaveBar(TIniFile& ini, const std::string& section, const TConnectionsBarSettings& bar) {
    ini.WriteBool(section, "Hidden", bar.BarHidden());
    ini.WriteBool(section, "Styl", bar.StayOnTop());
    ini.WriteBool(section, "Border", bar.BorderStyle() == bsSizeToolWin);
    WriteColor(ini, section, "Color", bar.LooksColor());
    SaveFont(ini, section, bar);
    SaveColumns(ini, section, "Sloupec", bar.ColumnCount(), [&](int c) { return bar.ColumnWidth(c); });
    if (auto* docking = dynamic_cast<const TBarDockingSettings*>(&bar)) {
        const TBarDocking d = docking->Docking();
        ini.WriteInteger(section, "Edge", d.Edge);
        ini.WriteBool(section, "SlideEffect", d.SlideEffect);
        ini.WriteInteger(section, "SlideTime", d.SlideTime);
    }
}

void LoadConnectionWindow(const TIniFile& ini, const std::string& section, TConnectionWindowSettings& window) {
    window.SetStayOnTop(ini.ReadBool(section, "Styl", true));
    const TColor color = ReadColor(ini, section, "Color", clWindow);
    window.SetWindowColor(color);
    window.SetLooksColor(color);
    LoadFont(ini, section, window);
}

void LoadNotice(const TIniFile& ini, const std::string& section, TNoticeSettings& notice) {
    notice.SetStayOnTop(ini.ReadBool(section, "Styl", true));
    notice.SetBorderStyle(ini.ReadBool(section, "Border", true) ? bsToolWindow : bsNone);
    notice.SetLooksColor(ReadColor(ini, section, "Color", clWindow));
    LoadFont(ini, section, notice);
}

void SaveNotice(TIniFile& ini, const std::string& section, const TNoticeSettings& notice) {
    ini.WriteBool(section, "Styl", notice.StayOnTop());
    ini.WriteBool(section, "Border", notice.BorderStyle() == bsToolWindow);
    WriteColor(ini, section, "Color", notice.LooksColor());
    SaveFont(ini, section, notice);
}

const char* const kRecordGridPrefixes[] = {"StrGrid1", "StrGrid2"};

void LoadRecordGrids(const TIniFile& ini, const std::string& section, TRecordGridsSettings& window) {
    for (int g = 0; g < 2; ++g)
        LoadColumns(ini, section, kRecordGridPrefixes[g], window.ColumnCount(g),
                    [&](int c, int w) { window.SetColumnWidth(g, c, w); });
}

void SaveRecordGrids(TIniFile& ini, const std::string& section, const TRecordGridsSettings& window) {
    for (int g = 0; g < 2; ++g)
        SaveColumns(ini, section, kRecordGridPrefixes[g], window.ColumnCount(g),
                    [&](int c) { return window.ColumnWidth(g, c); });
}

}  // namespace

void SetSaveFormsPositionSource(std::function<bool()> source) { SaveFormsPositionSource() = std::move(source); }

bool SaveFormsPositionOn() {
    const auto& source = SaveFormsPositionSource();
    return source && source();
}

void LoadFormSettings(QWidget* window) {
    if (!window || !SaveFormsPositionOn()) return;
    TIniFile ini(ProgramFile("Zuv.ini"));
    ini.BeginUpdate();  // one read of the file for the whole call
    const std::string section = SectionOf(window);

    // Looks and switches before the geometry: rebuilding a window for a new style must not
    // undo the restored position and size.
    if (auto* desk = dynamic_cast<TDeskFormSettings*>(window)) LoadDesk(ini, *desk);
    else if (auto* bar = dynamic_cast<TConnectionsBarSettings*>(window)) LoadBar(ini, section, *bar);
    else if (auto* single = dynamic_cast<TConnectionWindowSettings*>(window)) LoadConnectionWindow(ini, section, *single);
    else if (auto* notice = dynamic_cast<TNoticeSettings*>(window)) LoadNotice(ini, section, *notice);
    else if (auto* grids = dynamic_cast<TRecordGridsSettings*>(window)) LoadRecordGrids(ini, section, *grids);

    // A window that its constructor did not size has a placeholder size (640×480, or 100×30
    // when it has an owner) until Qt sizes it to its layout as it first shows it: that is its
    // designed size, which a missing "DX" or "DY" keeps.
    const bool sizedByLayout = !window->testAttribute(Qt::WA_Resized) && !window->isVisible();
    if (sizedByLayout) window->adjustSize();
    const bool sizeSaved = ini.ValueExists(section, "DX") || ini.ValueExists(section, "DY");

    const int left = ini.ReadInteger(section, "PX", window->x());
    const int top = ini.ReadInteger(section, "PY", window->y());
    const int width = ini.ReadInteger(section, "DX", window->width());
    const int height = ini.ReadInteger(section, "DY", window->height());
    // Held to the screens, as the windowing system of the design does by itself.
    const TWindowGeometry held = HoldWindowGeometry(window, {QPoint(left, top), QSize(width, height)});
    if (sizeSaved || !sizedByLayout) window->resize(held.size);
    // With no saved size Qt sizes the window to its layout again as it shows it, so that the
    // controls its create handler adds after this restore are counted too.
    else window->setAttribute(Qt::WA_Resized, false);
    // The saved position is the frame's. Without one the window manager places the window,
    // clear of the windows already open.
    if (ini.ValueExists(section, "PX") || ini.ValueExists(section, "PY")) MoveFrameTo(window, held.position);
    ini.EndUpdate();
}

void SetLayoutSavingSource(std::function<bool()> source) { LayoutSavingSource() = std::move(source); }

void SaveFormSettings(QWidget* window) {
    if (!window) return;
    // A run whose settings could not be read restored no layout: writing the designed looks
    // now would overwrite what the user keeps for the next start.
    if (const auto& saving = LayoutSavingSource(); saving && !saving()) return;
    TIniFile ini(ProgramFile("Zuv.ini"));
    ini.BeginUpdate();
    const std::string section = SectionOf(window);

    if (auto* desk = dynamic_cast<TDeskFormSettings*>(window)) SaveDesk(ini, *desk);
    else if (auto* bar = dynamic_cast<TConnectionsBarSettings*>(window)) SaveBar(ini, section, *bar);
    else if (auto* notice = dynamic_cast<TNoticeSettings*>(window)) SaveNotice(ini, section, *notice);
    else if (auto* grids = dynamic_cast<TRecordGridsSettings*>(window)) SaveRecordGrids(ini, section, *grids);
    // The small connection window writes no class keys.

    if (SaveFormsPositionOn()) {
        ini.WriteInteger(section, "PX", window->x());
        ini.WriteInteger(section, "PY", window->y());
        ini.WriteInteger(section, "DX", window->width());
        ini.WriteInteger(section, "DY", window->height());
    }
    ini.EndUpdate();
}

}  // namespace zuv
