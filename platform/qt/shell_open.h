#pragma once
// Opens documents and links with the desktop's default program.

namespace zuv {

// Installs the opener behind the SHELLOPEN platform event: xdg-open is started detached with
// the target as its one argument (no shell), its output discarded. A failure to start it is not
// reported, as the shell's own open reports nothing to the program.
void InstallShellOpener();

}  // namespace zuv
