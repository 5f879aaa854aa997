#pragma once
// How the main window's launcher, menus and tray menu open the program's other windows: one
// function per window. A window named by a global reference is created (owned by the main
// window) only when its reference is empty, and the existing one is shown otherwise; a window
// opened with `newWindow` is created anew by the application at every command.
//
// Every function opens its real window. The openings other than those of the tariff editor,
// the mail watcher and the mail settings are also journalled, before the window shows, as
// WINDOW<TAB>name<TAB>open<TAB>shown|modal<TAB>new|ref (the options dialog and the entry
// properties add the page or the entry).
#include <string>

#include "monitor/connections/entryops.h"

namespace zuv {

enum class TShow { Shown, Modal };

// The pages of the options dialog, in its order.
extern const char* const kSettingsPages[4];  // "Aplikace", "Formuláře", "Události", "Telefon"

void OpenDialForm(TShow show);
void OpenSeznamForm();
void OpenTarifForm();
void OpenMailForm();
void OpenPrehledForm();
void OpenDialogExportForm();
void OpenArchivForm();
void OpenRepairForm();
void OpenSettingMailForm();
// The entry properties window filled from the entry's properties, shown modally.
void OpenPropertiesForm(const std::string& entryName, const TRasConnectionProperties& properties);
// The options dialog turned to page 0..3.
void OpenSettingsForm(int page, TShow show, bool newWindow);
void OpenInformationForm(bool newWindow);
void OpenSupportForm(bool newWindow);
void OpenAboutForm();
// The printer set-up dialog; its choice is the printer every print uses.
void OpenPrinterSetup();

}  // namespace zuv
