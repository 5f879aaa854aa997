/*
 * Reads the setup catalog into a TSetupData, and later serves each file's packed bytes from the
 * part files. ReadSetupData opens the catalog, either a file in the source folder or a loader file
 * at an offset, and checks its signature. It then reads one stored block per record through
 * ReadItemRecord in a fixed order: header, three texts, folders, file records, their span records,
 * then the remaining lists. Each Decode specialisation unpacks a record's strings and
 * little-endian fixed part and rejects names that could leave their folder or break the files they
 * are written into. ReadList then drops items whose Windows range excludes this system. During
 * placement, PartFileRead feeds the inflater and calls LocatePartFile and VerifyPartFileHeader
 * whenever a file's bytes run on to the next disk.
 */
#include "setup/data/catalog.h"

#include <cstring>
#include <memory>

#include "setup/helpers/syshelpers.h"
#include "setup/winsys/hostini.h"
#include "setup/winsys/system.h"
#include "setup/winsys/winpaths.h"

namespace zuv::setup {

using namespace zuv::winsys;

// Shared through the header's extern declaration, so other code can show the same message that
// RaiseSourceDamaged throws.
const char* const SourceDamagedText = "Zdrojový soubor je porušen";

void RaiseSourceDamaged() { throw Exception(SourceDamagedText); }

namespace {

// These three messages are passed to StopStartup by ReadSetupData: the first for an absent
// catalog, the second for a wrong signature, the third for any EZlibDataError while the records
// are read.
const char* const MissingCatalogText =
    "Soubor SETUP.0 chybí v adresáři instalace. Prosím, odstraňte problém nebo si opatřete novou kopii programu.";
const char* const WrongSignatureText =
    "Instalační soubory jsou porušeny nebo se neslučují s touto versí Setupu. Prosím, odstraňte problém nebo si "
    "opatřete novou kopii programu.";
const char* const DamagedCatalogText = "Instalační soubory jsou porušeny. Prosím, opatřete si novou kopii programu.";

// Little-endian reader over a record's fixed part.
struct TFixedReader {
    // The reader does no bounds checks. It relies on ReadItemRecord giving exactly the record's
    // FixedSize bytes and on each decoder reading exactly that many; for example, 12 I32 + 3 U32 +
    // 2 U8 = 62 for the header.
    const std::string& bytes;
    size_t pos = 0;
    uint8_t U8() { return static_cast<uint8_t>(bytes[pos++]); }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[pos++])) << (8 * i);
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64() {
        uint64_t lo = U32();
        return lo | static_cast<uint64_t>(U32()) << 32;
    }
};

// A path component ".." in a record's path would reach outside the folder it names.
bool HasParentComponent(const std::string& path) {
    // Splits on both separators and trims trailing spaces from each part, so ".. " counts as "..".
    // Any part of two or more dots only is refused: "a\...\b" is refused, while "." and "a.b"
    // pass. An empty path or a trailing separator yields only empty parts.
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find_first_of("\\/", pos);
        if (next == std::string::npos) next = path.size();
        std::string part = path.substr(pos, next - pos);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (part.size() >= 2 && part.find_first_not_of('.') == std::string::npos) return true;
        pos = next + 1;
    }
    return false;
}

void RequireNoParent(const std::string& path) {
    if (HasParentComponent(path)) throw EZlibDataError();
}

// A name or path of the setup data reaches the registry, the initialisation files and the
// uninstall log as it stands, where a zero byte would end it early (and split the log record
// that carries it into other names).
void RequireWholeNames(std::initializer_list<const std::string*> names) {
    for (const std::string* name : names)
        if (name->find('\0') != std::string::npos) throw EZlibDataError();
}

// A section or key name that an initialisation file holds and gives back unchanged: no line
// break, no "]" in a section, no "=" in a key, and no key that would read as a comment or a
// section header.
void RequireIniName(const std::string& name, bool section) {
    RequireWholeNames({&name});
    // A line break would split the entry, "]" would close a section name early, and "=" would end
    // a key early.
    if (name.find_first_of(section ? "\r\n]" : "\r\n=") != std::string::npos) throw EZlibDataError();
    const std::string key = TrimBlanks(name);
    // The check is made on the trimmed name, so " ;x" is refused as well; an empty key passes.
    if (!section && !key.empty() && (key[0] == ';' || key[0] == '[')) throw EZlibDataError();
}

