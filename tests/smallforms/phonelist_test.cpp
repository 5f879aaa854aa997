// "Seznam.dat": its bytes, damaged files, two windows changing the list at once, and the
// order of the list control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "monitor/phone/phonelist.h"
#include "monitor/smallforms/phone_forms.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "tests/common/test_support.h"

using namespace zuv;

namespace {

// Each test gets its own program directory, so "Seznam.dat" lives in a temporary folder. Scripted
// prompts answer any message box, and the journal records the boxes for Boxes() to inspect.
class PhoneListTest : public ::testing::Test {
protected:
    PhoneListTest() {
        SetProgramDir(dir.str());
        prompts = std::make_shared<TScriptedPrompts>();
        SetPromptService(prompts);
        Journal().setCapture(true);
        Journal().clear();
    }
    // Undoes every global the constructor set, in reverse, so a later test does not inherit this
    // test's prompts, journal capture or program directory.
    ~PhoneListTest() override {
        SetPromptService(nullptr);
        Journal().setCapture(false);
        Journal().clear();
        SetProgramDir("");
    }
    std::string File() const { return (dir / "Seznam.dat").string(); }
    // Keeps only the journal lines that start with "BOX\t", which are the message boxes shown
    // since the last clear; rfind at position 0 is a prefix test.
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const auto& l : Journal().lines())
            if (l.rfind("BOX\t", 0) == 0) out.push_back(l);
        return out;
    }
    zuvtest::TempDir dir;
    std::shared_ptr<TScriptedPrompts> prompts;
};

// Builds the expected bytes of a short text in the list file: the marker byte 6, one length byte,
// then the text's bytes. For example, "Eva" becomes 06 03 'E' 'v' 'a'.
std::string Short(const std::string& s) { return std::string(1, '\x06') + static_cast<char>(s.size()) + s; }

// Types the text key by key (QTest's own typing takes ASCII characters only).
void Type(QWidget* widget, const QString& text) {
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

}  // namespace

// Names sort without regard to case, and an equal name goes after those already present. So
// "alena" precedes "Alena", and both precede the 300 x's and "Zdeněk".
TEST_F(PhoneListTest, FileHoldsNameThenNumberPerEntryInListOrderWithLongStringsAbove255) {
    const std::string longName(300, 'x');
    std::vector<PhoneListEntry> items;
    InsertSorted(items, {"Zdeněk", "602 111 222"});
    InsertSorted(items, {"alena", "+420 1"});
    InsertSorted(items, {longName, ""});
    InsertSorted(items, {"Alena", "2"});  // after the equal name already there
    SavePhoneList(items);
    std::string expected = Short("alena") + Short("+420 1") + Short("Alena") + Short("2");
    // 300 does not fit a one-byte length, so this entry uses marker 12 and four length bytes, low
    // byte first: 0x2C + 0x01·256 = 300.
    expected += std::string("\x0c") + std::string("\x2c\x01\x00\x00", 4) + longName + Short("");
    expected += Short("Zdeněk") + Short("602 111 222");
    EXPECT_EQ(zuvtest::ReadFile(File()), expected);

    std::vector<PhoneListEntry> back;
    LoadPhoneList(back);
    EXPECT_EQ(back, items);
    // A clean round trip must show no message box.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PhoneListTest, DamagedFileKeepsTheEntriesBeforeItReportsOnceAndKeepsACopy) {
    struct Case {
        const char* name;
        std::string tail;  // after two whole entries
    };
    const Case cases[] = {
        {"ends inside a name", std::string("\x06\x05" "Pet", 5)},
        {"ends after a name", Short("Petr")},
        {"holds an integer", std::string("\x04\x01\x02\x03\x04", 5) + Short("x")},
        {"holds a list marker", std::string("\x01", 1)},
    };
    // Each case starts from an empty directory, so no ".bad" copy from an earlier case can satisfy
    // the checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal().clear();
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        const std::string good = Short("Adam") + Short("1") + Short("Eva") + Short("2");
        zuvtest::WriteFile(File(), good + c.tail);

        TPhoneBook book;
        book.Reload();
        ASSERT_EQ(book.Items.size(), 2u);
        EXPECT_EQ(book.Items[1], (PhoneListEntry{"Eva", "2"}));
        // One box per damage, naming the copy; the copy holds every original byte, including the
        // two good entries.
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].find("Seznam.dat.bad"), std::string::npos) << Boxes()[0];
        EXPECT_EQ(zuvtest::ReadFile(File() + ".bad"), good + c.tail);
        // Reading the same damage again tells nothing new.
        book.Reload();
        EXPECT_EQ(Boxes().size(), 1u);
        // A change saves what was readable plus the change; the damaged bytes stay in the copy.
        book.Add({"Bohouš", "3"});
        // Bohouš sorts between Adam and Eva. The saved file has only whole entries, so the damaged
        // tail exists only in ".bad".
        EXPECT_EQ(zuvtest::ReadFile(File()), Short("Adam") + Short("1") + Short("Bohouš") + Short("3") + Short("Eva") + Short("2"));
        EXPECT_EQ(zuvtest::ReadFile(File() + ".bad"), good + c.tail);
    }
}

