// The text description that mksetup reads. Lines are "Key = value" under section headers;
// each [Folder], [File], [Shortcut], [Ini], [Registry], [PreRemoval], [UninstallRemoval],
// [AfterLaunch] and [UninstallLaunch] header starts one record, [Setup] holds the catalog
// header and the writer's options. Lines starting with "#" or ";" are comments. Values are
// trimmed and taken as they stand (backslashes of paths included); a value in double quotes
// may use "\r", "\n", "\t", "\\", "\"" and "\xHH" for those bytes (as in C, "\xH" with one hex
// digit is that byte too); a line holding a NUL byte is refused; "@name" loads a text or a
// file's bytes from a file beside the description. A file's data comes from "Source = name" or
// "Data = @name" (packed from that file, dated as it is), or is written out in "Data" (dated as
// the description file, or now). Flags are names separated by blanks, or a number. Windows
// ranges are a number or "95:4.0 NT:4.0"; a record or header without a floor applies to every
// platform from version 1.0 on.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/datetime.h"
#include "setup/winsys/hostfs.h"
#include "setup/winsys/machine.h"
#include "tools/mksetup/setupwriter.h"

namespace zuv::mksetup {

using namespace zuv::setup;

namespace {

using Setter = std::function<void(const std::string&)>;

// Windows 95 family 1.0 and NT 1.0 on: every platform.
constexpr uint32_t AllPlatforms = 0x01000100;

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Text as an error shows it: a long value is cut after its first characters (never inside a
// UTF-8 character), so that a 100 KB value does not make a 100 KB message.
std::string Shown(const std::string& text) {
    constexpr size_t kShownChars = 32;
    size_t chars = 0, cut = 0;
    while (cut < text.size()) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80 && chars++ == kShownChars) break;
        ++cut;
    }
    return cut < text.size() ? text.substr(0, cut) + "…" : text;
}

std::string Unescape(const std::string& s) {
    std::string out;
    const auto hex = [&s](size_t i) { return i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])); };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 'r') out += '\r';
        else if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == 'x') {
            // One or two hex digits, as C reads them (a byte holds no more).
            const size_t digits = hex(i + 1) ? (hex(i + 2) ? 2 : 1) : 0;
            if (digits == 0) throw EDescriptionError("\\x without a hex digit: " + Shown(s));
            out += static_cast<char>(std::stoi(s.substr(i + 1, digits), nullptr, 16));
            i += digits;
        } else out += c;
    }
    return out;
}

// The ranges of the fields numbers fill. A signed field of 32 bits takes its bits written as an
// unsigned number too ("0x80000002" for a registry root, "0x8000000F" for a system colour).
constexpr long long ByteField[] = {0, UINT8_MAX};
constexpr long long Unsigned32[] = {0, UINT32_MAX};
constexpr long long Signed32[] = {INT32_MIN, UINT32_MAX};

// A number as C reads one ("12", "0x1F", "017", an optional sign), the whole of the text, within
// the field's range: a malformed one or one outside the range is refused.
long long Number(const std::string& text, const long long (&range)[2]) {
    const std::string t = Trim(text);
    if (t.empty()) throw EDescriptionError("a number is missing");
    if (std::isspace(static_cast<unsigned char>(t[0]))) throw EDescriptionError("not a number: " + Shown(t));
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(t.c_str(), &end, 0);
    if (end == t.c_str() || end != t.c_str() + t.size()) throw EDescriptionError("not a number: " + Shown(t));
    if (errno == ERANGE || v < range[0] || v > range[1])
        throw EDescriptionError("number out of range (" + std::to_string(range[0]) + " to " + std::to_string(range[1]) +
                                "): " + Shown(t));
    return v;
}

