/*
 * Computes what the installer's drive list, folder list, path label and progress gauge show,
 * through winsys calls and strings only. FillDrives reads the drive mask and each drive's type and
 * label. TFolderTree keeps the current folder, rebuilds its items through FillTree each time
 * GoToFolder moves, remembers the last folder per drive for SelectDrive, and answers paths,
 * indents and display names per item. ShortenPath trims a path until the caller's measure accepts
 * it, and the TGaugeValues setters keep Progress between MinValue and MaxValue, which Text and
 * BarWidth turn into a percentage and a width through MulDiv.
 */
#include "setup/wizard/folderctrls.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "setup/helpers/syshelpers.h"
#include "setup/winsys/files.h"
#include "setup/winsys/winpaths.h"

namespace zuv::setup {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

char UpperLetter(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Compares after lowering both names, so "apps" and "Apps" are equal and their order comes from
// the stable-free std::sort.
bool LessNoCase(const std::string& a, const std::string& b) { return Lower(a) < Lower(b); }

}  // namespace

// --- Drive list ---

std::vector<TDriveItem> FillDrives(TNewTextCase textCase) {
    std::vector<TDriveItem> items;
    const DWORD mask = winsys::GetLogicalDrives();
    const bool upper = textCase == TNewTextCase::tcUpperCase;
    // Bit i of the mask stands for drive letter 'A' + i, so only the 26 lowest bits are read.
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (1u << i))) continue;
        const char letter = static_cast<char>('A' + i);
        const std::string root = std::string(1, letter) + ":\\";
        TDriveItem item;
        item.Letter = upper ? letter : static_cast<char>(std::tolower(letter));
        std::string label;
        DWORD flags = 0;
        std::string name;
        const unsigned type = winsys::GetDriveTypeA(root);
        if (type == winsys::DRIVE_REMOVABLE) {
            item.Image = diFloppy;
        } else if (type == winsys::DRIVE_REMOTE) {
            item.Image = diNetwork;
            // The volume label replaces name only when WNetGetConnectionA answers false and the
            // label can be read.
            if (!winsys::WNetGetConnectionA(root.substr(0, 2), name) &&
                winsys::GetVolumeInformationA(root, label, flags))
                name = label;
        } else {
            item.Image = type == winsys::DRIVE_CDROM ? diCdRom : type == winsys::DRIVE_RAMDISK ? diRam : diHard;
            if (winsys::GetVolumeInformationA(root, label, flags)) name = label;
        }
        item.Text = std::string(1, item.Letter) + ":";
        // Floppies show only the letter and colon, such as "a:"; a hard drive C labelled "System"
        // in lower case shows "c: system".
        if (item.Image != diFloppy) item.Text += " " + (upper ? Upper(name) : Lower(name));
        items.push_back(item);
    }
    return items;
}

// --- Folder tree ---

void TFolderTree::FillTree() {
    items_.clear();
    // Anything shorter than a root such as "C:\" leaves the list empty.
    if (directory_.size() < 3) return;
    std::string label;
    DWORD flags = 0;
    if (!winsys::GetVolumeInformationA(directory_.substr(0, 3), label, flags)) return;
    caseSensitive_ = (flags & winsys::FS_CASE_SENSITIVE) != 0;
    // A case-sensitive volume also counts as preserving case.
    preservesCase_ = (flags & (winsys::FS_CASE_IS_PRESERVED | winsys::FS_CASE_SENSITIVE)) != 0;

    // The root comes first, then each part of the path: "C:\Program Files\App" gives "C:\",
    // "Program Files" and "App", all open.
    items_.push_back({directory_.substr(0, 3), fiOpen});
    size_t start = 3;
    while (start < directory_.size()) {
        size_t end = directory_.find('\\', start);
        if (end == std::string::npos) end = directory_.size();
        items_.push_back({directory_.substr(start, end - start), fiOpen});
        start = end + 1;
    }
    // The root was pushed above, so there is always a last item; for "C:\" the root itself becomes
    // the current one.
    items_.back().Image = fiCurrent;

    std::vector<std::string> subfolders;
    for (const auto& f : winsys::FindFiles(WithTrailingBackslash(directory_) + "*.*"))
        if ((f.attributes & winsys::FILE_ATTRIBUTE_DIRECTORY) && f.name != "." && f.name != "..")
            subfolders.push_back(f.name);
    // Case-sensitive volumes sort by plain byte order, the rest ignore case.
    if (caseSensitive_) std::sort(subfolders.begin(), subfolders.end());
    else std::sort(subfolders.begin(), subfolders.end(), LessNoCase);
    for (const auto& name : subfolders) items_.push_back({name, fiClosed});
}

int TFolderTree::CurrentIndex() const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Image == fiCurrent) return static_cast<int>(i);
    // -1 only when the list is empty, that is when FillTree could not read the volume.
    return -1;
}

