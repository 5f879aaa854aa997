#include "monitor/desk/desk.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <cstdio>
#include <utility>

#include "monitor/desk/tarif_form.h"
#include "monitor/records/records.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/qt/window_wait.h"

namespace zuv {

TDesk* Desk = nullptr;

namespace {

const char* const kRecoveryQuestion =
    "Pravděpodobně se neuložily informace o posledním spojení\r"
    "Chcete je uložit nyní?\r"
    "(Stiskem \"Storno\" se nic neuloží a budete opět\r"
    " dotázáni při příštím spuštění aplikace)";

}  // namespace

TDesk::TDesk(QWidget* parent) : QMainWindow(parent) {
    Desk = this;
    setObjectName("Desk");
    setWindowTitle("Zuv");
    RasConnectionsList.SetLanguage(lgCzech);
    SetSaveFormsPositionSource([this] { return Setting.SaveFormsPosition; });
    SetLayoutSavingSource([this] { return SettingsLoaded; });
    RasConnectionsList.OnAfterMonitoring = [this](void*) { RasConnectionsListAfterMonitoring(); };
    RasConnectionsList.OnChangeConnections = [this](void*) { RasConnectionsListChangeConnections(); };
    BuildControls();
    try {
        FormCreate();
    } catch (...) {
        // As the form library does with an error escaping a create handler: the window exists,
        // the error is shown, the program goes on.
        HandleApplicationException();
    }
}

TDesk::~TDesk() {
    try {
        FormDestroy();
    } catch (...) {
        HandleApplicationException();
    }
    // The windows this one owns are destroyed after its fields and save their layouts then:
    // they read the final values, not the fields of a window that is gone.
    SetSaveFormsPositionSource([on = Setting.SaveFormsPosition] { return on; });
    SetLayoutSavingSource([on = SettingsLoaded] { return on; });
    if (Desk == this) Desk = nullptr;
}

void TDesk::FormCreate() {
    // 1. The help file beside the program.
    qApp->setProperty("HelpFile", QString::fromStdString(ProgramFile("Zuv.hlp")));
    // 2. Images.
    LoadBmps();
    // 3. Warning timers and sums start empty.
    ImpulsWarningTimers.clear();
    ImpulsWarningOwners.clear();
    Sums.clear();
    // 4. Recovery of an interrupted connection record.
    const std::string tmp = ProgramFile(kTmpFile);
    if (FileExists(tmp)) {
        const MsgResult answer = MessageBox(kRecoveryQuestion, "Upozornění", MsgIcon::Warning, MsgButtons::YesNoCancel);
        if (answer == MsgResult::Yes) {
            bool recovered = false;
            try {
                recovered = RecoverTmpRecord();
            } catch (const std::exception&) {
                recovered = false;
            }
            // The record is settled before its box waits: a program ended inside the box must
            // not find "Tmp.dat" again at the next start and record the call a second time.
            std::remove(tmp.c_str());
            if (recovered)
                MessageBox("Informace byly uloženy", "Informace", MsgIcon::Information, MsgButtons::OK);
            else
                MessageBox("Informace se nepodařilo uložit", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
        } else if (answer == MsgResult::No) {
            std::remove(tmp.c_str());
        }
    }
    // 5. Polling (an error ends the handler here).
    if (!RasConnectionsList.Scanning()) RasConnectionsList.SetScanning(true);
    // 6, 7. Settings.
    LoadSettings();
    SettingsLoaded = true;
    // 8. Tariff check.
    if (!TarifFilesExist()) {
        if (!TarifForm) TarifForm = new TTarifForm(this);
        TarifForm->show();
    }
    // 9. Window layout.
    RestoreLayout();
    // 10. Per-entry set-up and running sums.
    InitConnections();
}

void TDesk::FormActivate() {
    if (mMenuBar) mMenuBar->setChecked(MainMenuAttached());
    if (mToolBar && ToolBar1) mToolBar->setChecked(ToolBar1->isVisible());
    if (mStatusBar && StatusBar1) mStatusBar->setChecked(StatusBar1->isVisible());
}

bool TDesk::FormCloseQuery() {
    const int n = RasConnectionsList.ActiveCount;
    if (n <= 0) return true;
    MsgResult answer = MsgResult::None;
    try {
        answer = MessageBox("Máte aktivní připojení(" + std::to_string(n) + ")\rOpravdu chcete skončit?", "Dotaz",
                            MsgIcon::Question, MsgButtons::YesNo);
    } catch (const EUnansweredPrompt&) {
        // A scripted run whose answers lack the question must still be stoppable (by a test
        // harness or a service manager): the box's default button, Yes, ends the program.
        Journal().write("DEFAULTANSWER", {"Dotaz", "Yes"});
        answer = MsgResult::Yes;
    }
    if (answer != MsgResult::Yes) return false;
    // The program ends: no call starts counting any more (one that did would be left in
    // "Tmp.dat" and recorded again at the next start).
    ending_ = true;
    // Record every counted connection as ended now; nothing is hung up. Each stops counting
    // before it is recorded, so that nothing inside a wait of the recording (a poll, an
    // impulse, another close) counts or records it again. A recording that fails is reported
    // and the others go on: the program ends as the user asked, and the call that could not be
    // written stays in "Tmp.dat" for the next start to offer.
    TRasConnectionsList::TItemsInUse inUse(&RasConnectionsList);
    for (int i = 0; i < RasConnectionsList.Count(); ++i) {
        TRasConnection* c = RasConnectionsList.Items(i);
        if (!c->Connected) continue;
        StopCounting(c);
        c->EndTime = Now();
        ReportErrors([&] { ConnDisconnected(c); });
    }
    return true;
}

void TDesk::FormClose() {
    if (!SettingsLoaded) return;
    TIniFile ini(ProgramFile("Zuv.ini"));
    SaveDisplayModesToIni(ini, Typ11->isChecked(), Typ21->isChecked(), Typ31->isChecked());
}

void TDesk::FormDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // The close's own write failed: reported first of the end's reports.
    if (closeError_) ReportErrors([this] { std::rethrow_exception(std::exchange(closeError_, nullptr)); });
    // Layout and settings first; a refused write is reported and the rest still runs.
    if (SettingsLoaded) {
        try {
            StoreLayout();
        } catch (...) {
            HandleApplicationException();
        }
        try {
            SaveSettings();
        } catch (...) {
            HandleApplicationException();
        }
    }
    while (!ImpulsWarningTimers.empty()) ImpulsWarningTimers.pop_back();
    if (!Sums.empty()) {
        SaveSums(Sums);
        Sums.clear();
    }
}

void TDesk::HideToTray() {
    // Without a notification area a hidden window could never be brought back: minimise it.
    if (!TrayAvailable()) {
        showMinimized();
        return;
    }
    SetTaskHide(true);
    hide();
}

void TDesk::RasConnectionsListChangeConnections() { InitConnections(); }

void TDesk::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    try {
        canClose = FormCloseQuery();
    } catch (...) {
        HandleApplicationException();
        canClose = false;
    }
    if (!canClose) {
        event->ignore();
        return;
    }
    event->accept();
    // Closing the main window ends the program, whatever waits inside this close: the boxes of
    // the waits it ends show no more, every mail client that waits ends at once, no timer fires
    // any more, and the event loop is left through a path that no busy window can call off.
    // The display modes, the layout, the settings and the sums are written after it, and their
    // reports shown once all of them are on disk (FormDestroy).
    EndProgram(0, [this] { MailWatcherProgramEnds(); });
    try {
        FormClose();
    } catch (...) {
        closeError_ = std::current_exception();
    }
}

void TDesk::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

QTreeWidgetItem* TDesk::ConnectionsNode() const {
    return TreeView1 && TreeView1->topLevelItemCount() > 0 ? TreeView1->topLevelItem(0) : nullptr;
}

}  // namespace zuv