uint8_t Flags(const std::string& text, const std::map<std::string, uint8_t>& names) {
    std::string t = Trim(text);
    if (!t.empty() && std::isdigit(static_cast<unsigned char>(t[0]))) return static_cast<uint8_t>(Number(t, ByteField));
    uint8_t bits = 0;
    size_t pos = 0;
    while (pos < t.size()) {
        size_t end = t.find_first_of(" \t,|", pos);
        if (end == std::string::npos) end = t.size();
        std::string name = t.substr(pos, end - pos);
        pos = end + 1;
        if (name.empty()) continue;
        auto it = names.find(name);
        if (it == names.end()) throw EDescriptionError("unknown flag: " + Shown(name));
        bits |= it->second;
    }
    return bits;
}

// A whole number with an optional sign at pos, blanks before it skipped (as scanf reads "%d"),
// pos moved past it; false, pos kept, when no digit follows. A number beyond 64 bits
// saturates, so that every range check after it refuses it.
bool ReadWhole(const std::string& text, size_t& pos, long long& value) {
    const char* start = text.c_str() + pos;
    char* end = nullptr;
    const long long v = std::strtoll(start, &end, 10);
    if (end == start) return false;
    value = v;
    pos += static_cast<size_t>(end - start);
    return true;
}

// Whole numbers separated by the given characters ("%d.%d", "%d-%d-%d %d:%d:%d" as scanf
// reads them, a blank standing for any blanks), the first ones of them or all: answers how many
// were read, or 0 when the text holds anything else (a separator with no number, other text).
size_t ReadWholes(const std::string& text, const std::string& separators, long long* values) {
    const std::string t = Trim(text);
    size_t pos = 0, count = 0;
    while (ReadWhole(t, pos, values[count])) {
        if (++count > separators.size() || pos == t.size()) return pos == t.size() ? count : 0;
        const char separator = separators[count - 1];
        if (separator == ' ') {
            while (pos < t.size() && std::isspace(static_cast<unsigned char>(t[pos]))) ++pos;
        } else if (t[pos] == separator) {
            ++pos;
        } else {
            return 0;
        }
    }
    return 0;
}

uint32_t Range(const std::string& text) {
    std::string t = Trim(text);
    if (t.find(':') == std::string::npos) return static_cast<uint32_t>(Number(t, Unsigned32));
    uint32_t value = 0;
    bool named95 = false, namedNt = false;
    size_t pos = 0;
    while (pos < t.size()) {
        size_t end = t.find(' ', pos);
        if (end == std::string::npos) end = t.size();
        std::string part = t.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty()) continue;
        size_t colon = part.find(':');
        long long version[2] = {0, 0};
        if (colon == std::string::npos || ReadWholes(part.substr(colon + 1), ".", version) < 1)
            throw EDescriptionError("bad Windows version: " + Shown(part));
        // Major and minor are a byte each of the platform's word.
        for (long long v : version)
            if (v < 0 || v > 255)
                throw EDescriptionError("bad Windows version (major and minor run from 0 to 255): " + Shown(part));
        const uint32_t word = static_cast<uint32_t>(version[0] << 8 | version[1]);
        const std::string platform = part.substr(0, colon);
        if (platform != "95" && platform != "NT") throw EDescriptionError("bad Windows platform: " + Shown(platform));
        // Each platform has one word: a second version would be merged into the first.
        bool& named = platform == "95" ? named95 : namedNt;
        if (named) throw EDescriptionError("Windows platform " + platform + " named twice: " + Shown(t));
        named = true;
        value |= platform == "95" ? word : word << 16;
    }
    return value;
}

bool YesNo(const std::string& text) {
    std::string t = Trim(text);
    if (t == "yes" || t == "1" || t == "true") return true;
    if (t == "no" || t == "0" || t == "false") return false;
    throw EDescriptionError("expected yes or no: " + Shown(t));
}

const std::string FileTimeRange = "a file time holds 1601-01-01 00:00:00 to 30828-09-14 02:48:05";

