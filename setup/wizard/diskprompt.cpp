/*
 * Holds the disk prompt's texts, the check behind its OK, and AskForDisk, which hands the request
 * to the window stored by SetDiskPromptWindow or, when none is stored, loops over an input box.
 * Both routes end in AcceptDiskFolder, which writes folder only on success.
 */
#include "setup/wizard/diskprompt.h"

#include "platform/base/prompts.h"
#include "setup/helpers/syshelpers.h"
#include "setup/wizard/wizard.h"
#include "setup/winsys/winpaths.h"

namespace zuv::setup {

namespace {

// Empty until SetDiskPromptWindow stores a window; while empty, AskForDisk uses the input box.
TDiskPromptWindow promptWindow;

}  // namespace

const char* const DiskPromptCaption = "Instalace vyžaduje další disketu";

std::string SelectDiskText(int disk) {
    return Format("Prosím, vložte Disk %d a klikněte OK.\r\n\r\nPokud mohou být soubory na tomto disku nalezeny v "
                  "jiném %s než v  níže uvedeném , zadejte správnou cestu nebo klikněte na Nalistovat.",
                  disk, FolderWord());
}

bool AcceptDiskFolder(const std::string& typed, const std::string& fileName, std::string& folder) {
    const std::string trimmed = Trim(typed);
    std::string full;
    const bool found = !trimmed.empty() && winsys::FullPathName(WithTrailingBackslash(trimmed) + fileName, full) &&
                       IsExistingPath(full) && !IsExistingFolder(full);
    if (!found) {
        ModalMessageBox(Format("Soubor \"%s\" nelze najít v \"%s\". Prosím vložte správný disk nebo vyberte jiný %s.",
                               fileName.c_str(), StripBackslashKeepRoot(trimmed).c_str(), FolderWord()),
                        "", BoxError, MB_OK);
        return false;
    }
    // Keeps everything up to and including the last backslash: "D:\sub\setup.1" gives "D:\sub\".
    folder = full.substr(0, full.find_last_of('\\') + 1);
    return true;
}

bool AskForDisk(int disk, const std::string& fileName, std::string& folder) {
    if (promptWindow) return promptWindow(disk, fileName, folder);
    // Headless: the folder is typed into an input box; cancelling asks whether to quit.
    std::string typed = folder;
    for (;;) {
        // A copy is edited so a cancelled box leaves the last typed folder for the next round.
        std::string value = typed;
        if (!zuv::InputQuery(DiskPromptCaption, SelectDiskText(disk), value)) {
            // Declining to quit shows the input box again.
            if (ConfirmQuit()) return false;
            continue;
        }
        typed = value;
        if (AcceptDiskFolder(typed, fileName, folder)) return true;
    }
}

void SetDiskPromptWindow(TDiskPromptWindow window) { promptWindow = std::move(window); }

}  // namespace zuv::setup