CatalogHeader DecodeHeader(const TItemRecord& r) {
    CatalogHeader h;
    h.ProductTitle = r.Strings[0];
    h.VersionedTitle = r.Strings[1];
    h.NoticeText = r.Strings[2];
    h.DefaultTargetDir = r.Strings[3];
    h.DefaultMenuGroup = r.Strings[4];
    h.UninstallShortcutName = r.Strings[5];
    TFixedReader f{r.Fixed};
    // The twelve counts and text sizes are read in this exact order, which must match the fixed
    // part's layout.
    for (int32_t* v : {&h.FolderItemCount, &h.FileItemCount, &h.ShortcutItemCount, &h.IniItemCount,
                       &h.RegistryItemCount, &h.PreRemovalCount, &h.UninstallRemovalCount, &h.AfterLaunchCount,
                       &h.UninstallLaunchCount, &h.LicenseBytes, &h.InfoBeforeBytes, &h.InfoAfterBytes})
        *v = f.I32();
    h.WindowsFloor = f.U32();
    h.WindowsCeiling = f.U32();
    h.BackdropColor = f.I32();
    h.HeaderFlags = f.U8();
    h.HeaderFlags2 = f.U8();
    RequireWholeNames({&h.ProductTitle, &h.VersionedTitle, &h.DefaultTargetDir, &h.DefaultMenuGroup,
                       &h.UninstallShortcutName});
    // The uninstall entry is a registry key named after the versioned title: one key, not a path.
    if ((h.HeaderFlags & CatalogHeader::MakeUninstaller) && h.VersionedTitle.find('\\') != std::string::npos)
        throw EZlibDataError();
    // Negative counts are refused because the reading loops and ReadText take them as record
    // counts and byte sizes.
    for (int32_t v : {h.FolderItemCount, h.FileItemCount, h.ShortcutItemCount, h.IniItemCount, h.RegistryItemCount,
                      h.PreRemovalCount, h.UninstallRemovalCount, h.AfterLaunchCount, h.UninstallLaunchCount,
                      h.LicenseBytes, h.InfoBeforeBytes, h.InfoAfterBytes})
        if (v < 0) throw EZlibDataError();
    return h;
}

// The primary template is only declared; each record kind supplies its own specialisation.
template <typename T>
T Decode(const TItemRecord& r);

template <>
FolderItem Decode(const TItemRecord& r) {
    FolderItem i;
    i.FolderPath = r.Strings[0];
    TFixedReader f{r.Fixed};
    i.WindowsFloor = f.U32();
    i.WindowsCeiling = f.U32();
    i.FolderFlags = f.U8();
    RequireNoParent(i.FolderPath);
    RequireWholeNames({&i.FolderPath});
    return i;
}

template <>
FileItem Decode(const TItemRecord& r) {
    FileItem i;
    i.TargetName = r.Strings[0];
    i.FontTitle = r.Strings[1];
    TFixedReader f{r.Fixed};
    i.WindowsFloor = f.U32();
    i.WindowsCeiling = f.U32();
    i.StampTime = f.U64();
    i.VersionHigh = f.U32();
    i.VersionLow = f.U32();
    i.PlainSize = f.U32();
    i.PackedSize = f.U32();
    i.PlainSum = f.U32();
    i.ExtraAttributes = f.U32();
    i.OverwriteRule = f.U8();
    i.FileFlags = f.U8();
    i.FileFlags2 = f.U8();
    RequireNoParent(i.TargetName);
    RequireWholeNames({&i.TargetName});
    // A font is registered under its title as a key of WIN.INI (or a registry value).
    RequireIniName(i.FontTitle, false);
    return i;
}

template <>
ShortcutItem Decode(const TItemRecord& r) {
    ShortcutItem i;
    i.ShortcutPath = r.Strings[0];
    i.TargetFile = r.Strings[1];
    i.Arguments = r.Strings[2];
    i.StartFolder = r.Strings[3];
    i.IconFile = r.Strings[4];
    TFixedReader f{r.Fixed};
    i.WindowsFloor = f.U32();
    i.WindowsCeiling = f.U32();
    i.IconNumber = f.I32();
    i.ShortcutFlags = f.U8();
    RequireNoParent(i.ShortcutPath);
    RequireWholeNames({&i.ShortcutPath, &i.TargetFile, &i.Arguments, &i.StartFolder, &i.IconFile});
    return i;
}

