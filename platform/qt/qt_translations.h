#pragma once
// Qt's own texts in Czech: the standard dialogs (files, fonts, colours, printing), the edit
// fields' context menus and the button boxes speak the language of the program's own windows.

namespace zuv {

// Loads Qt's Czech translations (qt6-translations-l10n) into the application, with the button
// texts the Czech desktop the program was designed for uses ("Storno" for Cancel), and makes
// Czech the locale of Qt's own figures and dates (sizes and dates in the file dialog, month
// names in calendars; the program's own texts follow its format settings). Call once
// after the application object exists; without the translation files Qt's texts stay English.
void InstallQtTranslations();

}  // namespace zuv
