#pragma once
// The connections bar: a docked or floating window with one grid row per phonebook entry,
// showing each live connection's impulses, amount, flat-rate amount, elapsed time and state.
// Its grid is the only store of a connection's running count and amount (see TLiveGrid).
#include <QWidget>
#include <string>

#include "monitor/live/live_grid.h"
#include "platform/base/timer.h"

namespace zuv {

class TConnectionsForm : public QWidget {
    Q_OBJECT
public:
    explicit TConnectionsForm(QWidget* parent = nullptr);
    ~TConnectionsForm() override;

    // The grid (model); the window shows it.
    TLiveGrid StrGrid;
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

    // Docked-bar properties used by the main window and the bar settings dialog.
    bool AutoHide() const;
    void SetAutoHide(bool on);

private:
    struct Impl;
    Impl* d_;
};

// The one connections bar (created at start, freed at the end).
extern TConnectionsForm* ConnectionsForm;

}  // namespace zuv
