#pragma once
// Runs the zuv program headless in folders of the test's own, with answers and a journal.
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/common/test_support.h"

namespace zuvtest {

class ZuvProcess {
public:
    // Where the program's standard input comes from.
    enum class Input { Inherited, Pipe, Terminal };

    // programDir / platformRoot: the program folder and the platform root of the run.
    ZuvProcess(const std::string& programDir, const std::string& platformRoot, const std::string& answers);
    ~ZuvProcess();

    // Runs without an answer file (boxes go to the terminal service), with standard input
    // from a pipe or a pseudo-terminal and its output kept (Output()). Call before Start().
    void WithoutAnswers(Input input);
    // Runs on the X display `display` with real windows and boxes (no answer file). Call
    // before Start().
    void OnDisplay(const std::string& display);

    void Start();
    // Writes to the program's standard input (pipe or terminal).
    void Type(const std::string& text);
    // Closes the program's standard input.
    void EndInput();
    // What the program printed on its standard output and error.
    std::string Output() const;
    // Waits (up to a generous deadline) until the output holds `text`.
    bool WaitForOutput(const std::string& text, int deadlineMs = 30'000) const;
    // Sends a signal and returns at once.
    void Signal(int signal);
    // Waits (up to a generous deadline) until the journal holds a line containing `text`.
    bool WaitForJournal(const std::string& text, int deadlineMs = 30'000) const;
    // Sends the signal and waits for the exit; returns the exit status (-1 on a crash or when
    // it did not end by the deadline).
    int Stop(int signal, int deadlineMs = 30'000);
    std::string Journal() const;
    std::vector<std::string> JournalLines() const;

private:
    std::string programDir_, platformRoot_, answersPath_, journalPath_, outputPath_;
    bool answers_ = true;
    std::string display_;  // empty: headless
    Input input_ = Input::Inherited;
    int inputFd_ = -1;  // our end of the program's standard input
    pid_t pid_ = -1;
};

}  // namespace zuvtest
