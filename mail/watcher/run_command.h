#pragma once
// Running the mail client and the command of the mail settings. A command line is never
// handed to a shell: it becomes a program and an argument vector. When the line holds " /",
// the text before its first occurrence names the program (blanks and all) and the rest are
// its parameters, as the settings have always been written; otherwise the line is the
// program, or, when no file of that name exists, words split at blanks (quotes group words).
// Field codes of desktop entries ("%u", "%F", …) are dropped; "%%" stands for "%".
#include <string>
#include <vector>

namespace zuv {

struct TCommandLine {
    std::string Program;
    std::vector<std::string> Arguments;
};

TCommandLine ParseCommandLine(const std::string& line);

// Starts the program (searched in PATH when it names no folder) in its own folder, detached
// from this process. True when it was started; journalled as RUN<TAB>program<TAB>args…
bool StartProgram(const TCommandLine& command);

}  // namespace zuv
