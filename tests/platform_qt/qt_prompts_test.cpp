// Message and input boxes as the Czech system shows them: Czech buttons, the caption exactly
// as given.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "platform/qt/qt_prompts.h"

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

}  // namespace
}  // namespace zuv
