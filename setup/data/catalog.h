#pragma once
// The setup data: the catalog "SETUP.0" (signature, header, texts and item records, each a
// stored block) and the part files "SETUP.%d" holding the files' zlib streams, possibly over
// several disks. All integers are little-endian.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "setup/data/storedblock.h"

namespace zuv::setup {

// Signatures: 8 or 4 bytes compared byte for byte.
inline const std::string CatalogSignature{"q111-32\x1a", 8};
inline const std::string LogSignature{"r111-32\x1a", 8};
inline const std::string DataMark{"zlb\x1a", 4};
inline const std::string PartSignature{"qdska32\x1a", 8};

constexpr int32_t PartFileHeaderSize = 12;

struct CatalogHeader {
    static constexpr int StringCount = 6;
    static constexpr int FixedSize = 62;
    // HeaderFlags (bit 0 carries no meaning)
    static constexpr uint8_t MakeUninstaller = 1 << 1;
    static constexpr uint8_t CreateTargetDir = 1 << 2;
    static constexpr uint8_t SkipFolderPage = 1 << 3;
    static constexpr uint8_t NoFolderExistsWarning = 1 << 4;
    static constexpr uint8_t SkipGroupPage = 1 << 5;
    static constexpr uint8_t OfferNoShortcuts = 1 << 6;
    static constexpr uint8_t RebootAfter = 1 << 7;
    // HeaderFlags2
    static constexpr uint8_t PlainBackdrop = 1 << 0;
    static constexpr uint8_t ForceUninstallShortcut = 1 << 1;
    static constexpr uint8_t ReplaceUninstallKeys = 1 << 2;

    std::string ProductTitle, VersionedTitle, NoticeText, DefaultTargetDir, DefaultMenuGroup,
        UninstallShortcutName;
    int32_t FolderItemCount = 0, FileItemCount = 0, ShortcutItemCount = 0, IniItemCount = 0,
            RegistryItemCount = 0, PreRemovalCount = 0, UninstallRemovalCount = 0,
            AfterLaunchCount = 0, UninstallLaunchCount = 0;
    int32_t LicenseBytes = 0, InfoBeforeBytes = 0, InfoAfterBytes = 0;
    uint32_t WindowsFloor = 0, WindowsCeiling = 0;
    int32_t BackdropColor = 0;
    uint8_t HeaderFlags = 0, HeaderFlags2 = 0;

    bool operator==(const CatalogHeader&) const = default;
};

struct FolderItem {
    static constexpr int StringCount = 1;
    static constexpr int FixedSize = 9;
    static constexpr uint8_t KeepOnUninstall = 1 << 0;
    static constexpr uint8_t RemoveAfterInstall = 1 << 1;
    static constexpr uint8_t AlwaysRemoveOnUninstall = 1 << 2;

    std::string FolderPath;
    uint32_t WindowsFloor = 0, WindowsCeiling = 0;
    uint8_t FolderFlags = 0;

    bool operator==(const FolderItem&) const = default;
};

struct FileItem {
    static constexpr int StringCount = 2;
    static constexpr int FixedSize = 43;
    // OverwriteRule
    static constexpr uint8_t AskIfExistingNewer = 0;
    static constexpr uint8_t OnlyIfMissing = 1;
    static constexpr uint8_t IgnoreVersions = 2;
    static constexpr uint8_t KeepNewerSilently = 3;
    // FileFlags
    static constexpr uint8_t AskBeforeOverwrite = 1 << 0;
    static constexpr uint8_t KeepOnUninstall = 1 << 1;
    static constexpr uint8_t ReplaceAtReboot = 1 << 2;
    static constexpr uint8_t RemoveAfterInstall = 1 << 3;
    static constexpr uint8_t SelfRegister = 1 << 4;
    static constexpr uint8_t SharedCounted = 1 << 5;
    static constexpr uint8_t ReadmeToShow = 1 << 6;
    static constexpr uint8_t IsUninstaller = 1 << 7;
    // FileFlags2
    static constexpr uint8_t CompareStamps = 1 << 0;
    static constexpr uint8_t FontOption = 1 << 1;
    static constexpr uint8_t VersionKnown = 1 << 2;

