#include "tools/mksetup/setupwriter.h"

#include <sys/stat.h>
#include <zlib.h>

#include "setup/winsys/hostfs.h"

namespace zuv::mksetup {

using namespace zuv::setup;

namespace {

struct TRecord {
    std::string strings, fixed;
    void Str(const std::string& s) {
        U32To(strings, static_cast<uint32_t>(s.size()));
        strings += s;
    }
    void U8(uint8_t v) { fixed += static_cast<char>(v); }
    void U32(uint32_t v) { U32To(fixed, v); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void Range(uint32_t floor, uint32_t ceiling) {
        U32(floor);
        U32(ceiling);
    }
    std::string Bytes() const { return strings + fixed; }
    static void U32To(std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};

void PutU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool WriteHost(const std::string& path, const std::string& bytes) {
    zuv::winsys::MakeHostDirs(zuv::winsys::HostDirOf(path));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The part files' bytes, filled as file data is placed.
struct TDisks {
    uint32_t diskSize;
    std::vector<std::string> parts;  // index 0 = disk 1

    std::string& Current() { return parts.back(); }
    size_t Room() const { return diskSize ? diskSize - parts.back().size() : SIZE_MAX; }
    void NewPart() { parts.push_back(std::string(PartFileHeaderSize, '\0')); }

    FileSpanItem Place(const std::string& stream) {
        if (parts.empty()) NewPart();
        if (Room() < DataMark.size() + 1) NewPart();
        FileSpanItem span;
        span.StartDisk = static_cast<int32_t>(parts.size());
        span.DataOffset = static_cast<int32_t>(Current().size());
        Current() += DataMark;
        size_t pos = 0;
        while (pos < stream.size()) {
            if (Room() == 0) NewPart();
            size_t take = std::min(Room(), stream.size() - pos);
            Current().append(stream, pos, take);
            pos += take;
        }
        span.EndDisk = static_cast<int32_t>(parts.size());
        return span;
    }
};

}  // namespace

std::string Deflate(const std::string& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string out(size, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()),
                       Z_BEST_COMPRESSION);
    if (rc != Z_OK) throw EDescriptionError("zlib compression failed");
    out.resize(size);
    return out;
}

std::string EncodeStoredBlock(const std::string& plain, bool packed) {
    std::string data = packed ? Deflate(plain) : plain;
    std::string block(StoredBlockHeaderSize, '\0');
    PutU32(block, 4, packed ? static_cast<uint32_t>(data.size()) : 0xFFFFFFFFu);
    PutU32(block, 8, static_cast<uint32_t>(plain.size()));
    PutU32(block, 12, Adler32Of(1, plain.data(), static_cast<uint32_t>(plain.size())));
    PutU32(block, 0, Adler32Of(1, block.data() + 4, 12));
    return block + data;
}

std::string EncodeRecord(const CatalogHeader& h) {
    TRecord r;
    for (const auto* s : {&h.ProductTitle, &h.VersionedTitle, &h.NoticeText, &h.DefaultTargetDir,
                          &h.DefaultMenuGroup, &h.UninstallShortcutName})
        r.Str(*s);
    for (int32_t v : {h.FolderItemCount, h.FileItemCount, h.ShortcutItemCount, h.IniItemCount,
                      h.RegistryItemCount, h.PreRemovalCount, h.UninstallRemovalCount,
                      h.AfterLaunchCount, h.UninstallLaunchCount, h.LicenseBytes, h.InfoBeforeBytes,
                      h.InfoAfterBytes})
        r.I32(v);
    r.Range(h.WindowsFloor, h.WindowsCeiling);
    r.I32(h.BackdropColor);
    r.U8(h.HeaderFlags);
    r.U8(h.HeaderFlags2);
    return r.Bytes();
}

std::string EncodeRecord(const FolderItem& i) {
    TRecord r;
    r.Str(i.FolderPath);
    r.Range(i.WindowsFloor, i.WindowsCeiling);
    r.U8(i.FolderFlags);
    return r.Bytes();
}

std::string EncodeRecord(const FileItem& i) {
    TRecord r;
    r.Str(i.TargetName);
    r.Str(i.FontTitle);
    r.Range(i.WindowsFloor, i.WindowsCeiling);
    r.U64(i.StampTime);
    r.U32(i.VersionHigh);
    r.U32(i.VersionLow);
    r.U32(i.PlainSize);
    r.U32(i.PackedSize);
    r.U32(i.PlainSum);
    r.U32(i.ExtraAttributes);
    r.U8(i.OverwriteRule);
    r.U8(i.FileFlags);
    r.U8(i.FileFlags2);
    return r.Bytes();
}

std::string EncodeRecord(const FileSpanItem& i) {
    TRecord r;
    r.I32(i.StartDisk);
    r.I32(i.EndDisk);
    r.I32(i.DataOffset);
    return r.Bytes();
}

std::string EncodeRecord(const ShortcutItem& i) {
    TRecord r;
    for (const auto* s : {&i.ShortcutPath, &i.TargetFile, &i.Arguments, &i.StartFolder, &i.IconFile}) r.Str(*s);
    r.Range(i.WindowsFloor, i.WindowsCeiling);
    r.I32(i.IconNumber);
    r.U8(i.ShortcutFlags);
    return r.Bytes();
}

std::string EncodeRecord(const IniValueItem& i) {
    TRecord r;
    for (const auto* s : {&i.IniFile, &i.IniSection, &i.IniKey, &i.IniValue}) r.Str(*s);
    r.Range(i.WindowsFloor, i.WindowsCeiling);
    r.U8(i.IniFlags);
    return r.Bytes();
}

std::string EncodeRecord(const RegistryItem& i) {
    TRecord r;
    for (const auto* s : {&i.KeyPath, &i.RegEntryName, &i.RegEntryData}) r.Str(*s);
    r.Range(i.WindowsFloor, i.WindowsCeiling);
    r.I32(i.RootHive);
    r.U8(i.DataKind);
    r.U8(i.RegFlags);
    return r.Bytes();
}

std::string EncodeRecord(const RemovalItem& i) {
    TRecord r;
    r.Str(i.RemovalPath);
    r.Range(i.WindowsFloor, i.WindowsCeiling);
    r.U8(i.RemovalKind);
    return r.Bytes();
}

std::string EncodeRecord(const LaunchItem& i) {
    TRecord r;
    for (const auto* s : {&i.ProgramFile, &i.Arguments, &i.StartFolder}) r.Str(*s);
    r.Range(i.WindowsFloor, i.WindowsCeiling);
    r.U8(i.LaunchFlags);
    return r.Bytes();
}

namespace {

// Fills the counts, the text sizes and the file sizes and sums; places the file data on disks.
TDisks Prepare(TSetupDescription& d, std::vector<FileSpanItem>& spans) {
    CatalogHeader& h = d.Header;
    h.FolderItemCount = static_cast<int32_t>(d.Folders.size());
    h.FileItemCount = static_cast<int32_t>(d.Files.size());
    h.ShortcutItemCount = static_cast<int32_t>(d.Shortcuts.size());
    h.IniItemCount = static_cast<int32_t>(d.IniValues.size());
    h.RegistryItemCount = static_cast<int32_t>(d.RegistryValues.size());
    h.PreRemovalCount = static_cast<int32_t>(d.PreRemovals.size());
    h.UninstallRemovalCount = static_cast<int32_t>(d.UninstallRemovals.size());
    h.AfterLaunchCount = static_cast<int32_t>(d.AfterLaunches.size());
    h.UninstallLaunchCount = static_cast<int32_t>(d.UninstallLaunches.size());
    h.LicenseBytes = static_cast<int32_t>(d.License.size());
    h.InfoBeforeBytes = static_cast<int32_t>(d.InfoBefore.size());
    h.InfoAfterBytes = static_cast<int32_t>(d.InfoAfter.size());
    if (d.DiskSize != 0 && d.DiskSize < PartFileHeaderSize + DataMark.size() + 1)
        throw EDescriptionError("DiskSize is too small for a part file");

    TDisks disks{d.DiskSize, {}};
    spans.clear();
    for (TFileEntry& f : d.Files) {
        std::string stream = Deflate(f.Data);
        f.Item.PlainSize = static_cast<uint32_t>(f.Data.size());
        f.Item.PackedSize = static_cast<uint32_t>(stream.size());
        f.Item.PlainSum = Adler32Of(1, f.Data.data(), static_cast<uint32_t>(f.Data.size()));
        spans.push_back(disks.Place(stream));
    }
    for (size_t i = 0; i < disks.parts.size(); ++i) {
        std::string& part = disks.parts[i];
        part.replace(0, PartSignature.size(), PartSignature);
        PutU32(part, 8, static_cast<uint32_t>(part.size()));
    }
    return disks;
}

std::string Catalog(const TSetupDescription& d, const std::vector<FileSpanItem>& spans) {
    bool p = d.PackedBlocks;
    std::string out = CatalogSignature;
    out += EncodeStoredBlock(EncodeRecord(d.Header), p);
    for (const auto* text : {&d.License, &d.InfoBefore, &d.InfoAfter})
        if (!text->empty()) out += EncodeStoredBlock(*text, p);
    for (const auto& r : d.Folders) out += EncodeStoredBlock(EncodeRecord(r), p);
    for (const auto& f : d.Files) out += EncodeStoredBlock(EncodeRecord(f.Item), p);
    for (const auto& s : spans) out += EncodeStoredBlock(EncodeRecord(s), p);
    for (const auto& r : d.Shortcuts) out += EncodeStoredBlock(EncodeRecord(r), p);
    for (const auto& r : d.IniValues) out += EncodeStoredBlock(EncodeRecord(r), p);
    for (const auto& r : d.RegistryValues) out += EncodeStoredBlock(EncodeRecord(r), p);
    for (const auto& r : d.PreRemovals) out += EncodeStoredBlock(EncodeRecord(r), p);
    for (const auto& r : d.UninstallRemovals) out += EncodeStoredBlock(EncodeRecord(r), p);
    for (const auto& r : d.AfterLaunches) out += EncodeStoredBlock(EncodeRecord(r), p);
    for (const auto& r : d.UninstallLaunches) out += EncodeStoredBlock(EncodeRecord(r), p);
    return out;
}

}  // namespace

std::string BuildCatalog(TSetupDescription d) {
    std::vector<FileSpanItem> spans;
    Prepare(d, spans);
    return Catalog(d, spans);
}

std::vector<std::string> WriteSetup(TSetupDescription d, const std::string& outDir) {
    std::vector<FileSpanItem> spans;
    TDisks disks = Prepare(d, spans);
    std::vector<std::string> written;
    auto put = [&](const std::string& path, const std::string& bytes) {
        if (!WriteHost(path, bytes)) throw EDescriptionError("cannot write " + path);
        written.push_back(path);
    };
    put(outDir + "/SETUP.0", Catalog(d, spans));
    for (size_t i = 0; i < disks.parts.size(); ++i) {
        int n = static_cast<int>(i) + 1;
        std::string name = "SETUP." + std::to_string(n);
        if (d.DiskFolders && n > 1)
            put(zuv::winsys::HostDirOf(outDir) + "/DISK" + std::to_string(n) + "/" + name, disks.parts[i]);
        else
            put(outDir + "/" + name, disks.parts[i]);
    }
    return written;
}

}  // namespace zuv::mksetup
