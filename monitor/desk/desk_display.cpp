// The main window's reaction to every poll and the display-mode switches.
#include <QAction>
#include <QApplication>
#include <QStatusBar>

#include "monitor/bar/connections_form.h"
#include "monitor/desk/desk.h"

namespace zuv {

void TDesk::RasConnectionsListAfterMonitoring() {
    const int active = RasConnectionsList.ActiveCount;
    if (ConnectionsForm) {
        if (ConnectionsForm->isVisible() && active <= 0) {
            ConnectionsForm->close();
        } else if (!ConnectionsForm->isVisible() && active > 0 && Typ11->isChecked()) {
            ConnectionsForm->SetAutoHide(ConnectionsForm->Hidden);
            ConnectionsForm->show();
        }
        ConnectionsForm->Timer.SetEnabled(active > 0);
    }
    const std::string text = "Aktuálně připojeno: " + std::to_string(active);
    if (StatusBar1) StatusBar1->showMessage(QString::fromStdString(text));
    SetTrayHint(text);
    qApp->setProperty("Hint", QString::fromStdString(text));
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

void TDesk::Typ21Click() { Typ21->toggle(); }

// Typ 3 only switches: the bar's next tick paints or stops painting.
void TDesk::Typ31Click() { Typ31->toggle(); }

}  // namespace zuv