template <>
IniValueItem Decode(const TItemRecord& r) {
    IniValueItem i;
    i.IniFile = r.Strings[0];
    i.IniSection = r.Strings[1];
    i.IniKey = r.Strings[2];
    i.IniValue = r.Strings[3];
    TFixedReader f{r.Fixed};
    i.WindowsFloor = f.U32();
    i.WindowsCeiling = f.U32();
    i.IniFlags = f.U8();
    RequireNoParent(i.IniFile);
    RequireWholeNames({&i.IniFile});
    RequireIniName(i.IniSection, true);
    RequireIniName(i.IniKey, false);
    return i;
}

template <>
RegistryItem Decode(const TItemRecord& r) {
    RegistryItem i;
    i.KeyPath = r.Strings[0];
    i.RegEntryName = r.Strings[1];
    i.RegEntryData = r.Strings[2];
    TFixedReader f{r.Fixed};
    i.WindowsFloor = f.U32();
    i.WindowsCeiling = f.U32();
    i.RootHive = f.I32();
    i.DataKind = f.U8();
    i.RegFlags = f.U8();
    // Registry paths get no ".." check, since they are not file paths; the data string is left
    // unchecked because values may hold any bytes.
    RequireWholeNames({&i.KeyPath, &i.RegEntryName});
    return i;
}

template <>
RemovalItem Decode(const TItemRecord& r) {
    RemovalItem i;
    i.RemovalPath = r.Strings[0];
    TFixedReader f{r.Fixed};
    i.WindowsFloor = f.U32();
    i.WindowsCeiling = f.U32();
    i.RemovalKind = f.U8();
    RequireNoParent(i.RemovalPath);
    RequireWholeNames({&i.RemovalPath});
    return i;
}

template <>
LaunchItem Decode(const TItemRecord& r) {
    LaunchItem i;
    i.ProgramFile = r.Strings[0];
    i.Arguments = r.Strings[1];
    i.StartFolder = r.Strings[2];
    TFixedReader f{r.Fixed};
    i.WindowsFloor = f.U32();
    i.WindowsCeiling = f.U32();
    i.LaunchFlags = f.U8();
    RequireNoParent(i.ProgramFile);
    RequireWholeNames({&i.ProgramFile, &i.Arguments, &i.StartFolder});
    return i;
}

// Reads count records of a kind, keeping those whose Windows range allows this system.
template <typename T>
void ReadList(TWinFile& file, int32_t count, std::vector<T>& list) {
    for (int32_t n = 0; n < count; ++n) {
        // Every record is decoded and checked even when it is then dropped, because reading it is
        // what moves the file past it to the next record.
        T item = Decode<T>(ReadItemRecord(file, T::StringCount, T::FixedSize));
        if (CheckWindowsRange(item.WindowsFloor, item.WindowsCeiling) == 0) list.push_back(std::move(item));
    }
}

// Reads and checks the header of the block at the file's position without moving it, so that
// a damaged plain size never leads to a large allocation.
StoredBlockHeader PeekBlockHeader(TWinFile& file) {
    // The header is read into the buffer so that it can be checked here. Seeking back to the start
    // afterwards lets ReadStoredBlockBytes read the same header again and run its own checks.
    uint8_t raw[StoredBlockHeaderSize];
    uint64_t at = file.Position();
    file.ReadExact(raw, sizeof raw);
    if (!BlockHeaderSumOk(raw)) throw EZlibDataError();
    StoredBlockHeader h = DecodeBlockHeader(raw);
    // The block must fit in what remains of the file: for a packed block its packed size, for a
    // raw block its plain size. A packed block also may not claim more plain bytes than deflate
    // can produce.
    CheckBlockFits(h, file.Size() - file.Position());
    file.Seek(at);
    return h;
}

std::string ReadText(TWinFile& file, int32_t bytes) {
    // A text of size 0 has no block in the catalog at all, so nothing is read and the file
    // position stays put.
    if (bytes == 0) return {};
    // The header's text size must be the block's plain size before that much is allocated.
    if (PeekBlockHeader(file).PlainSize != static_cast<uint32_t>(bytes)) throw EZlibDataError();
    return ReadStoredBlockBytes(file, static_cast<uint32_t>(bytes));
}

