// Shortcuts: shell links on the Explorer shell, Program Manager items through DDE on the older
// shell, and the shortcut to the uninstaller.
#include "setup/helpers/syshelpers.h"
#include "setup/install/engine.h"
#include "setup/install/installer.h"
#include "setup/winsys/shell.h"

namespace zuv::setup {

using namespace zuv::winsys;

// Holds the Program Manager DDE session while MakeShortcuts runs. progman_ points to it only
// during that time, and a non-null progman_ is what sends MakeShortcut down the DDE path.
struct TInstallEngine::TProgman {
    TDDE dde;
    HSZ service = 0;
    HCONV conversation = 0;
};

namespace {

const char* const GroupPrefix = "{group}\\";

// The program as AddItem takes it: quoted when it holds a blank, and also when it holds a
// character that would end the field or the command outside quotes.
std::string ProgmanProgram(const std::string& target) {
    // A target that is not already quoted but contains , ( ) [ or ] is wrapped in quotes. For
    // example, C:\App(x)\a.exe becomes "C:\App(x)\a.exe".
    std::string program = QuoteIfSpaced(target);
    if (!program.empty() && program.front() != '"' && program.find_first_of(",()[]") != std::string::npos)
        program = "\"" + program + "\"";
    return program;
}

// The program and its parameters, the one field of AddItem that is not wholly quoted: outside
// its double quotes nothing may end the field or the command, and every quote must be closed.
void RequireProgmanCommandLine(const std::string& commandLine) {
    // Tracks the quote state across the whole text. A control character anywhere, an unclosed
    // quote, or a comma, ')', '[' or ']' outside quotes throws. For example, x.exe a,b throws,
    // while "C:\A,B\x.exe" /a passes.
    bool quoted = false, carried = true;
    for (unsigned char c : commandLine) {
        if (c < 32) carried = false;
        else if (c == '"') quoted = !quoted;
        else if (!quoted && (c == ',' || c == ')' || c == '[' || c == ']')) carried = false;
    }
    if (!carried || quoted)
        throw Exception(Format("DDE: Příkazový řádek obsahuje znaky, které nelze předat Program Manageru: %s",
                               commandLine.c_str()));
}

std::string CreateGroupCommand(const std::string& group) { return "[CreateGroup(\"" + group + "\")]"; }

}  // namespace

void TInstallEngine::MakeShortcuts() {
    const TInstallerState& s = Installer();
    const TSetupData& d = s.Data;
    TProgman progman;
    // When the method exits, including by exception, the guard closes the conversation, drops the
    // service handle and clears progman_. It does nothing if the DDE path was never taken.
    struct Reset {
        TProgman*& p;
        ~Reset() {
            if (!p) return;
            p->dde.CloseConversation(p->conversation);
            p->dde.DropStringHandle(p->service);
            p = nullptr;
        }
    } reset{progman_};
    if (!ExplorerShell()) {
        // Checked before the conversation opens, so a bad group name throws before any DDE session
        // exists.
        RequireSafeDdeName(s.GroupName);
        progman.service = progman.dde.MakeStringHandle("PROGMAN");
        progman.conversation = progman.dde.OpenConversation(progman.service, progman.service);
        // Set before the first command, so the guard closes the conversation if a command throws.
        progman_ = &progman;
        progman.dde.RunCommand(progman.conversation, CreateGroupCommand(s.GroupName), false);
        progman.dde.RunCommand(progman.conversation, "[ShowGroup(\"" + s.GroupName + "\",5)]", false);
        // Records the whole group for uninstall, using an empty item name.
        Undo.AppendTexts(RemoveGroupItem, {s.GroupName, ""}, 0);
    }
    // Empty icon and start-folder paths stay empty instead of being expanded.
    auto optionalPath = [](const std::string& p) { return p.empty() ? p : ExpandPath(p); };
    for (const ShortcutItem& item : d.ShortcutItems) {
        const std::string target = ExpandPath(item.TargetFile);
        if ((item.ShortcutFlags & ShortcutItem::OnlyIfTargetExists) && !IsExistingPath(target)) continue;
        MakeShortcut(item.ShortcutPath, target, ExpandPathVars(item.Arguments), item.ShortcutFlags & ShortcutItem::KeepOnUninstall,
                     item.ShortcutFlags & ShortcutItem::StartMinimized, item.IconNumber, optionalPath(item.IconFile),
                     optionalPath(item.StartFolder));
    }
    // The uninstaller shortcut is made only when an uninstaller is built, and only if the header
    // forces it or entryWritten_ is false. Its name defaults to "Uninstall " followed by the
    // product title.
    if ((d.Header.HeaderFlags & CatalogHeader::MakeUninstaller) &&
        ((d.Header.HeaderFlags2 & CatalogHeader::ForceUninstallShortcut) || !entryWritten_)) {
        const std::string name = !d.Header.UninstallShortcutName.empty()
                                     ? d.Header.UninstallShortcutName
                                     : Format("Uninstall %s", d.Header.ProductTitle.c_str());
        MakeShortcut(GroupPrefix + name, UninstallerExePath, "", false, false, 0, "", "");
    }
}

void TInstallEngine::MakeShortcut(const std::string& nameWithFolder, const std::string& target,
                                  const std::string& arguments, bool keep, bool minimized, int iconNumber,
                                  const std::string& iconFile, const std::string& startFolder) {
    if (progman_) {
        MakeProgmanItem(nameWithFolder, target, arguments, keep, minimized, iconNumber, iconFile, startFolder);
    } else {
        const std::string path = ExpandPath(nameWithFolder);
        const std::string link = path + ".lnk";
        // Splits at the last backslash. For example, ...\App\Run gives the folder ...\App, the
        // shortcut name Run and the file ...\App\Run.lnk.
        const size_t cut = path.find_last_of('\\');
        const std::string folder = StripBackslashKeepRoot(path.substr(0, cut + 1));
        // Folders created for a kept shortcut are not recorded for uninstall.
        MakeFolderChain(folder, FolderNotifyShell | (keep ? FolderNoRecord : FolderRecordExisting));
        // Saves any existing link before it is overwritten, so a rollback can restore it.
        SaveFileForRollback(link);
        WriteShortcutFile(link, path.substr(cut + 1), target, minimized, iconNumber, iconFile, startFolder, arguments);
        SHChangeNotify(SHCNE_CREATE, link, false);
        SHChangeNotify(SHCNE_UPDATEDIR, folder, true);
        if (!keep) {
            // The file and an empty temporary file: a link is no font, so the record ends there.
            Undo.AppendTexts(RemoveFile, {link, ""}, NotifyShellFile);
            Undo.AppendTexts(RemoveFile, {path + ".pif", ""}, NotifyShellFile);
        }
    }
    // Each shortcut advances the gauge by the same amount on either shell.
    AdvanceGauge(1000);
}

void TInstallEngine::MakeProgmanItem(const std::string& nameWithFolder, const std::string& target,
                                     const std::string& arguments, bool keep, bool minimized, int iconNumber,
                                     const std::string& iconFile, const std::string& startFolder) {
    const std::string& group = Installer().GroupName;
    std::string name = nameWithFolder;
    // Removes the 8-character group prefix, because the item goes into the group that CreateGroup
    // selects.
    if (name.compare(0, 8, GroupPrefix) == 0) name.erase(0, 8);
    for (const std::string& text : {name, iconFile, startFolder}) RequireSafeDdeName(text);
    std::string commandLine = ProgmanProgram(target);
    if (!arguments.empty()) commandLine += " " + arguments;
    RequireProgmanCommandLine(commandLine);
    // Removes any item with the same name before adding it, so running setup again does not
    // duplicate it.
    progman_->dde.RunCommand(progman_->conversation, "[ReplaceItem(\"" + name + "\")]", true);
    std::string command = CreateGroupCommand(group) + "[AddItem(" + commandLine;
    command += ",\"" + name + "\"";
    // With or without an icon, five commas follow the name field, so the start folder always lands
    // in the same slot, as in [CreateGroup("G")][AddItem(x.exe,"Run",,,,,"C:\App",,1)].
    if (!iconFile.empty()) command += ",\"" + iconFile + "\"," + std::to_string(iconNumber) + ",,,";
    else command += ",,,,,";
    if (!startFolder.empty()) command += "\"" + startFolder + "\"";
    if (minimized) command += ",,1";
    command += ")]";
    progman_->dde.RunCommand(progman_->conversation, command, false);
    if (!keep) Undo.AppendTexts(RemoveGroupItem, {group, name}, 0);
}

}  // namespace zuv::setup
