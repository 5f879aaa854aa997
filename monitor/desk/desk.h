#pragma once
// The main window: owner of the connection list, the per-entry warning timers and running
// sums, the settings, the launcher tree and menus. Its create handler brings the connection
// monitor up in a fixed order; its close-query, close and destroy handlers bring it down and
// store what must survive.
#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "monitor/connections/rasconnections.h"
#include "monitor/layout/form_settings.h"
#include "monitor/records/sums.h"
#include "monitor/settings/settings.h"
#include "platform/base/timer.h"

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QToolBar;
class QStatusBar;
class QMenuBar;
class QCloseEvent;

namespace zuv {

class TTryIcon;
struct TarifHeader;

class TDesk : public QMainWindow, public TDeskFormSettings {
    Q_OBJECT
public:
    // Creates the window and runs its create handler.
    explicit TDesk(QWidget* parent = nullptr);
    // Runs the destroy handler.
    ~TDesk() override;

    // ---- life cycle ----
    void FormCreate();
    void FormActivate();
    // The close query: false keeps the program running.
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void HideToTray();
    void RasConnectionsListChangeConnections();

    // ---- settings ----
    void LoadSettings();
    void SaveSettings();

    // ---- live display ----
    void RasConnectionsListAfterMonitoring();
    void Typ11Click();
    void Typ21Click();
    void Typ31Click();
    // Shows the small window of every connected entry's row and closes those of the others.
    void ShowConnectionWindows();

    // ---- charging ----
    void InitConnections();
    void ConnStatusChange(TRasConnection* connection, const std::string& status);
    void ConnConnected(TRasConnection* connection);
    void ConnImpulsLimit(TRasConnection* connection);
    void ConnLimit(TRasConnection* connection);
    void ConnDisconnected(TRasConnection* connection);
    void ImpulsWarningTimerTick(TTimer* timer);
    // The running amount and count of the connection read back from the live grid, and the
    // entry's tariff header; with addSetupFee the set-up fee is added once it is due.
    void GetCurrentCost(TRasConnection* connection, double& price, int& count, TarifHeader& header,
                        bool addSetupFee);
    // The call's duration so far (days), from its start less TimeForConnection.
    TDateTime ConnectionDuration(TRasConnection* connection) const;
    bool TarifFilesExist() const;
    // The length in seconds and the price of the impulse that starts now for the entry.
    void GetImpulsLength(const std::string& entryName, int& length, double& price);
    // Arms the entry's warning ImpulsTime seconds before its next impulse (when there is room).
    void ArmImpulsWarning(TRasConnection* connection);
    // The hang-up countdown of a limit reached while notices are off.
    void ScheduleSilentHangUp(TRasConnection* connection);
    std::vector<std::unique_ptr<TTimer>> PendingHangUps;

    // ---- notice window ----
    void ShowInfoMessage(TRasConnection* connection, const std::string& text, bool hangUpButton,
                         bool closeButton, double price, bool autoHangUp);
    // Hangs up the named entry's connection for the notice window; with a handle other than 0
    // only while the entry's connection is still that call.
    void NoticeHangUp(const std::string& entryName, uint32_t handle);

    // ---- mail watcher ----
    // A connection reached the connected state with Kontrola on: check at once, start the timer.
    void MailWatcherConnectionUp();
    // A connection ended: stop the check timer, close the watcher when it shows no message.
    void MailWatcherConnectionDown();

    // ---- window layout and tray icon ----
    void RestoreLayout();   // LoadFormSettings for the main window
    void StoreLayout();     // SaveFormSettings for the main window
    void CreateTray();
    void SetTrayHint(const std::string& hint);
    void SetTaskHide(bool hide);
    // False where the desktop has no notification area: hiding there would leave no way back.
    bool TrayAvailable() const;
    // The main window's layout keys (menu, tool bar and status bar switches).
    bool MainMenuAttached() const override;
    void DetachMainMenu() override;
    QAction* MenuBarItem() override { return mMenuBar; }
    QWidget* ToolBarWidget() override;
    QAction* ToolBarItem() override { return mToolBar; }
    QWidget* StatusBarWidget() override;
    QAction* StatusBarItem() override { return mStatusBar; }

    // ---- launcher, menus, tray menu ----
    void LoadBmps();
    void Otevri1Click();

    // Components and fields.
    TRasConnectionsList RasConnectionsList;
    std::shared_ptr<TTryIcon> Tray;
    std::vector<std::unique_ptr<TTimer>> ImpulsWarningTimers;
    std::vector<TSuma> Sums;
    TSetting Setting;
    TSettingMail SettingMail;
    bool SettingsLoaded = false;

    QTreeWidget* TreeView1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* PMIcon = nullptr;
    QAction* Typ11 = nullptr;
    QAction* Typ21 = nullptr;
    QAction* Typ31 = nullptr;
    QAction* mMenuBar = nullptr;
    QAction* mToolBar = nullptr;
    QAction* mStatusBar = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildControls();
    // The tree's first top-level node, "Připojení".
    QTreeWidgetItem* ConnectionsNode() const;
    bool destroyed_ = false;
};

// The one main window (null before it is created and after it is gone).
extern TDesk* Desk;

}  // namespace zuv
