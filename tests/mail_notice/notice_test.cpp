/*
 * Checks the new-mail notice window: its title and stay-on-top flag, the heights of its memo,
 * panel, button and window for one line and for three, rule texts merged without duplicates, and a
 * very long text kept within the screen with a scroll bar. The window lives in the global
 * InfoMessageMailForm, which TearDown deletes. After Cancel, the test flushes deferred deletions
 * and expects the pointer to be null.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include "mail/notice/info_message_mail_form.h"
#include "platform/base/paths.h"
#include "tests/common/test_support.h"

namespace zuv {
namespace {

class MailNoticeTest : public ::testing::Test {
protected:
    void SetUp() override { SetProgramDir(dir.str() + "/"); }
    void TearDown() override {
        delete InfoMessageMailForm;
        SetProgramDir("");
    }
    zuvtest::TempDir dir;
};

TEST_F(MailNoticeTest, SizesItselfToItsLines) {
    // Lines are separated by "\r"; each extra line adds 18 to every height, so three lines give a
    // memo of 18 + 2 × 18 = 54 and the panel, button and window move down by the same 36.
    const struct {
        const char* text;
        int memo, panel, button, client;
    } cases[] = {
        {"Přišla nová pošta", 18, 33, 41, 70},
        {"Přišla nová pošta\rSeznam - 2\rAtlas - 0", 54, 69, 77, 106},
    };
    for (const auto& c : cases) {
        ShowNewMailNotice(nullptr, c.text);
        TInfoMessageMailForm* f = InfoMessageMailForm;
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle().toStdString(), "Informace");
        EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(f->InfoText->height(), c.memo) << c.text;
        EXPECT_EQ(f->Panel->height(), c.panel) << c.text;
        EXPECT_EQ(f->BtnCancel->y(), c.button) << c.text;
        EXPECT_EQ(f->height(), c.client) << c.text;
        f->BtnCancelClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(InfoMessageMailForm, nullptr);
    }
}

TEST_F(MailNoticeTest, RuleTextsAreAddedOnceEachAndTheWindowGrows) {
    AddNewMailNotice(nullptr, "Šéf píše");
    AddNewMailNotice(nullptr, "Banka");
    // A text already shown is not added again, so two lines remain and the memo is 36 high.
    AddNewMailNotice(nullptr, "Šéf píše");
    EXPECT_EQ(InfoMessageMailForm->Text(), "Šéf píše\rBanka");
    EXPECT_EQ(InfoMessageMailForm->InfoText->height(), 36);
    ShowNewMailNotice(nullptr, "Přišla nová pošta");  // the check's notice replaces the rules' texts
    EXPECT_EQ(InfoMessageMailForm->Text(), "Přišla nová pošta");
    EXPECT_EQ(InfoMessageMailForm->InfoText->height(), 18);
}

TEST_F(MailNoticeTest, ALongTextStaysOnTheScreenAndScrolls) {
    std::string text = "Přišla nová pošta";
    // 301 lines are far taller than any screen, so the window height must be capped at the
    // available height, with the button still 8 below the panel.
    for (int i = 0; i < 300; ++i) text += "\rÚčet " + std::to_string(i) + " - 1";
    ShowNewMailNotice(nullptr, text);
    TInfoMessageMailForm* f = InfoMessageMailForm;
    const int screen = f->screen()->availableGeometry().height();
    EXPECT_LE(f->height(), screen);
    EXPECT_EQ(f->BtnCancel->y(), f->Panel->height() + 8);
    EXPECT_EQ(f->InfoText->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

}  // namespace
}  // namespace zuv
