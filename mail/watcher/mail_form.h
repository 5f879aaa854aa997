#pragma once
// The mail watcher window "Kontrola došlé pošty": the account chooser with its counts, the
// list of waiting messages, the buttons, menus and status line, and the watcher's own icon in
// the notification area with its menu. The window shows the state of its TMailWatcher and
// passes the user's commands to it.
//
// The actions on a listed message (header, content, deletion) run the message actions over
// the watcher's POP3 client, one network operation at a time, into the header and message
// windows; "&Nastavení" opens the mail settings window, which reaches back through the
// TSettingMailWatcher side of this window; "Nová zpráva" opens the compose window. Each
// command can be replaced through MailFormActions() (the tests do).
#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "mail/settings/watcher_link.h"
#include "mail/watcher/mail_watcher.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QAction;
class QLabel;

namespace zuv {

class TTryIcon;
class TMailForm;
class TWindowWait;
class TMessageActions;
enum class TActionResult;

struct TMailFormActions {
    // Row popup "Zobrazit záhlaví zprávy", View "&Záhlaví zprávy" (Ctrl+Z).
    std::function<void(TMailForm&)> ShowHeader;
    // Row popup "Zobrazit obsah zprávy", View "&Obsah zprávy" (Ctrl+O), a double click on a row,
    // a tray link (after its row was selected).
    std::function<void(TMailForm&)> ShowContent;
    // Row popup "Smazat zprávu".
    std::function<void(TMailForm&)> DeleteMessage;
    // View "&Nastavení", tray "Možnosti".
    std::function<void(TMailForm&)> OpenSettings;
    // File "&Nová zpráva" (Ctrl+N), tray "Nová zpráva".
    std::function<void(TMailForm&)> NewMessage;
};
TMailFormActions& MailFormActions();

class TMailForm : public QMainWindow, public TMailWatcherView, public TSettingMailWatcher {
    Q_OBJECT
public:
    // Creates the window (not shown) and runs its create handler. The connection list and the
    // mail options belong to the main window.
    TMailForm(QWidget* owner, TRasConnectionsList* connections, TSettingMail* settings);
    // Saves the layout and empties MailForm.
    ~TMailForm() override;

    TMailWatcher Watcher;

    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QPushButton* Button1 = nullptr;  // "&E-mail klient"
    QPushButton* Button3 = nullptr;  // "&Zavřít"
    QPushButton* Button5 = nullptr;  // "&Obnovit"
    QWidget* Panel1 = nullptr;
    QMenu* PM = nullptr;        // the tray menu, rebuilt from Watcher.PM when it opens
    QMenu* RowPopup = nullptr;  // the list's popup menu
    QAction* StavovyRadek = nullptr;
    QAction* HlavniNabidka = nullptr;
    std::unique_ptr<TTryIcon> TryIcon;

    // ---- commands ----
    void Zkontrolovat1Click();
    void EmailKlientClick();
    void NovaZpravaClick();
    void KonecClick();
    // "&Zavřít" and "Ukončit": QUIT while a connection is up, then close.
    void ZavritClick();
    void SkrytClick();
    // Double click on the tray icon and "Obnovit": the window comes back.
    void ObnovitClick();
    void NastaveniClick();
    void StavovyRadekClick();
    void HlavniNabidkaClick();
    // A tray link: selects the row at `tag` (when valid) and opens its content.
    void MessageMenuClick(int tag);
    void ListView1DblClick();
    // Shows the window from the main window's launcher (also one closed during a wait).
    void OpenFromDesk();
    // The selected row's message, or none.
    const TMessageItem* SelectedItem() const;
    // The message actions of the listed rows.
    void Zobrazitzhlavzprvy1Click();
    void Zobrazitobsahzprvy1Click();
    void Smazatzprvu1Click();
    TMessageActions& Actions();

    // TSettingMailWatcher
    void SetCheckInterval(int milliseconds) override;
    bool HasAccount(const std::string& name) const override;
    void AddAccount(const std::string& name) override;
    void RemoveAccount(const std::string& name) override;
    bool HasWatchedAddress(const std::string& address) const override;
    void AddWatchedAddress(const std::string& address) override;
    void RemoveWatchedAddress(const std::string& address) override;
    void RebuildTrayLinks(const std::vector<std::string>& addresses) override;
    void RemoveTrayLinks() override;

    // Builds the tray menu from the watcher's model (also when it is popped up).
    void BuildTrayMenu();
    // The window's layout on resize.
    void ArrangeControls();
    // Shows the model at once (the window refreshes it lazily otherwise).
    void Refresh();

    // TMailWatcherView
    void StatusChanged() override;
    void RowsChanged() override;
    void CountsChanged() override;
    void TrayIconChanged() override;
    void TrayHintChanged() override;
    void ShowWatcher() override;
    void NetworkTaken() override;
    void NetworkIdle() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void FillRows();
    void FillCounts();
    void HideToTray();
    TSettingMail* settings_;
    TRasConnectionsList* connections_;
    std::unique_ptr<TMessageActions> actions_;
    std::unique_ptr<TWindowWait> netHold_;  // while an operation holds the POP3 client
    bool rowsDirty_ = false;
    bool refreshQueued_ = false;
    QElapsedTimer lastFill_;                  // since the list was last filled
    static constexpr int kBusyFillMs = 250;  // the least time between fillings during a check
    bool filling_ = false;
};

// The one watcher window while it exists.
extern TMailForm* MailForm;

}  // namespace zuv
