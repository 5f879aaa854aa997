#pragma once
// Flags and counters that mark a wait, undone on every path out of it (errors included).
#include <utility>

namespace zuv {

// Sets a variable for its lifetime and puts back the value it found (so nested holders work).
template <typename T>
class TScopedValue {
public:
    TScopedValue(T& variable, T value) : variable_(variable), old_(std::exchange(variable, value)) {}
    ~TScopedValue() { variable_ = old_; }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& variable_;
    T old_;
};

// A flag set for its lifetime.
class TScopedFlag : public TScopedValue<bool> {
public:
    explicit TScopedFlag(bool& flag) : TScopedValue<bool>(flag, true) {}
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
