// The main window's way to the program's other windows (see desk_windows.h).
#include "monitor/desk/desk_windows.h"

#include <QPrintDialog>
#include <vector>

#include "mail/settings/setting_mail_form.h"
#include "mail/watcher/mail_form.h"
#include "monitor/desk/desk.h"
#include "monitor/desk/tarif_form.h"
#include "monitor/options/settings_form.h"
#include "monitor/print/printer.h"
#include "monitor/views/archiv_form.h"
#include "monitor/views/export_form.h"
#include "monitor/views/prehled_form.h"
#include "monitor/views/repair_form.h"
#include "monitor/smallforms/info_forms.h"
#include "monitor/smallforms/phone_forms.h"
#include "monitor/smallforms/properties_form.h"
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

// A window of a global reference: created owned by the main window unless it exists.
template <typename Form, typename... Args>
Form* Referenced(Form*& ref, Args&&... args) {
    if (!ref) ref = new Form(Desk, std::forward<Args>(args)...);
    return ref;
}

void Show(QWidget* form, TShow show) {
    if (auto* dialog = qobject_cast<QDialog*>(form); dialog && show == TShow::Modal) {
        ShowFormModal(dialog);
        return;
    }
    form->show();
    form->raise();
    form->activateWindow();
}

// The menu's command creates a window anew (owned by the application); the launcher's reuses
// the one of the global reference.
template <typename Form>
void OpenToolForm(Form*& ref, const char* name, bool newWindow) {
    JournalOpening(name, TShow::Shown, newWindow);
    Form* form = newWindow ? new Form(nullptr) : Referenced(ref);
    if (newWindow) ref = form;
    Show(form, TShow::Shown);
}

}  // namespace

void OpenDialForm(TShow show) {
    JournalOpening("DialForm", show, false);
    TLineSetting line;
    if (Desk) line = {Desk->Setting.LineName, Desk->Setting.LineDialingType, Desk->Setting.LineDialingAccess};
    TDialForm* form = Referenced(DialForm, line);
    form->FormActivate();
    Show(form, show);
}

void OpenSeznamForm() {
    JournalOpening("SeznamForm", TShow::Shown, false);
    TSeznamForm* form = Referenced(SeznamForm);
    form->FormActivate();
    Show(form, TShow::Shown);
}

void OpenTarifForm() {
    if (!TarifForm) TarifForm = new TTarifForm(Desk);
    TarifForm->show();
    TarifForm->raise();
}

void OpenMailForm() {
    if (!MailForm) new TMailForm(Desk, Desk ? &Desk->RasConnectionsList : nullptr, Desk ? &Desk->SettingMail : nullptr);
    MailForm->OpenFromDesk();
}
// The phonebook entries in the order of the connection list.
std::vector<std::string> EntryNames() {
    std::vector<std::string> names;
    for (int i = 0; i < Desk->RasConnectionsList.Count(); ++i) names.push_back(Desk->RasConnectionsList.Items(i)->EntryName());
    return names;
}

void OpenPrehledForm() {
    JournalOpening("PrehledForm", TShow::Shown, false);
    if (!PrehledForm) PrehledForm = new TPrehledForm(Desk, &Desk->Sums, EntryNames());
    PrehledForm->show();
    PrehledForm->raise();
}
void OpenDialogExportForm() {
    JournalOpening("DialogExportForm", TShow::Shown, false);
    if (!DialogExportForm) DialogExportForm = new TDialogExportForm(Desk, EntryNames());
    DialogExportForm->show();
    DialogExportForm->raise();
}
void OpenArchivForm() {
    JournalOpening("ArchivForm", TShow::Shown, false);
    if (!ArchivForm) ArchivForm = new TArchivForm(Desk, EntryNames());
    ArchivForm->show();
    ArchivForm->raise();
}

void OpenRepairForm() {
    JournalOpening("RepairForm", TShow::Modal, false);
    if (!RepairForm) RepairForm = new TRepairForm(Desk);
    // Where boxes are answered by a script the dialog is only shown: nothing waits unseen.
    if (dynamic_cast<TScriptedPrompts*>(&Prompts())) RepairForm->show();
    else RepairForm->exec();
}
void OpenSettingMailForm() { ShowSettingMailForm(Desk, &Desk->SettingMail, &Desk->RasConnectionsList); }

void OpenPropertiesForm(const std::string& entryName, const TRasConnectionProperties& properties) {
    JournalOpening("PropertiesForm", TShow::Modal, false, entryName);
    // The windows find the entry by name at each read and write: the connection list may have
    // rebuilt its items in between.
    auto item = [entryName]() -> TRasConnection& {
        TRasConnection* c = Desk ? Desk->RasConnectionsList.FindByName(entryName) : nullptr;
        if (!c) RaiseRasConnectionError(5);
        return *c;
    };
    TEntryAccess access{entryName, [item] { return item().GetProperties(); },
                        [item](const TRasConnectionProperties& p) { item().SetProperties(p); }};
    TPropertiesForm* form = Referenced(PropertiesForm, access);
    form->ShowProperties(properties);
    Show(form, TShow::Modal);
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

void OpenInformationForm(bool newWindow) { OpenToolForm(InformationForm, "InformationForm", newWindow); }
void OpenSupportForm(bool newWindow) { OpenToolForm(SupportForm, "SupportForm", newWindow); }

void OpenAboutForm() {
    JournalOpening("AboutForm", TShow::Modal, true);
    AboutForm = new TAboutForm(nullptr);
    Show(AboutForm, TShow::Modal);
}
void OpenPrinterSetup() {
    JournalOpening("PrinterSetup", TShow::Modal, false);
    if (dynamic_cast<TScriptedPrompts*>(&Prompts())) return;
    PreparePrinterSetup();
    QPrintDialog dialog(&ChosenPrinter(), Desk);
    dialog.setWindowTitle("Nastavení tisku");
    if (dialog.exec() == QDialog::Accepted) SetPrinterChosen(true);
}

}  // namespace zuv
