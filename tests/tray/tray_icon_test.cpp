// The notification-area component: journal of its shell operations, tip, menus, mouse events
// from the shell's activations, TaskHide, and two instances side by side.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "monitor/tray/tray_icon.h"
#include "platform/base/prompts.h"

namespace zuv {
namespace {

// The flags a window ends up with when given the tool-window style alone (the widget system
// adds its default decorations).
Qt::WindowFlags ToolWindowFlags() {
    // Builds the expected flags from a throwaway widget. This includes whatever Qt adds when only
    // Qt::Tool is set, rather than hard-coding a flag mask.
    QWidget w;
    w.setWindowFlags(Qt::Tool);
    return w.windowFlags();
}

// Captures the journal for each test and clears it at both ends, so lines() sees only the lines
// the test produced.
class TryIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        Journal().setCapture(true);
        Journal().clear();
    }
    void TearDown() override {
        Journal().clear();
        Journal().setCapture(false);
    }
    static std::vector<std::string> lines(const std::string& kind) {
        std::vector<std::string> out;
        for (const auto& l : Journal().lines())
            if (l.rfind(kind + "\t", 0) == 0) out.push_back(l);
        return out;
    }
    static std::string last(const std::string& kind) {
        const auto l = lines(kind);
        return l.empty() ? std::string() : l.back();
    }
    // The QSystemTrayIcon the component holds as a child, used to check what the desktop is
    // actually given.
    static QSystemTrayIcon* shell(TTryIcon& icon) { return icon.findChild<QSystemTrayIcon*>(); }
};

TEST_F(TryIconTest, LifeOfTheEntryIsJournalled) {
    {
        TTryIcon tray("Tray");
        // TRAY line fields: operation, name, icon label, tip. Adding writes empty label and tip,
        // SetHint fills the tip, and SetIcon fills the label while keeping the tip.
        EXPECT_EQ(last("TRAY"), "TRAY\tadd\tTray\t\t") << "added with an empty picture and an empty tip";
        tray.SetHint("Zuv");
        EXPECT_EQ(last("TRAY"), "TRAY\tmodify\tTray\t\tZuv");
        QPixmap picture(16, 16);
        picture.fill(Qt::green);
        tray.SetIcon(QIcon(picture), "NEW");
        EXPECT_EQ(last("TRAY"), "TRAY\tmodify\tTray\tNEW\tZuv");
        EXPECT_FALSE(tray.Icon().isNull());
    }
    // Leaving the scope destroys the component, which journals a delete carrying only the name.
    EXPECT_EQ(last("TRAY"), "TRAY\tdelete\tTray");
}

// The desktop shows no entry without a picture: an empty Icon still hands the shell one, so
// the icon is in reach from the start, and a set Icon is what the shell shows.
TEST_F(TryIconTest, TheShellAlwaysHasAPictureToShow) {
    TTryIcon tray("Tray");
    EXPECT_TRUE(tray.Icon().isNull());
    // Icon() is still null, yet the shell already holds a non-null picture.
    EXPECT_FALSE(shell(tray)->icon().isNull());
    tray.SetHint("Zuv");
    EXPECT_FALSE(shell(tray)->icon().isNull());
    QPixmap picture(16, 16);
    picture.fill(Qt::green);
    tray.SetIcon(QIcon(picture), "NEW");
    // Equal cache keys mean the shell shows the very QIcon that was set.
    EXPECT_EQ(shell(tray)->icon().cacheKey(), tray.Icon().cacheKey());
}

TEST_F(TryIconTest, NotifyIconMessageIsRegisteredOncePerProcess) {
    const unsigned first = RegisterNotifyIconMessage();
    TTryIcon a("Tray");
    TTryIcon b("TryIcon");
    // Repeated calls and two instances give the same id. At most one REGISTERMESSAGE line appears
    // because a registration made before SetUp cleared the journal leaves none.
    EXPECT_EQ(RegisterNotifyIconMessage(), first);
    EXPECT_GE(first, 0xC000u);
    EXPECT_LE(lines("REGISTERMESSAGE").size(), 1u);
    for (const auto& l : lines("REGISTERMESSAGE")) EXPECT_EQ(l, "REGISTERMESSAGE\tNotify Icon\t" + std::to_string(first));
}