    std::string TargetName, FontTitle;
    uint32_t WindowsFloor = 0, WindowsCeiling = 0;
    uint64_t StampTime = 0;  // FILETIME, local time
    uint32_t VersionHigh = 0, VersionLow = 0;
    uint32_t PlainSize = 0, PackedSize = 0, PlainSum = 1;
    uint32_t ExtraAttributes = 0;
    uint8_t OverwriteRule = AskIfExistingNewer;
    uint8_t FileFlags = 0, FileFlags2 = 0;

    bool operator==(const FileItem&) const = default;
};

struct FileSpanItem {
    static constexpr int FixedSize = 12;
    int32_t StartDisk = 1, EndDisk = 1, DataOffset = 0;

    bool operator==(const FileSpanItem&) const = default;
};

struct ShortcutItem {
    static constexpr int StringCount = 5;
    static constexpr int FixedSize = 13;
    static constexpr uint8_t KeepOnUninstall = 1 << 0;
    static constexpr uint8_t StartMinimized = 1 << 1;
    static constexpr uint8_t OnlyIfTargetExists = 1 << 2;

    std::string ShortcutPath, TargetFile, Arguments, StartFolder, IconFile;
    uint32_t WindowsFloor = 0, WindowsCeiling = 0;
    int32_t IconNumber = 0;
    uint8_t ShortcutFlags = 0;

    bool operator==(const ShortcutItem&) const = default;
};

struct IniValueItem {
    static constexpr int StringCount = 4;
    static constexpr int FixedSize = 9;
    static constexpr uint8_t OnlyIfKeyMissing = 1 << 0;
    static constexpr uint8_t DeleteEntryOnUninstall = 1 << 1;
    static constexpr uint8_t DeleteSectionOnUninstall = 1 << 2;
    static constexpr uint8_t DeleteSectionIfEmptyOnUninstall = 1 << 3;
    static constexpr uint8_t WritesValue = 1 << 4;

    std::string IniFile, IniSection, IniKey, IniValue;
    uint32_t WindowsFloor = 0, WindowsCeiling = 0;
    uint8_t IniFlags = 0;

    bool operator==(const IniValueItem&) const = default;
};

struct RegistryItem {
    static constexpr int StringCount = 3;
    static constexpr int FixedSize = 14;
    // DataKind
    static constexpr uint8_t KeyOnly = 0;
    static constexpr uint8_t KindString = 1;
    static constexpr uint8_t KindExpandString = 2;
    static constexpr uint8_t KindDword = 3;
    static constexpr uint8_t KindBinary = 4;
    // RegFlags
    static constexpr uint8_t OnlyIfValueMissing = 1 << 0;
    static constexpr uint8_t DeleteValueOnUninstall = 1 << 1;
    static constexpr uint8_t ClearValueOnUninstall = 1 << 2;
    static constexpr uint8_t DeleteKeyOnUninstall = 1 << 3;
    static constexpr uint8_t DeleteKeyIfEmptyOnUninstall = 1 << 4;

    std::string KeyPath, RegEntryName, RegEntryData;
    uint32_t WindowsFloor = 0, WindowsCeiling = 0;
    int32_t RootHive = 0;
    uint8_t DataKind = KeyOnly;
    uint8_t RegFlags = 0;

    bool operator==(const RegistryItem&) const = default;
};

struct RemovalItem {
    static constexpr int StringCount = 1;
    static constexpr int FixedSize = 9;
    static constexpr uint8_t FilesOnly = 0;
    static constexpr uint8_t FilesAndSubfolders = 1;
    static constexpr uint8_t FolderIfEmpty = 2;

    std::string RemovalPath;
    uint32_t WindowsFloor = 0, WindowsCeiling = 0;
    uint8_t RemovalKind = FilesOnly;

