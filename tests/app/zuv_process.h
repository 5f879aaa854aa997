#pragma once
// Runs the zuv program headless in folders of the test's own, with answers and a journal.
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/common/test_support.h"

namespace zuvtest {

class ZuvProcess {
public:
    // programDir / platformRoot: the program folder and the platform root of the run.
    ZuvProcess(const std::string& programDir, const std::string& platformRoot, const std::string& answers);
    ~ZuvProcess();

    void Start();
    // Waits (up to a generous deadline) until the journal holds a line containing `text`.
    bool WaitForJournal(const std::string& text, int deadlineMs = 30'000) const;
    // Sends the signal and waits for the exit; returns the exit status (-1 on a crash or when
    // it did not end by the deadline).
    int Stop(int signal, int deadlineMs = 30'000);
    std::string Journal() const;
    std::vector<std::string> JournalLines() const;

private:
    std::string programDir_, platformRoot_, answersPath_, journalPath_;
    pid_t pid_ = -1;
};

}  // namespace zuvtest
