#pragma once
// Boxes on the terminal, for a program running without a display and without an answer file:
// every box is printed with its buttons and answered on the terminal while the event loop
// keeps running (timers go on firing, as under a modal dialog). When standard input is no
// terminal (or the program runs in the terminal's background), nobody can answer: the box's
// default button is taken and the choice printed.
// Every prompt is journalled as the other services do.
#include <optional>
#include <string>
#include <vector>

#include "platform/base/prompts.h"

class QEventLoop;

namespace zuv {

class TTerminalPrompts : public TPromptService {
public:
    // in: where answers are read; out: where boxes are printed.
    explicit TTerminalPrompts(int in = 0, int out = 2);

    MsgResult messageBox(const MsgBoxRequest& request) override;
    bool inputBox(const InputRequest& request, std::string& value) override;
    bool fileDialog(FileDialogRequest& request, std::string& path) override;
    bool answerWaitingBox(MsgResult result) override;
    // One line on the terminal: the caption and the text with its lines joined.
    void notice(const std::string& caption, const std::string& text) override;

private:
    struct Wait {
        std::vector<MsgResult> buttons;
        QEventLoop* loop = nullptr;
        std::optional<MsgResult> answer;  // given from outside
    };
    // One line typed on the terminal, without its line end; nothing at the end of input or
    // when the box was answered from outside.
    std::optional<std::string> readLine(Wait& wait, bool secret);
    void print(const std::string& text) const;
    bool interactive() const;

    int in_, out_;
    std::string buffer_;
    bool endOfInput_ = false;
    std::vector<Wait*> waits_;
};

}  // namespace zuv
