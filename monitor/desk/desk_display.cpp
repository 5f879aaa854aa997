// The main window's reaction to every poll and the display-mode switches.
#include <QAction>
#include <QApplication>
#include <QStatusBar>

#include "monitor/bar/connections_form.h"
#include "monitor/bar/connections_form2.h"
#include "monitor/desk/desk.h"

namespace zuv {

void TDesk::ShowConnectionWindows() {
    if (!ConnectionsForm) return;
    const TLiveGrid& grid = ConnectionsForm->StrGrid;
    for (int row = 1; row < grid.RowCount(); ++row) {
        const std::string& name = grid.Cell(0, row);
        if (name.empty()) continue;
        // A row whose name is no longer a phonebook entry counts as not connected.
        const TRasConnection* c = RasConnectionsList.FindByName(name);
        const std::string windowName = TConnectionsForm2::NameOfRow(row);
        TConnectionsForm2* window = TConnectionsForm2::Find(windowName);
        if (c && c->Connected) {
            if (!window) {
                window = new TConnectionsForm2();
                window->setObjectName(QString::fromStdString(windowName));
                window->OnVypnout = [this] { Typ21Click(); };
            }
            if (!window->isVisible()) window->show();
        } else if (window) {
            window->close();
        }
    }
}

void TDesk::RasConnectionsListAfterMonitoring() {
    const int active = RasConnectionsList.ActiveCount;
    // 1. The bar.
    if (ConnectionsForm) {
        if (ConnectionsForm->isVisible() && active <= 0) {
            ConnectionsForm->close();
        } else if (!ConnectionsForm->isVisible() && active > 0 && Typ11 && Typ11->isChecked()) {
            ConnectionsForm->SetAutoHide(ConnectionsForm->Hidden);
            ConnectionsForm->show();
        }
        ConnectionsForm->Timer.SetEnabled(active > 0);
    }
    // 2. The small windows.
    if (active <= 0) TConnectionsForm2::CloseAll();
    else if (Typ21 && Typ21->isChecked()) ShowConnectionWindows();
    // 3. The count of active connections.
    const std::string text = "Aktuálně připojeno: " + std::to_string(active);
    if (StatusBar1) StatusBar1->showMessage(QString::fromStdString(text));
    SetTrayHint(text);
    qApp->setProperty("Hint", QString::fromStdString(text));
    // A watcher closed inside a wait, gone or opened again now, leaves the calls that came up
    // meanwhile their check.
    MailWatcherAfterClose();
}

void TDesk::Typ11Click() {
    Typ11->toggle();
    if (!ConnectionsForm || RasConnectionsList.ActiveCount <= 0) return;
    if (Typ11->isChecked()) {
        ConnectionsForm->SetAutoHide(ConnectionsForm->Hidden);
        ConnectionsForm->show();
    } else {
        ConnectionsForm->close();
    }
}

void TDesk::Typ21Click() {
    Typ21->toggle();
    if (!Typ21->isChecked()) TConnectionsForm2::CloseAll();
    else if (RasConnectionsList.ActiveCount > 0) ShowConnectionWindows();
}

// Typ 3 only switches: the bar's next tick paints or stops painting.
void TDesk::Typ31Click() { Typ31->toggle(); }

}  // namespace zuv