// FILETIME in local time from "YYYY-MM-DD HH:MM:SS" or a number. A file time runs from
// 1601-01-01 00:00:00 to 30828-09-14 02:48:05 (its largest signed value); a date outside it or
// not in the calendar is refused before anything is computed from it.
uint64_t Stamp(const std::string& text) {
    const auto refuse = [&text] {
        return EDescriptionError("bad date (" + FileTimeRange + "): " + Shown(text));
    };
    long long f[6] = {0, 0, 0, 0, 0, 0};
    if (ReadWholes(text, "-- ::", f) >= 3) {
        const long long y = f[0], mo = f[1], d = f[2], h = f[3], mi = f[4], s = f[5];
        if (y < 1601 || y > 30828 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
            s < 0 || s > 59)
            throw refuse();
        const int year = static_cast<int>(y), month = static_cast<int>(mo), day = static_cast<int>(d);
        if (day > DaysInMonth(year, month)) throw refuse();
        const long long fields[] = {y, mo, d, h, mi, s};
        const long long last[] = {30828, 9, 14, 2, 48, 5};
        if (std::lexicographical_compare(last, last + 6, fields, fields + 6)) throw refuse();
        const long long seconds =
            (DaysFromCivil(year, month, day) - DaysFromCivil(1601, 1, 1)) * 86400 + h * 3600 + mi * 60 + s;
        return static_cast<uint64_t>(seconds * 10'000'000LL);
    }
    try {
        return static_cast<uint64_t>(Number(text, {0, LLONG_MAX}));
    } catch (const EDescriptionError&) {
        throw refuse();
    }
}

// FILETIME in local time of a host time; none for a time outside what a file time holds.
std::optional<uint64_t> LocalStamp(time_t t) {
    struct tm local {};
    if (!localtime_r(&t, &local)) return std::nullopt;
    long long seconds = 0, stamp = 0;
    if (__builtin_add_overflow(static_cast<long long>(t), local.tm_gmtoff + 11644473600LL, &seconds) ||
        __builtin_mul_overflow(seconds, 10'000'000LL, &stamp) || stamp < 0)
        return std::nullopt;
    return static_cast<uint64_t>(stamp);
}

struct Parser {
    std::string baseDir;
    time_t descriptionTime = 0;
    TSetupDescription d;
    std::map<std::string, Setter> setters;
    std::string fileSource;  // host path of the current [File] record's source
    bool stampGiven = false, versionGiven = false, inFile = false;
    int line = 0;      // the description's line being read
    int fileLine = 0;  // the line that gave the current [File] record its data

    std::string Value(const std::string& raw) {
        std::string v = Trim(raw);
        if (!v.empty() && v[0] == '@') {
            std::string path = v.substr(1);
            if (path.empty() || path[0] != '/') path = baseDir + "/" + path;
            std::string bytes;
            if (!zuv::winsys::ReadHostFile(path, bytes)) throw EDescriptionError("cannot read " + path);
            return bytes;
        }
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return Unescape(v.substr(1, v.size() - 2));
        return v;
    }

    void FinishFile() {
        if (!inFile) return;
        inFile = false;
        FileItem& item = d.Files.back().Item;
        if (versionGiven) item.FileFlags2 |= FileItem::VersionKnown;
        // The file carries its source's time, or, written out in the description, the
        // description's.
        // A time beyond what a file time holds is refused with the line that gave the data.
        const auto stampOf = [this](time_t t, const std::string& whose) {
            if (const auto stamp = LocalStamp(t)) return *stamp;
            throw EDescriptionError("line " + std::to_string(fileLine) + ": the time of " + whose + " is out of range (" +
                                    FileTimeRange + ")");
        };
        struct stat st {};
        if (!stampGiven) {
            if (!fileSource.empty() && ::stat(fileSource.c_str(), &st) == 0)
                item.StampTime = stampOf(st.st_mtime, fileSource);
            else
                item.StampTime = stampOf(descriptionTime, "the description");
        }
        if (fileSource.empty()) return;
        zuv::winsys::VS_FIXEDFILEINFO info;
        if (!versionGiven && zuv::winsys::GetHostFileVersionFixedInfo(fileSource, info)) {
            item.VersionHigh = info.dwFileVersionMS;
            item.VersionLow = info.dwFileVersionLS;
            item.FileFlags2 |= FileItem::VersionKnown;
        }
    }

