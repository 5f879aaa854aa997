/*
 * Runs the setup wizard and the finished page as a chain of modal message boxes and input boxes,
 * one per page. RunWizard fills the folder and group fields from the setup data and any overrides,
 * then shows each page the header flags leave in. It asks for the folder and group again until
 * FolderTestPasses or GroupTestPasses accepts the text. Every page text goes through
 * FillPagePlaceholders, which reads the global Installer() state, so that state must be loaded
 * before any page is shown. Any cancel leads to QuitConfirmed, and a confirmed quit makes
 * RunWizard return false.
 */
#include "setup/install/promptpages.h"

#include "platform/base/prompts.h"
#include "setup/helpers/syshelpers.h"
#include "setup/install/installer.h"
#include "setup/winsys/files.h"
#include "setup/winsys/system.h"
#include "setup/winsys/winpaths.h"

namespace zuv::setup {

using namespace zuv::winsys;

namespace {

const char* const ClickText = "Další pro pokračování, Storno ukončí setup.";

// Puts spaces between the forbidden characters for the error box, so "/:*" becomes "/ : *". An
// empty input gives an empty result.
std::string JoinForbidden(const std::string& chars) {
    std::string out;
    for (char c : chars) {
        if (!out.empty()) out += ' ';
        out += c;
    }
    return out;
}

// Major version 4 or later selects the newer wording (folder, Start Menu) over the older one
// (directory, Program Manager) in the folder and group prompts.
bool WindowsIs4() { return WindowsMajor() >= 4; }

// One page as a box: "OK" goes on, "Storno" asks whether to quit. Answers false when the user
// quit.
bool ShowPage(const std::string& caption, const std::string& text, bool& quit, unsigned buttons = MB_OKCANCEL) {
    for (;;) {
        int answer = ModalMessageBox(FillPagePlaceholders(text), caption, BoxInfo, buttons);
        // Any other answer (Storno, No, or closing the box) asks whether to quit. If the user
        // declines, the same page shows again, so a No on the license page repeats until Yes or a
        // confirmed quit.
        if (answer == IDOK || answer == IDYES) return true;
        if (QuitConfirmed()) {
            quit = true;
            return false;
        }
    }
}

// One page with a text field; false when the user quit.
bool AskText(const std::string& caption, const std::string& prompt, std::string& value, bool& quit) {
    for (;;) {
        // Edits a copy so that a cancelled box leaves value unchanged. Because value starts as the
        // previous text, a refused folder or group is offered again for correction.
        std::string typed = value;
        if (zuv::InputQuery(caption, FillPagePlaceholders(prompt), typed)) {
            value = typed;
            return true;
        }
        if (QuitConfirmed()) {
            quit = true;
            return false;
        }
    }
}

}  // namespace

std::string PayloadMegabytes(uint64_t bytes) {
    constexpr uint64_t MB = 1048576;
    uint64_t whole = bytes / MB, rest = bytes % MB;
    // Rounds the remainder up to the next tenth. 1572864 bytes gives "1.5". One byte more gives
    // rest 524289, and 5242890 / 1048576 is 5 with a remainder, so "1.6".
    uint64_t tenths = rest * 10 / MB + ((rest * 10) % MB != 0 ? 1 : 0);
    // Tenths that reach 10 carry into the whole part. 1048575 bytes gives whole 0 and tenths 10,
    // which is shown as "1.0".
    if (tenths >= 10) {
        ++whole;
        tenths = 0;
    }
    return std::to_string(whole) + "." + std::to_string(tenths);
}

std::string FillPagePlaceholders(const std::string& text) {
    // Reads the global installer state on every call, so the product titles and payload size must
    // already be loaded.
    const TSetupData& d = Installer().Data;
    std::string out = ReplaceSubstrings(text, "[name]", d.Header.ProductTitle);
    out = ReplaceSubstrings(out, "[name/ver]", d.Header.VersionedTitle);
    return ReplaceSubstrings(out, "[mb]", PayloadMegabytes(d.TotalPayloadSize));
}

bool FolderTestPasses(std::string& folder) {
    // Trims in place, so the caller's field keeps the cleaned text even when a later test refuses
    // it.
    folder = Trim(folder);
    // Any double backslash counts as UNC, including one in the middle of the path.
    if (folder.find("\\\\") != std::string::npos) {
        ModalMessageBox("Setup nemůže instalovat do cesty UNC. Pokud se pokoušíte instalovat do sítě, musíte namapovat "
                        "síťový disk.",
                        "", BoxError, MB_OK);
        return false;
    }
    if (!(folder.size() > 3 && folder[1] == ':' && folder[2] == '\\')) {
        ModalMessageBox("Musíte zadat celou cestu s písmenem disku, například:\r\nC:\\APP", "", BoxError, MB_OK);
        return false;
    }
    std::string forbidden = "/:*?\"<>|";
    // Off the Explorer shell the characters , ( ) [ ] are also refused, the same ones the Program
    // Manager command code in shortcuts.cpp has to quote.
    if (!ExplorerShell()) forbidden += ",()[]";
    // The search starts at index 3, so the drive's own colon and backslash are not counted.
    if (folder.find_first_of(forbidden, 3) != std::string::npos) {
        ModalMessageBox("Název adresáře nemůže obsahovat žádný z následujících znaků:\r\n\r\n" + JoinForbidden(forbidden),
                        "", BoxError, MB_OK);
        return false;
    }
    DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
    const char letter = folder[0];
    // The letter must be alphabetic and its root, for example "C:\", must answer
    // GetDiskFreeSpaceA. Either failure is reported as a missing drive.
    if (!std::isalpha(static_cast<unsigned char>(letter)) ||
        !GetDiskFreeSpaceA(folder.substr(0, 3), sectors, bytes, freeClusters, total)) {
        ModalMessageBox("Vybraný disk neexistuje. Prosím, vyberte jiný.", "", BoxError, MB_OK);
        return false;
    }
    // Removes a trailing backslash but keeps the one that belongs to a root.
    folder = StripBackslashKeepRoot(folder);
    const uint32_t freeBytes = bytes * sectors * freeClusters;  // 32-bit, as the system reports it
    const uint64_t needed = Installer().Data.TotalPayloadSize;
    // Too little space only warns. Yes continues, and No, the default button, refuses the folder.
    if (freeBytes < needed &&
        ModalMessageBox(Format("Setup vyžaduje pro instalaci nejméně %llu KB volného místa, ale na vybraném disku je "
                               "dostupné pouze %u KB.\r\n\r\nChcete přesto pokračovat?",
                               static_cast<unsigned long long>(needed / 1024), freeBytes / 1024),
                        "Na disku není dost místa", BoxConfirm, MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return false;
    // Unless the header turns this warning off, an existing folder asks a question, and that
    // answer is the result.
    if (!(Installer().Data.Header.HeaderFlags & CatalogHeader::NoFolderExistsWarning) && IsExistingFolder(folder))
        return ModalMessageBox(Format("Adresář %s již existuje.\r\n\r\nChcete přesto do tohoto adresáře instalovat?",
                                      folder.c_str()),
                               "Adresář již existuje", BoxConfirm, MB_YESNO) == IDYES;
    return true;
}

bool GroupTestPasses(std::string& group) {
    std::string t = Trim(group), collapsed;
    // Collapses runs of backslashes into one and then drops the leading and trailing backslash, so
    // "\Apps\\Tools\" becomes "Apps\Tools".
    for (char c : t)
        if (!(c == '\\' && !collapsed.empty() && collapsed.back() == '\\')) collapsed += c;
    if (!collapsed.empty() && collapsed.front() == '\\') collapsed.erase(0, 1);
    if (!collapsed.empty() && collapsed.back() == '\\') collapsed.pop_back();
    group = collapsed;
    if (group.empty()) {
        ModalMessageBox("Musíte zadat název skupiny.", "", BoxError, MB_OK);
        return false;
    }
    std::string forbidden = "/:*?\"<>|,";
    // A backslash is allowed only on the Explorer shell. The comma is refused on both shells.
    if (!ExplorerShell()) forbidden += "\\";
    if (group.find_first_of(forbidden) != std::string::npos) {
        ModalMessageBox("Název skupiny nemůže obsahovat žádný z následujících znaků:\r\n\r\n" + JoinForbidden(forbidden),
                        "", BoxError, MB_OK);
        return false;
    }
    return true;
}

bool TPromptPages::RunWizard(TWizardChoices& choices) {
    const TInstallerState& s = Installer();
    const TSetupData& d = s.Data;
    const uint8_t flags = d.Header.HeaderFlags;
    const bool createTargetDir = flags & CatalogHeader::CreateTargetDir;
    bool quit = false;

    // The fields as the wizard fills them when it is first shown.
    if (createTargetDir) {
        // When the setup has its own target folder, the field starts from the expanded default.
        // DirOverride replaces it only when the folder page will be shown. Otherwise the field
        // holds WinFolder and no folder page appears.
        choices.DirEdit = ExpandPathVars(d.Header.DefaultTargetDir);
        if (!s.DirOverride.empty() && !(flags & CatalogHeader::SkipFolderPage)) choices.DirEdit = s.DirOverride;
    } else {
        choices.DirEdit = s.WinFolder;
    }
    // The group override is used only when the group page will be shown; otherwise the default
    // menu group is used.
    choices.GroupEdit = !s.GroupOverride.empty() && !(flags & CatalogHeader::SkipGroupPage) ? s.GroupOverride
                                                                                             : d.Header.DefaultMenuGroup;

    if (!ShowPage("Vítejte",
                  "Vítejte v [name] instalačním programu. Ten nainstaluje [name/ver] na váš počítač.\r\n\r\nNež budete "
                  "pokračovat, doporučujeme uzavřít všechny spuštěné aplikace.Předejdete tím možným konfliktům během "
                  "procesu instalace.\r\n\r\nDalší pro pokračování, Storno ukončí setup.",
                  quit))
        return false;
    // The license page uses Yes/No, and only Yes continues.
    if (!d.LicenseBody.empty() &&
        !ShowPage("Licenční ujednání",
                  "Prosíme čtěte pozorně následující licenční ujednání. K zobrazení celého textu použijte posuvnou "
                  "lištu nebo klávesu Page Down.\r\n\r\n" +
                      d.LicenseBody +
                      "\r\n\r\nSouhlasíte se všemi částmi licenčního ujednání? Pokud zvolíte Ne, instalace se ukončí. "
                      "Pro instalaci [name] musíte souhlasit s tímto ujednáním.",
                  quit, MB_YESNO))
        return false;
    if (!d.InfoBeforeBody.empty() &&
        !ShowPage("Informace",
                  "Před tím než budete pokračovat, čtěte nejprve následující důležitou informaci.\r\n\r\n" +
                      d.InfoBeforeBody + "\r\n\r\nStiskem Další pokračujte v instalaci.",
                  quit))
        return false;
    if (createTargetDir && !(flags & CatalogHeader::SkipFolderPage)) {
        const std::string prompt = Format("Zvolte %s kam se má [name] nainstalovat:", WindowsIs4() ? "složku" : "adresář") +
                                   "\r\n\r\nAplikace vyžaduje nejméně [mb] MB místa na disku.\r\n\r\n" + ClickText;
        // Asks again until the test accepts. The field then holds the trimmed folder without its
        // trailing backslash.
        do {
            if (!AskText("Vyberte cílový adresář", prompt, choices.DirEdit, quit)) return false;
        } while (!FolderTestPasses(choices.DirEdit));
    }
    if (!(flags & CatalogHeader::SkipGroupPage) && d.ShortcutsWanted) {
        const std::string prompt =
            Format("Instalace přidá ikony programů do programové skupiny %s.", WindowsIs4() ? "Start Menu" : "Program Manager") +
            "\r\n\r\n" + ClickText;
        for (;;) {
            // When offered, the no-icons question comes first on every round. Yes skips the group
            // box entirely and leaves GroupEdit as it is.
            if (flags & CatalogHeader::OfferNoShortcuts)
                choices.NoIconsCheck = ModalMessageBox("Nevytvářet žádné ikony", "Vyberte programovou skupinu", BoxConfirm,
                                                       MB_YESNO | MB_DEFBUTTON2) == IDYES;
            if (choices.NoIconsCheck) break;
            if (!AskText("Vyberte programovou skupinu", prompt, choices.GroupEdit, quit)) return false;
            if (GroupTestPasses(choices.GroupEdit)) break;
        }
    }
    // True when neither the folder page nor the group page was shown, so the final text does not
    // offer to go back.
    const bool nothingToChange = (flags & CatalogHeader::SkipFolderPage) &&
                                 (!d.ShortcutsWanted || (flags & CatalogHeader::SkipGroupPage));
    return ShowPage("Instalace je připravena",
                    std::string("Nyní se bude instalovat [name] do vašeho počítače.\r\n\r\n") +
                        (nothingToChange ? "V instalaci pokračujte klikem na Instalovat."
                                         : "Pokračujte kliknutím na Instalovat nebo klikněte Zpět ke změně nastavení."),
                    quit);
}

bool TPromptPages::RunFinished(const TFinishedPage& page, TFinishedChoices& choices) {
    const TSetupData& d = Installer().Data;
    // The info-after page has only OK, so it cannot end the run.
    if (page.ShowInfoAfter)
        ModalMessageBox(FillPagePlaceholders("Před tím než budete pokračovat, čtěte nejprve následující důležitou "
                                             "informaci.\r\n\r\n" +
                                             d.InfoAfterBody + "\r\n\r\nStiskem Další pokračujte v instalaci."),
                        "Informace", BoxInfo, MB_OK);
    std::string text = page.FinishedLabel;
    // A label supplied by the page takes precedence. The default text mentions icons only when
    // shortcuts are wanted.
    if (text.empty())
        text = std::string("Setup dokončil instalaci [name] na váš počítač.") +
               (d.ShortcutsWanted ? " Aplikace může být spuštěna pomocí nainstalovaných ikon." : "") +
               "\r\n\r\nKlikněte na Dokončit k ukončení setupu.";
    text = FillPagePlaceholders(text);
    // The reboot question takes precedence over the readme question. In both, Yes sets the choice
    // and any other answer clears it.
    if (page.RebootOffer) {
        choices.YesRadio = ModalMessageBox(text + "\r\n\r\nAno, restartovat počítač hned\r\nNe, budu počítač restartovat "
                                                  "později",
                                           "Instalace je dokončena", BoxConfirm, MB_YESNO) == IDYES;
    } else if (page.ShowReadmeCheckVisible) {
        choices.ShowReadmeCheck = ModalMessageBox(text + "\r\n\r\nAno, chci vidět soubor README", "Instalace je dokončena",
                                                  BoxConfirm, MB_YESNO) == IDYES;
    } else {
        ModalMessageBox(text, "Instalace je dokončena", BoxInfo, MB_OK);
    }
    // Always true, so the step machine always applies these choices when it finishes step 3.
    return true;
}

}  // namespace zuv::setup