void StopForRange(int result, const CatalogHeader& h) {
    bool nt = winsys::IsNtPlatform();
    // Only the half for this platform is shown: the high 16 bits on NT, the low 16 bits otherwise,
    // matching CheckWindowsRange.
    uint16_t floor = static_cast<uint16_t>(nt ? h.WindowsFloor >> 16 : h.WindowsFloor & 0xFFFF);
    uint16_t ceiling = static_cast<uint16_t>(nt ? h.WindowsCeiling >> 16 : h.WindowsCeiling & 0xFFFF);
    // Result 1 gives the platform message, 2 the floor version, and anything else (3) the ceiling
    // version. No case has a break, as StopStartup ends the start-up.
    switch (result) {
    case 1:
        StopStartup(nt ? "Tento program nelze spustit na Windows NT." : "Tento program musí být spuštěn na Windows NT.");
    case 2:
        StopStartup(Format(nt ? "Tento program vyžaduje Windows NT verze %s nebo vyšší."
                              : "Tento program vyžaduje Windows verze %s nebo vyšší.",
                           FormatWindowsVersion(floor).c_str()));
    default:
        StopStartup(Format(nt ? "Tento program nemůže být nainstalován na Windows NT verze %s nebo vyšší."
                              : "Tento program nemůže být nainstalován na Windows verze %s nebo vyšší.",
                           FormatWindowsVersion(ceiling).c_str()));
    }
}

}  // namespace

TItemRecord ReadItemRecord(TWinFile& file, int stringCount, int fixedSize) {
    // The peek checks that the block fits in the file before its plain size is trusted for the
    // read below.
    StoredBlockHeader h = PeekBlockHeader(file);
    const std::string plain = ReadStoredBlockBytes(file, h.PlainSize);

    TItemRecord r;
    size_t pos = 0;
    // Each string is a 4-byte little-endian length followed by that many bytes. For example,
    // stringCount 1 with 04 00 00 00 'a' 'b' 'c' 'd' and 9 fixed bytes needs a plain size of
    // exactly 17.
    for (int s = 0; s < stringCount; ++s) {
        // pos never exceeds plain.size(), so these unsigned subtractions cannot wrap.
        if (plain.size() - pos < 4) throw EZlibDataError();
        uint32_t len = 0;
        for (int i = 0; i < 4; ++i) len |= static_cast<uint32_t>(static_cast<uint8_t>(plain[pos + i])) << (8 * i);
        pos += 4;
        if (len > plain.size() - pos) throw EZlibDataError();
        r.Strings.push_back(plain.substr(pos, len));
        pos += len;
    }
    // The fixed part fills the rest of the block exactly.
    if (plain.size() - pos != static_cast<size_t>(fixedSize)) throw EZlibDataError();
    r.Fixed = plain.substr(pos);
    return r;
}

int CheckWindowsRange(uint32_t floor, uint32_t ceiling) {
    uint32_t running = static_cast<uint32_t>(WindowsMajor() * 256 + WindowsMinor());
    bool nt = winsys::IsNtPlatform();
    // Example: on NT 4.0, running is 4*256+0 = 1024. A floor of 0x03330000 gives an NT half of
    // 0x0333 (3.51, which is 819), and 819 <= 1024 passes. A ceiling half of 0 means no upper
    // limit.
    uint32_t f = nt ? floor >> 16 : floor & 0xFFFF;
    uint32_t c = nt ? ceiling >> 16 : ceiling & 0xFFFF;
    if (f == 0) return 1;
    if (f > running) return 2;
    // The ceiling is exclusive: a ceiling equal to the running version already counts as too new.
    if (c != 0 && c <= running) return 3;
    return 0;
}

std::string FormatWindowsVersion(uint16_t word) {
    int major = word >> 8, minor = word & 0xFF;
    // Minors that are multiples of ten print with one digit, others with two. For example, 0x0400
    // gives "4.0", minor 10 gives "4.1", minor 51 gives "3.51", and minor 5 gives "4.05".
    if (minor % 10 == 0) return Format("%d.%.*d", major, 1, minor / 10);
    return Format("%d.%.*d", major, 2, minor);
}