std::string TFolderTree::PathOfItem(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return {};
    if (index == 0) return directory_.substr(0, 2) + "\\";
    const TFolderItem& item = items_[index];
    // A subfolder is the current folder plus its name, such as "C:\App\Data" under "C:\App".
    if (item.Image == fiClosed) return WithTrailingBackslash(directory_) + item.Name;
    if (item.Image == fiCurrent) return directory_;
    std::string path = directory_.substr(0, 2);
    // An open ancestor is rebuilt by joining the names after the root: index 1 of "C:\Program
    // Files\App" gives "C:\Program Files".
    for (int i = 1; i <= index; ++i) path += "\\" + items_[i].Name;
    return path;
}

int TFolderTree::IndentOf(int index) const {
    if (index < 0 || index >= static_cast<int>(items_.size())) return 0;
    // Ancestors step 4 pixels per level (root 4, next 8); subfolders sit one step past the current
    // folder: under "C:\Program Files\App" the three backslashes of "C:\Program Files\App\" give
    // 16, after the current item's 12.
    if (items_[index].Image != fiClosed) return 4 * index + 4;
    const std::string withSlash = WithTrailingBackslash(directory_);
    const int depth = static_cast<int>(std::count(withSlash.begin(), withSlash.end(), '\\'));
    return 4 * depth + 4;
}

std::string TFolderTree::DisplayName(int index) const {
    const std::string& name = items_.at(index).Name;
    // On a case-preserving volume a name is kept as it is unless it is all upper case; "WINDOWS"
    // then shows as "windows" on a volume that ignores case, while "Program Files" and "C:\" stay
    // unchanged.
    if (preservesCase_ && (name.back() == '\\' || Upper(name) != name)) return name;
    return caseSensitive_ ? name : Lower(name);
}

bool TFolderTree::GoToFolder(const std::string& rawPath) {
    std::string path = rawPath;
    if (path.empty()) return false;
    for (char& c : path)
        if (c == '/') c = '\\';
    const bool hasDrive = path.size() >= 2 && path[1] == ':';
    if (!hasDrive) {
        const std::string base = directory_.empty() ? winsys::GetCurrentDirectory() : directory_;
        // A path starting with a backslash takes the drive of the base ("\Temp" under "C:\App"
        // gives "C:\Temp"); any other relative path is appended to the base.
        path = path[0] == '\\' ? base.substr(0, 2) + path : WithTrailingBackslash(base) + path;
    } else if (path.size() == 2) {
        // A drive alone is that drive's current folder.
        auto it = driveFolders_.find(UpperLetter(path[0]));
        // A bare drive goes to its remembered folder, or to its root when none was remembered.
        path = it != driveFolders_.end() ? it->second : path + "\\";
    }
    std::string full;
    winsys::DWORD error = winsys::ERROR_PATH_NOT_FOUND;
    // A path the system cannot resolve raises with the system's error code, ERROR_PATH_NOT_FOUND
    // when none is reported.
    if (!winsys::FullPathName(path, full, &error)) throw EInOutError(static_cast<int>(error));
    // A last part that is an existing file or a wildcard pattern is no folder.
    if (full.size() > 3) {
        const std::string last = full.substr(full.find_last_of('\\') + 1);
        const winsys::DWORD attrs = winsys::GetFileAttributesA(full);
        const bool file = attrs != winsys::INVALID_FILE_ATTRIBUTES && !(attrs & winsys::FILE_ATTRIBUTE_DIRECTORY);
        // "C:\App\setup.exe" becomes "C:\App", and "C:\*.*" becomes "C:", which the next line
        // turns back into "C:\".
        if (file || last.find_first_of("*?") != std::string::npos) full = full.substr(0, full.find_last_of('\\'));
        if (full.size() == 2) full += "\\";
    }
    full = StripBackslashKeepRoot(full);
    // Going to the folder already shown answers false and keeps the current items.
    if (full == directory_) return false;
    const winsys::DWORD attrs = winsys::GetFileAttributesA(full);
    if (attrs == winsys::INVALID_FILE_ATTRIBUTES || !(attrs & winsys::FILE_ATTRIBUTE_DIRECTORY))
        throw EInOutError(static_cast<int>(winsys::ERROR_PATH_NOT_FOUND));
    directory_ = full;
    // The remembered folder is keyed by the upper-case letter, matching SelectDrive and the lookup
    // above.
    driveFolders_[UpperLetter(full[0])] = full;
    FillTree();
    return true;
}

bool TFolderTree::SelectDrive(char letter) {
    letter = UpperLetter(letter);
    // Choosing the drive already shown does nothing and answers false.
    if (!directory_.empty() && UpperLetter(directory_[0]) == letter) return false;
    return GoToFolder(std::string(1, letter) + ":");
}

// --- Path label ---