// Each window holds its own list, so every change has to merge with what is in the file, not
// overwrite it with the window's copy.
TEST_F(PhoneListTest, TwoWindowsChangingTheListKeepBothChanges) {
    TPhoneBook dial, editor;
    dial.Reload();
    editor.Reload();
    EXPECT_FALSE(std::filesystem::exists(File()));  // reading a missing list creates nothing
    editor.Add({"Eva", "2"});
    dial.Add({"Adam", "1"});  // the dial window had not seen Eva
    // Change returns the entry's position after saving. Adam, added by the other window, sorts
    // first, so the changed Eva is at 1.
    const int eva = editor.Change(0, {"Eva Nová", "22"});
    EXPECT_EQ(eva, 1);
    // Index 0 in the dial window's list is Adam, because its Add brought in Eva from the file.
    dial.Remove(0);  // Adam
    std::vector<PhoneListEntry> stored;
    LoadPhoneList(stored);
    EXPECT_EQ(stored, (std::vector<PhoneListEntry>{{"Eva Nová", "22"}}));
    // Removing an entry the other window removed already changes nothing.
    TPhoneBook stale;
    stale.Items = {{"Adam", "1"}};
    stale.Remove(0);
    LoadPhoneList(stored);
    EXPECT_EQ(stored.size(), 1u);
}

TEST_F(PhoneListTest, TheEditorsListSortsAsOnACzechSystem) {
    // QApplication keeps references to argc and argv for its whole life, so they are static. The
    // qApp check creates the application once for the whole test program.
    static int argc = 1;
    static char arg0[] = "smallforms_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) new QApplication(argc, argv);
    struct Case {
        const char* name;
        std::vector<QString> added;  // in this order, through "Popis" and "Přidat"
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"č between c and d", {"Dvořák", "Čermák", "Cach"}, {"Cach", "Čermák", "Dvořák"}},
        {"š after s", {"Tůma", "Šváb", "Sova"}, {"Sova", "Šváb", "Tůma"}},
        {"ž after z", {"Žák", "Zeman", "Adam"}, {"Adam", "Zeman", "Žák"}},
        {"ř after r", {"Sova", "Řehoř", "Rada"}, {"Rada", "Řehoř", "Sova"}},
        {"ch after h", {"Iva", "Chrudim", "Hora", "Cach"}, {"Cach", "Hora", "Chrudim", "Iva"}},
        {"á sorts as a", {"Bára", "Adam", "Ábel"}, {"Ábel", "Adam", "Bára"}},
        {"case ignored, the later of equal names after", {"eva", "Dana", "Eva"}, {"Dana", "eva", "Eva"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no list file, so the editor opens empty and shows only the names
        // typed in this case.
        std::filesystem::remove(File());
        auto editor = std::make_unique<TSeznamForm>(nullptr);
        for (const QString& name : c.added) {
            // Ctrl+A selects the previous name in the "Popis" field, so typing replaces it instead
            // of appending.
            QTest::keyClick(editor->Nazev, Qt::Key_A, Qt::ControlModifier);
            Type(editor->Nazev, name);
            editor->Button1->click();  // "Přidat"
        }
        std::vector<std::string> shown;
        // Reads the order the list control shows, not the order in the file.
        for (int i = 0; i < editor->Seznam->count(); ++i) shown.push_back(editor->Seznam->item(i)->text().toStdString());
        EXPECT_EQ(shown, c.shown);
    }
}
