/*
 * Holds the wizard's logic without widgets. It builds the Czech page texts with [name], [name/ver]
 * and [mb] filled in, decides which pages are skipped, and validates the target folder and program
 * group. It sets the starting values in FormShow and the final-page state in PrepareFinished. A
 * front end calls FormShow first and then drives the wizard through NextButtonClick and
 * BackButtonClick, drawing each page from View. After installing it calls PrepareFinished. Quit
 * confirmation goes through a replaceable hook, and validation failures show modal boxes.
 */
#include "setup/wizard/wizard.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "setup/helpers/syshelpers.h"
#include "setup/winsys/dde.h"
#include "setup/winsys/files.h"
#include "setup/winsys/system.h"
#include "setup/winsys/winpaths.h"

namespace zuv::setup {

namespace {

// Set by SetConfirmQuit. While it is empty, ConfirmQuit shows the message box.
std::function<bool()> confirmQuitHook;

// Compares byte by byte after toupper; when one string is a prefix of the other, the shorter sorts
// first, so "ab" comes before "ABC".
int CompareNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::toupper(static_cast<unsigned char>(a[i]));
        int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The forbidden characters of a folder or group name, listed with blanks between them.
std::string ListedChars(const std::string& chars) {
    std::string out;
    for (char c : chars) {
        if (!out.empty()) out += ' ';
        out += c;
    }
    return out;
}

// The older shell also forbids commas, parentheses and brackets.
std::string FolderForbiddenChars() { return ExplorerShell() ? "/:*?\"<>|" : "/:*?\"<>|,()[]"; }

// A group becomes a folder under the programs folder on the Explorer shell and a name between
// the double quotes of Program Manager's commands on the older shell, which also takes no
// subgroups. Control characters are refused on both.
std::string GroupForbiddenChars() { return ExplorerShell() ? "/:*?\"<>|," : "/:*?\"<>|,\\"; }

// The folder part of a path with its last part dropped ("C:\A\B" -> "C:\A", "C:\A" -> "C:\").
std::string ParentFolder(const std::string& path) {
    // A path without any backslash yields an empty string, which ends the parent walk in FormShow.
    size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) return {};
    if (slash == 2 && path.size() > 1 && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, slash);
}

}  // namespace

// --- Quitting ---