std::string ShortenPath(const std::string& path, const std::function<bool(const std::string&)>& fits) {
    size_t slash = path.find_last_of('\\');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string drive;
    if (dir.size() >= 2 && dir[1] == ':') {
        drive = dir.substr(0, 2);
        // "C:\Program Files\App\file.exe" splits into drive "C:", dir "\Program Files\App\" and
        // name "file.exe".
        dir.erase(0, 2);
    }
    std::string result = path;
    // Each round drops one folder: "C:\...\App\file.exe", then "C:\...\file.exe", then
    // "...\file.exe", then "file.exe", stopping as soon as fits accepts a result or nothing is
    // left to drop.
    while ((!dir.empty() || !drive.empty()) && !fits(result)) {
        if (dir == "\\...\\") {
            drive.clear();
            dir = "...\\";
        } else if (dir.empty()) {
            // With no folders left, a drive such as "C:" in "C:file" is all that can still be
            // dropped.
            drive.clear();
        } else {
            // Drop the first folder after any "...\" already put in front.
            const bool rooted = dir[0] == '\\';
            if (rooted) dir.erase(0, 1);
            if (dir.compare(0, 4, "...\\") == 0) dir.erase(0, 4);
            size_t p = dir.find('\\');
            dir = p == std::string::npos ? std::string() : "...\\" + dir.substr(p + 1);
            if (rooted) dir = "\\" + dir;
        }
        result = drive + dir + name;
    }
    return result;
}

// --- Progress gauge ---

std::optional<int32_t> MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return std::nullopt;
    const int64_t product = static_cast<int64_t>(a) * b;
    // Half the divisor is added to the magnitude for rounding: MulDiv(100, 2, 3) gives (200 + 1) /
    // 3 = 67 and MulDiv(-5, 1, 2) gives -3.
    const int64_t half = (c > 0 ? c : -static_cast<int64_t>(c)) / 2;
    // Rounded half away from zero, as the system does.
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c > 0 ? c : -static_cast<int64_t>(c));
    const int64_t result = negative ? -magnitude : magnitude;
    // The product is taken in 64 bits, so only the final quotient can leave the 32-bit range.
    if (result > INT32_MAX || result < INT32_MIN) return std::nullopt;
    return static_cast<int32_t>(result);
}

namespace {

[[noreturn]] void RaiseOutOfRange(int32_t low, int32_t high) {
    throw Exception(Format("Value must be between %d and %d", low, high));
}

}  // namespace

bool TGaugeValues::SetMinValue(int32_t value) {
    if (value == MinValue) return false;
    // A minimum above MaxValue raises and changes nothing; a minimum equal to MaxValue is allowed
    // and gives a zero span.
    if (value > MaxValue) RaiseOutOfRange(-2147483647, MaxValue - 1);
    MinValue = value;
    // Progress is pulled into the new range, so with MinValue 50 a Progress of 20 becomes 50.
    Progress = std::clamp(Progress, MinValue, MaxValue);
    return true;
}

bool TGaugeValues::SetMaxValue(int32_t value) {
    if (value == MaxValue) return false;
    if (value < MinValue) RaiseOutOfRange(MinValue + 1, 2147483647);
    MaxValue = value;
    Progress = std::clamp(Progress, MinValue, MaxValue);
    return true;
}

bool TGaugeValues::SetProgress(int32_t value) {
    // The request is clamped before the comparison: with Progress already 100 and MaxValue 100,
    // SetProgress(150) answers false.
    value = std::clamp(value, MinValue, MaxValue);
    if (value == Progress) return false;
    Progress = value;
    return true;
}

namespace {

// Progress − MinValue and MaxValue − MinValue, when both fit in 32 bits.
bool Spans(const TGaugeValues& g, int32_t& done, int32_t& range) {
    const int64_t d = static_cast<int64_t>(g.Progress) - g.MinValue;
    const int64_t r = static_cast<int64_t>(g.MaxValue) - g.MinValue;
    // A span wider than 32 bits, such as MinValue -2000000000 and MaxValue 2000000000, gives up,
    // which shows "?" and a zero-width bar.
    if (r > INT32_MAX || d > INT32_MAX) return false;
    done = static_cast<int32_t>(d);
    range = static_cast<int32_t>(r);
    return true;
}

}  // namespace

std::string TGaugeValues::Text() const {
    // A zero span is answered before any division.
    if (MinValue == MaxValue) return "0 %";
    int32_t done = 0, range = 0;
    if (!Spans(*this, done, range)) return "?";
    // With MinValue 0, MaxValue 200 and Progress 50, (5000 + 100) / 200 gives "25 %".
    auto percent = MulDiv(100, done, range);
    return percent ? std::to_string(*percent) + " %" : "?";
}

int32_t TGaugeValues::BarWidth(int32_t innerWidth) const {
    if (MinValue == MaxValue) return 0;
    int32_t done = 0, range = 0;
    if (!Spans(*this, done, range)) return 0;
    // With the same values and an inner width of 300 the bar is (15000 + 100) / 200 = 75 pixels;
    // any failure gives 0.
    return MulDiv(innerWidth, done, range).value_or(0);
}

}  // namespace zuv::setup
