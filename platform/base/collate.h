#pragma once
// Comparing texts in the order of the Czech system the program is written for: the order in
// which a sorted list control places its items ("č" after "c", "ch" after "h", "ž" after "z").
#include <string>

namespace zuv {

// Below 0, 0 or above 0 as a goes before, together with or after b in the Czech alphabetical
// order, ignoring case (UTF-8 texts).
int AnsiCompareText(const std::string& a, const std::string& b);

}  // namespace zuv
