/*
 * Tests of the launcher window, built on DeskFixture. They drive the tree, menus, tool bar, hide
 * button and tray by calling the desk's handler methods directly. They then check the tree and
 * menu captions, the phonebook and connections read back through ras, and the lines the fixture's
 * journal records (TREE, WINDOW, HELP, TRAY, TRAYMENU, TASKHIDE). Every test calls Start before
 * touching desk. Advancing the virtual clock runs the poll that notices phonebook and connection
 * changes, and scripted prompt answers are queued before the command that asks.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mail/settings/setting_mail_form.h"
#include "monitor/desk/desk.h"
#include "monitor/desk/tarif_form.h"
#include "monitor/records/filer.h"
#include "monitor/records/records.h"
#include "monitor/tray/tray_icon.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/ras/ras.h"
#include "platform/ras/store.h"
#include "tests/bar/desk_fixture.h"
#include "tests/common/test_support.h"

using namespace zuv;

namespace {

// The main window over a stand-in phonebook of three entries (credentials stored, so dialling
// asks nothing) and one telephone line, scripted prompts and a captured journal, under the
// virtual clock.
class LauncherTest : public zuvtest::DeskFixture {
protected:
    // The three entries and the lines.ini are written before any test calls Start, so the first
    // tree and menus built by Start already see them.
    LauncherTest() {
        for (const char* name : {"Internet Praha", "Firma", "Export"}) AddEntry(name);
        std::filesystem::create_directories(platform / "tapi");
        zuvtest::WriteFile(platform / "tapi" / "lines.ini", "[Tapi]\nSerialModems=0\n[Line0]\nName=Modem\n");
    }

    // Each entry is appended to the phonebook state, so the tree and menus list entries in the
    // order they were added. "Nové", added later, comes fourth.
    static void AddEntry(const std::string& name) {
        ras::Update([&](ras::State& s) {
            ras::Entry e;
            e.name = name;
            e.deviceType = "modem";
            e.deviceName = "Standard Modem";
            e.dial.userName = "novak";
            e.dial.password = "heslo";
            e.dial.hasPassword = true;
            s.entries.push_back(e);
            return true;
        });
    }

    // Returns the first top-level item captioned heading. When child is given, it returns that
    // item's first child with that caption instead. If no child matches, the search goes on
    // through later top-level items with the same heading. Returns nullptr when nothing matches.
    QTreeWidgetItem* Node(const std::string& heading, const std::string& child = "") const {
        for (int i = 0; i < desk->TreeView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = desk->TreeView1->topLevelItem(i);
            if (top->text(0).toStdString() != heading) continue;
            if (child.empty()) return top;
            for (int c = 0; c < top->childCount(); ++c)
                if (top->child(c)->text(0).toStdString() == child) return top->child(c);
        }
        return nullptr;
    }
    // Child captions in tree order. An unknown heading gives an empty vector rather than a crash,
    // so a missing heading shows as a failed comparison.
    std::vector<std::string> Children(const std::string& heading) const {
        std::vector<std::string> out;
        QTreeWidgetItem* top = Node(heading);
        for (int c = 0; top && c < top->childCount(); ++c) out.push_back(top->child(c)->text(0).toStdString());
        return out;
    }
    // Setting the current item alone runs no handler. TreeView1Click is what reads the selection
    // and chooses TreePopupMenu and the node the entry commands act on.
    void Click(QTreeWidgetItem* node) {
        desk->TreeView1->setCurrentItem(node);
        desk->TreeView1Click();
    }
    // Captions and enabled states of a menu's items: "Name" or "(Name)" when greyed.
    static std::vector<std::string> Items(const QMenu* menu) {
        std::vector<std::string> out;
        for (QAction* a : menu->actions()) {
            const std::string text = a->text().toStdString();
            // Folding the enabled state into the caption lets one vector comparison check both. A
            // separator has empty text, so it appears as "", as in the PMEntry list below.
            out.push_back(a->isEnabled() ? text : "(" + text + ")");
        }
        return out;
    }
    // Exact caption match, first action only. The tests call trigger on the result straight away,
    // so an unknown caption crashes the test instead of failing it.
    static QAction* ItemNamed(const QMenu* menu, const std::string& caption) {
        for (QAction* a : menu->actions())
            if (a->text().toStdString() == caption) return a;
        return nullptr;
    }
    // Looks the entry up by name in the desk's own list. It returns nullptr once that list has
    // dropped the entry, which the deletion tests rely on.
    TRasConnection* Entry(const std::string& name) { return desk->RasConnectionsList.FindByName(name); }
    // Counts active connections in the ras state, not phonebook entries.
    size_t ConnectionCount() const { return ras::ReadState()->connections.size(); }
};

// Seven headings in all. Only the Připojení children are written to the journal as TREE lines.
// Before any click, the tree's popup menu is PMEntries.
TEST_F(LauncherTest, TreeListsTheEntriesUnderConnectionsAndEveryWindowUnderItsHeading) {
    Start();
    // ASSERT stops the test here, so that a wrong tree fails once instead of producing a string of
    // misleading Children comparisons.
    ASSERT_EQ(desk->TreeView1->topLevelItemCount(), 7);
    EXPECT_EQ(Children("Připojení"), (std::vector<std::string>{"Internet Praha", "Firma", "Export"}));
    EXPECT_EQ(Children("Záznamy"), (std::vector<std::string>{"Přehled", "Export", "Archiv"}));
    EXPECT_EQ(Children("Možnosti"), (std::vector<std::string>{"Aplikace", "Formuláře", "Události", "Telefon"}));
    EXPECT_EQ(Children("Pošta"), (std::vector<std::string>{"Zprávy", "Nastavení"}));
    EXPECT_EQ(Lines("TREE"), (std::vector<std::string>{"TREE\tPřipojení\tInternet Praha", "TREE\tPřipojení\tFirma",
                                                       "TREE\tPřipojení\tExport"}));
    EXPECT_FALSE(Node("Tarify")->icon(0).isNull());
    EXPECT_FALSE(Node("Připojení", "Firma")->icon(0).isNull());
    EXPECT_EQ(desk->TreePopupMenu, desk->PMEntries);
}

// "Připojení" of the File menu is rebuilt only when the number of entries changed, so its
// items keep the enabled state they had when they were built.
TEST_F(LauncherTest, FileMenuEntriesAreRebuiltOnlyWhenTheCountChanges) {
    Start();
    desk->WMMenuSelect(desk->mFile);
    EXPECT_EQ(Items(desk->Pipojen1), (std::vector<std::string>{"Internet Praha", "Firma", "Export"}));

    ItemNamed(desk->Pipojen1, "Firma")->trigger();  // clicking an item dials its entry
    ASSERT_EQ(ConnectionCount(), 1u);
    EXPECT_NE(Entry("Firma")->RasHandle, 0u);
    // The count is still three, so reselecting the File menu keeps the old items, and Firma stays
    // enabled even though it is now dialled.
    desk->WMMenuSelect(desk->mFile);
    EXPECT_EQ(Items(desk->Pipojen1), (std::vector<std::string>{"Internet Praha", "Firma", "Export"}));

    AddEntry("Nové");
    clock.advance(1000);  // the poll sees four entries and rebuilds the list
    ASSERT_EQ(desk->RasConnectionsList.Count(), 4);
    desk->WMMenuSelect(desk->Pipojen1);  // another menu: nothing
    // Selecting Pipojen1 itself leaves its three old items in place, even though the list now
    // holds four entries.
    EXPECT_EQ(desk->Pipojen1->actions().size(), 3);
    desk->WMMenuSelect(desk->mFile);
    // Rebuilt for four entries. Firma was connected at build time, so its item is now greyed.
    EXPECT_EQ(Items(desk->Pipojen1), (std::vector<std::string>{"Internet Praha", "(Firma)", "Export", "Nové"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(LauncherTest, TrayAndToolMenusShowEveryEntryWithItsStateAtOpening) {
    Start();
    // Dialling alone is not enough; the poll after one second is what makes the menus treat the
    // entry as connected.
    Entry("Internet Praha")->Dial();
    clock.advance(1000);
    desk->PMIconPopup();
    // The dial menu greys the connected entry, and the hang-up menu enables only that entry. The
    // two menus mirror each other item by item.
    EXPECT_EQ(Items(desk->Vytocit2), (std::vector<std::string>{"(Internet Praha)", "Firma", "Export"}));
    EXPECT_EQ(Items(desk->Zavesit2), (std::vector<std::string>{"Internet Praha", "(Firma)", "(Export)"}));
    desk->PMRingPopup();
    desk->PMHangPopup();
    // The tool bar's drop-down menus are built to match the tray submenus at their own openings.
    EXPECT_EQ(Items(desk->PMRing), Items(desk->Vytocit2));
    EXPECT_EQ(Items(desk->PMHang), Items(desk->Zavesit2));

    // Hanging up from the tray item ends the connection and clears the entry's handle at once,
    // with no poll needed.
    ItemNamed(desk->Zavesit2, "Internet Praha")->trigger();
    EXPECT_EQ(ConnectionCount(), 0u);
    EXPECT_EQ(Entry("Internet Praha")->RasHandle, 0u);
    desk->PMIconPopup();  // rebuilt at each opening
    EXPECT_EQ(Items(desk->Vytocit2), (std::vector<std::string>{"Internet Praha", "Firma", "Export"}));
    ItemNamed(desk->PMRing, "Export")->trigger();
    EXPECT_EQ(ConnectionCount(), 1u);

    // An item whose entry is gone does nothing.
    desk->PMIconPopup();
    // The first entry (Internet Praha) is removed after the menu was built, and the poll then
    // drops it from the desk's list. Its stale menu item finds no entry, so the count stays at
    // Export's single connection.
    ras::Update([](ras::State& s) {
        s.entries.erase(s.entries.begin());
        return true;
    });
    clock.advance(1000);
    ItemNamed(desk->Vytocit2, "Internet Praha")->trigger();
    EXPECT_EQ(ConnectionCount(), 1u);
    EXPECT_TRUE(errors.empty());
}

// The popup menu is chosen by the node's place in the tree, not its caption. An entry node under
// Připojení gives PMEntry and the heading gives PMEntries; the other nodes give none.
// Záznamy/Export has the caption of an entry, yet still gives no menu.
TEST_F(LauncherTest, TreeClickChoosesThePopupMenuByNode) {
    Start();
    struct Case {
        const char* heading;
        const char* child;
        const char* menu;  // object name, or "" for none
    };
    const Case cases[] = {
        {"Připojení", "Firma", "PMEntry"}, {"Připojení", "", "PMEntries"}, {"Seznam", "", ""},
        {"Seznam", "Vytočit", ""},        {"Tarify", "", ""},             {"Záznamy", "Export", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.heading) + "/" + c.child);
        Click(Node(c.heading, c.child));
        EXPECT_EQ(desk->TreePopupMenu ? desk->TreePopupMenu->objectName().toStdString() : "", c.menu);
    }
    Click(Node("Připojení", "Firma"));
    EXPECT_EQ(Items(desk->PMEntry),
              (std::vector<std::string>{"Připojit", "Odpojit", "", "Přejmenovat", "Smazat", "Vlastnosti"}));
    // PMEntryPopup sets Vytocit1 and Zavesit1 from the selected entry's state when the menu opens.
    // Dialling Firma greys Připojit, and selecting the undialled Internet Praha reverses both.
    Entry("Firma")->Dial();
    desk->PMEntryPopup();
    EXPECT_FALSE(desk->Vytocit1->isEnabled());
    EXPECT_TRUE(desk->Zavesit1->isEnabled());
    Click(Node("Připojení", "Internet Praha"));
    desk->PMEntryPopup();
    EXPECT_TRUE(desk->Vytocit1->isEnabled());
    EXPECT_FALSE(desk->Zavesit1->isEnabled());
    EXPECT_EQ(Items(desk->PMEntries), std::vector<std::string>{"Přidat nové připojení"});
}

TEST_F(LauncherTest, EntryNodeCommandsDialHangUpRenameAndDelete) {
    Start();
    Click(Node("Připojení", "Firma"));
    // The entry commands act on the node selected by the last Click.
    desk->Vytocit1Click();
    EXPECT_EQ(ConnectionCount(), 1u);
    desk->Zavesit1Click();
    EXPECT_EQ(ConnectionCount(), 0u);

    // Cancel leaves the name and the tree unchanged.
    prompts->addAnswer("Přejmenovat připojení", "Cancel");
    desk->Prejmenovat1Click();
    EXPECT_EQ(Children("Připojení"), (std::vector<std::string>{"Internet Praha", "Firma", "Export"}));
    Click(Node("Připojení", "Firma"));
    prompts->addAnswer("Přejmenovat připojení", "Firma Brno");
    desk->Prejmenovat1Click();
    EXPECT_EQ(Children("Připojení"), (std::vector<std::string>{"Internet Praha", "Firma Brno", "Export"}));
    // Renaming keeps the entry at its index 1 in the desk's list.
    EXPECT_EQ(desk->RasConnectionsList.Items(1)->EntryName(), "Firma Brno");

    Click(Node("Připojení", "Internet Praha"));
    // Answering No keeps all three entries. Even so, the selection moves to the Připojení heading,
    // and the popup menu follows it to PMEntries.
    prompts->addAnswer("se má vymazat", "No");
    desk->Smazat1Click();
    EXPECT_EQ(desk->RasConnectionsList.Count(), 3);
    EXPECT_EQ(desk->TreeView1->currentItem(), Node("Připojení"));
    EXPECT_EQ(desk->TreePopupMenu, desk->PMEntries);
    Click(Node("Připojení", "Internet Praha"));
    prompts->addAnswer("se má vymazat", "Yes");
    desk->Smazat1Click();
    EXPECT_EQ(Children("Připojení"), (std::vector<std::string>{"Firma Brno", "Export"}));
    EXPECT_EQ(desk->RasConnectionsList.Count(), 2);
    // No answers are left over, so each command asked exactly one question.
    EXPECT_EQ(prompts->unusedAnswers(), 0u);

    // A heading selected: the entry commands do nothing.
    Click(Node("Seznam"));
    desk->Vytocit1Click();
    EXPECT_EQ(ConnectionCount(), 0u);
}

// Each case clears the journal first, so it compares only the WINDOW lines of its own double
// click. The Možnosti heading opens nothing. Pošta/Nastavení writes no WINDOW line, but it leaves
// SettingMailForm shown with the desk as parent, which is checked after the loop.
TEST_F(LauncherTest, DoubleClickOpensWhatTheNodeNames) {
    Start();
    struct Case {
        const char* heading;
        const char* child;
        std::vector<std::string> windows;
    };
    const Case cases[] = {
        {"Možnosti", "", {}},
        {"Možnosti", "Události", {"WINDOW\tSettingsForm\topen\tmodal\tref\tUdálosti"}},
        {"Možnosti", "Aplikace", {"WINDOW\tSettingsForm\topen\tmodal\tref\tAplikace"}},
        {"Seznam", "Vytočit", {"WINDOW\tDialForm\topen\tmodal\tref"}},
        {"Záznamy", "Přehled", {"WINDOW\tPrehledForm\topen\tshown\tref"}},
        {"Uživatel", "Informace", {"WINDOW\tInformationForm\topen\tshown\tref"}},
        {"Pošta", "Nastavení", {}},
        {"Připojení", "Firma", {"WINDOW\tPropertiesForm\topen\tmodal\tref\tFirma"}},
        // An entry named like a launcher node: its properties, then that node's window.
        {"Připojení", "Export",
         {"WINDOW\tPropertiesForm\topen\tmodal\tref\tExport", "WINDOW\tDialogExportForm\topen\tshown\tref"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.heading) + "/" + c.child);
        Journal().clear();
        desk->TreeView1->setCurrentItem(Node(c.heading, c.child));
        desk->TreeView1DblClick();
        EXPECT_EQ(Lines("WINDOW"), c.windows);
    }
    ASSERT_NE(SettingMailForm, nullptr);
    EXPECT_TRUE(SettingMailForm->isVisible());
    EXPECT_EQ(SettingMailForm->parentWidget(), desk.get());
    // Both forms are deleted before Tarify is double-clicked, so the form checked below is the one
    // that this double click leaves, not one left over from the loop.
    delete SettingMailForm;
    delete TarifForm;
    desk->TreeView1->setCurrentItem(Node("Tarify"));
    desk->TreeView1DblClick();
    ASSERT_NE(TarifForm, nullptr);
    EXPECT_TRUE(TarifForm->isVisible());
    EXPECT_TRUE(errors.empty());
}

TEST_F(LauncherTest, MenuCommandsOpenNewOrSharedWindows) {
    Start();
    Journal().clear();
    // mInfo opens a new InformationForm each time it is triggered. Vlastnosti1 reopens the
    // SettingsForm that mOptions created, now shown rather than modal.
    for (const char* name : {"mInfo", "mInfo", "mOptions", "Vlastnosti1", "Vytoit1", "Repair1", "mAbout"})
        desk->findChild<QAction*>(name)->trigger();
    EXPECT_EQ(Lines("WINDOW"), (std::vector<std::string>{
                                   "WINDOW\tInformationForm\topen\tshown\tnew",
                                   "WINDOW\tInformationForm\topen\tshown\tnew",
                                   "WINDOW\tSettingsForm\topen\tmodal\tnew\tAplikace",
                                   "WINDOW\tSettingsForm\topen\tshown\tref\tAplikace",
                                   "WINDOW\tDialForm\topen\tshown\tref",
                                   "WINDOW\tRepairForm\topen\tmodal\tref",
                                   "WINDOW\tAboutForm\topen\tmodal\tnew",
                               }));
    desk->findChild<QAction*>("mIndex")->trigger();
    // Help is journaled with the help file's path under the program folder.
    EXPECT_EQ(Lines("HELP"), std::vector<std::string>{"HELP\t" + ProgramFile("Zuv.hlp") + "\t2"});
}

// Each view toggle is a checkable action whose check state follows its bar. Collapse and expand
// act on the whole tree, shown here through Seznam.
TEST_F(LauncherTest, ViewTogglesAttachAndDetachTheBars) {
    Start();
    desk->show();
    desk->mMenuBar->trigger();
    EXPECT_FALSE(desk->mMenuBar->isChecked());
    EXPECT_TRUE(desk->MainMenu1->isHidden());
    desk->mMenuBar->trigger();
    EXPECT_TRUE(desk->mMenuBar->isChecked());
    EXPECT_FALSE(desk->MainMenu1->isHidden());
    desk->mToolBar->trigger();
    EXPECT_TRUE(desk->ToolBar1->isHidden());
    EXPECT_FALSE(desk->mToolBar->isChecked());
    desk->mStatusBar->trigger();
    EXPECT_TRUE(desk->StatusBar1->isHidden());
    desk->mStatusBar->trigger();
    EXPECT_FALSE(desk->StatusBar1->isHidden());
    desk->findChild<QAction*>("mCollapse")->trigger();
    EXPECT_FALSE(Node("Seznam")->isExpanded());
    desk->findChild<QAction*>("mExpand")->trigger();
    EXPECT_TRUE(Node("Seznam")->isExpanded());
    EXPECT_EQ(desk->findChild<QAction*>("Schovat1")->shortcut(), QKeySequence(Qt::Key_F12));
}

TEST_F(LauncherTest, HideButtonHidesOnlyOnAPressAndReleaseOnIt) {
    Start();
    desk->show();
    // on is the button's centre. off lies 40 pixels to the left of the button's origin, and the
    // asserts confirm it is outside.
    const QPoint on = desk->HideButton->mapToGlobal(desk->HideButton->rect().center());
    const QPoint off = desk->HideButton->mapToGlobal(QPoint(-40, 5));
    ASSERT_TRUE(desk->IsOverHideButton(on));
    ASSERT_FALSE(desk->IsOverHideButton(off));

    // Pressed, dragged off, released elsewhere: still shown, not pressed.
    desk->WMNCLButtonDown(on);
    EXPECT_TRUE(desk->HideButtonDown);
    // Moving off the button while the mouse button is held clears HideButtonDown, so the later
    // release leaves the window shown.
    desk->WMNCMouseMove(off, true);
    EXPECT_FALSE(desk->HideButtonDown);
    desk->WMNCLButtonUp();
    EXPECT_TRUE(desk->isVisible());

    // Pressed, off and back on while held: pressed again, and the release hides.
    desk->WMNCLButtonDown(on);
    desk->WMNCMouseMove(off, true);
    desk->WMNCMouseMove(on, true);
    EXPECT_TRUE(desk->HideButtonDown);
    desk->WMNCLButtonUp();
    EXPECT_FALSE(desk->isVisible());
    EXPECT_FALSE(desk->HideButtonDown);
    EXPECT_FALSE(desk->HideButtonArmed);

    // A press that began elsewhere never presses the button.
    desk->Otevri1Click();
    EXPECT_TRUE(desk->isVisible());
    desk->WMNCLButtonDown(off);
    // A press that started off the button never sets HideButtonDown, even when the pointer passes
    // over the button, so the release does nothing.
    desk->WMNCMouseMove(on, true);
    EXPECT_FALSE(desk->HideButtonDown);
    desk->WMNCLButtonUp();
    EXPECT_TRUE(desk->isVisible());
}

TEST_F(LauncherTest, ToolBarHasTheDropDownEntryMenus) {
    Start();
    const char* const names[] = {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "ToolButton6"};
    const char* const hints[] = {"Připojit", "Odpojit", "Rozbalit vše", "Sbalit vše", "Nápověda"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        // Buttons are found by object name under ToolBar1, and each must carry its tooltip.
        auto* b = desk->ToolBar1->findChild<QWidget*>(names[i]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->toolTip().toStdString(), hints[i]);
    }
    auto* ring = desk->ToolBar1->findChild<QToolButton*>("ToolButton1");
    // The dial and hang-up buttons carry PMRing and PMHang as their drop-down menus.
    EXPECT_EQ(ring->menu(), desk->PMRing);
    EXPECT_EQ(desk->ToolBar1->findChild<QToolButton*>("ToolButton2")->menu(), desk->PMHang);
    EXPECT_FALSE(ring->icon().isNull());
}

}  // namespace

TEST_F(LauncherTest, TrayHintMenuAndTaskHideThroughTheJournal) {
    Start();
    // Returns the latest journal line of the given kind, or an empty string when there is none.
    auto last = [this](const std::string& kind) {
        const auto lines = Lines(kind);
        return lines.empty() ? std::string() : lines.back();
    };
    EXPECT_EQ(last("TRAY"), "TRAY\tmodify\tTray\t\tZuv");
    clock.advance(1000);  // a poll writes the active count into the tip
    // The first poll replaces the initial tip "Zuv" with the count of active connections.
    EXPECT_EQ(last("TRAY"), "TRAY\tmodify\tTray\t\tAktuálně připojeno: 0");

    // The right button shows the tray menu with one dial and one hang-up item per entry.
    desk->Tray->HandleMouseMessage(TTrayMouseMessage::RButtonDown, QPoint(10, 20));
    const std::string menu = last("TRAYMENU");
    for (const char* item : {"&Obnovit (default)", "Připojení>[x] Typ 1", "Připojení>[ ] Typ 2",
                             "&Připojit>Internet Praha", "O&dpojit>Firma (disabled)", "&Konec"})
        EXPECT_NE(menu.find(item), std::string::npos) << item << " in " << menu;

    desk->HideToTray();
    // Hiding to the tray journals TASKHIDE with 1. Otevri1Click shows the window again and
    // journals 0.
    EXPECT_EQ(last("TASKHIDE"), "TASKHIDE\tTray\t1");
    EXPECT_FALSE(desk->isVisible());
    desk->Otevri1Click();
    EXPECT_EQ(last("TASKHIDE"), "TASKHIDE\tTray\t0");
    EXPECT_TRUE(desk->isVisible());
}

TEST_F(LauncherTest, WithoutANotificationAreaHidingMinimisesInstead) {
    Start();
    desk->show();
    // With no notification area, HideToTray minimises the window. The window stays visible and no
    // TASKHIDE line is written.
    TTryIcon::SetTrayAvailableForTesting(false);
    desk->HideToTray();
    EXPECT_TRUE(desk->isVisible());
    EXPECT_TRUE(desk->isMinimized());
    EXPECT_TRUE(Lines("TASKHIDE").empty());
}

// "Smazat" answered "Ano" while the connect-time mail check of that very entry waits: the
// item the poll's handler holds stays until the handler has returned; then the entry goes,
// and its call is recorded once, with its end states.
TEST_F(LauncherTest, DeletingAnEntryWhoseHandlerWaitsWaitsForTheHandler) {
    // Start is given setting text here, unlike the other tests.
    Start("[Setting]\r\nGetSound=0\r\n");
    bool deleted = false;
    // The callback runs while the connect-time check is stalled. The deleted flag makes it delete
    // Firma once, and only after Firma counts as connected.
    StallConnectTimeCheck(20'000, [&] {
        if (deleted || !Entry("Firma")->Connected) return;
        deleted = true;
        Click(Node("Připojení", "Firma"));
        prompts->addAnswer("se má vymazat", "Yes");
        desk->Smazat1Click();
        EXPECT_NE(Entry("Firma"), nullptr);  // still there while the check waits
    });
    // The state change takes effect only at the next poll, which the clock advance triggers.
    SetState("Firma", RASCS_Connected);
    clock.advance(1000);  // connected: counting starts, the check begins and waits
    ASSERT_TRUE(deleted);
    EXPECT_EQ(prompts->unusedAnswers(), 0u);
    clock.advance(1000);  // the first poll after the handler frees the item
    EXPECT_EQ(Children("Připojení"), (std::vector<std::string>{"Internet Praha", "Export"}));
    EXPECT_EQ(Entry("Firma"), nullptr);
    // Entry.dat is read back record by record: the call ended by the deletion is written exactly
    // once.
    size_t records = 0;
    zuv::TValueReader in((program / "Entry.dat").string());
    while (!in.AtEnd()) {
        zuv::ConnectionRecord r;
        zuv::ReadRecord(in, r);
        EXPECT_EQ(r.EntryName, "Firma");
        ++records;
    }
    EXPECT_EQ(records, 1u);
    // Status.dat must hold exactly these three state texts, in this order, for the deleted entry's
    // call.
    std::vector<std::string> texts;
    zuv::TValueReader states((program / "Status.dat").string());
    while (!states.AtEnd()) {
        zuv::StateChangeRecord r;
        zuv::ReadRecord(states, r);
        texts.push_back(r.StateText);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Spojeno", "Odpojeno", "Nepřipojeno"}));
}
