// Message and input boxes as the Czech system shows them: Czech buttons, the caption exactly
// as given.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "platform/qt/qt_prompts.h"
#include "platform/qt/window_wait.h"

namespace zuv {
namespace {

std::vector<std::string> ButtonTexts(const QMessageBox& box) {
    std::vector<std::string> texts;
    for (QAbstractButton* b : box.buttons()) texts.push_back(b->text().toStdString());
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST(QtPrompts, MessageBoxesHaveCzechButtonsAndTheirOwnCaption) {
    struct Case {
        MsgButtons buttons;
        MsgResult defaultButton;
        std::vector<std::string> texts;  // sorted
        const char* defaultText;
    } cases[] = {
        {MsgButtons::OK, MsgResult::None, {"OK"}, "OK"},
        {MsgButtons::OKCancel, MsgResult::None, {"OK", "Storno"}, "OK"},
        {MsgButtons::YesNo, MsgResult::None, {"Ano", "Ne"}, "Ano"},
        {MsgButtons::YesNo, MsgResult::No, {"Ano", "Ne"}, "Ne"},
        {MsgButtons::YesNoCancel, MsgResult::None, {"Ano", "Ne", "Storno"}, "Ano"},
        {MsgButtons::RetryCancel, MsgResult::None, {"Opakovat", "Storno"}, "Opakovat"},
        {MsgButtons::AbortRetryIgnore, MsgResult::Ignore, {"Ignorovat", "Opakovat", "Přerušit"}, "Ignorovat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MsgButtonsName(c.buttons));
        const auto box = MakeMessageBox({"Dotaz", "Opravdu?\rAno nebo ne.", MsgIcon::Question, c.buttons, c.defaultButton});
        EXPECT_EQ(box->windowTitle().toStdString(), "Dotaz");
        EXPECT_EQ(box->text().toStdString(), "Opravdu?\nAno nebo ne.");
        EXPECT_EQ(ButtonTexts(*box), c.texts);
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->defaultButton()->text().toStdString(), c.defaultText);
    }
}

TEST(QtPrompts, InputBoxesHaveOkAndStorno) {
    for (const bool password : {false, true}) {
        const auto dialog = MakeInputDialog({"Zadání přístupového hesla", "Zadejte přístupové heslo", "tajné", password});
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Zadání přístupového hesla");
        EXPECT_EQ(dialog->labelText().toStdString(), "Zadejte přístupové heslo");
        std::vector<std::string> texts;
        for (const QPushButton* b : dialog->findChildren<QPushButton*>()) texts.push_back(b->text().toStdString());
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::string>{"OK", "Storno"}));
        // A password box never shows the text it starts with.
        EXPECT_EQ(dialog->textValue().toStdString(), password ? "" : "tajné");
    }
}

TEST(QtPrompts, AnsweringTheWaitingBoxFromOutside) {
    TQtPrompts prompts;
    // Nothing waits yet.
    EXPECT_FALSE(prompts.answerWaitingBox(MsgResult::Yes));
}

// Leaves the event loop with -1 after `left` idle turns, while `turns` lives: a program end that
// did not end the loop shows as -1, not as a hang.
void EndAfterIdleTurns(QObject* turns, int left) {
    if (left == 0) QCoreApplication::exit(-1);
    else QTimer::singleShot(0, turns, [turns, left] { EndAfterIdleTurns(turns, left - 1); });
}

// On real dialogs and the real event loop: the program ended while an input box waits. The box
// gives Cancel, and it and the box the code that waited asks after it are journalled as
// skipped; once the event loop has left, a report of the end's own steps shows and is answered.
TEST(QtPrompts, TheEndWithdrawsTheBoxesOfItsWaitsAndShowsItsOwn) {
    SetPromptService(std::make_shared<TQtPrompts>());
    Journal().setCapture(true);
    Journal().clear();
    bool typed = true;
    MsgResult afterIt = MsgResult::None;
    auto turns = std::make_unique<QObject>();
    QTimer::singleShot(0, [&] {
        // The dialog's loop runs the end, as it runs a logout's signal.
        QTimer::singleShot(0, [] { EndProgram(0, {}); });
        std::string user = "jan";
        typed = InputQuery("Zadání přístupového jména", "Zadejte přístupové jméno", user);
        afterIt = MessageBox("Uložit parametry?", "Varování", MsgIcon::Warning, MsgButtons::YesNo);
        EndAfterIdleTurns(turns.get(), 100);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    turns.reset();
    EXPECT_FALSE(typed);
    EXPECT_EQ(afterIt, MsgResult::No);
    QTimer::singleShot(0, [] { Prompts().answerWaitingBox(MsgResult::OK); });
    EXPECT_EQ(MessageBox("Soubor je poškozený.", "Upozornění", MsgIcon::Warning, MsgButtons::OK), MsgResult::OK);
    EXPECT_EQ(Journal().lines(), (std::vector<std::string>{
                                     "BOXSKIPPED\tZadání přístupového jména\tZadejte přístupové jméno",
                                     "BOXSKIPPED\tVarování\tUložit parametry?",
                                     "BOX\tUpozornění\twarning\tOK\tSoubor je poškozený.\tOK",
                                 }));
    SetProgramEnding(false);
    SetPromptService(nullptr);
    Journal().setCapture(false);
    Journal().clear();
}

}  // namespace
}  // namespace zuv