TSetupData ReadSetupData(const TCatalogSource& source) {
    TSetupData d;
    TWinFile file;
    std::string catalog = source.LoaderFile.empty() ? WithTrailingBackslash(source.SourceFolder) + "SETUP.0"
                                                    : source.LoaderFile;
    // Outside loader mode, a folder named SETUP.0 counts as a missing catalog.
    if (source.LoaderFile.empty() && (!IsExistingPath(catalog) || IsExistingFolder(catalog)))
        StopStartup(MissingCatalogText);
    if (!file.Open(catalog, TWinFile::Mode::ReadDenyWrite)) {
        if (source.LoaderFile.empty()) StopStartup(MissingCatalogText);
        // In loader mode the open failure passes on as an input/output error carrying the system's
        // error code.
        throw EInOutError(static_cast<int>(GetLastError()));
    }
    // The offset goes through uint32_t, so it is zero-extended rather than sign-extended to 64
    // bits.
    if (!source.LoaderFile.empty()) file.Seek(static_cast<uint64_t>(static_cast<uint32_t>(source.CatalogOffset)));

    char signature[8];
    if (file.Read(signature, 8) != 8 || std::memcmp(signature, CatalogSignature.data(), 8) != 0)
        StopStartup(WrongSignatureText);

    try {
        d.Header = DecodeHeader(ReadItemRecord(file, CatalogHeader::StringCount, CatalogHeader::FixedSize));
        // The header's range is checked before the texts and lists are read, so a setup not meant
        // for this Windows stops without reading them.
        if (int range = CheckWindowsRange(d.Header.WindowsFloor, d.Header.WindowsCeiling); range != 0)
            StopForRange(range, d.Header);
        d.RebootNeeded = (d.Header.HeaderFlags & CatalogHeader::RebootAfter) != 0;
        d.LicenseBody = ReadText(file, d.Header.LicenseBytes);
        d.InfoBeforeBody = ReadText(file, d.Header.InfoBeforeBytes);
        d.InfoAfterBody = ReadText(file, d.Header.InfoAfterBytes);

        const CatalogHeader& h = d.Header;
        ReadList(file, h.FolderItemCount, d.FolderItems);
        std::vector<FileItem> files;
        std::vector<FileSpanItem> spans;
        // All file records come first, followed by the same number of span records. Both are read
        // in full before filtering so that index n pairs a file with its span.
        for (int32_t n = 0; n < h.FileItemCount; ++n)
            files.push_back(Decode<FileItem>(ReadItemRecord(file, FileItem::StringCount, FileItem::FixedSize)));
        for (int32_t n = 0; n < h.FileItemCount; ++n) {
            TItemRecord r = ReadItemRecord(file, 0, FileSpanItem::FixedSize);
            TFixedReader f{r.Fixed};
            FileSpanItem s;
            s.StartDisk = f.I32();
            s.EndDisk = f.I32();
            s.DataOffset = f.I32();
            // Disks are numbered from 1, and a file may not end on an earlier disk than it starts.
            if (s.StartDisk < 1 || s.EndDisk < s.StartDisk || s.DataOffset < 0) throw EZlibDataError();
            spans.push_back(s);
        }
        // Files and spans are kept or dropped together, so FileItems[k] and FileSpanItems[k] stay
        // paired.
        for (size_t n = 0; n < files.size(); ++n)
            if (CheckWindowsRange(files[n].WindowsFloor, files[n].WindowsCeiling) == 0) {
                d.FileItems.push_back(std::move(files[n]));
                d.FileSpanItems.push_back(spans[n]);
            }
        ReadList(file, h.ShortcutItemCount, d.ShortcutItems);
        ReadList(file, h.IniItemCount, d.IniValueItems);
        ReadList(file, h.RegistryItemCount, d.RegistryItems);
        ReadList(file, h.PreRemovalCount, d.PreInstallRemovals);
        ReadList(file, h.UninstallRemovalCount, d.UninstallRemovals);
        ReadList(file, h.AfterLaunchCount, d.AfterInstallLaunches);
        ReadList(file, h.UninstallLaunchCount, d.UninstallLaunches);
    } catch (const EZlibDataError&) {
        file.Close();
        StopStartup(DamagedCatalogText);
    }
    // Shortcuts are wanted when there are shortcut items, or when an uninstaller is made and its
    // shortcut is either forced or the shell is not Explorer.
    d.ShortcutsWanted = !d.ShortcutItems.empty() ||
                        ((d.Header.HeaderFlags & CatalogHeader::MakeUninstaller) &&
                         ((d.Header.HeaderFlags2 & CatalogHeader::ForceUninstallShortcut) || !ExplorerShell()));
    file.Close();
    // The sum uses the 64-bit total, so many large files cannot overflow the 32-bit plain sizes.
    for (const FileItem& f : d.FileItems) d.TotalPayloadSize += f.PlainSize;
    return d;
}

