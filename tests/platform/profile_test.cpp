/*
 * Checks the profile reader and writer against real files in a temporary directory. It covers
 * integer, boolean and string reads with their defaults, and edits that replace one key in place
 * while keeping comments, blank lines and other sections. It also covers names that match
 * regardless of case and surrounding blanks, the mode and line ends a written file keeps, the cap
 * on values read back, and the exception raised when a write cannot reach the file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/base/profile.h"
#include "tests/common/test_support.h"

using namespace zuv;
using zuvtest::ReadFile;
using zuvtest::TempDir;
using zuvtest::WriteFile;

TEST(Profile, IntegersBooleansAndDefaults) {
    TempDir dir;
    const auto file = dir / "Zuv.ini";
    WriteFile(file,
              "[Setting]\r\nScanningTime=0x3\r\nHex2=0X1f\r\nDollar=$10\r\nBad=abc\r\nGetSound=2\r\n"
              "Neg=-5\r\nSpaced =  7  \r\nQuoted=\"a b\"\r\nOff=0\r\n");
    TIniFile ini(file.string());
    // Hex is accepted with either "0x" or "0X" and with a leading "$", so "0X1f" gives 31 and
    // "$10" gives 16.
    EXPECT_EQ(ini.ReadInteger("Setting", "ScanningTime", 1), 3);
    EXPECT_EQ(ini.ReadInteger("setting", "hex2", 1), 31);
    EXPECT_EQ(ini.ReadInteger("Setting", "Dollar", 1), 16);
    // "abc" is no number, so the default passed in, 1, comes back.
    EXPECT_EQ(ini.ReadInteger("Setting", "Bad", 1), 1);
    EXPECT_EQ(ini.ReadInteger("Setting", "Missing", 9), 9);
    EXPECT_EQ(ini.ReadInteger("Setting", "Neg", 1), -5);
    // Blanks around both the key name and the value are trimmed.
    EXPECT_EQ(ini.ReadInteger("Setting", "Spaced", 1), 7);
    // Any nonzero integer counts as true, here 2; at 30 "abc" is no integer, so the default true
    // is returned.
    EXPECT_TRUE(ini.ReadBool("Setting", "GetSound", false));
    EXPECT_FALSE(ini.ReadBool("Setting", "Off", true));
    EXPECT_TRUE(ini.ReadBool("Setting", "Bad", true));
    // Surrounding double quotes are stripped, leaving the inner blank.
    EXPECT_EQ(ini.ReadString("Setting", "Quoted", ""), "a b");
    EXPECT_EQ(ini.ReadString("Other", "Quoted", "def"), "def");
}

TEST(Profile, WriteReplacesOneKeyAndKeepsEverythingElse) {
    TempDir dir;
    const auto file = dir / "Zuv.ini";
    const std::string before =
        "; comment kept\r\n[Setting]\r\nGetSound=1\r\nLimitTime=30\r\n\r\n[TDesk]\r\nLeft=10\r\n";
    WriteFile(file, before);
    TIniFile ini(file.string());
    // The existing line is found regardless of case and rewritten in place under the name as
    // given, "LIMITTIME". The new SetLimit goes after the section's last key, before its blank
    // line. The absent SettingMail section is appended after a blank line.
    ini.WriteInteger("setting", "LIMITTIME", 45);
    ini.WriteBool("Setting", "SetLimit", true);
    ini.WriteString("SettingMail", "SmtpServer", "smtp");
    EXPECT_EQ(ReadFile(file),
              "; comment kept\r\n[Setting]\r\nGetSound=1\r\nLIMITTIME=45\r\nSetLimit=1\r\n\r\n[TDesk]\r\n"
              "Left=10\r\n\r\n[SettingMail]\r\nSmtpServer=smtp\r\n");
    // Sections and keys are listed in file order.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Setting", "TDesk", "SettingMail"}));
    EXPECT_EQ(ini.ReadSection("Setting"), (std::vector<std::string>{"GetSound", "LIMITTIME", "SetLimit"}));
    ini.DeleteKey("Setting", "GetSound");
    ini.EraseSection("TDesk");
    EXPECT_FALSE(ini.SectionExists("TDesk"));
    EXPECT_FALSE(ini.ValueExists("Setting", "GetSound"));
    // The read matches "LIMITTIME" under the name "LimitTime".
    EXPECT_EQ(ini.ReadInteger("Setting", "LimitTime", 0), 45);
}

TEST(Profile, BlanksAroundSectionAndKeyNamesAreIgnored) {
    TempDir dir;
    const auto file = dir / "Zuv.ini";
    TIniFile ini(file.string());
    ini.WriteString(" Seznam ", " Server\t", "pop3.seznam.cz");
    // The first write trimmed " Seznam " and " Server\t", so this write finds and replaces that
    // key.
    ini.WriteString("Seznam", "Server", "pop3.example.cz");  // the same key, replaced
    EXPECT_EQ(ReadFile(file), "[Seznam]\r\nServer=pop3.example.cz\r\n");
    EXPECT_EQ(ini.ReadString("  seznam", "server ", ""), "pop3.example.cz");
    EXPECT_TRUE(ini.SectionExists("Seznam  "));
}

TEST(Profile, NewFileIsPrivateAndLineEndsAreKept) {
    TempDir dir;
    const auto file = dir / "new.ini";
    TIniFile ini(file.string());
    ini.WriteString("A", "k", "v");
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // A file the profile creates gets mode 0600 and CRLF line ends.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(file), "[A]\r\nk=v\r\n");

    const auto lf = dir / "lf.ini";
    WriteFile(lf, "[A]\nk=v\n");
    chmod(lf.c_str(), 0644);
    TIniFile lfIni(lf.string());
    lfIni.WriteString("A", "j", "w");
    // An existing LF file gets the new line with LF and keeps its mode 0644.
    EXPECT_EQ(ReadFile(lf), "[A]\nk=v\nj=w\n");
    ASSERT_EQ(stat(lf.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(Profile, LongValueIsReadBackAs1023Bytes) {
    TempDir dir;
    TIniFile ini((dir / "Zuv.ini").string());
    const std::string value(1100, 'x');
    ini.WriteString("Setting", "SoundPripojeni", value);
    // 1100 bytes are written, but only 1023 come back.
    EXPECT_EQ(ini.ReadString("Setting", "SoundPripojeni", ""), std::string(1023, 'x'));
    // A cut never splits a character.
    std::string czech;
    for (int i = 0; i < 600; ++i) czech += "č";
    ini.WriteString("Setting", "Czech", czech);
    const std::string back = ini.ReadString("Setting", "Czech", "");
    // Each "č" is 2 bytes, so 600 make 1200. A cut at 1023 would split the 512th, so 511 whole
    // characters, 1022 bytes, are returned.
    EXPECT_EQ(back.size(), 1022u);
}

TEST(Profile, UnwritableFileRaisesErrorNamingTheFileAndKeepsContent) {
    TempDir dir;
    const auto file = dir / "Zuv.ini";
    WriteFile(file, "[Setting]\r\nGetSound=1\r\n");
    // Read-only, so the write below must throw.
    chmod(file.c_str(), 0444);
    TIniFile ini(file.string());
    try {
        ini.WriteBool("Setting", "GetSound", false);
        FAIL() << "write to a read-only file succeeded";
    } catch (const EIniFileException& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    // The failed write leaves the file's bytes untouched.
    EXPECT_EQ(ReadFile(file), "[Setting]\r\nGetSound=1\r\n");
    // A path whose directory is missing throws on write rather than being created.
    EXPECT_THROW(TIniFile((dir / "missing-dir" / "x.ini").string()).WriteString("A", "b", "c"), EIniFileException);
}
