/*
 * Turns a parsed setup description into a catalog, SETUP.0, and numbered part files that hold the
 * deflated file data. Prepare fills the header counts and streams each file through PackFile into
 * TDisks, which cuts the compressed bytes into parts no larger than DiskSize and records where
 * each file's data lies. Catalog then wraps every record, laid out by TRecord, in its own stored
 * block. The parts must be packed before the catalog is built, because the file records take their
 * sizes and sums, and the span records their offsets, from packing. BuildCatalog runs the same
 * steps counting only, so nothing but the catalog text results.
 */
#include "tools/mksetup/setupwriter.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "setup/winsys/hostfs.h"

namespace zuv::mksetup {

using namespace zuv::setup;

namespace {

// A record is two little-endian buffers: strings, each a 32-bit length then its bytes, and
// fixed-size fields. Bytes puts every string before every fixed field whatever the call order. For
// example, U8(7) then Str("ab") gives 02 00 00 00 'a' 'b' 07.
struct TRecord {
    std::string strings, fixed;
    void Str(const std::string& s) {
        U32To(strings, static_cast<uint32_t>(s.size()));
        strings += s;
    }
    void U8(uint8_t v) { fixed += static_cast<char>(v); }
    void U32(uint32_t v) { U32To(fixed, v); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Low word first, then high word.
    void U64(uint64_t v) {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void Range(uint32_t floor, uint32_t ceiling) {
        U32(floor);
        U32(ceiling);
    }
    std::string Bytes() const { return strings + fixed; }
    // Least significant byte first, so 0x01020304 becomes 04 03 02 01.
    static void U32To(std::string& out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
};

// Overwrites four bytes in place, so out must already hold at least at + 4 bytes.
void PutU32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Parent directories are created first. A failed close counts as failure even after a complete
// write.
bool WriteHost(const std::string& path, const std::string& bytes) {
    zuv::winsys::MakeHostDirs(zuv::winsys::HostDirOf(path));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The part files, filled as file data streams in: each is written as it grows (or only counted
// when nothing is to be written), and its header is completed when the next one starts.
class TDisks {
public:
    // outDir empty: count only.
    TDisks(uint32_t diskSize, std::string outDir, bool diskFolders)
        : diskSize_(diskSize), outDir_(std::move(outDir)), diskFolders_(diskFolders) {}
    // Reached with a part still open only when an exception stopped packing, so that part keeps
    // its zero-filled header.
    ~TDisks() {
        if (file_) std::fclose(file_);
    }
    TDisks(const TDisks&) = delete;
    TDisks& operator=(const TDisks&) = delete;

    // Starts a file's data: its mark, on a new part when the current one has no room for the
    // mark and a byte of the stream.
    FileSpanItem Begin() {
        // count_ is 0 until the first part exists, so the first Begin always opens part 1. After
        // that, a mark never straddles two parts.
        if (count_ == 0 || Room() < DataMark.size() + 1) NewPart();
        FileSpanItem span;
        span.StartDisk = count_;
        // The offset is counted from the start of the part, header included.
        span.DataOffset = static_cast<int32_t>(size_);
        Append(DataMark.data(), DataMark.size());
        return span;
    }
    // Appends stream bytes, going on in the next part whenever one is full.
    void Write(const char* data, size_t length) {
        while (length > 0) {
            // A part that filled exactly at a stream's end is only replaced when more bytes
            // arrive, so no empty part is opened.
            if (Room() == 0) NewPart();
            size_t take = std::min(Room(), length);
            Append(data, take);
            data += take;
            length -= take;
        }
    }
    // The part current after the last Write, which may be later than StartDisk.
    void End(FileSpanItem& span) const { span.EndDisk = count_; }
    // Completes the last part; answers the host paths written.
    std::vector<std::string> Finish() {
        FinishPart();
        return written_;
    }

private:
    // A DiskSize of 0 means no limit other than the 4 GB check in Append.
    size_t Room() const { return diskSize_ ? diskSize_ - size_ : SIZE_MAX; }

    // size_ grows even when counting only, so BuildCatalog and WriteSetup find the same offsets
    // and part numbers.
    void Append(const char* data, size_t length) {
        if (file_ && std::fwrite(data, 1, length, file_) != length) throw EDescriptionError("cannot write " + path_);
        size_ += length;
        // The header stores the part size in 32 bits.
        if (size_ > UINT32_MAX) throw EDescriptionError("a part file would exceed 4 GB: set DiskSize");
    }

    // Parts are numbered from 1, since SETUP.0 is the catalog.
    void NewPart() {
        FinishPart();
        ++count_;
        size_ = 0;
        if (!outDir_.empty()) {
            std::string name = "SETUP." + std::to_string(count_);
            // With DiskFolders, parts from the second on go to a DISKn folder under the directory
            // HostDirOf gives for outDir, while SETUP.1 stays in outDir.
            path_ = diskFolders_ && count_ > 1
                        ? zuv::winsys::HostDirOf(outDir_) + "/DISK" + std::to_string(count_) + "/" + name
                        : outDir_ + "/" + name;
            zuv::winsys::MakeHostDirs(zuv::winsys::HostDirOf(path_));
            file_ = std::fopen(path_.c_str(), "wb");
            if (!file_) throw EDescriptionError("cannot write " + path_);
        }
        // Zeros reserve the header, and FinishPart seeks back to fill it once the part's size is
        // known.
        Append(std::string(PartFileHeaderSize, '\0').data(), PartFileHeaderSize);
    }

    // Writes the header of the current part (signature and its final size) and closes it.
    void FinishPart() {
        if (!file_) return;
        // The part's total size, header included, is stored at byte 8.
        std::string header = PartSignature + std::string(4, '\0');
        PutU32(header, 8, static_cast<uint32_t>(size_));
        bool ok = std::fseek(file_, 0, SEEK_SET) == 0 &&
                  std::fwrite(header.data(), 1, header.size(), file_) == header.size();
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (!ok) throw EDescriptionError("cannot write " + path_);
        // A path is listed only after its header and close both succeeded.
        written_.push_back(path_);
    }

    uint32_t diskSize_;
    std::string outDir_;
    bool diskFolders_;
    int32_t count_ = 0;
    size_t size_ = 0;
    FILE* file_ = nullptr;
    std::string path_;
    std::vector<std::string> written_;
};

// Packs one file's data into the disks through a 64 KB deflate loop, reading it from its source
// file in pieces (or from its bytes), and fills its sizes and sum.
FileSpanItem PackFile(TFileEntry& f, TDisks& disks) {
    // With no Source, the entry's inline Data bytes are packed instead.
    std::unique_ptr<FILE, int (*)(FILE*)> source(nullptr, std::fclose);
    if (!f.Source.empty()) {
        source.reset(std::fopen(f.Source.c_str(), "rb"));
        if (!source) throw EDescriptionError("cannot read " + f.Source);
    }
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw EDescriptionError("zlib compression failed");
    std::unique_ptr<z_stream, int (*)(z_streamp)> end(&z, deflateEnd);
    FileSpanItem span = disks.Begin();
    std::vector<char> in(65536), out(65536);
    size_t offset = 0;  // into the inline bytes
    int flush = Z_NO_FLUSH;
    do {
        size_t got;
        if (source) {
            got = std::fread(in.data(), 1, in.size(), source.get());
            if (got < in.size() && std::ferror(source.get())) throw EDescriptionError("cannot read " + f.Source);
        } else {
            got = std::min(in.size(), f.Data.size() - offset);
            std::copy_n(f.Data.data() + offset, got, in.data());
            offset += got;
        }
        // Checked before feeding, so PlainSize fits in 32 bits. At total_in 0xFFFF0000, a full
        // 65536-byte chunk would reach 2^32 and throws.
        if (z.total_in + got > UINT32_MAX) throw EDescriptionError("a file of 4 GB or more cannot be packed");
        // A short read ends the stream. An empty file finishes at once, and a file of exactly
        // 65536 bytes takes a second pass that reads 0 bytes and finishes.
        flush = got < in.size() ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(got);
        // A completely filled output buffer means zlib may hold more, so deflate runs again until
        // some room is left.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            if (deflate(&z, flush) == Z_STREAM_ERROR) throw EDescriptionError("zlib compression failed");
            disks.Write(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    disks.End(span);
    // zlib counts what went in and came out, and keeps the Adler-32 of the plain bytes.
    f.Item.PlainSize = static_cast<uint32_t>(z.total_in);
    // PackedSize counts only the stream bytes, not the data mark written by Begin.
    f.Item.PackedSize = static_cast<uint32_t>(z.total_out);
    f.Item.PlainSum = static_cast<uint32_t>(z.adler);
    return span;
}

}  // namespace

std::string Deflate(const std::string& plain) {
    // compressBound leaves room for any input, and the result is then cut to the size compress2
    // reports.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string out(size, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size()),
                       Z_BEST_COMPRESSION);
    if (rc != Z_OK) throw EDescriptionError("zlib compression failed");
    out.resize(size);
    return out;
}

// Header fields: at 4 the packed size, or 0xFFFFFFFF when the data is stored plain; at 8 the plain
// size; at 12 Adler32Of started from 1 over the plain bytes. The data follows the header.
std::string EncodeStoredBlock(const std::string& plain, bool packed) {
    std::string data = packed ? Deflate(plain) : plain;
    std::string block(StoredBlockHeaderSize, '\0');
    PutU32(block, 4, packed ? static_cast<uint32_t>(data.size()) : 0xFFFFFFFFu);
    PutU32(block, 8, static_cast<uint32_t>(plain.size()));
    PutU32(block, 12, Adler32Of(1, plain.data(), static_cast<uint32_t>(plain.size())));
    // Written last because its sum covers bytes 4 to 15, the three fields above.
    PutU32(block, 0, Adler32Of(1, block.data() + 4, 12));
    return block + data;
}

// Six strings, then the twelve counts and text sizes in this order, the Windows range, backdrop
// colour and two flag bytes.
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

// Fixed fields only: first part, last part, and offset of the data mark.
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

// Fills the counts and the text sizes, then packs the file data onto the disks, filling the file
// sizes and sums and the span records.
std::vector<FileSpanItem> Prepare(TSetupDescription& d, TDisks& disks) {
    // Counts come from the lists and override any value the description held, so they match the
    // blocks Catalog writes. A zero text size matches a text block that Catalog leaves out.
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
    std::vector<FileSpanItem> spans;
    // Files are packed in description order, so spans[i] belongs to Files[i].
    for (TFileEntry& f : d.Files) spans.push_back(PackFile(f, disks));
    return spans;
}

// Blocks follow the signature in a fixed order: header, non-empty texts, folders, file records,
// then their spans, then the remaining kinds in the order their counts appear in the header.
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

// A DiskSize of 0 means no limit and is always accepted.
void CheckDiskSize(uint32_t diskSize) {
    // A part file holds its header, a file's data mark and at least one byte of its stream.
    const size_t least = PartFileHeaderSize + DataMark.size() + 1;
    if (diskSize != 0 && diskSize < least)
        throw EDescriptionError("DiskSize is too small for a part file (at least " + std::to_string(least) + ")");
}

// d is taken by value because Prepare writes counts and sizes into it. Each source is still read
// and compressed in full, so sizes, sums and spans match what WriteSetup would produce.
std::string BuildCatalog(TSetupDescription d) {
    CheckDiskSize(d.DiskSize);
    TDisks disks(d.DiskSize, "", false);
    std::vector<FileSpanItem> spans = Prepare(d, disks);
    return Catalog(d, spans);
}

std::vector<std::string> WriteSetup(TSetupDescription d, const std::string& outDir) {
    CheckDiskSize(d.DiskSize);
    // The part files first: the catalog records what packing them found.
    TDisks disks(d.DiskSize, outDir, d.DiskFolders);
    std::vector<FileSpanItem> spans = Prepare(d, disks);
    // Finishing completes the last part's header before the catalog is written.
    std::vector<std::string> parts = disks.Finish();
    const std::string catalog = outDir + "/SETUP.0";
    if (!WriteHost(catalog, Catalog(d, spans))) throw EDescriptionError("cannot write " + catalog);
    // The catalog comes first in the answer, then the parts in number order.
    std::vector<std::string> written{catalog};
    written.insert(written.end(), parts.begin(), parts.end());
    return written;
}

}  // namespace zuv::mksetup
