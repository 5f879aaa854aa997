#pragma once
// Writes setup data: the catalog "SETUP.0" with its header, texts and item records as stored
// blocks (packed or raw), and the part files "SETUP.%d" holding each file's data mark and zlib
// stream, spread over disks of a given size.
#include <cstdint>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "setup/data/catalog.h"

namespace zuv::mksetup {

class EDescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A zlib stream of the bytes (best compression).
std::string Deflate(const std::string& plain);
// A stored block: header and zlib stream, or header and raw bytes (packed size -1).
std::string EncodeStoredBlock(const std::string& plain, bool packed);

// Record payloads: strings (u32 count + bytes) followed by the fixed part.
std::string EncodeRecord(const setup::CatalogHeader& h);
std::string EncodeRecord(const setup::FolderItem& r);
std::string EncodeRecord(const setup::FileItem& r);
std::string EncodeRecord(const setup::FileSpanItem& r);
std::string EncodeRecord(const setup::ShortcutItem& r);
std::string EncodeRecord(const setup::IniValueItem& r);
std::string EncodeRecord(const setup::RegistryItem& r);
std::string EncodeRecord(const setup::RemovalItem& r);
std::string EncodeRecord(const setup::LaunchItem& r);

struct TFileEntry {
    setup::FileItem Item;  // sizes and sum are filled by the writer
    std::string Data;      // the file's bytes, when it has no source file
    std::string Source = {};  // host path of the file whose bytes are packed, read as they are packed
};

struct TSetupDescription {
    setup::CatalogHeader Header;  // counts and text sizes are filled by the writer
    std::string License, InfoBefore, InfoAfter;
    std::vector<setup::FolderItem> Folders;
    std::vector<TFileEntry> Files;
    std::vector<setup::ShortcutItem> Shortcuts;
    std::vector<setup::IniValueItem> IniValues;
    std::vector<setup::RegistryItem> RegistryValues;
    std::vector<setup::RemovalItem> PreRemovals, UninstallRemovals;
    std::vector<setup::LaunchItem> AfterLaunches, UninstallLaunches;
    bool PackedBlocks = true;   // catalog blocks packed (else raw)
    uint32_t DiskSize = 0;      // largest part file in bytes; 0: one part file
    bool DiskFolders = false;   // part n > 1 written as DISKn/SETUP.n beside the output folder
};

// Writes the part files and then SETUP.0 into the host folder outDir (created when missing),
// streaming each file's data from its source through deflate into the part files, so that only
// small buffers are held whatever the files' sizes. Answers the host paths written, SETUP.0 first.
std::vector<std::string> WriteSetup(TSetupDescription description, const std::string& outDir);

// The catalog's bytes alone (the span records computed as WriteSetup places the data).
std::string BuildCatalog(TSetupDescription description);

// Refuses a DiskSize (other than 0, one part file) too small for a part file.
void CheckDiskSize(uint32_t diskSize);

// Reads a text description. baseDir resolves relative "Source=" and "@file" names; files whose
// data the description holds are dated descriptionTime (the description file's time), or the
// current time when none is given.
TSetupDescription ParseDescription(const std::string& text, const std::string& baseDir,
                                   std::optional<time_t> descriptionTime = std::nullopt);

}  // namespace zuv::mksetup
