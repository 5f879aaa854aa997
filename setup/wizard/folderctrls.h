#pragma once
// The logic of the installer's own controls, without their windows: the drive list over the
// drive table, the folder tree of one folder, the shortening of a path to a width, and the
// figures of the progress gauge.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zuv::setup {

// --- Drive list ---
enum class TNewTextCase { tcLowerCase, tcUpperCase };
enum TDriveImage { diFloppy = 0, diHard = 1, diNetwork = 2, diCdRom = 3, diRam = 4 };

struct TDriveItem {
    char Letter = 'c';  // in the case the list shows
    std::string Text;
    TDriveImage Image = diHard;
};

// The drives of the drive table in letter order, with texts and images. Volume labels are read
// without any system dialog; a drive without its medium shows its letter and ":" only.
std::vector<TDriveItem> FillDrives(TNewTextCase textCase);

// --- Folder tree ---
enum TFolderImage { fiClosed = 0, fiOpen = 1, fiCurrent = 2 };

struct TFolderItem {
    std::string Name;  // "C:\" for the root
    TFolderImage Image = fiClosed;
};

// The folder list's contents: the drive root, each folder down to the current one, then the
// current folder's subfolders, sorted.
class TFolderTree {
public:
    const std::string& Directory() const { return directory_; }
    const std::vector<TFolderItem>& Items() const { return items_; }
    bool PreservesCase() const { return preservesCase_; }
    bool CaseSensitive() const { return caseSensitive_; }

    // Fills the items for the current folder; empty when its volume cannot be asked.
    void FillTree();
    // The item of the current folder, or -1.
    int CurrentIndex() const;
    // The folder an item stands for.
    std::string PathOfItem(int index) const;
    // The left indent of an item's image in pixels.
    int IndentOf(int index) const;
    // The name as the list shows it (case of the volume).
    std::string DisplayName(int index) const;
    // Goes to a folder (relative to the current one; a trailing file name or mask is dropped).
    // Raises the input/output error when the folder does not exist. Answers whether it moved.
    bool GoToFolder(const std::string& path);
    // Goes to the drive's current folder (its root at first). Answers whether it moved.
    bool SelectDrive(char letter);

private:
    std::string directory_;
    std::vector<TFolderItem> items_;
    bool preservesCase_ = true, caseSensitive_ = false;
    std::map<char, std::string> driveFolders_;  // last folder per drive (upper-case letter)
};

// --- Path label ---
// Shortens a path from the left until fits accepts it ("C:\...\Application\file.exe").
std::string ShortenPath(const std::string& path, const std::function<bool(const std::string&)>& fits);

// --- Progress gauge ---
// The system's MulDiv: a × b / c rounded, empty when c is 0 or the result leaves 32 bits.
std::optional<int32_t> MulDiv(int32_t a, int32_t b, int32_t c);

struct TGaugeValues {
    int32_t MinValue = 0, MaxValue = 100, Progress = 0;

    // Setters answer whether the value changed (the control then repaints). MinValue above
    // MaxValue and MaxValue below MinValue raise "Value must be between %d and %d".
    bool SetMinValue(int32_t value);
    bool SetMaxValue(int32_t value);
    bool SetProgress(int32_t value);

    // "50 %", "0 %" when MinValue equals MaxValue, "?" when it cannot be computed.
    std::string Text() const;
    // Width of the bar in an inner area of the given width.
    int32_t BarWidth(int32_t innerWidth) const;
};

}  // namespace zuv::setup