    void Begin(const std::string& section) {
        FinishFile();
        fileSource.clear();
        stampGiven = versionGiven = false;
        setters.clear();
        auto str = [this](std::string& field) { return [this, &field](const std::string& v) { field = Value(v); }; };
        auto num32 = [](uint32_t& f) {
            return [&f](const std::string& v) { f = static_cast<uint32_t>(Number(v, Unsigned32)); };
        };
        auto int32 = [](int32_t& f) {
            return [&f](const std::string& v) { f = static_cast<int32_t>(static_cast<uint32_t>(Number(v, Signed32))); };
        };
        auto range = [this](uint32_t& floor, uint32_t& ceiling) {
            if (floor == 0) floor = AllPlatforms;
            setters["WindowsFloor"] = [&floor](const std::string& v) { floor = Range(v); };
            setters["WindowsCeiling"] = [&ceiling](const std::string& v) { ceiling = Range(v); };
        };
        auto flags = [](uint8_t& f, std::map<std::string, uint8_t> names) {
            return [&f, names](const std::string& v) { f = Flags(v, names); };
        };

        if (section == "Setup") {
            CatalogHeader& h = d.Header;
            setters["ProductTitle"] = str(h.ProductTitle);
            setters["VersionedTitle"] = str(h.VersionedTitle);
            setters["NoticeText"] = str(h.NoticeText);
            setters["DefaultTargetDir"] = str(h.DefaultTargetDir);
            setters["DefaultMenuGroup"] = str(h.DefaultMenuGroup);
            setters["UninstallShortcutName"] = str(h.UninstallShortcutName);
            range(h.WindowsFloor, h.WindowsCeiling);
            setters["BackdropColor"] = int32(h.BackdropColor);
            setters["HeaderFlags"] = flags(h.HeaderFlags, {{"MakeUninstaller", CatalogHeader::MakeUninstaller},
                                                           {"CreateTargetDir", CatalogHeader::CreateTargetDir},
                                                           {"SkipFolderPage", CatalogHeader::SkipFolderPage},
                                                           {"NoFolderExistsWarning", CatalogHeader::NoFolderExistsWarning},
                                                           {"SkipGroupPage", CatalogHeader::SkipGroupPage},
                                                           {"OfferNoShortcuts", CatalogHeader::OfferNoShortcuts},
                                                           {"RebootAfter", CatalogHeader::RebootAfter}});
            setters["HeaderFlags2"] = flags(h.HeaderFlags2, {{"PlainBackdrop", CatalogHeader::PlainBackdrop},
                                                             {"ForceUninstallShortcut", CatalogHeader::ForceUninstallShortcut},
                                                             {"ReplaceUninstallKeys", CatalogHeader::ReplaceUninstallKeys}});
            setters["License"] = str(d.License);
            setters["InfoBefore"] = str(d.InfoBefore);
            setters["InfoAfter"] = str(d.InfoAfter);
            setters["PackedBlocks"] = [this](const std::string& v) { d.PackedBlocks = YesNo(v); };
            setters["DiskSize"] = [this](const std::string& v) {
                d.DiskSize = static_cast<uint32_t>(Number(v, Unsigned32));
                CheckDiskSize(d.DiskSize);
            };
            setters["DiskFolders"] = [this](const std::string& v) { d.DiskFolders = YesNo(v); };
        } else if (section == "Folder") {
            FolderItem& i = d.Folders.emplace_back();
            setters["FolderPath"] = str(i.FolderPath);
            range(i.WindowsFloor, i.WindowsCeiling);
            setters["FolderFlags"] = flags(i.FolderFlags, {{"KeepOnUninstall", FolderItem::KeepOnUninstall},
                                                           {"RemoveAfterInstall", FolderItem::RemoveAfterInstall},
                                                           {"AlwaysRemoveOnUninstall", FolderItem::AlwaysRemoveOnUninstall}});
        } else if (section == "File") {
            TFileEntry& e = d.Files.emplace_back();
            inFile = true;
            fileLine = line;
            FileItem& i = e.Item;
            // The source is read only when it is packed; here it must be a readable file.
            auto source = [this, &e](const std::string& name) {
                std::string path = name;
                if (path.empty() || path[0] != '/') path = baseDir + "/" + path;
                struct stat st {};
                if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), R_OK) != 0)
                    throw EDescriptionError("cannot read " + path);
                e.Source = fileSource = path;
                fileLine = line;
                e.Data.clear();
            };
            setters["Source"] = [source](const std::string& v) { source(Trim(v)); };
            // "@name" names a file whose bytes are the data: packed from it as a source is.
            setters["Data"] = [this, &e, source](const std::string& v) {
                const std::string t = Trim(v);
                if (!t.empty() && t[0] == '@') return source(t.substr(1));
                e.Data = Value(v);
                e.Source = fileSource = "";
                fileLine = line;
            };
            setters["TargetName"] = str(i.TargetName);
            setters["FontTitle"] = str(i.FontTitle);
            range(i.WindowsFloor, i.WindowsCeiling);
            setters["StampTime"] = [this, &i](const std::string& v) {
                i.StampTime = Stamp(Trim(v));
                stampGiven = true;
            };
            setters["Version"] = [this, &i](const std::string& v) {
                long long part[4] = {0, 0, 0, 0};
                if (ReadWholes(v, "...", part) < 1) throw EDescriptionError("bad version: " + Shown(Trim(v)));
                // Each part is 16 bits of the two version words.
                for (long long p : part)
                    if (p < 0 || p > 0xFFFF)
                        throw EDescriptionError("bad version (each part runs from 0 to 65535): " + Shown(Trim(v)));
                i.VersionHigh = static_cast<uint32_t>(part[0] << 16 | part[1]);
                i.VersionLow = static_cast<uint32_t>(part[2] << 16 | part[3]);
                versionGiven = true;
            };
            setters["VersionHigh"] = num32(i.VersionHigh);
            setters["VersionLow"] = num32(i.VersionLow);
            setters["ExtraAttributes"] = [&i](const std::string& v) {
                i.ExtraAttributes = Flags(v, {{"ReadOnly", 0x01}, {"Hidden", 0x02}, {"System", 0x04}, {"Archive", 0x20}});
            };
            setters["OverwriteRule"] = flags(i.OverwriteRule, {{"AskIfExistingNewer", FileItem::AskIfExistingNewer},
                                                               {"OnlyIfMissing", FileItem::OnlyIfMissing},
                                                               {"IgnoreVersions", FileItem::IgnoreVersions},
                                                               {"KeepNewerSilently", FileItem::KeepNewerSilently}});
            setters["FileFlags"] = flags(i.FileFlags, {{"AskBeforeOverwrite", FileItem::AskBeforeOverwrite},
                                                       {"KeepOnUninstall", FileItem::KeepOnUninstall},
                                                       {"ReplaceAtReboot", FileItem::ReplaceAtReboot},
                                                       {"RemoveAfterInstall", FileItem::RemoveAfterInstall},
                                                       {"SelfRegister", FileItem::SelfRegister},
                                                       {"SharedCounted", FileItem::SharedCounted},
                                                       {"ReadmeToShow", FileItem::ReadmeToShow},
                                                       {"IsUninstaller", FileItem::IsUninstaller}});
            setters["FileFlags2"] = flags(i.FileFlags2, {{"CompareStamps", FileItem::CompareStamps},
                                                         {"FontOption", FileItem::FontOption},
                                                         {"VersionKnown", FileItem::VersionKnown}});
        } else if (section == "Shortcut") {
            ShortcutItem& i = d.Shortcuts.emplace_back();
            setters["ShortcutPath"] = str(i.ShortcutPath);
            setters["TargetFile"] = str(i.TargetFile);
            setters["Arguments"] = str(i.Arguments);
            setters["StartFolder"] = str(i.StartFolder);
            setters["IconFile"] = str(i.IconFile);
            setters["IconNumber"] = int32(i.IconNumber);
            range(i.WindowsFloor, i.WindowsCeiling);
            setters["ShortcutFlags"] = flags(i.ShortcutFlags, {{"KeepOnUninstall", ShortcutItem::KeepOnUninstall},
                                                               {"StartMinimized", ShortcutItem::StartMinimized},
                                                               {"OnlyIfTargetExists", ShortcutItem::OnlyIfTargetExists}});
        } else if (section == "Ini") {
            IniValueItem& i = d.IniValues.emplace_back();
            setters["IniFile"] = str(i.IniFile);
            setters["IniSection"] = str(i.IniSection);
            setters["IniKey"] = str(i.IniKey);
            setters["IniValue"] = str(i.IniValue);
            range(i.WindowsFloor, i.WindowsCeiling);
            setters["IniFlags"] = flags(i.IniFlags, {{"OnlyIfKeyMissing", IniValueItem::OnlyIfKeyMissing},
                                                     {"DeleteEntryOnUninstall", IniValueItem::DeleteEntryOnUninstall},
                                                     {"DeleteSectionOnUninstall", IniValueItem::DeleteSectionOnUninstall},
                                                     {"DeleteSectionIfEmptyOnUninstall",
                                                      IniValueItem::DeleteSectionIfEmptyOnUninstall},
                                                     {"WritesValue", IniValueItem::WritesValue}});
        } else if (section == "Registry") {
            RegistryItem& i = d.RegistryValues.emplace_back();
            setters["KeyPath"] = str(i.KeyPath);
            setters["RegEntryName"] = str(i.RegEntryName);
            setters["RegEntryData"] = [this, &i](const std::string& v) {
                std::string t = Trim(v);
                if (t.rfind("dword:", 0) == 0) {
                    const uint32_t n = static_cast<uint32_t>(Number(t.substr(6), Unsigned32));
                    i.RegEntryData = std::string{static_cast<char>(n), static_cast<char>(n >> 8),
                                                 static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
                } else if (t.rfind("hex:", 0) == 0) {
                    i.RegEntryData.clear();
                    std::string h = t.substr(4);
                    for (size_t p = 0; p < h.size();) {
                        if (h[p] == ' ' || h[p] == ',') {
                            ++p;
                            continue;
                        }
                        if (p + 1 >= h.size()) throw EDescriptionError("odd hex digits: " + Shown(t));
                        if (!std::isxdigit(static_cast<unsigned char>(h[p])) ||
                            !std::isxdigit(static_cast<unsigned char>(h[p + 1])))
                            throw EDescriptionError("not a hex byte: " + h.substr(p, 2));
                        i.RegEntryData += static_cast<char>(std::stoi(h.substr(p, 2), nullptr, 16));
                        p += 2;
                    }
                } else {
                    i.RegEntryData = Value(v);
                }
            };
            setters["RootHive"] = [&i](const std::string& v) {
                static const std::map<std::string, int32_t> roots = {
                    {"HKCR", static_cast<int32_t>(0x80000000u)}, {"HKEY_CLASSES_ROOT", static_cast<int32_t>(0x80000000u)},
                    {"HKCU", static_cast<int32_t>(0x80000001u)}, {"HKEY_CURRENT_USER", static_cast<int32_t>(0x80000001u)},
                    {"HKLM", static_cast<int32_t>(0x80000002u)}, {"HKEY_LOCAL_MACHINE", static_cast<int32_t>(0x80000002u)},
                    {"HKU", static_cast<int32_t>(0x80000003u)},  {"HKEY_USERS", static_cast<int32_t>(0x80000003u)}};
                auto it = roots.find(Trim(v));
                i.RootHive = it != roots.end() ? it->second : static_cast<int32_t>(static_cast<uint32_t>(Number(v, Signed32)));
            };
            setters["DataKind"] = flags(i.DataKind, {{"none", RegistryItem::KeyOnly},
                                                     {"string", RegistryItem::KindString},
                                                     {"expandstring", RegistryItem::KindExpandString},
                                                     {"dword", RegistryItem::KindDword},
                                                     {"binary", RegistryItem::KindBinary}});
            range(i.WindowsFloor, i.WindowsCeiling);
            setters["RegFlags"] = flags(i.RegFlags, {{"OnlyIfValueMissing", RegistryItem::OnlyIfValueMissing},
                                                     {"DeleteValueOnUninstall", RegistryItem::DeleteValueOnUninstall},
                                                     {"ClearValueOnUninstall", RegistryItem::ClearValueOnUninstall},
                                                     {"DeleteKeyOnUninstall", RegistryItem::DeleteKeyOnUninstall},
                                                     {"DeleteKeyIfEmptyOnUninstall",
                                                      RegistryItem::DeleteKeyIfEmptyOnUninstall}});
        } else if (section == "PreRemoval" || section == "UninstallRemoval") {
            RemovalItem& i = (section == "PreRemoval" ? d.PreRemovals : d.UninstallRemovals).emplace_back();
            setters["RemovalPath"] = str(i.RemovalPath);
            range(i.WindowsFloor, i.WindowsCeiling);
            setters["RemovalKind"] = flags(i.RemovalKind, {{"FilesOnly", RemovalItem::FilesOnly},
                                                           {"FilesAndSubfolders", RemovalItem::FilesAndSubfolders},
                                                           {"FolderIfEmpty", RemovalItem::FolderIfEmpty}});
        } else if (section == "AfterLaunch" || section == "UninstallLaunch") {
            LaunchItem& i = (section == "AfterLaunch" ? d.AfterLaunches : d.UninstallLaunches).emplace_back();
            setters["ProgramFile"] = str(i.ProgramFile);
            setters["Arguments"] = str(i.Arguments);
            setters["StartFolder"] = str(i.StartFolder);
            range(i.WindowsFloor, i.WindowsCeiling);
            setters["LaunchFlags"] = flags(i.LaunchFlags, {{"DontWait", LaunchItem::DontWait}});
        } else {
            throw EDescriptionError("unknown section [" + Shown(section) + "]");
        }
    }
};

}  // namespace

