/*
 * Implements the prompt service on a terminal. Each request is printed to out_ and, when
 * interactive() holds, answered by lines that readLine takes from in_ while a nested event loop
 * keeps the program's events flowing. Input is read in chunks into buffer_, which outlives a
 * single box, so text typed ahead carries over to the next prompt. Each open box pushes its Wait
 * onto waits_, innermost last, and answerWaitingBox answers only the top one.
 */
#include "platform/qt/terminal_prompts.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QString>
#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zuv {

namespace {

// The system's texts join lines with a lone carriage return.
std::string Lines(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // A CR LF pair becomes one line end, not two, and a lone LF passes through:
            // "a\r\nb\rc" gives "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The button a typed answer names: its Czech text or its English name, in any letter case.
std::optional<MsgResult> ButtonNamed(const std::string& typed, const std::vector<MsgResult>& buttons) {
    // The typed text is trimmed first, so " ok " still names OK when OK is offered; a button
    // missing from the list is never matched.
    const QString t = QString::fromStdString(typed).trimmed();
    for (MsgResult b : buttons)
        if (t.compare(QString::fromUtf8(MsgResultText(b)), Qt::CaseInsensitive) == 0 ||
            t.compare(QString::fromUtf8(MsgResultName(b)), Qt::CaseInsensitive) == 0)
            return b;
    return std::nullopt;
}

// Turns the terminal's echo off for a secret while it lives.
class TNoEcho {
public:
    explicit TNoEcho(int fd, bool on) : fd_(fd) {
        // For a plain answer, or when tcgetattr fails on a non-terminal, nothing changes and
        // active_ stays false, so the destructor restores nothing.
        if (!on || ::tcgetattr(fd, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = ::tcsetattr(fd, TCSANOW, &quiet) == 0;
    }
    ~TNoEcho() {
        if (active_) ::tcsetattr(fd_, TCSANOW, &saved_);
    }
    TNoEcho(const TNoEcho&) = delete;
    TNoEcho& operator=(const TNoEcho&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

constexpr const char* kNoTerminal = "Bez terminálu nelze odpovědět: platí výchozí tlačítko.\n";

}  // namespace

TTerminalPrompts::TTerminalPrompts(int in, int out) : in_(in), out_(out) {}

bool TTerminalPrompts::interactive() const {
    if (::isatty(in_) != 1) return false;
    // A program started in the background of its terminal would be stopped by reading it.
    const pid_t foreground = ::tcgetpgrp(in_);
    // A failing tcgetpgrp (negative) counts as foreground, so only a known other process group is
    // treated as background.
    return foreground < 0 || foreground == ::getpgrp();
}

void TTerminalPrompts::print(const std::string& text) const {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(out_, text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried and a partial write is resumed; any other
        // error or a zero write drops the rest silently.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::optional<std::string> TTerminalPrompts::readLine(Wait& wait, bool secret) {
    TNoEcho noEcho(in_, secret);
    for (;;) {
        // The program's end withdrew the box: it waits no more (its event loop would not run again).
        if (wait.answer || BoxesWithdrawn()) return std::nullopt;
        if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            // A trailing CR is dropped, so a line ending in CR LF reads the same as one ending in
            // LF.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // With echo off, the user's Enter was not shown, so the line end is printed here.
            if (secret) print("\n");
            return line;
        }
        if (endOfInput_) return std::nullopt;
        // Wait for input with the event loop running.
        pollfd ready{in_, POLLIN, 0};
        // A zero-timeout poll checks for ready input; only when none is ready does the nested loop
        // run, woken by the notifier or by answerWaitingBox quitting it through wait.loop.
        if (::poll(&ready, 1, 0) <= 0) {
            QEventLoop loop;
            QSocketNotifier notifier(in_, QSocketNotifier::Read);
            QObject::connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
            wait.loop = &loop;
            loop.exec();
            wait.loop = nullptr;
            continue;  // answered meanwhile, or a box inside took the input: look again
        }
        char chunk[512];
        const ssize_t n = ::read(in_, chunk, sizeof chunk);
        // A zero-byte read or a hard error marks the end of input for good; EINTR and EAGAIN only
        // loop again.
        if (n > 0) buffer_.append(chunk, static_cast<size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN)) endOfInput_ = true;
    }
}

MsgResult TTerminalPrompts::messageBox(const MsgBoxRequest& r) {
    Wait wait;
    wait.buttons = MsgButtonsOf(r.buttons);
    const MsgResult def = DefaultButtonOf(r);
    std::string buttons;
    for (MsgResult b : wait.buttons) buttons += std::string(buttons.empty() ? "" : " / ") + MsgResultText(b);
    print("\n[" + r.caption + "]\n" + Lines(r.text) + "\nTlačítka: " + buttons + " (výchozí: " + MsgResultText(def) + ")\n");

    MsgResult answer = def;
    // A box with a single button, or one shown without a usable terminal, takes its default at
    // once without asking.
    if (wait.buttons.size() > 1 && interactive()) {
        waits_.push_back(&wait);
        for (;;) {
            print("Odpověď (Enter: " + std::string(MsgResultText(def)) + "): ");
            const std::optional<std::string> line = readLine(wait, false);
            if (wait.answer) {
                answer = *wait.answer;
                print("\n");
                break;
            }
            if (!line) {
                print("\n");
                break;  // end of input: the default button
            }
            // An empty or blank line accepts the default, which answer already holds.
            if (line->find_first_not_of(" \t") == std::string::npos) break;
            if (const auto named = ButtonNamed(*line, wait.buttons)) {
                answer = *named;
                break;
            }
            print("Napište jedno z: " + buttons + "\n");
        }
        waits_.pop_back();
    } else if (wait.buttons.size() > 1) {
        print(kNoTerminal);
    }
    print("-> " + std::string(MsgResultText(answer)) + "\n");
    JournalAnswer("BOX", {r.caption, MsgIconName(r.icon), MsgButtonsName(r.buttons), r.text, MsgResultName(answer)});
    return answer;
}

bool TTerminalPrompts::answerWaitingBox(MsgResult result) {
    if (waits_.empty()) return false;
    Wait* wait = waits_.back();
    bool offered = false;
    // The answer must be one of the innermost box's buttons: Yes for an OK/Cancel box is refused
    // and returns false.
    for (MsgResult b : wait->buttons) offered = offered || b == result;
    if (!offered) return false;
    wait->answer = result;
    if (wait->loop) wait->loop->quit();
    return true;
}

void TTerminalPrompts::notice(const std::string& caption, const std::string& text) {
    std::string line;
    // Each line end becomes one space unless a space is already there, and trailing spaces are
    // cut: "a\rb \rc" prints as "a b c".
    for (char c : Lines(text)) {
        if (c != '\n') line += c;
        else if (!line.empty() && line.back() != ' ') line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    print("[" + caption + "] " + line + "\n");
}

bool TTerminalPrompts::inputBox(const InputRequest& r, std::string& value) {
    // A password prompt neither shows nor keeps its initial value, so an Enter there gives an
    // empty text.
    const std::string initial = r.password ? "" : r.initial;
    print("\n[" + r.caption + "]\n" + Lines(r.prompt) + "\nTlačítka: OK / Storno (výchozí: OK)\n");
    bool ok = true;
    std::string typed = initial;
    if (interactive()) {
        Wait wait;
        wait.buttons = {MsgResult::OK, MsgResult::Cancel};
        waits_.push_back(&wait);
        print(initial.empty() ? std::string("Text (konec vstupu: Storno): ")
                              : "Text (Enter ponechá \"" + initial + "\", konec vstupu: Storno): ");
        const std::optional<std::string> line = readLine(wait, r.password);
        waits_.pop_back();
        // An answer from outside wins over the typed line, end of input cancels, and an empty line
        // keeps the initial text.
        if (wait.answer) ok = *wait.answer == MsgResult::OK;
        else if (!line) ok = false;
        else if (!line->empty()) typed = *line;
        if (!line) print("\n");
    } else {
        print(kNoTerminal);
    }
    print(std::string("-> ") + (ok ? "OK" : "Storno") + "\n");
    if (ok) value = typed;
    JournalAnswer("INPUT", {r.caption, r.prompt, initial, ok ? (r.password ? "***" : value) : "Cancel"});
    return ok;
}

bool TTerminalPrompts::fileDialog(FileDialogRequest& r, std::string& path) {
    print("\n[" + r.caption + "]\nTypy souborů: " + r.filter + "\n");
    std::vector<std::string> names;
    if (interactive()) {
        Wait wait;
        wait.buttons = {MsgResult::OK, MsgResult::Cancel};
        waits_.push_back(&wait);
        print(r.multiple ? "Názvy souborů, jeden na řádek (prázdný řádek je ukončí; žádný: Storno): "
                         : "Název souboru (prázdný: Storno): ");
        while (true) {
            const std::optional<std::string> line = readLine(wait, false);
            // An answer from outside, even OK, discards the names typed so far, so the dialog ends
            // as cancelled.
            if (wait.answer) names.clear();
            if (wait.answer || !line || line->empty()) break;
            names.push_back(*line);
            if (!r.multiple) break;
        }
        waits_.pop_back();
    } else {
        print("Bez terminálu nelze odpovědět: soubor se nevybírá.\n");
    }
    const bool ok = !names.empty();
    if (ok) {
        path = names.front();
        // Several names are joined with line ends ("a" and "b" become "a\nb"); the filter entry is
        // chosen from the first name only.
        for (size_t i = 1; i < names.size(); ++i) path += "\n" + names[i];
        ChooseFilterEntry(r, names.front());
    }
    print("-> " + (ok ? path : std::string("Storno")) + "\n");
    JournalAnswer("FILE", {r.caption, r.filter, r.fileName, ok ? path : "Cancel"});
    return ok;
}

}  // namespace zuv
