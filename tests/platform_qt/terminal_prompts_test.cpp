// Boxes on the terminal: printed with their buttons, answered by what is typed on a terminal
// (a pseudo-terminal here), by the default button without one, or from outside while waiting.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/base/prompts.h"
#include "platform/qt/terminal_prompts.h"
#include "tests/common/test_support.h"

namespace zuv {
namespace {

// A pseudo-terminal for the answers (or a pipe, which is no terminal) and a pipe for what is
// printed.
class Terminal {
public:
    // Whether the test can have a terminal here.
    static bool Available() { return zuvtest::PseudoTerminalsAvailable(); }

    explicit Terminal(bool isTerminal) {
        if (isTerminal) {
            master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(master_, 0);
            EXPECT_EQ(::grantpt(master_), 0);
            EXPECT_EQ(::unlockpt(master_), 0);
            in_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        } else {
            int fds[2];
            EXPECT_EQ(::pipe(fds), 0);
            in_ = fds[0];
            master_ = fds[1];
        }
        int out[2];
        EXPECT_EQ(::pipe2(out, O_NONBLOCK), 0);
        outRead_ = out[0];
        out_ = out[1];
    }
    ~Terminal() {
        for (int fd : {master_, in_, outRead_, out_})
            if (fd >= 0) ::close(fd);
    }
    void Type(const std::string& text) { EXPECT_EQ(::write(master_, text.data(), text.size()), ssize_t(text.size())); }
    std::string Printed() {
        std::string all;
        char buf[4096];
        for (ssize_t n; (n = ::read(outRead_, buf, sizeof buf)) > 0;) all.append(buf, static_cast<size_t>(n));
        return all;
    }
    int in() const { return in_; }
    int out() const { return out_; }

private:
    int master_ = -1, in_ = -1, outRead_ = -1, out_ = -1;
};

const MsgBoxRequest kRecovery{"Upozornění", "Pravděpodobně se neuložily\rChcete je uložit nyní?", MsgIcon::Warning,
                              MsgButtons::YesNoCancel, MsgResult::None};

TEST(TerminalPrompts, TypedAnswersChooseTheButton) {
    if (!Terminal::Available()) GTEST_SKIP() << "no pseudo-terminals here";
    struct Case {
        const char* typed;
        MsgResult answer;
        const char* printed;
    } cases[] = {
        {"ne\n", MsgResult::No, "-> Ne"},
        {"STORNO\n", MsgResult::Cancel, "-> Storno"},
        {"Yes\n", MsgResult::Yes, "-> Ano"},
        {"\n", MsgResult::Yes, "-> Ano"},               // Enter: the default button
        {"možná\nNe\n", MsgResult::No, "Napište jedno z: Ano / Ne / Storno"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Terminal t(true);
        TTerminalPrompts prompts(t.in(), t.out());
        t.Type(c.typed);
        EXPECT_EQ(prompts.messageBox(kRecovery), c.answer);
        const std::string printed = t.Printed();
        EXPECT_NE(printed.find("[Upozornění]\nPravděpodobně se neuložily\nChcete je uložit nyní?\n"
                               "Tlačítka: Ano / Ne / Storno (výchozí: Ano)\n"),
                  std::string::npos)
            << printed;
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
    }
}

TEST(TerminalPrompts, WithoutATerminalTheDefaultButtonIsTakenAndPrinted) {
    Terminal t(false);
    TTerminalPrompts prompts(t.in(), t.out());
    t.Type("Ne\n");  // not read: a pipe is no terminal
    MsgBoxRequest question{"Dotaz", "Opravdu chcete skončit?", MsgIcon::Question, MsgButtons::YesNo, MsgResult::No};
    EXPECT_EQ(prompts.messageBox(question), MsgResult::No);
    EXPECT_EQ(prompts.messageBox(kRecovery), MsgResult::Yes);
    const std::string printed = t.Printed();
    EXPECT_NE(printed.find("Tlačítka: Ano / Ne (výchozí: Ne)\nBez terminálu nelze odpovědět: platí výchozí tlačítko.\n-> Ne\n"),
              std::string::npos)
        << printed;
    std::string value = "x";
    EXPECT_TRUE(prompts.inputBox({"Přejmenovat připojení", "Zadejte nové jméno", "Firma", false}, value));
    EXPECT_EQ(value, "Firma");
    std::string path;
    FileDialogRequest sound{"Zvuk", "Zvuky (*.wav)|*.wav", "", "", false};
    EXPECT_FALSE(prompts.fileDialog(sound, path));
}

TEST(TerminalPrompts, EndOfInputTakesTheDefaultAndCancelsAnInput) {
    if (!Terminal::Available()) GTEST_SKIP() << "no pseudo-terminals here";
    Terminal t(true);
    TTerminalPrompts prompts(t.in(), t.out());
    t.Type("\x04");  // Ctrl+D
    EXPECT_EQ(prompts.messageBox(kRecovery), MsgResult::Yes);
    std::string value = "před";
    EXPECT_FALSE(prompts.inputBox({"Přejmenovat připojení", "Zadejte nové jméno", "Firma", false}, value));
    EXPECT_EQ(value, "před");
}

TEST(TerminalPrompts, InputBoxesReadATextOrKeepTheInitialOne) {
    if (!Terminal::Available()) GTEST_SKIP() << "no pseudo-terminals here";
    Terminal t(true);
    TTerminalPrompts prompts(t.in(), t.out());
    t.Type("Firma Brno\n\n");
    std::string value;
    EXPECT_TRUE(prompts.inputBox({"Přejmenovat připojení", "Zadejte nové jméno", "Firma", false}, value));
    EXPECT_EQ(value, "Firma Brno");
    EXPECT_TRUE(prompts.inputBox({"Přejmenovat připojení", "Zadejte nové jméno", "Firma", false}, value));
    EXPECT_EQ(value, "Firma");
    EXPECT_NE(t.Printed().find("Tlačítka: OK / Storno"), std::string::npos);
}

// A notice is one line: its caption, then its text with the text's lines joined.
TEST(TerminalPrompts, ANoticeIsOneLine) {
    Terminal t(false);
    TTerminalPrompts prompts(t.in(), t.out());
    const std::pair<const char*, const char*> cases[] = {
        {"Internet Praha: Začíná se počítat", "[Informace] Internet Praha: Začíná se počítat\n"},
        {"Máte 2 nové zprávy\rSeznam: 1\r\nFirma: 1\r", "[Informace] Máte 2 nové zprávy Seznam: 1 Firma: 1\n"},
        {"", "[Informace] \n"},
    };
    for (const auto& [text, line] : cases) {
        prompts.notice("Informace", text);
        EXPECT_EQ(t.Printed(), line) << text;
    }
}

// A file dialog takes one typed name, or several up to an empty line where several may be
// chosen; the type is the one naming the first file's extension.
TEST(TerminalPrompts, FileDialogsReadOneNameOrSeveral) {
    if (!Terminal::Available()) GTEST_SKIP() << "no pseudo-terminals here";
    Terminal t(true);
    TTerminalPrompts prompts(t.in(), t.out());
    t.Type("/tmp/a.rtf\n/tmp/b.txt\n/tmp/c d.pdf\n\n\n");
    FileDialogRequest one{"Uložit e-mail", "Text|*.txt|RTF|*.rtf", "", "", true};
    std::string path;
    EXPECT_TRUE(prompts.fileDialog(one, path));
    EXPECT_EQ(path, "/tmp/a.rtf");
    EXPECT_EQ(one.filterIndex, 2);
    FileDialogRequest several{"Přílohy", "Všechny soubory (*.*)|*.*", "", "", false, true};
    EXPECT_TRUE(prompts.fileDialog(several, path));
    EXPECT_EQ(path, "/tmp/b.txt\n/tmp/c d.pdf");
    EXPECT_FALSE(prompts.fileDialog(several, path));  // an empty line at once: Storno
    EXPECT_EQ(path, "/tmp/b.txt\n/tmp/c d.pdf");
}

// While a box waits, the event loop runs (timers fire) and the box can be answered from
// outside: the second termination signal answers the close question Yes so.
TEST(TerminalPrompts, AWaitingBoxIsAnsweredFromOutsideWhileTimersRun) {
    if (!Terminal::Available()) GTEST_SKIP() << "no pseudo-terminals here";
    Terminal t(true);
    TTerminalPrompts prompts(t.in(), t.out());
    int ticks = 0;
    bool wrongButton = true;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks < 3) return;
        wrongButton = prompts.answerWaitingBox(MsgResult::Retry);  // not a button of the box
        EXPECT_TRUE(prompts.answerWaitingBox(MsgResult::Yes));
        timer.stop();
    });
    timer.start();
    EXPECT_EQ(prompts.messageBox({"Dotaz", "Opravdu chcete skončit?", MsgIcon::Question, MsgButtons::YesNo,
                                  MsgResult::None}),
              MsgResult::Yes);
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(wrongButton);
    EXPECT_FALSE(prompts.answerWaitingBox(MsgResult::Yes));  // nothing waits any more
}

}  // namespace
}  // namespace zuv
