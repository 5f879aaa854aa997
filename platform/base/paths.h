#pragma once
// The program folder and the platform root.
#include <string>

namespace zuv {

// The folder of the running executable with a trailing separator, or ZUV_PROGRAM_DIR when set.
std::string ProgramDir();
// Overrides the program folder for this process (tests); an empty text restores the default.
void SetProgramDir(const std::string& dir);
// ProgramDir() + name.
std::string ProgramFile(const std::string& name);

// Where the platform's own state lives: ZUV_PLATFORM_ROOT, else $XDG_DATA_HOME/zuv-platform,
// else ~/.local/share/zuv-platform. No trailing separator. The folder is not created here.
std::string PlatformRoot();
void SetPlatformRoot(const std::string& dir);

bool FileExists(const std::string& path);

}  // namespace zuv