bool AskConfirmQuit() {
    // Returns true only for Yes; No is the default button.
    return ModalMessageBox("Instalace nebyla dokončena. Pokud nyní skončíte, program nebude  nainstalován.\r\n\r\n"
                           "Instalační program můžete spustit jindy k dokončení instalace.\r\n\r\nUkončit instalaci?",
                           "Ukončení instalace", BoxConfirm, MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

void SetConfirmQuit(std::function<bool()> confirm) { confirmQuitHook = std::move(confirm); }

bool ConfirmQuit() { return confirmQuitHook ? confirmQuitHook() : AskConfirmQuit(); }

// Version 4 and later count as the newer shell for the wording.
bool WindowsIs4() { return winsys::WindowsMajor() >= 4; }

const char* FolderWord() { return WindowsIs4() ? "složku" : "adresář"; }

// --- Free space and the tests ---

bool FreeBytesOfDrive(const std::string& folder, uint64_t& freeBytes) {
    // Needs "X:" at the start and asks the free space of that drive's root, "X:\".
    if (folder.size() < 2 || !std::isalpha(static_cast<unsigned char>(folder[0])) || folder[1] != ':') return false;
    return winsys::GetDiskFreeSpaceExA(folder.substr(0, 2) + "\\", freeBytes);
}

bool TestInstallFolder(std::string& folder, uint64_t neededBytes, bool warnWhenExists) {
    // The folder is changed in place, trimmed and without a trailing backslash. Each failed check
    // shows an error box and returns false.
    folder = Trim(folder);
    // A double backslash anywhere rejects the folder, not only a leading one.
    if (folder.find("\\\\") != std::string::npos) {
        ModalMessageBox("Setup nemůže instalovat do cesty UNC. Pokud se pokoušíte instalovat do sítě, musíte "
                        "namapovat síťový disk.",
                        "", BoxError, MB_OK);
        return false;
    }
    // Requires "X:\" plus at least one more character, so a bare root such as "C:\" is rejected.
    if (!(folder.size() > 3 && folder[1] == ':' && folder[2] == '\\')) {
        ModalMessageBox("Musíte zadat celou cestu s písmenem disku, například:\r\nC:\\APP", "", BoxError, MB_OK);
        return false;
    }
    const std::string forbidden = FolderForbiddenChars();
    // The search starts at index 3 so the drive's colon is not counted.
    if (folder.find_first_of(forbidden, 3) != std::string::npos) {
        ModalMessageBox("Název adresáře nemůže obsahovat žádný z následujících znaků:\r\n\r\n" + ListedChars(forbidden),
                        "", BoxError, MB_OK);
        return false;
    }
    // The free space is asked as a 64-bit figure: drives beyond 4 GB neither wrap nor cap it.
    uint64_t freeBytes = 0;
    if (!std::isalpha(static_cast<unsigned char>(folder[0])) || !FreeBytesOfDrive(folder, freeBytes)) {
        ModalMessageBox("Vybraný disk neexistuje. Prosím, vyberte jiný.", "", BoxError, MB_OK);
        return false;
    }
    // The trailing backslash is dropped only after the checks: "C:\App\" becomes "C:\App".
    if (folder.back() == '\\') folder.pop_back();
    if (freeBytes < neededBytes) {
        // KB values come from integer division; answering Yes goes on despite the shortage.
        std::string text = Format("Setup vyžaduje pro instalaci nejméně %llu KB volného místa, ale na vybraném disku je "
                                  "dostupné pouze %llu KB.\r\n\r\nChcete přesto pokračovat?",
                                  static_cast<unsigned long long>(neededBytes / 1024),
                                  static_cast<unsigned long long>(freeBytes / 1024));
        if (ModalMessageBox(text, "Na disku není dost místa", BoxConfirm, MB_YESNO | MB_DEFBUTTON2) != IDYES)
            return false;
    }
    // An existing folder is queried only when warnings are enabled, and then the answer decides.
    if (warnWhenExists && IsExistingFolder(folder)) {
        std::string text =
            "Adresář " + folder + " již existuje.\r\n\r\nChcete přesto do tohoto adresáře instalovat?";
        return ModalMessageBox(text, "Adresář již existuje", BoxConfirm, MB_YESNO) == IDYES;
    }
    return true;
}

bool TestProgramGroup(std::string& group) {
    std::string text = Trim(group);
    std::string tidy;
    // Runs of backslashes collapse to one, and one leading and one trailing backslash are removed:
    // "\\A\\\\B\\" becomes "A\B".
    for (char c : text)
        if (!(c == '\\' && !tidy.empty() && tidy.back() == '\\')) tidy += c;
    if (!tidy.empty() && tidy.front() == '\\') tidy.erase(0, 1);
    if (!tidy.empty() && tidy.back() == '\\') tidy.pop_back();
    group = tidy;
    if (group.empty()) {
        ModalMessageBox("Musíte zadat název skupiny.", "", BoxError, MB_OK);
        return false;
    }
    const std::string forbidden = GroupForbiddenChars();
    // Any byte below a space counts as a control character.
    bool control = std::any_of(group.begin(), group.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
    if (control || group.find_first_of(forbidden) != std::string::npos) {
        ModalMessageBox("Název skupiny nemůže obsahovat žádný z následujících znaků:\r\n\r\n" + ListedChars(forbidden),
                        "", BoxError, MB_OK);
        return false;
    }
    // The group is a folder below the programs folder: "." and ".." would lead elsewhere.
    size_t start = 0;
    // Checks every backslash-separated part: "A\..\B" is rejected because of "..".
    while (start <= group.size()) {
        size_t end = group.find('\\', start);
        if (end == std::string::npos) end = group.size();
        std::string part = group.substr(start, end - start);
        if (part == "." || part == "..") {
            ModalMessageBox("Název skupiny nemůže obsahovat složky \".\" ani \"..\".", "", BoxError, MB_OK);
            return false;
        }
        start = end + 1;
    }
    return true;
}

// --- The wizard ---

TWizard::TWizard(TWizardContext context) : context_(std::move(context)) {
    FinishedLabel = FillMessagePlaceholders("Setup dokončil instalaci [name] na váš počítač.");
    if (data().ShortcutsWanted) FinishedLabel += " Aplikace může být spuštěna pomocí nainstalovaných ikon.";
    // The reboot text from PrepareFinished later replaces this label.
    FinishedLabel += "\r\n\r\nKlikněte na Dokončit k ukončení setupu.";
}

std::string TWizard::expand(const std::string& path) const {
    return context_.ExpandPathVars ? context_.ExpandPathVars(path) : path;
}

std::string TWizard::MegabytesText(uint64_t bytes) {
    constexpr uint64_t MB = 1048576;
    uint64_t whole = bytes / MB;
    uint64_t rest = bytes % MB;
    // Tenths are rounded up. For 1572865 bytes, whole is 1 and rest is 524289, so rest*10 is 5 MB
    // plus 10 bytes, giving 5 + 1 = 6 and "1.6". For 2097151 bytes the tenths reach 10, which
    // carries to "2.0".
    uint64_t tenths = rest * 10 / MB + (rest * 10 % MB != 0 ? 1 : 0);
    if (tenths >= 10) {
        ++whole;
        tenths = 0;
    }
    return std::to_string(whole) + "." + std::to_string(tenths);
}

std::string TWizard::MegabytesText() const {
    // Computed on the first call and cached.
    if (megabytes_.empty()) megabytes_ = MegabytesText(data().TotalPayloadSize);
    return megabytes_;
}

std::string TWizard::FillMessagePlaceholders(const std::string& text) const {
    // The order does not matter, since "[name]" is not a substring of "[name/ver]".
    std::string s = ReplaceSubstrings(text, "[name]", data().Header.ProductTitle);
    s = ReplaceSubstrings(s, "[name/ver]", data().Header.VersionedTitle);
    return ReplaceSubstrings(s, "[mb]", MegabytesText());
}

std::string TWizard::LicenseLabel1() const {
    return "Prosíme čtěte pozorně následující licenční ujednání. K zobrazení celého textu použijte posuvnou lištu "
           "nebo klávesu Page Down.";
}

std::string TWizard::LicenseLabel2() const {
    return FillMessagePlaceholders("Souhlasíte se všemi částmi licenčního ujednání? Pokud zvolíte Ne, instalace se "
                                   "ukončí. Pro instalaci [name] musíte souhlasit s tímto ujednáním.");
}

std::string TWizard::InfoLabel() const {
    return "Před tím než budete pokračovat, čtěte nejprve následující důležitou informaci.";
}

std::string TWizard::InfoClickLabel() const { return "Stiskem Další pokračujte v instalaci."; }

std::string TWizard::DiskSpaceLabel() const {
    return FillMessagePlaceholders("Aplikace vyžaduje nejméně [mb] MB místa na disku.");
}

std::string TWizard::NoIconsCheckCaption() const { return "Nevytvářet žádné ikony"; }

std::string TWizard::ReadyLabel() const {
    // When there is nothing to change, the hint leaves out the Back button.
    bool nothingToChoose = flag(CatalogHeader::SkipFolderPage) &&
                           (!data().ShortcutsWanted || flag(CatalogHeader::SkipGroupPage));
    return FillMessagePlaceholders("Nyní se bude instalovat [name] do vašeho počítače.") + "\r\n\r\n" +
           (nothingToChoose ? "V instalaci pokračujte klikem na Instalovat."
                            : "Pokračujte kliknutím na Instalovat nebo klikněte Zpět ke změně nastavení.");
}

std::string TWizard::ShowReadmeCheckCaption() const { return "Ano, chci vidět soubor README"; }
std::string TWizard::YesRadioCaption() const { return "&Ano, restartovat počítač hned"; }
std::string TWizard::NoRadioCaption() const { return "&Ne, budu počítač restartovat později"; }

std::string TWizard::SelectFolderLabel() const {
    return FillMessagePlaceholders(Format("Zvolte %s kam se má [name] nainstalovat:", FolderWord()));
}

std::string TWizard::IconsLabel() const {
    return Format("Instalace přidá ikony programů do programové skupiny %s.",
                  WindowsIs4() ? "Start Menu" : "Program Manager");
}

std::string TWizard::WelcomeText() const {
    return FillMessagePlaceholders(
        "Vítejte v [name] instalačním programu. Ten nainstaluje [name/ver] na váš počítač.\r\n\r\n"
        "Než budete pokračovat, doporučujeme uzavřít všechny spuštěné aplikace.Předejdete tím možným konfliktům "
        "během procesu instalace.\r\n\r\nDalší pro pokračování, Storno ukončí setup.");
}

const char* TWizard::RebootQuestion() {
    return "K dokončení instalace [name] musí nyní Setup restartovat váš počítač. Chcete nyní provést restart?";
}

const char* TWizard::PageCaption(int page) {
    static const char* const captions[] = {"Vítejte",
                                           "Licenční ujednání",
                                           "Informace",
                                           "Vyberte cílový adresář",
                                           "Vyberte programovou skupinu",
                                           "Instalace je připravena",
                                           "Informace",
                                           "Instalace je dokončena"};
    // Pages outside 0–7 get an empty caption.
    return page >= 0 && page <= 7 ? captions[page] : "";
}

bool TWizard::PageIsSkipped(int page) const {
    switch (page) {
    // Only these four pages can be skipped; a zero byte count or a header flag decides each.
    case wpLicense: return data().Header.LicenseBytes == 0;
    case wpInfoBefore: return data().Header.InfoBeforeBytes == 0;
    case wpSelectDir: return flag(CatalogHeader::SkipFolderPage) || !flag(CatalogHeader::CreateTargetDir);
    case wpSelectProgramGroup: return flag(CatalogHeader::SkipGroupPage) || !data().ShortcutsWanted;
    default: return false;
    }
}

TWizardPageView TWizard::View() const {
    TWizardPageView v;
    const int p = CurrentPageNo;
    // Maps each page to a page of the two notebooks; -1 means the second notebook has no page for
    // it.
    static const int notebook1[] = {0, 1, 2, 0, 0, 0, 3, 0};
    static const int notebook2[] = {0, -1, -1, 1, 2, 3, -1, 4};
    v.Notebook1Page = notebook1[p];
    v.Notebook2Page = notebook2[p];
    v.Caption = PageCaption(p);
    // Back is shown on pages 1–5, and on the finished page only when an info page comes before it.
    v.BackVisible = (p >= 1 && p <= 5) || (p == wpFinished && HasInfoAfter());
    v.CancelVisible = p <= 5;
    v.BackCaption = "< &Zpět";
    if (p == wpLicense) {
        v.NextCaption = "&Ano";
        v.CancelCaption = "&Ne";
    } else {
        v.CancelCaption = "Storno";
        v.NextCaption = p == wpReady ? "&Instalovat" : p == wpFinished ? "&Dokončit" : "&Další >";
    }
    if (p != wpWelcome && p != wpReady && p != wpFinished) v.ClickLabel = "Další pro pokračování, Storno ukončí setup.";
    switch (p) {
    case wpLicense: v.Focus = TWizardFocus::LicenseMemo; break;
    case wpInfoBefore: v.Focus = TWizardFocus::InfoBeforeMemo; break;
    case wpSelectDir: v.Focus = TWizardFocus::DirEdit; break;
    case wpSelectProgramGroup: v.Focus = NoIconsCheck ? TWizardFocus::NoIconsCheck : TWizardFocus::GroupEdit; break;
    case wpInfoAfter: v.Focus = TWizardFocus::InfoAfterMemo; break;
    case wpFinished:
        if (ShowReadmeCheckVisible) v.Focus = TWizardFocus::ShowReadmeCheck;
        else if (RadiosVisible && YesRadio) v.Focus = TWizardFocus::YesRadio;
        else if (RadiosVisible && NoRadio) v.Focus = TWizardFocus::NoRadio;
        break;
    default: break;
    }
    return v;
}

// moveDirList returns whether the folder list reached the folder. It is tried first on the current
// drive's root and then on the system drive's root.
void TWizard::FormShow(const std::function<bool(const std::string&)>& moveDirList) {
    const CatalogHeader& h = data().Header;
    if (flag(CatalogHeader::CreateTargetDir)) {
        if (moveDirList) {
            std::string current = winsys::GetCurrentDirectory();
            if (current.size() >= 2) moveDirList(current.substr(0, 2) + "\\");
            std::string systemDrive = ReadEnvironmentVar("SystemDrive");
            if (systemDrive.size() < 2) systemDrive = WindowsFolder();
            if (systemDrive.size() >= 2) moveDirList(systemDrive.substr(0, 2) + "\\");
        }
        std::string expanded = expand(h.DefaultTargetDir);
        if (moveDirList) {
            std::string p = ParentFolder(expanded);
            // Walks up until a folder is reached. For "C:\Program Files\Zuv" it tries "C:\Program
            // Files" and then "C:\"; the parent of "C:\" is the same length, which ends the loop.
            while (p.size() >= 3 && !moveDirList(p)) {
                std::string shorter = ParentFolder(p);
                if (shorter.empty() || shorter.size() >= p.size()) break;
                p = shorter;
            }
        }
        DirEdit = expanded;
        // A folder override counts only when the folder page is shown.
        if (!context_.DirOverride.empty() && !flag(CatalogHeader::SkipFolderPage)) {
            if (moveDirList) {
                moveDirList(ParentFolder(context_.DirOverride));
                moveDirList(context_.DirOverride);
            }
            DirEdit = context_.DirOverride;
        }
    } else {
        DirEdit = WindowsFolder();
    }
    // Likewise, a group override counts only when the group page is shown.
    GroupEdit = !context_.GroupOverride.empty() && !flag(CatalogHeader::SkipGroupPage) ? context_.GroupOverride
                                                                                       : h.DefaultMenuGroup;
    NoIconsCheckVisible = flag(CatalogHeader::OfferNoShortcuts);
    CurrentPageNo = wpWelcome;
    LoadExistingGroups();
}

void TWizard::LoadExistingGroups() {
    // Errors are swallowed, so the list can be empty or partial. It is always sorted.
    GroupList.clear();
    try {
        if (ExplorerShell()) {
            std::string folder = context_.CommonProgramsFolder ? context_.CommonProgramsFolder() : std::string();
            if (!folder.empty())
                for (const auto& f : winsys::FindFiles(WithTrailingBackslash(folder) + "*.*"))
                    if ((f.attributes & winsys::FILE_ATTRIBUTE_DIRECTORY) && f.name != "." && f.name != "..")
                        GroupList.push_back(f.name);
        } else {
            TDDE dde;
            winsys::HSZ progman = dde.MakeStringHandle("PROGMAN");
            winsys::HSZ item = dde.MakeStringHandle("GROUPS");
            try {
                winsys::HCONV conv = dde.OpenConversation(progman, progman);
                winsys::HDDEDATA handle = 0;
                const uint8_t* bytes = nullptr;
                DWORD size = 0;
                try {
                    dde.FetchData(conv, item, winsys::CF_TEXT, handle, bytes, size);
                    std::string text(reinterpret_cast<const char*>(bytes), size);
                    dde.ReleaseData(handle);
                    // The text is cut at the first NUL and split on line feeds; carriage returns
                    // and empty lines are dropped.
                    text = text.substr(0, text.find('\0'));
                    size_t start = 0;
                    while (start < text.size()) {
                        size_t end = text.find('\n', start);
                        if (end == std::string::npos) end = text.size();
                        std::string line = text.substr(start, end - start);
                        if (!line.empty() && line.back() == '\r') line.pop_back();
                        if (!line.empty()) GroupList.push_back(line);
                        start = end + 1;
                    }
                } catch (...) {
                }
                // The conversation closes even when fetching failed, and both string handles are
                // dropped in every case.
                dde.CloseConversation(conv);
            } catch (...) {
            }
            dde.DropStringHandle(item);
            dde.DropStringHandle(progman);
        }
    } catch (...) {
    }
    // The list is sorted case-insensitively, so GroupIndexOf can match names in any case.
    std::sort(GroupList.begin(), GroupList.end(),
              [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
}

bool TWizard::FolderTest() {
    return TestInstallFolder(DirEdit, data().TotalPayloadSize, !flag(CatalogHeader::NoFolderExistsWarning));
}

bool TWizard::GroupTest() {
    if (NoIconsCheck) return true;
    return TestProgramGroup(GroupEdit);
}

// Input tests keep the user on the folder and group pages. Ready and Finished end the wizard,
// marking it as closing so FormCloseQuery lets it close.
TWizard::TNextResult TWizard::NextButtonClick(const std::function<void()>& close) {
    if (CurrentPageNo == wpSelectDir && !FolderTest()) return TNextResult::Stayed;
    if (CurrentPageNo == wpSelectProgramGroup && !GroupTest()) return TNextResult::Stayed;
    if (CurrentPageNo == wpReady || CurrentPageNo == wpFinished) {
        HiddenMark = true;
        Closing = true;
        if (close) close();
        if (context_.PostStepMessage) context_.PostStepMessage();
        return TNextResult::Ended;
    }
    // Moves forward past skipped pages but stops at wpFinished. Info-after is never skipped, so
    // leaving Ready always ends instead.
    do ++CurrentPageNo;
    while (CurrentPageNo < wpFinished && PageIsSkipped(CurrentPageNo));
    return TNextResult::Moved;
}

bool TWizard::BackButtonClick() {
    if (CurrentPageNo == wpWelcome) return false;
    // Moves back past skipped pages but never below wpWelcome.
    do --CurrentPageNo;
    while (CurrentPageNo > wpWelcome && PageIsSkipped(CurrentPageNo));
    return true;
}

bool TWizard::FormCloseQuery() {
    // A wizard that is ending closes at once. Otherwise CloseBackground decides if set, and the
    // quit question decides if not.
    if (Closing) return true;
    return context_.CloseBackground ? context_.CloseBackground() : ConfirmQuit();
}

void TWizard::DirListChange(const std::string& folder) {
    const std::string& stored = data().Header.DefaultTargetDir;
    size_t slash = stored.find_last_of('\\');
    // Appends the last part of the default folder: "D:\Apps" with "{pf}\Zuv" gives "D:\Apps\Zuv".
    // A default without a backslash is appended whole.
    DirEdit = WithTrailingBackslash(folder) + (slash == std::string::npos ? stored : stored.substr(slash + 1));
}

int TWizard::GroupIndexOf(const std::string& text) const {
    for (size_t i = 0; i < GroupList.size(); ++i)
        if (CompareNoCase(GroupList[i], text) == 0) return static_cast<int>(i);
    return -1;
}

void TWizard::PrepareFinished(bool rebootNeeded, bool readmeToShow) {
    // A reboot replaces the readme check with the Yes/No radios and selects Yes.
    RadiosVisible = rebootNeeded;
    ShowReadmeCheckVisible = !rebootNeeded && readmeToShow;
    if (rebootNeeded) {
        FinishedLabel = FillMessagePlaceholders(RebootQuestion());
        YesRadio = true;
        NoRadio = false;
    }
    // The flags are cleared so a later close asks again.
    CurrentPageNo = HasInfoAfter() ? wpInfoAfter : wpFinished;
    HiddenMark = false;
    Closing = false;
}

}  // namespace zuv::setup
