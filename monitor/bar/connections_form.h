#pragma once
// The connections bar: a docked or floating window with one grid row per phonebook entry,
// showing each live connection's impulses, amount, flat-rate amount, elapsed time and state.
// Its grid is the only store of a connection's running count and amount (see TLiveGrid); its
// one-second timer keeps the elapsed time, impulse countdown and flat-rate amount up to date
// and feeds the small windows and the caption text.
#include <QImage>
#include <string>

#include "monitor/bar/appbar.h"
#include "monitor/bar/caption_text.h"
#include "monitor/live/live_grid.h"
#include "platform/base/timer.h"

class QAction;
class QMenu;
class QStatusBar;
class QLabel;
class QTableWidget;

namespace zuv {

class TConnectionsForm : public TAppBar, public TConnectionsBarSettings, public TBarDockingSettings {
    Q_OBJECT
public:
    // Runs the create handler.
    explicit TConnectionsForm(QWidget* parent = nullptr);
    // Saves the window layout.
    ~TConnectionsForm() override;

    static constexpr int DefaultColWidth = 80;
    static constexpr int DefaultRowHeight = 20;

    // The grid (model); the window shows it. Row 0 is the header.
    TLiveGrid StrGrid;
    // The view of the grid: its header is row 0, its rows the data rows.
    QTableWidget* GridView() const { return table_; }
    QStatusBar* StatusBar = nullptr;
    QMenu* PM = nullptr;
    QAction* Autohide1 = nullptr;
    QAction* AlwaysOnTop1 = nullptr;
    QAction* Konec1 = nullptr;

    // The status line under the grid.
    void SetStatusText(const std::string& text);
    std::string StatusText() const;
    // Length of the impulse most recently armed on any connection (seconds): the strips' scale.
    int ImpulsLength = 0;
    // The auto-hide state the bar had when it was last closed.
    bool Hidden = false;
    // The one-second refresh, running while a connection is active.
    TTimer Timer;
    void TimerTimer();
    // The Typ 3 text over the foreground window's caption.
    TCaptionText CaptionText;

    void FormActivate();
    // The docked sizes and the float rectangle from the grid's rows: the header, every row and
    // the status strip (the float rectangle from where the bar floats, or from where it docks).
    void FitToRows();
    // Closing hides the bar (it is not freed).
    void FormClose();
    void PMPopup();
    void Autohide1Click();
    void AlwaysOnTop1Click();
    void Konec1Click();
    // The mouse on the grid: a press starts dragging; moving near the grid's lower edge while
    // dragging undocks the bar; a release ends dragging. Positions are in grid pixels.
    void StrGridMouseDown();
    void StrGridMouseMove(int y);
    void StrGridMouseUp();
    bool Dragging() const { return dragging_; }
    int FrameHeight() const { return frameHeight_; }
    // Height of the grid control (header and rows).
    int GridHeight() const;
    // The text of a data row: columns 0 to 4 joined by " - ".
    std::string RowText(int row) const;

    // Window layout.
    bool BarHidden() const override { return Hidden; }
    void SetBarHidden(bool hidden) override { Hidden = hidden; }
    bool StayOnTop() const override { return AlwaysOnTop; }
    void SetStayOnTop(bool on) override;
    TColor LooksColor() const override { return color_; }
    void SetLooksColor(TColor color) override;
    TLooksFont LooksFont() const override { return font_; }
    void SetLooksFont(const TLooksFont& font) override;
    TFormBorderStyle BorderStyle() const override { return FloatBorder(); }
    void SetBorderStyle(TFormBorderStyle style) override { SetFloatBorder(style); }
    TBarDocking Docking() const override;
    void SetDocking(const TBarDocking& docking) override { docking_ = docking; }
    int ColumnCount() const override { return TLiveGrid::ColCount; }
    int ColumnWidth(int column) const override;
    void SetColumnWidth(int column, int width) override;

protected:
    void WindowPosChanged() override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TImpulsCellDelegate;
    void FormCreate();
    // Shows a changed cell of the grid (col -1: the whole row) in the view.
    void SyncCell(int row, int col);
    // Unowned and topmost, when the bar stays on top and floats.
    void RaiseWhenFloatingOnTop();
    // The status strip's height docked, or floating, where its size grip makes it taller.
    int StatusBarHeight(bool floating) const;
    // The docked height for `rows` grid rows (the header included) and the status strip.
    int DockSize(int rows) const;
    // The float rectangle from its top-left: `width` wide, `gridHeight` and the floating
    // status strip high.
    void SizeFloatRect(int width, int gridHeight);

    QTableWidget* table_ = nullptr;
    QLabel* statusText_ = nullptr;
    QImage strip_;
    bool dragging_ = false;
    int frameHeight_ = 0;
    TColor color_ = clWindow;
    TLooksFont font_;
    // The docking choices restored with the layout, applied by the create handler.
    TBarDocking docking_;
};

// The one connections bar (created at start, freed at the end).
extern TConnectionsForm* ConnectionsForm;

}  // namespace zuv
