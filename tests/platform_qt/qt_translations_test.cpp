// Qt's own dialogs and menus speak Czech, with the Czech desktop's button texts.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <memory>

#include "platform/qt/qt_messages.h"
#include "platform/qt/qt_translations.h"

namespace zuv {
namespace {

// Collects the text of every push button anywhere under the dialog, with each '&' removed so a
// mnemonic label such as "&Open" compares as "Open"; the order is whatever findChildren gives, so
// callers only test membership.
QStringList ButtonTexts(const QWidget& dialog) {
    QStringList out;
    for (const QPushButton* b : dialog.findChildren<QPushButton*>()) out << b->text().remove('&');
    return out;
}

// The test is skipped when Qt's Czech base catalogue is absent, since every expected text comes
// from it; the translations are installed before any dialog is built, so the widgets take the
// Czech strings.
TEST(QtTranslations, StandardDialogsAndMenusAreCzech) {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_cs.qm"))
        GTEST_SKIP() << "qt6-translations-l10n is not installed";
    InstallQtTranslations();

    QFileDialog open;
    // The non-native dialog is forced so its buttons are Qt widgets that findChildren can reach.
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.setAcceptMode(QFileDialog::AcceptOpen);
    EXPECT_TRUE(ButtonTexts(open).contains("Otevřít")) << ButtonTexts(open).join('|').toStdString();
    EXPECT_TRUE(ButtonTexts(open).contains("Storno")) << ButtonTexts(open).join('|').toStdString();

    QColorDialog colour;
    colour.setOption(QColorDialog::DontUseNativeDialog);
    EXPECT_TRUE(ButtonTexts(colour).contains("Storno")) << ButtonTexts(colour).join('|').toStdString();
    EXPECT_FALSE(ButtonTexts(colour).contains("Cancel"));

    QFontDialog font;
    font.setOption(QFontDialog::DontUseNativeDialog);
    EXPECT_TRUE(ButtonTexts(font).contains("Storno")) << ButtonTexts(font).join('|').toStdString();

    // The edit fields' context menu.
    QLineEdit edit;
    edit.setText("text");
    // createStandardContextMenu hands the menu to the caller, so unique_ptr deletes it when the
    // test ends.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    // section('\t', 0, 0) drops the shortcut after the tab, e.g. "&Undo\tCtrl+Z" becomes "&Undo"
    // and then "Undo", so an English label is caught whatever shortcut follows it.
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) items << a->text().section('\t', 0, 0).remove('&');
    EXPECT_FALSE(items.contains("Undo")) << items.join('|').toStdString();
    EXPECT_FALSE(items.contains("Select All")) << items.join('|').toStdString();
}

// The permissions warning stays on the terminal although it shares the "QStandardPaths:" prefix
// with a hidden note, and an empty message is never a note.
TEST(QtMessages, OnlyThePlatformsNotesAreKeptOffTheTerminal) {
    const std::pair<const char*, bool> cases[] = {
        {"This plugin does not support raise()", true},
        {"This plugin does not support propagateSizeHints()", true},
        {"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
        {"QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700", false},
        {"QObject::connect: No such signal", false},
        {"", false},
    };
    for (const auto& [message, note] : cases) EXPECT_EQ(IsPlatformNote(message), note) << message;
}

}  // namespace
}  // namespace zuv