// --- Part files ---

std::string LocatePartFile(TPartFiles& parts, int disk) {
    // The search order is the last disk's folder, the source folder, then a sibling DISKn folder
    // of each. For disk 2 with source "D:\DISK1", the sibling try is "D:\DISK1\..\DISK2\SETUP.2",
    // resolved to "D:\DISK2\SETUP.2".
    std::string fileName = Format("SETUP.%d", disk);
    std::string relative = Format("..\\DISK%d\\SETUP.%d", disk, disk);
    auto exists = [](const std::string& p) { return IsExistingPath(p) && !IsExistingFolder(p); };
    std::string candidate = WithTrailingBackslash(parts.LastDiskFolder) + fileName;
    if (!parts.LastDiskFolder.empty() && exists(candidate)) return candidate;
    candidate = WithTrailingBackslash(parts.SourceFolder) + fileName;
    if (exists(candidate)) return candidate;
    for (const std::string* folder : {&parts.LastDiskFolder, &parts.SourceFolder}) {
        std::string full;
        if (!folder->empty() && FullPathName(WithTrailingBackslash(*folder) + relative, full) && exists(full))
            return full;
    }
    // The prompt proposes the source folder and may change it. Its answer is remembered as the
    // last disk's folder, so the next disk is looked for there first. The returned path is not
    // checked here; the caller's open reports a missing file.
    std::string chosen = parts.SourceFolder;
    if (!parts.AskForDisk || !parts.AskForDisk(disk, fileName, chosen)) Abort();
    parts.LastDiskFolder = chosen;
    return WithTrailingBackslash(chosen) + fileName;
}

void VerifyPartFileHeader(TWinFile& file) {
    char signature[8];
    uint8_t size[4];
    if (file.Read(signature, 8) != 8 || std::memcmp(signature, PartSignature.data(), 8) != 0) RaiseSourceDamaged();
    if (file.Read(size, 4) != 4) RaiseSourceDamaged();
    uint32_t partSize = static_cast<uint32_t>(size[0]) | static_cast<uint32_t>(size[1]) << 8 |
                        static_cast<uint32_t>(size[2]) << 16 | static_cast<uint32_t>(size[3]) << 24;
    // The stored size counts the whole file, header included. After this check the position rests
    // just past the 12 header bytes, where the packed stream continues.
    if (partSize != file.Size()) RaiseSourceDamaged();
}

int32_t PartFileRead(uint8_t* buffer, int32_t wanted, void* context) {
    auto* s = static_cast<TSpanState*>(context);
    // Returning 0 once BytesLeft is used up is how the inflater learns that the source has ended.
    int32_t count = static_cast<int32_t>(std::min<int64_t>(wanted, s->BytesLeft));
    if (count <= 0) return 0;
    int32_t got = 0;
    while (got < count) {
        size_t n = s->File->Read(buffer + got, static_cast<size_t>(count - got));
        got += static_cast<int32_t>(n);
        s->BytesLeft -= static_cast<int64_t>(n);
        // A short read means this part file is exhausted, so the rest comes from the next disk's
        // file, up to EndDisk. Running past EndDisk is treated as damaged data.
        if (got == count) break;
        if (s->Disk >= s->EndDisk) RaiseSourceDamaged();
        s->File->Close();
        ++s->Disk;
        std::string path = LocatePartFile(*s->Parts, s->Disk);
        if (!s->File->Open(path, TWinFile::Mode::ReadDenyWrite)) throw EInOutError(static_cast<int>(GetLastError()));
        VerifyPartFileHeader(*s->File);
    }
    // Progress is reported once per call with the full count, even when the read crossed disks.
    if (s->OnProgress) s->OnProgress(count);
    return count;
}

}  // namespace zuv::setup
