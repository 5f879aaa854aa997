// The main window's way to the program's other windows (see desk_windows.h).
#include "monitor/desk/desk_windows.h"

#include <vector>

#include "mail/settings/setting_mail_form.h"
#include "monitor/desk/desk.h"
#include "monitor/desk/tarif_form.h"
#include "monitor/options/settings_form.h"
#include "platform/base/prompts.h"

namespace zuv {

const char* const kSettingsPages[4] = {"Aplikace", "Formuláře", "Události", "Telefon"};

namespace {

// The opening of a window, in the journal.
void JournalOpening(const char* name, TShow show, bool newWindow, const std::string& extra = "") {
    std::vector<std::string> fields{name, "open", show == TShow::Modal ? "modal" : "shown", newWindow ? "new" : "ref"};
    if (!extra.empty()) fields.push_back(extra);
    Journal().write("WINDOW", fields);
}

// A window whose own code is still to come: the request is journalled, nothing is shown.
void Pending(const char* name, TShow show, bool newWindow, const std::string& extra = "") {
    JournalOpening(name, show, newWindow, extra);
}

}  // namespace

void OpenDialForm(TShow show) { Pending("DialForm", show, false); }
void OpenSeznamForm() { Pending("SeznamForm", TShow::Shown, false); }

void OpenTarifForm() {
    if (!TarifForm) TarifForm = new TTarifForm(Desk);
    TarifForm->show();
    TarifForm->raise();
}

void OpenMailForm() { Pending("MailForm", TShow::Shown, false); }
void OpenPrehledForm() { Pending("PrehledForm", TShow::Shown, false); }
void OpenDialogExportForm() { Pending("DialogExportForm", TShow::Shown, false); }
void OpenArchivForm() { Pending("ArchivForm", TShow::Shown, false); }
void OpenRepairForm() { Pending("RepairForm", TShow::Modal, false); }
void OpenSettingMailForm() { ShowSettingMailForm(Desk, &Desk->SettingMail, &Desk->RasConnectionsList); }

void OpenPropertiesForm(const std::string& entryName, const TRasConnectionProperties&) {
    Pending("PropertiesForm", TShow::Modal, false, entryName);
}

void OpenSettingsForm(int page, TShow show, bool newWindow) {
    JournalOpening("SettingsForm", show, newWindow, page >= 0 && page < 4 ? kSettingsPages[page] : "");
    TSettingsForm* form = nullptr;
    if (newWindow) {
        form = new TSettingsForm(nullptr);
    } else {
        if (!SettingsForm) SettingsForm = new TSettingsForm(Desk);
        form = SettingsForm;
    }
    if (page >= 0 && page < 4) form->PageControl->setCurrentIndex(page);
    if (show == TShow::Modal) {
        // Where boxes are answered by a script the dialog is only shown: nothing waits unseen.
        if (dynamic_cast<TScriptedPrompts*>(&Prompts())) form->show();
        else form->exec();
    } else {
        form->show();
        form->raise();
    }
}

void OpenInformationForm(bool newWindow) { Pending("InformationForm", TShow::Shown, newWindow); }
void OpenSupportForm(bool newWindow) { Pending("SupportForm", TShow::Shown, newWindow); }
void OpenAboutForm() { Pending("AboutForm", TShow::Modal, true); }
void OpenPrinterSetup() { Pending("PrinterSetup", TShow::Modal, false); }

}  // namespace zuv
