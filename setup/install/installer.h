#pragma once
// The installer's start-up: the state every step shares (command line, setup data, folder
// placeholders, the wizard's choices, what to remove and whether to restart at the end), the
// preparation that fills it, the expansion of placeholders, the question before quitting, the
// clean-up when the program ends and the restart of the machine.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "setup/data/catalog.h"

namespace zuv::setup {

struct TInstallerState {
    bool AdminRights = false;
    // Loader mode ("/SL"): the file holding catalog and data, and the two offsets in it.
    std::string LoaderFile;
    int32_t CatalogOffset = 0;
    int32_t PayloadOffset = 0;
    std::string DirOverride, GroupOverride;
    std::string SourceFolder;
    // Placeholder values.
    std::string WinFolder, SysFolder, SystemDrive, ProgramFiles, CommonFiles, TmpFolder, FontsFallback;
    bool TmpFolderMade = false;
    // Shell folders (Explorer shell only): desktop, Start menu, programs, start-up, send to,
    // fonts; and the common desktop, Start menu, programs and start-up.
    std::array<std::string, 6> UserRow;
    std::array<std::string, 4> CommonRow;
    // The wizard's choices.
    std::string AppFolder, GroupName;
    bool NoShortcutsChosen = false;
    std::vector<std::string> RemoveAfterFiles, RemoveAfterFolders;
    bool RebootNeeded = false, RebootChosen = false;
    std::string ReadmePath;
    TSetupData Data;
};

// The one installer state of the program.
TInstallerState& Installer();
// Forgets everything (tests run several installations in one process).
void ResetInstaller();

// Texts shared by the start-up and the installation.
extern const char* const SetupDamagedText;  // "Instalační soubory jsou porušeny. …"
extern const char* const TooManyFilesText;  // "Nelze vytvořit soubor v cílovém adresáři, …"
extern const char* const CannotMakeFolderText;  // Setup nemohl vytvořit adresář "%s"

// Reads the command line and the setup data and fixes the placeholders. A stop at start-up
// shows its box and raises the silent abort; other failures raise their exception.
void PrepareInstaller();
// PrepareInstaller as the program runs it: a failure other than a stop is shown in the fatal
// error box. True when the installer may go on.
bool PrepareInstallerShown();

// Replaces the placeholders of a text ("{app}", "{%NAME}", …). Raises "Vnitřní chyba C100" for
// a folder that is unknown.
std::string ExpandPathVars(const std::string& text);
// A path of the setup data: expanded and normalised to its full form. A path that is no valid
// Windows path or leaves its drive is damaged setup data (SetupDamagedText is raised).
std::string ExpandPath(const std::string& text);
std::string SharedOrUserFolder(int commonCsidl, int userCsidl);

// "Ukončení instalace": true when the user answers Yes.
bool QuitConfirmed();
// The fatal error box of the start-up and the clean-up (caption "Chyba").
void ShowFatalError(const std::string& text);
// The application's display of an exception (caption "Setup", a full stop appended).
void ShowSetupException(const std::string& text);
// Removes what the installer noted for removal and its temporary folder; restarts when chosen.
void CleanupInstaller();
void RebootWindows();

}  // namespace zuv::setup