    bool operator==(const RemovalItem&) const = default;
};

struct LaunchItem {
    static constexpr int StringCount = 3;
    static constexpr int FixedSize = 9;
    static constexpr uint8_t DontWait = 1 << 0;

    std::string ProgramFile, Arguments, StartFolder;
    uint32_t WindowsFloor = 0, WindowsCeiling = 0;
    uint8_t LaunchFlags = 0;

    bool operator==(const LaunchItem&) const = default;
};

// What the catalog holds after reading, with the lists in catalog order.
struct TSetupData {
    CatalogHeader Header;
    std::string LicenseBody, InfoBeforeBody, InfoAfterBody;
    std::vector<FolderItem> FolderItems;
    std::vector<FileItem> FileItems;
    std::vector<FileSpanItem> FileSpanItems;
    std::vector<ShortcutItem> ShortcutItems;
    std::vector<IniValueItem> IniValueItems;
    std::vector<RegistryItem> RegistryItems;
    std::vector<RemovalItem> PreInstallRemovals, UninstallRemovals;
    std::vector<LaunchItem> AfterInstallLaunches, UninstallLaunches;
    uint64_t TotalPayloadSize = 0;
    bool RebootNeeded = false;
    bool ShortcutsWanted = false;
};

// One record block: the strings and the fixed part, unpacked.
struct TItemRecord {
    std::vector<std::string> Strings;
    std::string Fixed;
};

// Reads one record block with stringCount strings and a fixed part of fixedSize bytes.
// Raises EZlibDataError for a damaged block or one whose strings or fixed part do not fill it
// exactly.
TItemRecord ReadItemRecord(winsys::TWinFile& file, int stringCount, int fixedSize);

// 0 allowed, 1 not on this platform, 2 this Windows is too old, 3 this Windows is too new.
int CheckWindowsRange(uint32_t floor, uint32_t ceiling);
// "%d.%.*d" of a version word (4.0, 3.51, 4.1).
std::string FormatWindowsVersion(uint16_t word);

// Where the catalog is read from: "SETUP.0" in sourceFolder, or a loader file at an offset.
struct TCatalogSource {
    std::string SourceFolder;  // Windows path, without a trailing backslash unless a root
    std::string LoaderFile;    // Windows path; empty outside loader mode
    int32_t CatalogOffset = 0;
};

// Reads and checks the setup data. A missing catalog, a wrong signature, a Windows version out
// of range and damaged blocks stop the start-up (StopStartup: the critical box, then the silent
// abort); other failures (input/output errors, EZlibInternalError) pass on.
TSetupData ReadSetupData(const TCatalogSource& source);

// Raised for damaged file data: "Zdrojový soubor je porušen".
[[noreturn]] void RaiseSourceDamaged();
extern const char* const SourceDamagedText;

// The part files of one installation run.
struct TPartFiles {
    std::string SourceFolder;     // Windows path
    std::string LastDiskFolder;   // Windows path; set to SourceFolder when file placement starts
    // Asks for disk n (file name, proposed folder in/out); false when cancelled. Without a
    // prompt installed, a missing part file counts as a cancelled prompt.
    std::function<bool(int disk, const std::string& fileName, std::string& folder)> AskForDisk;
};

// The path of disk n's part file, asking for the disk when it is nowhere else; a cancelled
// prompt aborts silently.
std::string LocatePartFile(TPartFiles& parts, int disk);
// Checks the header of the part file just opened (signature and size).
void VerifyPartFileHeader(winsys::TWinFile& file);

// State of one file's packed bytes across part files.
struct TSpanState {
    TPartFiles* Parts = nullptr;
    winsys::TWinFile* File = nullptr;  // the open part file, positioned in the stream
    int32_t Disk = 1;
    int32_t EndDisk = 1;
    int64_t BytesLeft = 0;
    // Called with each delivered count (the progress gauge and the user's events).
    std::function<void(int32_t)> OnProgress;
};

// The read procedure that pulls a file's packed bytes across the part files (context: TSpanState).
int32_t PartFileRead(uint8_t* buffer, int32_t wanted, void* spanState);

}  // namespace zuv::setup