TSetupDescription ParseDescription(const std::string& text, const std::string& baseDir,
                                   std::optional<time_t> descriptionTime) {
    Parser p;
    p.baseDir = baseDir.empty() ? "." : baseDir;
    p.descriptionTime = descriptionTime ? *descriptionTime : std::time(nullptr);
    size_t pos = 0;
    int lineNo = 0;
    bool inSection = false;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = Trim(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
        pos = nl == std::string::npos ? text.size() : nl + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        p.line = lineNo;
        // Text with a NUL byte would be cut short where it is read as a C string (a number,
        // a date): refused, whatever the key.
        if (line.find('\0') != std::string::npos)
            throw EDescriptionError("line " + std::to_string(lineNo) + ": a NUL byte in the line");
        // The record before a header is finished first: its errors name their own lines.
        if (line[0] == '[') p.FinishFile();
        try {
            if (line[0] == '[') {
                if (line.back() != ']') throw EDescriptionError("bad section header");
                p.Begin(Trim(line.substr(1, line.size() - 2)));
                inSection = true;
                continue;
            }
            size_t eq = line.find('=');
            if (eq == std::string::npos) throw EDescriptionError("expected Key = value");
            if (!inSection) throw EDescriptionError("a value outside any section");
            std::string key = Trim(line.substr(0, eq));
            auto it = p.setters.find(key);
            if (it == p.setters.end()) throw EDescriptionError("unknown key " + Shown(key));
            it->second(line.substr(eq + 1));
        } catch (const EDescriptionError& e) {
            throw EDescriptionError("line " + std::to_string(lineNo) + ": " + e.what());
        }
    }
    p.FinishFile();
    return p.d;
}

}  // namespace zuv::mksetup
