#pragma once
// Flags and counters that mark a wait, undone on every path out of it (errors included).
#include <utility>

namespace zuv {

// Sets a flag for its lifetime and puts back the value it found (so nested holders work).
class TScopedFlag {
public:
    explicit TScopedFlag(bool& flag, bool value = true) : flag_(flag), old_(std::exchange(flag, value)) {}
    ~TScopedFlag() { flag_ = old_; }
    TScopedFlag(const TScopedFlag&) = delete;
    TScopedFlag& operator=(const TScopedFlag&) = delete;

private:
    bool& flag_;
    bool old_;
};

// Counts a holder for its lifetime.
class TScopedCount {
public:
    explicit TScopedCount(int& count) : count_(count) { ++count_; }
    ~TScopedCount() { --count_; }
    TScopedCount(const TScopedCount&) = delete;
    TScopedCount& operator=(const TScopedCount&) = delete;

private:
    int& count_;
};

}  // namespace zuv