TEST_F(TryIconTest, LongHintIsCutToItsFirst63Bytes) {
    TTryIcon tray("Tray");
    // The prefix is 24 bytes in UTF-8 ("í" and "ř" take two each), so 104 bytes in all. The cut at
    // 63 keeps the prefix and 39 dashes, falling on no multi-byte character.
    const std::string hint = "Aktivní připojení: 1 " + std::string(80, '-');
    tray.SetHint(hint);
    EXPECT_EQ(tray.Hint(), hint) << "the component keeps the whole hint";
    // Skips the modify line's fields up to the tip, including the empty label field.
    const std::string tip = last("TRAY").substr(std::string("TRAY\tmodify\tTray\t\t").size());
    EXPECT_EQ(tip.size(), 63u);
    EXPECT_EQ(tip, hint.substr(0, 63));
    EXPECT_EQ(shell(tray)->toolTip().toStdString(), tip);
}

TEST_F(TryIconTest, WithoutShowHintUpdatesCarryNoTipAndTheOldTipStays) {
    TTryIcon tray("Tray");
    tray.SetHint("Zuv");
    tray.SetShowHint(false);
    // With ShowHint off, modify lines end right after the name and carry no label or tip. The
    // shell keeps its previous tooltip, "Zuv".
    EXPECT_EQ(last("TRAY"), "TRAY\tmodify\tTray\t");
    tray.SetHint("Nová pošta");
    EXPECT_EQ(last("TRAY"), "TRAY\tmodify\tTray\t");
    EXPECT_EQ(shell(tray)->toolTip(), QString("Zuv"));
    // Turning it back on sends the hint set in the meantime.
    tray.SetShowHint(true);
    EXPECT_EQ(last("TRAY"), "TRAY\tmodify\tTray\t\tNová pošta");
    EXPECT_EQ(shell(tray)->toolTip(), QString("Nová pošta"));
}

TEST_F(TryIconTest, RightButtonShowsTheMenuThenFiresMouseDown) {
    QMenu menu;
    QAction* open = menu.addAction("&Obnovit");
    menu.setDefaultAction(open);
    QMenu* modes = menu.addMenu("Připojení");
    QAction* typ1 = modes->addAction("Typ 1");
    typ1->setCheckable(true);
    typ1->setChecked(true);
    QAction* typ2 = modes->addAction("Typ 2");
    typ2->setCheckable(true);
    menu.addSeparator();
    QAction* hidden = menu.addAction("Skryté");
    hidden->setVisible(false);
    menu.addAction("&Konec");

    std::vector<std::string> order;
    // Items built at each opening, as the tray menu's own handler does.
    QObject::connect(&menu, &QMenu::aboutToShow, [&] {
        order.push_back("menu opens");
        for (QAction* a : modes->actions())
            if (a->text() == "Dial") modes->removeAction(a);
        modes->addAction("Dial")->setEnabled(false);
    });
    QObject::connect(&menu, &QMenu::aboutToHide, [&] { order.push_back("menu closes"); });

    TTryIcon tray("Tray");
    tray.PopupRight = &menu;
    tray.OnMouseDown = [&](TMouseButton b, TShiftState s, int x, int y) {
        EXPECT_EQ(b, TMouseButton::mbRight);
        EXPECT_EQ(s, ssRight);
        EXPECT_EQ(x, 640);
        EXPECT_EQ(y, 1010);
        order.push_back("mouse down");
    };
    tray.OnClick = [&] { order.push_back("click"); };

    // The skip comes after the handlers are set but before any message is sent. With a real
    // notification area the menu would block the test.
    if (TTryIcon::TrayAvailable()) GTEST_SKIP() << "a real notification area would show the menu modally";
    tray.HandleMouseMessage(TTrayMouseMessage::RButtonDown, QPoint(640, 1010));
    // On the right button the menu opens and closes before OnMouseDown fires, with the button,
    // ssRight and the shell's point.
    EXPECT_EQ(order, (std::vector<std::string>{"menu opens", "menu closes", "mouse down"}));
    // The menu journal marks the default item, prefixes submenu items with their menu and ">",
    // shows checkable items as [x] or [ ], tags disabled items, writes a separator as "-" and
    // leaves out the invisible item.
    EXPECT_EQ(last("TRAYMENU"),
              "TRAYMENU\tTray\tright\t640\t1010\t&Obnovit (default)\tPřipojení\tPřipojení>[x] Typ 1\t"
              "Připojení>[ ] Typ 2\tPřipojení>Dial (disabled)\t-\t&Konec");
    // The button counts as down until its up message, which then fires OnClick.
    EXPECT_TRUE(tray.ButtonDown());
    tray.HandleMouseMessage(TTrayMouseMessage::RButtonUp, QPoint(640, 1010));
    EXPECT_EQ(order.back(), "click");
    EXPECT_EQ(lines("TRAYMENU").size(), 1u);

    // The left button has no menu here.
    tray.OnMouseDown = nullptr;
    // No left-button menu is set, so no second TRAYMENU line is written.
    tray.HandleMouseMessage(TTrayMouseMessage::LButtonDown, QPoint(1, 1));
    EXPECT_EQ(lines("TRAYMENU").size(), 1u);
}

