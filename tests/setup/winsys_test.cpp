// The installer's platform layers: Windows paths over the drive table (lexical rules and
// containment), file attributes with read-only kept by the layer, the registry, profiles,
// Program Manager over DDE, replacement at restart and version resources.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "setup/winsys/dde.h"
#include "setup/winsys/files.h"
#include "setup/winsys/machine.h"
#include "setup/winsys/profile.h"
#include "setup/winsys/registry.h"
#include "setup/winsys/shell.h"
#include "setup/winsys/winpaths.h"
#include "tests/setup/setup_fixture.h"

using namespace zuv::winsys;
namespace fs = std::filesystem;

namespace {

// A fresh platform root for each test, through the fixture's SetUp.
class WinsysTest : public zuvtest::SetupMachine {};

// Existence is judged by whether the attribute query succeeds.
bool IsExisting(const std::string& path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// --- Paths ---

struct PathCase {
    const char* input;
    // When this is nullptr, the path must be refused with `error`.
    const char* full;  // nullptr: refused
    DWORD error = 0;
};

TEST_F(WinsysTest, FullPathsFollowTheLexicalRules) {
    // With C:\WINDOWS current, relative inputs such as "SYSTEM32\x.dll", "C:x.dll" and "..\x"
    // resolve against it, while "D:x.dll" has no current folder on D and resolves to D's root.
    ASSERT_TRUE(SetCurrentDirectory("C:\\WINDOWS"));
    // Paths that climb above a drive root are refused with access denied rather than clamped, UNC
    // paths get path not found, and '<', '"' and the empty string get invalid name. Trailing dots
    // and spaces are dropped from the last component.
    const PathCase cases[] = {
        {"C:\\Apps\\Zuv", "C:\\Apps\\Zuv"},
        {"c:/Apps//Zuv/./bin", "C:\\Apps\\Zuv\\bin"},
        {"C:\\Apps\\..\\Zuv", "C:\\Zuv"},
        {"C:\\Apps\\Zuv\\", "C:\\Apps\\Zuv\\"},
        {"C:\\", "C:\\"},
        {"C:\\Apps\\readme.txt. . ", "C:\\Apps\\readme.txt"},
        {"SYSTEM32\\x.dll", "C:\\WINDOWS\\SYSTEM32\\x.dll"},
        {"\\x.dll", "C:\\x.dll"},
        {"C:x.dll", "C:\\WINDOWS\\x.dll"},
        {"D:x.dll", "D:\\x.dll"},
        {"..\\x", "C:\\x"},
        {"C:\\..", nullptr, ERROR_ACCESS_DENIED},
        {"C:\\Apps\\..\\..\\etc\\passwd", nullptr, ERROR_ACCESS_DENIED},
        {"..\\..\\x", nullptr, ERROR_ACCESS_DENIED},
        {"\\\\server\\share\\x", nullptr, ERROR_PATH_NOT_FOUND},
        {"C:\\a<b", nullptr, ERROR_INVALID_NAME},
        {"C:\\a\"b", nullptr, ERROR_INVALID_NAME},
        {"", nullptr, ERROR_INVALID_NAME},
    };
    for (const PathCase& c : cases) {
        std::string full;
        DWORD error = 0;
        // full is printed on a refusal, to show anything the call wrote despite failing.
        bool ok = FullPathName(c.input, full, &error);
        if (c.full) {
            EXPECT_TRUE(ok) << c.input;
            EXPECT_EQ(full, c.full) << c.input;
        } else {
            EXPECT_FALSE(ok) << c.input << " gave " << full;
            EXPECT_EQ(error, c.error) << c.input;
        }
    }
}

TEST_F(WinsysTest, PathsMapOntoTheDriveFolderIgnoringCase) {
    // The host file is created with mixed case, and lookups with other cases must still find it.
    zuvtest::WriteFile(DriveC("WINDOWS/Win.Ini"), "[x]\r\n");
    std::string host;
    ASSERT_TRUE(HostPathOf("c:\\windows\\WIN.INI", host));
    // The host path is compared with the canonical one, so the mapping resolves to the real file
    // and not just any string that names it.
    EXPECT_EQ(fs::path(host), fs::canonical(DriveC("WINDOWS/Win.Ini")));
    EXPECT_NE(GetFileAttributesA("C:\\WINDOWS\\win.ini"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(HostPathOf("Q:\\x", host));  // no such drive
    // Mapping back from the host gives the Windows spelling of the folder.
    EXPECT_EQ(WindowsPathOfHost(DriveC("WINDOWS").string()), "C:\\WINDOWS");
    fs::create_directories(DriveC("Příslušenství"));
    // Matching ignores case for non-ASCII letters too: the uppercase Czech name finds the
    // lowercase folder.
    EXPECT_TRUE(IsExisting("C:\\PŘÍSLUŠENSTVÍ"));
}

TEST_F(WinsysTest, SymbolicLinksOutOfTheDriveAreRefused) {
    zuvtest::TempDir outside;
    zuvtest::WriteFile(outside / "secret", "outside the drive");
    fs::create_directories(DriveC("Apps"));
    // Four links are planted: to a folder outside the drive, to a file outside it, to a folder
    // inside it, and to a target that does not exist.
    fs::create_directory_symlink(outside.path(), DriveC("Apps/out"));
    fs::create_symlink(outside / "secret", DriveC("Apps/secret.lnk"));
    fs::create_symlink(DriveC("WINDOWS"), DriveC("Apps/win"));
    fs::create_symlink("/nonexistent/target", DriveC("Apps/dangling"));

    std::string host;
    DWORD error = 0;
    // Going through a link that leaves the drive is refused with access denied.
    EXPECT_FALSE(HostPathOf("C:\\Apps\\out\\secret", host, &error));
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetFileAttributesA("C:\\Apps\\secret.lnk"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(CreateDirectoryA("C:\\Apps\\out\\new"));
    TWinFile f;
    EXPECT_FALSE(f.Open("C:\\Apps\\out\\planted", TWinFile::Mode::CreateAlways));
    // The dangling link is refused too, so opening it for create cannot make its target appear.
    EXPECT_FALSE(f.Open("C:\\Apps\\dangling", TWinFile::Mode::CreateAlways));
    // Neither refused create left a file behind, outside the drive or at the dangling target.
    EXPECT_FALSE(fs::exists(outside / "planted"));
    EXPECT_FALSE(fs::exists("/nonexistent/target"));
    // A link that stays inside the drive is followed.
    EXPECT_TRUE(HostPathOf("C:\\Apps\\win\\x.ini", host));
    EXPECT_EQ(fs::path(host).parent_path(), fs::canonical(DriveC("WINDOWS")));
}

TEST_F(WinsysTest, RemovableDriveWithoutDiskAnswersNotReady) {
    // Boot maps drive A to a folder named floppy and marks it removable. That folder is never
    // created, so the drive has no disk.
    Boot("[Drives]\nA=floppy\n[DriveTypes]\nA=removable\n");
    DWORD error = 0;
    std::string host;
    EXPECT_FALSE(HostPathOf("A:\\", host, &error));
    EXPECT_EQ(error, ERROR_NOT_READY);
    // The failed lookup must not create the drive's folder.
    EXPECT_FALSE(fs::exists(Root() / "setup" / "floppy"));
}

// --- Attributes ---

TEST_F(WinsysTest, ReadOnlyFilesStayUnchangedEvenForRoot) {
    zuvtest::WriteFile(DriveC("keep.txt"), "original");
    // Read-only and hidden are kept by the layer and read back exactly as set.
    ASSERT_TRUE(SetFileAttributesA("C:\\keep.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesA("C:\\keep.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);

    // Every way of changing a read-only file is refused: delete, create, open for write, a
    // replacing move and setting its times. Its content stays "original".
    EXPECT_FALSE(DeleteFileA("C:\\keep.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    TWinFile f;
    EXPECT_FALSE(f.Open("C:\\keep.txt", TWinFile::Mode::CreateAlways));
    EXPECT_FALSE(f.Open("C:\\keep.txt", TWinFile::Mode::OpenWrite));
    zuvtest::WriteFile(DriveC("new.txt"), "replacement");
    EXPECT_FALSE(MoveFileExA("C:\\new.txt", "C:\\keep.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(SetFileTimes("C:\\keep.txt", 0, 0));
    EXPECT_EQ(zuvtest::ReadFile(DriveC("keep.txt")), "original");

    // Clearing read-only while keeping hidden is enough to allow the replacing move.
    ASSERT_TRUE(SetFileAttributesA("C:\\keep.txt", FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(MoveFileExA("C:\\new.txt", "C:\\keep.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(zuvtest::ReadFile(DriveC("keep.txt")), "replacement");
    // After the move, the target has the moved file's attributes, a new file's ARCHIVE, and the
    // old hidden bit is gone.
    EXPECT_EQ(GetFileAttributesA("C:\\keep.txt"), FILE_ATTRIBUTE_ARCHIVE);  // a new file's own bits
}

TEST_F(WinsysTest, ReplacingMoveThatCannotHappenKeepsTheTarget) {
    zuvtest::WriteFile(DriveC("keep.dll"), "old");
    // A missing source fails with file not found and leaves the target as it was.
    EXPECT_FALSE(MoveFileExA("C:\\missing.dll", "C:\\keep.dll", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(zuvtest::ReadFile(DriveC("keep.dll")), "old");

    zuvtest::WriteFile(DriveC("new.dll"), "new");
    TWinFile holder;
    // The new file is held open denying write, so moving it away must fail with a sharing
    // violation.
    ASSERT_TRUE(holder.Open("C:\\new.dll", TWinFile::Mode::ReadDenyWrite));
    EXPECT_FALSE(MoveFileExA("C:\\new.dll", "C:\\keep.dll", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(zuvtest::ReadFile(DriveC("keep.dll")), "old");
    holder.Close();

    // The source and target differ only in case, so this is a move onto itself. It succeeds and
    // keeps the content.
    EXPECT_TRUE(MoveFileExA("C:\\keep.dll", "c:\\KEEP.DLL", MOVEFILE_REPLACE_EXISTING));  // onto itself
    EXPECT_EQ(zuvtest::ReadFile(DriveC("keep.dll")), "old");
    EXPECT_TRUE(MoveFileExA("C:\\new.dll", "C:\\keep.dll", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(zuvtest::ReadFile(DriveC("keep.dll")), "new");
}

TEST_F(WinsysTest, StoredAttributesMoveWithTheFileAndGoWithIt) {
    zuvtest::WriteFile(DriveC("a.sys"), "x");
    ASSERT_TRUE(SetFileAttributesA("C:\\a.sys", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN));
    // The stored attributes follow the file to its new name.
    ASSERT_TRUE(MoveFileA("C:\\a.sys", "C:\\b.sys"));
    EXPECT_EQ(GetFileAttributesA("C:\\b.sys"), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
    // Deleting the file drops its stored attributes, so a new file of the same name shows only
    // ARCHIVE.
    ASSERT_TRUE(DeleteFileA("C:\\b.sys"));
    zuvtest::WriteFile(DriveC("b.sys"), "y");
    EXPECT_EQ(GetFileAttributesA("C:\\b.sys"), FILE_ATTRIBUTE_ARCHIVE);
    // A folder reports DIRECTORY.
    EXPECT_EQ(GetFileAttributesA("C:\\WINDOWS"), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(WinsysTest, FileHeldDenyingWriteCannotBeReplaced) {
    zuvtest::WriteFile(DriveC("in-use.dll"), "v1");
    TWinFile holder;
    ASSERT_TRUE(holder.Open("C:\\in-use.dll", TWinFile::Mode::ReadDenyWrite));
    // A delete is refused while another handle denies write, and allowed once that handle is
    // closed.
    EXPECT_FALSE(DeleteFileA("C:\\in-use.dll"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    holder.Close();
    EXPECT_TRUE(DeleteFileA("C:\\in-use.dll"));
}

TEST_F(WinsysTest, FindFilesMatchesWindowsMasks) {
    fs::create_directories(DriveC("F"));
    // Four files and one subfolder are created, so "*.*" lists seven names once "." and ".." are
    // counted.
    for (const char* n : {"a.txt", "B.TXT", "c.dat", "noext"}) zuvtest::WriteFile(DriveC(std::string("F/") + n), "");
    fs::create_directories(DriveC("F/sub"));
    auto names = [](const std::vector<TFindData>& v) {
        std::vector<std::string> out;
        for (const auto& f : v) out.push_back(f.name);
        return out;
    };
    // The mask matches without regard to case. The results come in byte order, so "B.TXT" sorts
    // before "a.txt".
    EXPECT_EQ(names(FindFiles("C:\\F\\*.txt")), (std::vector<std::string>{"B.TXT", "a.txt"}));
    EXPECT_EQ(names(FindFiles("C:\\F\\*.*")).size(), 7u);  // with "." and ".."
    EXPECT_EQ(names(FindFiles("C:\\F\\?.dat")), (std::vector<std::string>{"c.dat"}));
    // "*." matches a name that has no extension.
    EXPECT_TRUE(MatchesMask("noext", "*."));
    EXPECT_TRUE(MatchesMask("Příslušenství.lnk", "PŘÍ*.LNK"));
}

// --- Registry ---

TEST_F(WinsysTest, RegistryKeysIgnoreCaseAndKeepIt) {
    HKEY key = 0;
    DWORD disposition = 0;
    // The first create reports a new key.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Zuv\\Data", KEY_ALL_ACCESS, &key, &disposition), 0);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    // The key is opened under a different case of its path.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\zuv", 0, KEY_READ, &key), 0);
    char name[16];
    DWORD size = sizeof name;
    // Enumeration returns the subkey's stored spelling, and the returned size of 4 does not count
    // the terminator.
    ASSERT_EQ(RegEnumKeyExA(key, 0, name, &size), 0);
    EXPECT_STREQ(name, "Data");
    EXPECT_EQ(size, 4u);
    RegCloseKey(key);
    // Creating the key again under yet another case opens the existing key.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\ZUV\\data", KEY_ALL_ACCESS, &key, &disposition), 0);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    // The hive is kept as a .reg file under the platform root.
    EXPECT_TRUE(fs::exists(Root() / "setup" / "registry" / "HKEY_LOCAL_MACHINE.reg"));
}

TEST_F(WinsysTest, RegistryValuesKeepTheirTypesAndBytes) {
    static_assert(REG_SZ == 1 && REG_EXPAND_SZ == 2 && REG_BINARY == 3 && REG_DWORD == 4);
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zuv", KEY_ALL_ACCESS, &key, nullptr), 0);
    struct V {
        const char* name;
        DWORD type;
        std::string data;
    };
    // Each value carries its terminators and arbitrary bytes, and all of them must come back byte
    // for byte, including the default value with the empty name.
    const V values[] = {{"Text", REG_SZ, std::string("ahoj\0", 5)},
                        {"Path", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 10)},
                        {"Blob", REG_BINARY, std::string("\x00\x01\xff\n\t", 5)},
                        {"Count", REG_DWORD, std::string("\x04\x03\x02\x01", 4)},
                        {"", REG_SZ, std::string("default\0", 8)}};
    for (const V& v : values)
        ASSERT_EQ(RegSetValueExA(key, v.name, v.type, reinterpret_cast<const uint8_t*>(v.data.data()),
                                 static_cast<DWORD>(v.data.size())),
                  0);
    RegCloseKey(key);
    // Reloading the configuration forces the values to be read back from the hive file instead of
    // from memory.
    ReloadSystemConfig();  // read back from the file
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Zuv", 0, KEY_QUERY_VALUE, &key), 0);
    for (const V& v : values) {
        DWORD type = 0, size = 0;
        // A first query with no data buffer only reports the size, which then sizes the buffer for
        // the second query.
        ASSERT_EQ(RegQueryValueExA(key, v.name, &type, nullptr, &size), 0) << v.name;
        std::string data(size, '\0');
        ASSERT_EQ(RegQueryValueExA(key, v.name, &type, reinterpret_cast<uint8_t*>(data.data()), &size), 0);
        EXPECT_EQ(type, v.type) << v.name;
        EXPECT_EQ(data, v.data) << v.name;
    }
    DWORD size = 2;
    uint8_t small[2];
    // Too small a buffer gives ERROR_MORE_DATA and sets size to the 5 bytes needed.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, small, &size), static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // Opened for query only: setting is refused.
    EXPECT_EQ(RegSetValueExA(key, "Text", REG_SZ, small, 0), static_cast<LONG>(ERROR_ACCESS_DENIED));
    RegCloseKey(key);
}

TEST_F(WinsysTest, ValuesOfARootKeyAreKept) {
    // Five bytes: "root" and its terminator.
    const std::string text("root\0", 5);
    // A value set straight on the root key, with no subkey opened.
    ASSERT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "Direct", REG_SZ, reinterpret_cast<const uint8_t*>(text.data()), 5),
              0);
    HKEY key = 0;
    // An empty path opens the root itself, and values set through that handle land on the root.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "", KEY_ALL_ACCESS, &key, nullptr), 0);  // the root itself
    const uint8_t one[] = {1, 0, 0, 0};
    ASSERT_EQ(RegSetValueExA(key, "ByHandle", REG_DWORD, one, 4), 0);
    RegCloseKey(key);
    // Creating a subkey afterwards must not lose the root's values.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Later", KEY_ALL_ACCESS, &key, nullptr), 0);
    RegCloseKey(key);
    for (const char* name : {"Direct", "ByHandle"}) {
        DWORD type = 0, size = 0;
        EXPECT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, name, &type, nullptr, &size), 0) << name;
    }
    char buf[8];
    DWORD size = sizeof buf;
    // The value reads back in full, its five bytes included.
    ASSERT_EQ(RegQueryValueExA(HKEY_CURRENT_USER, "Direct", nullptr, reinterpret_cast<uint8_t*>(buf), &size), 0);
    EXPECT_EQ(std::string(buf, size), text);
}

TEST_F(WinsysTest, EnumerationWithAShortBufferAnswersMoreData) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Enum\\LongSubkey", KEY_ALL_ACCESS, &key, nullptr), 0);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Enum", KEY_ALL_ACCESS, &key, nullptr), 0);
    const uint8_t data[] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(RegSetValueExA(key, "Value", REG_BINARY, data, sizeof data), 0);

    // A 2-byte name buffer is too small for both "Value" and the subkey name "LongSubkey", so both
    // enumerations give ERROR_MORE_DATA.
    char name[2];
    DWORD nameSize = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, nullptr), static_cast<LONG>(ERROR_MORE_DATA));
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &nameSize), static_cast<LONG>(ERROR_MORE_DATA));
    char fullName[16];
    nameSize = sizeof fullName;
    uint8_t buf[3];
    DWORD dataSize = sizeof buf;
    DWORD type = 0;
    // The name fits but 3 data bytes are too few, so the call reports the 6 bytes needed.
    EXPECT_EQ(RegEnumValueA(key, 0, fullName, &nameSize, &type, buf, &dataSize), static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(dataSize, 6u);
    uint8_t all[6];
    nameSize = 6;  // exactly "Value" and its zero
    dataSize = 6;
    // On success the returned name size no longer counts the terminator: 6 goes in and 5 comes
    // out.
    EXPECT_EQ(RegEnumValueA(key, 0, fullName, &nameSize, &type, all, &dataSize), 0);
    EXPECT_EQ(nameSize, 5u);
    EXPECT_EQ(type, REG_BINARY);
    nameSize = sizeof fullName;
    // Index 1 lies past the only value.
    EXPECT_EQ(RegEnumValueA(key, 1, fullName, &nameSize, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    RegCloseKey(key);
}

TEST_F(WinsysTest, DeletingAKeyWithSubkeysDependsOnThePlatform) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tree\\Child", KEY_ALL_ACCESS, &key, nullptr), 0);
    RegCloseKey(key);
    // By default, deleting a key that still has subkeys is refused and the child survives.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tree"), static_cast<LONG>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tree\\Child", 0, KEY_READ, &key), 0);
    RegCloseKey(key);

    // With Platform=95, the same delete removes the whole tree.
    Boot("[System]\nPlatform=95\n");
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tree\\Child", KEY_ALL_ACCESS, &key, nullptr), 0);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Tree"), 0);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tree", 0, KEY_READ, &key),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(WinsysTest, HandleOfADeletedKeyAnswersKeyDeleted) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Gone", KEY_ALL_ACCESS, &key, nullptr), 0);
    ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Gone"), 0);
    // A handle to a key deleted after it was opened answers ERROR_KEY_DELETED.
    EXPECT_EQ(RegSetValueExA(key, "x", REG_SZ, reinterpret_cast<const uint8_t*>("a"), 2),
              static_cast<LONG>(ERROR_KEY_DELETED));
    RegCloseKey(key);
}

// --- Profiles ---

TEST_F(WinsysTest, ProfilesFollowTheWindowsRules) {
    // The INI file holds a comment, a quoted value with inner spaces, a 10-character value and a
    // second section.
    zuvtest::WriteFile(DriveC("WINDOWS/app.ini"),
                       "; comment\r\n[Main]\r\nName = \"  quoted  \"\r\nlong=0123456789\r\n\r\n[Other]\r\nx=1\r\n");
    char buf[8];
    // Section and key match without regard to case. The quotes are stripped and the result is cut
    // to 7 characters plus the terminator of the 8-byte buffer.
    EXPECT_EQ(GetPrivateProfileStringA("MAIN", "name", "d", buf, sizeof buf, "app.ini"), 7u);
    EXPECT_STREQ(buf, "  quote");  // quotes removed, cut to the buffer
    // A bare "app.ini" and the full path name the same file, so relative profile names resolve in
    // C:\WINDOWS.
    EXPECT_EQ(GetPrivateProfileStringA("Main", "long", "", buf, sizeof buf, "C:\\WINDOWS\\APP.INI"), 7u);
    // Trailing spaces are stripped from the default, so 3 characters are returned.
    EXPECT_EQ(GetPrivateProfileStringA("Main", "missing", "def   ", buf, sizeof buf, "app.ini"), 3u);
    EXPECT_STREQ(buf, "def");
    char list[64];
    // A null key lists the section's keys, each followed by a zero.
    DWORD n = GetPrivateProfileStringA("Main", nullptr, "", list, sizeof list, "app.ini");
    EXPECT_EQ(std::string(list, n), std::string("Name\0long\0", 10));

    // Writing "LONG" replaces the existing key and keeps its stored spelling.
    ASSERT_TRUE(WritePrivateProfileStringA("main", "LONG", "short", "app.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("New", "k", "v", "app.ini"));
    // A null key removes the whole [Other] section, and a null value removes the key Name.
    // Together with the appended [New], the file must read exactly as expected.
    ASSERT_TRUE(WritePrivateProfileStringA("Other", nullptr, nullptr, "app.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Name", nullptr, "app.ini"));
    EXPECT_EQ(zuvtest::ReadFile(DriveC("WINDOWS/app.ini")), "; comment\r\n[Main]\r\nlong=short\r\n\r\n[New]\r\nk=v\r\n");

    // Writing to the main profile creates WIN.INI in C:\WINDOWS.
    ASSERT_TRUE(WriteProfileStringA("Fonts", "Zuv Sans (TrueType)", "zuv.ttf"));
    EXPECT_EQ(zuvtest::ReadFile(DriveC("WINDOWS/WIN.INI")), "[Fonts]\r\nZuv Sans (TrueType)=zuv.ttf\r\n");
    ASSERT_TRUE(SetFileAttributesA("C:\\WINDOWS\\WIN.INI", FILE_ATTRIBUTE_READONLY));
    // A read-only WIN.INI makes the write fail and leaves its text unchanged.
    EXPECT_FALSE(WriteProfileStringA("Fonts", "Other", "x.ttf"));
    EXPECT_EQ(zuvtest::ReadFile(DriveC("WINDOWS/WIN.INI")), "[Fonts]\r\nZuv Sans (TrueType)=zuv.ttf\r\n");
}

// --- Program Manager over DDE ---

std::string Request(DWORD inst, HCONV conv, const char* item) {
    HSZ hsz = DdeCreateStringHandleA(inst, item, CP_WINANSI);
    HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, hsz, CF_TEXT, XTYP_REQUEST, 7500, nullptr);
    DdeFreeStringHandle(inst, hsz);
    if (!data) return "<none>";
    DWORD size = 0;
    const uint8_t* p = DdeAccessData(data, &size);
    std::string text(reinterpret_cast<const char*>(p), size);
    DdeFreeDataHandle(data);
    // Text after the first zero is dropped.
    return text.substr(0, text.find('\0'));
}

bool Execute(DWORD inst, HCONV conv, const std::string& command) {
    // The command is sent with its terminating zero, hence size + 1. Success is judged by the
    // instance's last error.
    DdeClientTransaction(reinterpret_cast<const uint8_t*>(command.c_str()), static_cast<DWORD>(command.size() + 1),
                         conv, 0, 0, XTYP_EXECUTE, 7500, nullptr);
    return DdeGetLastError(inst) == DMLERR_NO_ERROR;
}

TEST_F(WinsysTest, ProgramManagerGroupsOverDde) {
    DWORD inst = 0;
    ASSERT_EQ(DdeInitializeA(&inst, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    HSZ progman = DdeCreateStringHandleA(inst, "PROGMAN", CP_WINANSI);
    // Program Manager answers on the PROGMAN service and topic.
    HCONV conv = DdeConnect(inst, progman, progman, nullptr);
    ASSERT_NE(conv, 0u);

    EXPECT_TRUE(Execute(inst, conv, "[CreateGroup(\"Zuv Tools\")][ShowGroup(\"Zuv Tools\",5)]"));
    // CreateGroup on an existing group selects it rather than failing. The final 1 of AddItem
    // shows up as Minimized below.
    EXPECT_TRUE(Execute(inst, conv, "[CreateGroup(\"Zuv Tools\")][AddItem(C:\\Zuv\\zuv.exe,\"Zuv\",,,,,\"C:\\Zuv\",,1)]"));
    EXPECT_EQ(Request(inst, conv, "GROUPS"), "Zuv Tools\r\n");
    std::string group = Request(inst, conv, "Zuv Tools");
    // The first line of the group's reply names the group, its group file and two counts.
    EXPECT_EQ(group.substr(0, group.find("\r\n")), "\"Zuv Tools\",C:\\WINDOWS\\PROGMAN0.GRP,1,1");
    auto groups = ProgmanGroups();
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].Items.size(), 1u);
    EXPECT_EQ(groups[0].Items[0].CommandLine, "C:\\Zuv\\zuv.exe");
    EXPECT_EQ(groups[0].Items[0].DefaultDir, "C:\\Zuv");
    EXPECT_TRUE(groups[0].Items[0].Minimized);

    // A missing item makes the whole command fail.
    EXPECT_FALSE(Execute(inst, conv, "[ShowGroup(\"Zuv Tools\",5)][DeleteItem(\"Nothing\")]"));
    EXPECT_TRUE(Execute(inst, conv, "[ShowGroup(\"Zuv Tools\",5)][DeleteItem(\"Zuv\")]"));
    // After the item is removed, the group's line shows a count of 0.
    EXPECT_NE(Request(inst, conv, "Zuv Tools").find(",0,"), std::string::npos);
    EXPECT_TRUE(Execute(inst, conv, "[DeleteGroup(\"Zuv Tools\")]"));
    EXPECT_EQ(Request(inst, conv, "GROUPS"), "");
    // An unterminated quote is refused and creates no group.
    EXPECT_FALSE(Execute(inst, conv, "[CreateGroup(\"broken)]"));  // malformed: nothing happens
    EXPECT_TRUE(ProgmanGroups().empty());
    EXPECT_GE(JournalLines("DDE").size(), 6u);

    HSZ other = DdeCreateStringHandleA(inst, "EXCEL", CP_WINANSI);
    // Any other service is refused with DMLERR_NO_CONV_ESTABLISHED.
    EXPECT_EQ(DdeConnect(inst, other, other, nullptr), 0u);
    EXPECT_EQ(DdeGetLastError(inst), DMLERR_NO_CONV_ESTABLISHED);
    DdeDisconnect(conv);
    DdeUninitialize(inst);
}

// --- Restart, versions ---

TEST_F(WinsysTest, ReplacementAtRestartIsNotedNotDone) {
    zuvtest::WriteFile(DriveC("WINDOWS/qk-1.tmp"), "new");
    // With DELAY_UNTIL_REBOOT the move is only recorded, and the source file stays where it is.
    ASSERT_TRUE(MoveFileExA("C:\\WINDOWS\\qk-1.tmp", "C:\\WINDOWS\\SYSTEM32\\x.dll",
                            MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING));
    auto pending = PendingRenames();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].Source, "C:\\WINDOWS\\qk-1.tmp");
    EXPECT_EQ(pending[0].Target, "C:\\WINDOWS\\SYSTEM32\\x.dll");
    EXPECT_TRUE(fs::exists(DriveC("WINDOWS/qk-1.tmp")));
    // The restart is journalled and not carried out. The 2 in the journal line is EWX_REBOOT's
    // value.
    EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT));
    EXPECT_EQ(JournalLines("RESTART"), std::vector<std::string>{"RESTART\t2"});
}

TEST_F(WinsysTest, VersionResourceIsFoundInsideAFile) {
    VS_FIXEDFILEINFO info;
    info.dwFileVersionMS = 0x00020001;
    info.dwFileVersionLS = 0x00000007;
    // The resource is buried after 1,001 filler bytes with 50 more behind it, so it has to be
    // searched for.
    zuvtest::WriteFile(DriveC("v.dll"), std::string(1001, 'M') + BuildVersionResource(info) + std::string(50, 'Z'));
    VS_FIXEDFILEINFO read{};
    read.dwSignature = 0;
    ASSERT_TRUE(GetFileVersionFixedInfo("C:\\v.dll", read));
    EXPECT_EQ(read.dwFileVersionMS, 0x00020001u);
    EXPECT_EQ(read.dwFileVersionLS, 7u);
    zuvtest::WriteFile(DriveC("plain.txt"), "no version here");
    // A file with no resource gives false.
    EXPECT_FALSE(GetFileVersionFixedInfo("C:\\plain.txt", read));
}

TEST_F(WinsysTest, FontResourcesNeedTheFileAndAreJournalled) {
    // A bare name resolves to C:\WINDOWS\Fonts. With no file there, the add returns 0.
    EXPECT_EQ(AddFontResourceA("zuv.ttf"), 0);
    fs::create_directories(DriveC("WINDOWS/Fonts"));
    zuvtest::WriteFile(DriveC("WINDOWS/Fonts/zuv.ttf"), "font");
    EXPECT_EQ(AddFontResourceA("zuv.ttf"), 1);
    EXPECT_EQ(LoadedFonts(), std::vector<std::string>{"C:\\WINDOWS\\Fonts\\zuv.ttf"});
    BroadcastFontChange();
    // Removal takes the full path. The second removal by bare name fails because the font is
    // already gone.
    EXPECT_TRUE(RemoveFontResourceA("C:\\WINDOWS\\Fonts\\zuv.ttf"));
    EXPECT_FALSE(RemoveFontResourceA("zuv.ttf"));
    // Backslashes are doubled in journal lines.
    EXPECT_EQ(JournalLines("FONT"), (std::vector<std::string>{"FONT\tadd\tC:\\\\WINDOWS\\\\Fonts\\\\zuv.ttf",
                                                               "FONT\tremove\tC:\\\\WINDOWS\\\\Fonts\\\\zuv.ttf"}));
    EXPECT_EQ(JournalLines("BROADCAST"), std::vector<std::string>{"BROADCAST\tWM_FONTCHANGE"});
}

TEST_F(WinsysTest, ShellFoldersByPlatformAndConfiguration) {
    // Default paths for the two program folders.
    EXPECT_EQ(ShellFolderPath(CSIDL_PROGRAMS), "C:\\WINDOWS\\Start Menu\\Programs");
    EXPECT_EQ(ShellFolderPath(CSIDL_COMMON_PROGRAMS), "C:\\WINDOWS\\Profiles\\All Users\\Start Menu\\Programs");
    // Platform=95 has no common programs folder, so it answers "". The [ShellFolders] key 0x10 is
    // CSIDL_DESKTOPDIRECTORY's number and overrides its path.
    Boot("[System]\nPlatform=95\n[ShellFolders]\n0x10=D:\\Plocha\n");
    EXPECT_EQ(ShellFolderPath(CSIDL_COMMON_PROGRAMS), "");
    EXPECT_EQ(ShellFolderPath(CSIDL_DESKTOPDIRECTORY), "D:\\Plocha");
    // With Version=3.51 there is no fonts folder, so it answers "".
    Boot("[System]\nVersion=3.51\n");
    EXPECT_EQ(ShellFolderPath(CSIDL_FONTS), "");
}

}  // namespace
