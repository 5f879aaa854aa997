#pragma once
// The main window: owner of the connection list, the per-entry warning timers and running
// sums, the settings, the launcher tree and menus. Its create handler brings the connection
// monitor up in a fixed order; its close-query, close and destroy handlers bring it down and
// store what must survive.
#include <QMainWindow>
#include <array>
#include <exception>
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
    void GetCurrentCost(const TCallToken& call, double& price, int& count, TarifHeader& header,
                        bool addSetupFee);
    // The call's duration so far (days), from its start less TimeForConnection.
    TDateTime ConnectionDuration(const TCallToken& call) const;
    bool TarifFilesExist() const;
    // The length in seconds and the price of the impulse that starts now for the entry.
    void GetImpulsLength(const std::string& entryName, int& length, double& price);
    // Arms the entry's warning ImpulsTime seconds before its next impulse (when there is room).
    void ArmImpulsWarning(TRasConnection* connection);
    void DisarmImpulsWarning(TRasConnection* connection);
    // Ends the counting of a call that is not going down by itself (the program's close),
    // its impulse warning included.
    void StopCounting(TRasConnection* connection);
    // The event sounds. Each waits until it has played, and the handlers of other calls and the
    // next impulse's warning run inside it: a sound of a kind that is still playing is not
    // played over itself (the one playing stands for it), so sounds of one kind never pile up.
    enum class TEventSound { Connection, Disconnection, Limit, Impulse, Count };
    void PlayEventSound(TEventSound kind, const std::string& file);
    // The hang-up countdown of a limit reached while notices are off.
    void ScheduleSilentHangUp(TRasConnection* connection);
    std::vector<std::unique_ptr<TTimer>> PendingHangUps;

    // ---- notice window ----
    // Shows what the token's call is (or was, once it ended): its entry, handle and duration.
    void ShowInfoMessage(const TCallToken& call, const std::string& text, bool hangUpButton,
                         bool closeButton, double price, bool autoHangUp);
    // Hangs up the named entry's connection for the notice window; with a handle other than 0
    // only while the entry's connection is still that call.
    void NoticeHangUp(const std::string& entryName, uint32_t handle);

    // ---- mail watcher ----
    // The token's call reached the connected state with Kontrola on: check at once, then start
    // the check timer while that call still counts (a call that ended inside the check has
    // switched the timer off, and it stays off). A watcher closed inside one of its waits
    // checks nothing more: the call gets its check and the timer once that close is carried out
    // or the watcher is opened again (MailWatcherAfterClose).
    void MailWatcherConnectionUp(const TCallToken& call);
    // After each poll: once the watcher closed inside a wait is gone or opened again, the first
    // call still up of those that came up meanwhile gets what a connection gets (with Kontrola
    // still on, and not once the close of the program is confirmed).
    void MailWatcherAfterClose();
    // A connection ended: stop the check timer, close the watcher when it shows no message.
    void MailWatcherConnectionDown();
    // The program ends: a mail operation still waiting ends at once.
    void MailWatcherProgramEnds();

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
    // Draws the images of the tree (ImageList1) and the tool bar (ImageList2) and gives the
    // controls their pictures.
    void LoadBmps();
    void Otevri1Click();
    // The tree: a click chooses its popup menu, a double click opens what the node names.
    void TreeView1Click();
    void TreeView1DblClick();
    // Opening handlers of the menus generated per entry. WMMenuSelect gets the menu being
    // opened and rebuilds the File menu's "Připojení" only when the entry count changed.
    void WMMenuSelect(QMenu* menu);
    void PMIconPopup();
    void PMRingPopup();
    void PMHangPopup();
    void PMEntryPopup();
    // The generated entry items: dial or hang up the entry the item's caption names.
    void DialMenuItemClick(QObject* sender);
    void HangMenuItemClick(QObject* sender);
    // Main menu.
    void Vytoit1Click();
    void Seznam1Click();
    void N6Click();
    void Zpravy1Click();
    void Nastavittisk1Click();
    void mInfoClick();
    void mDoneClick();
    void Pehled1Click();
    void Export1Click();
    void Archiv1Click();
    void Repair1Click();
    void mMenuBarClick();
    void mToolBarClick();
    void mStatusBarClick();
    void Schovat1Click();
    void mExpandClick();
    void mCollapseClick();
    void mOptionsClick();
    void mSetMailClick();
    void mContentsClick();
    void mIndexClick();
    void mSupportClick();
    void mAboutClick();
    // Tray menu.
    void Vlastnosti1Click();
    void Ukonci1Click();
    // Tree menus, acting on the selected entry node.
    void Vytocit1Click();
    void Zavesit1Click();
    void Prejmenovat1Click();
    void Smazat1Click();
    void Vlastnosti2Click();
    void PridatPripojeni1Click();
    // The button that hides the window into the notification area (in the tool bar's right
    // end): pressed between a press on it and the release or the cursor leaving it.
    bool IsOverHideButton(const QPoint& globalPos) const;
    void WMNCLButtonDown(const QPoint& globalPos);
    void WMNCMouseMove(const QPoint& globalPos, bool leftHeld);
    void WMNCLButtonUp();
    bool HideButtonDown = false;
    bool HideButtonArmed = false;

    QMenu* mFile = nullptr;
    QMenu* Pipojen1 = nullptr;
    QMenu* PMRing = nullptr;
    QMenu* PMHang = nullptr;
    QMenu* PMEntry = nullptr;
    QMenu* PMEntries = nullptr;
    QMenu* Vytocit2 = nullptr;
    QMenu* Zavesit2 = nullptr;
    QAction* Vytocit1 = nullptr;
    QAction* Zavesit1 = nullptr;
    // The tree's popup menu (PMEntries at start; chosen by TreeView1Click).
    QMenu* TreePopupMenu = nullptr;
    QWidget* HideButton = nullptr;

    // Components and fields.
    TRasConnectionsList RasConnectionsList;
    std::shared_ptr<TTryIcon> Tray;
    std::vector<std::unique_ptr<TTimer>> ImpulsWarningTimers;
    // The item each warning timer was made for (same order), so that a call going on across
    // a rebuild of the items keeps its pending warning.
    std::vector<const TRasConnection*> ImpulsWarningOwners;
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
    // What the close's write of the display modes failed with, reported with the end's reports.
    std::exception_ptr closeError_;
    std::array<bool, static_cast<size_t>(TEventSound::Count)> soundPlaying_{};
    // Set once the close has been confirmed and the counting calls are being recorded.
    bool ending_ = false;
    // The calls (entry name, start) that came up while the watcher, closed inside a wait, was on
    // its way out.
    std::vector<std::pair<std::string, TDateTime>> mailUpAfterClose_;
};

// The one main window (null before it is created and after it is gone).
extern TDesk* Desk;

}  // namespace zuv