TEST_F(TryIconTest, ShellActivationsBecomeMouseMessages) {
    TTryIcon tray("TryIcon");
    std::vector<std::string> events;
    // The digit is the TMouseButton value converted to int.
    tray.OnMouseDown = [&](TMouseButton b, TShiftState, int, int) { events.push_back("down" + std::to_string(int(b))); };
    tray.OnMouseUp = [&](TMouseButton b, TShiftState, int, int) { events.push_back("up" + std::to_string(int(b))); };
    tray.OnClick = [&] { events.push_back("click"); };
    tray.OnDblClick = [&] { events.push_back("dblclick"); };

    const struct {
        QSystemTrayIcon::ActivationReason reason;
        std::vector<std::string> events;
    } cases[] = {
        {QSystemTrayIcon::Trigger, {"down0", "up0", "click"}},
        {QSystemTrayIcon::DoubleClick, {"dblclick", "up0"}},
        {QSystemTrayIcon::Context, {"down1", "up1", "click"}},
        {QSystemTrayIcon::MiddleClick, {"down2", "up2", "click"}},
        {QSystemTrayIcon::Unknown, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        events.clear();
        // The signal is emitted directly, as the desktop would emit it.
        emit shell(tray)->activated(c.reason);
        EXPECT_EQ(events, c.events);
        EXPECT_FALSE(tray.ButtonDown());
    }
}

TEST_F(TryIconTest, TaskHideTrueThenFalseRestoresTheFlagsOfCreation) {
    QWidget window;
    const Qt::WindowFlags designed = Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                     Qt::CustomizeWindowHint;
    window.setWindowFlags(designed);
    window.show();
    TTryIcon tray("Tray", &window);
    // The window's flags are saved at construction. SetTaskHide(false) restores these, not the
    // flags current at that moment.
    EXPECT_EQ(tray.SavedExStyle(), window.windowFlags());
    const Qt::WindowFlags saved = window.windowFlags();

    tray.SetTaskHide(true);
    EXPECT_TRUE(tray.TaskHide());
    EXPECT_FALSE(window.isVisible());
    // Hiding replaces all the window's flags with the tool-window style alone and hides the
    // window.
    EXPECT_EQ(window.windowFlags(), ToolWindowFlags()) << "the tool-window style alone";
    EXPECT_EQ(last("TASKHIDE"), "TASKHIDE\tTray\t1");

    // Setting the same value again still acts and journals; there is no early return on an
    // unchanged value.
    tray.SetTaskHide(true);  // acts again
    EXPECT_EQ(lines("TASKHIDE").size(), 2u);

    window.setWindowFlags(Qt::Window);  // changed meanwhile: what was saved at creation comes back
    tray.SetTaskHide(false);
    EXPECT_FALSE(tray.TaskHide());
    EXPECT_EQ(window.windowFlags(), saved);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(last("TASKHIDE"), "TASKHIDE\tTray\t0");
}

TEST_F(TryIconTest, TaskHideWithoutAWindowOnlyJournals) {
    // Without a window, SetTaskHide only changes the flag and writes the journal line.
    TTryIcon tray("Tray");
    tray.SetTaskHide(true);
    EXPECT_TRUE(tray.TaskHide());
    EXPECT_EQ(last("TASKHIDE"), "TASKHIDE\tTray\t1");
}

TEST_F(TryIconTest, TaskHideDoesNotTouchTheIcon) {
    QWidget window;
    TTryIcon tray("Tray", &window);
    tray.SetHint("Zuv");
    const size_t trayLines = lines("TRAY").size();
    tray.SetTaskHide(true);
    tray.SetTaskHide(false);
    // TaskHide writes no TRAY line and leaves the hint as it was.
    EXPECT_EQ(lines("TRAY").size(), trayLines);
    EXPECT_EQ(tray.Hint(), "Zuv");
}

TEST_F(TryIconTest, TwoInstancesLiveSideBySide) {
    QWidget desk;
    desk.setWindowFlags(Qt::Window);
    QWidget mail;
    mail.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    const Qt::WindowFlags deskFlags = desk.windowFlags();
    const Qt::WindowFlags mailFlags = mail.windowFlags();
    auto monitorIcon = std::make_unique<TTryIcon>("Tray", &desk);
    auto mailIcon = std::make_unique<TTryIcon>("TryIcon", &mail);
    // Each instance owns its own shell icon.
    EXPECT_NE(monitorIcon->findChild<QSystemTrayIcon*>(), mailIcon->findChild<QSystemTrayIcon*>());

    monitorIcon->SetHint("Zuv");
    mailIcon->SetHint("Žádná nová pošta");
    EXPECT_EQ(monitorIcon->Hint(), "Zuv");
    EXPECT_EQ(mailIcon->Hint(), "Žádná nová pošta");

    int deskClicks = 0, mailClicks = 0;
    monitorIcon->OnDblClick = [&] { ++deskClicks; };
    mailIcon->OnDblClick = [&] { ++mailClicks; };
    // A message given to one instance reaches only that instance's handlers.
    mailIcon->HandleMouseMessage(TTrayMouseMessage::LButtonDblClk, QPoint());
    EXPECT_EQ(deskClicks, 0);
    EXPECT_EQ(mailClicks, 1);

    monitorIcon->SetTaskHide(true);
    mailIcon->SetTaskHide(true);
    mailIcon->SetTaskHide(false);
    // Each instance restores only its own window's saved flags, so the desk window keeps the tool
    // style until its own instance is unhidden.
    EXPECT_EQ(mail.windowFlags(), mailFlags);
    EXPECT_EQ(desk.windowFlags(), ToolWindowFlags()) << "the other instance's window stays hidden";
    monitorIcon->SetTaskHide(false);
    EXPECT_EQ(desk.windowFlags(), deskFlags);

    mailIcon.reset();
    // Destroying one instance deletes only its entry; the other still modifies its own.
    EXPECT_EQ(last("TRAY"), "TRAY\tdelete\tTryIcon");
    monitorIcon->SetHint("Zuv - 1");
    EXPECT_EQ(last("TRAY"), "TRAY\tmodify\tTray\t\tZuv - 1");
}

}  // namespace
}  // namespace zuv
