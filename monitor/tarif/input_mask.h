#pragma once
// Input masks of the form library ("!90:00;1;_") in Qt's mask rules. The form library's '0'
// is a required digit and '9' an optional one; Qt has them the other way round, and names
// letters, letters-or-digits and any character differently. The time separator ':' and the
// date separator '/' become the system's separators; other literal characters that Qt reads
// as mask characters are escaped.
#include <string>

namespace zuv {

std::string QtInputMask(const std::string& formLibraryMask);

}  // namespace zuv
