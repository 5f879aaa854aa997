// The stored mail entries in "Zuv.ini": keys, orders and defaults, and the names refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "mail/accounts/accounts.h"
#include "mail/accounts/scrambler.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"
#include "tests/common/test_support.h"

using namespace zuv;
using Names = std::vector<std::string>;

namespace {

// Names compare without regard to letter case, so the spelling of the last write may stand.
void ExpectSameNames(const Names& got, const Names& want) {
    // The sizes must match first; ASSERT stops before indexing past the shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(AnsiSameText(got[i], want[i])) << got[i] << " / " << want[i];
}

// Each test gets a fresh temp directory and a store on its Zuv.ini. dir is declared before store,
// so it is built before store takes its path.
class MailEntries : public ::testing::Test {
protected:
    std::string Ini() const { return (dir / "Zuv.ini").string(); }
    // Raw gives the file bytes, for checks that plain text never reaches the disk.
    std::string Raw() const { return zuvtest::ReadFile(dir / "Zuv.ini"); }
    zuvtest::TempDir dir;
    TMailEntries store{(dir / "Zuv.ini").string()};
};

// A missing file reads as empty lists, empty strings and a rule with Delete off.
TEST_F(MailEntries, MissingFileReadsAsEmpty) {
    EXPECT_TRUE(store.Pop3AccountNames().empty());
    EXPECT_TRUE(store.SmtpAccountNames().empty());
    EXPECT_TRUE(store.SenderAddresses().empty());
    EXPECT_TRUE(store.Pop3Hosts().empty());
    Pop3Account a = store.ReadPop3Account("nic");
    EXPECT_EQ(a.Server, "");
    EXPECT_EQ(a.UserName, "");
    EXPECT_EQ(a.PassWord, "");
    SenderRule r = store.ReadSenderRule("a@x.cz");
    // Concatenating the three strings checks that all of them are empty at once.
    EXPECT_EQ(r.Sound + r.Message + r.ForwardAddress, "");
    EXPECT_FALSE(r.Delete);
}

// The account name is listed in Účty and the server in Servery. The account's own section holds
// Server, Jmeno and Heslo, with the user and password scrambled, so neither appears in the raw
// file.
TEST_F(MailEntries, Pop3AccountIsStoredScrambledAndReadBack) {
    store.StorePop3Account({"Seznam", "pop3.seznam.cz", "jan.novak", "tajn\u00e9 heslo"});
    // A lower-case lookup finds the account stored in mixed case.
    Pop3Account a = store.ReadPop3Account("seznam");  // names ignore letter case
    EXPECT_EQ(a.Server, "pop3.seznam.cz");
    EXPECT_EQ(a.UserName, "jan.novak");
    EXPECT_EQ(a.PassWord, "tajn\u00e9 heslo");

    TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadSection("Účty"), Names{"Seznam"});
    EXPECT_EQ(ini.ReadSection("Servery"), Names{"pop3.seznam.cz"});
    EXPECT_EQ(ini.ReadSection("Seznam"), (Names{"Server", "Jmeno", "Heslo"}));
    // With no Scrambler section, the built-in constants do the scrambling.
    EXPECT_EQ(ini.ReadString("Seznam", "Jmeno", ""),
              EncryptText("jan.novak", ScrambleStartKey, ScrambleMultiplier, ScrambleAddend));
    EXPECT_EQ(Raw().find("jan.novak"), std::string::npos);
    EXPECT_EQ(Raw().find("heslo"), std::string::npos);
    // The section name is written as UTF-8 text.
    EXPECT_NE(Raw().find("Účty]"), std::string::npos);
    EXPECT_NE(Raw().find("\nSeznam=\r\n"), std::string::npos);  // list keys carry empty values
}

// Scrambler/StartKey overrides the built-in start key. Text stored after the change differs and
// still reads back, a value outside 16 bits keeps the default, and an account named Scrambler is
// refused.
TEST_F(MailEntries, ScramblerConstantsComeFromTheSettingWithTheBuiltInDefaults) {
    store.StorePop3Account({"a", "h", "jan", "heslo"});
    const std::string withDefaults = TIniFile(Ini()).ReadString("a", "Heslo", "");
    EXPECT_EQ(withDefaults, EncryptText("heslo", ScrambleStartKey, ScrambleMultiplier, ScrambleAddend));
    // Other constants in the setting: new texts use them and read back through them.
    TIniFile(Ini()).WriteInteger("Scrambler", "StartKey", 1234);
    // Storing again after the key change rewrites the password with the new constant.
    store.StorePop3Account({"a", "h", "jan", "heslo"});
    EXPECT_NE(TIniFile(Ini()).ReadString("a", "Heslo", ""), withDefaults);
    EXPECT_EQ(store.ReadPop3Account("a").PassWord, "heslo");
    // A value that is no 16-bit number keeps the default.
    TIniFile(Ini()).WriteString("Scrambler", "StartKey", "70000");
    // 70000 does not fit 16 bits, so ReadScrambleKeys keeps ScrambleStartKey.
    EXPECT_EQ(ReadScrambleKeys(TIniFile(Ini())).StartKey, ScrambleStartKey);
    EXPECT_THROW(store.StorePop3Account({"Scrambler", "h", "u", "p"}), EMailEntryError);
}

// A newly created settings file gets mode 0600: readable and writable by the owner only.
TEST_F(MailEntries, NewSettingsFileIsPrivate) {
    store.StorePop3Account({"a", "h", "u", "p"});
    struct stat st{};
    ASSERT_EQ(stat(Ini().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Storing a name again, in any case, changes the entry in place and keeps its place in the list.
// Hosts only accumulate: h1 stays listed after its account moves to h3.
TEST_F(MailEntries, StoringAgainChangesInPlaceAndKeepsTheOrder) {
    store.StorePop3Account({"prvni", "h1", "u1", "p1"});
    store.StorePop3Account({"druhy", "h2", "u2", "p2"});
    store.StorePop3Account({"PRVNI", "h3", "u3", "p3"});
    ExpectSameNames(store.Pop3AccountNames(), {"prvni", "druhy"});
    EXPECT_EQ(store.ReadPop3Account("prvni").Server, "h3");
    EXPECT_EQ(store.ReadPop3Account("prvni").PassWord, "p3");
    EXPECT_EQ(store.Pop3Hosts(), (Names{"h1", "h2", "h3"}));

    store.StoreSmtpAccount({"b", "smtp.b.cz"});
    store.StoreSmtpAccount({"a", "smtp.a.cz"});
    store.StoreSmtpAccount({"B", "smtp.c.cz"});
    ExpectSameNames(store.SmtpAccountNames(), {"b", "a"});
    EXPECT_EQ(store.ReadSmtpAccount("b").Server, "smtp.c.cz");

    store.StoreSenderRule({"x@y.cz", "a.wav", "Pozor", "", true});
    store.StoreSenderRule({"z@y.cz", "", "", "", false});
    store.StoreSenderRule({"X@Y.CZ", "", "Jinak", "fwd@y.cz", false});
    ExpectSameNames(store.SenderAddresses(), {"x@y.cz", "z@y.cz"});
    SenderRule r = store.ReadSenderRule("x@y.cz");
    // A second rule for the same address replaces every field, so the earlier sound is cleared,
    // not kept.
    EXPECT_EQ(r.Sound, "");
    EXPECT_EQ(r.Message, "Jinak");
    EXPECT_EQ(r.ForwardAddress, "fwd@y.cz");
    EXPECT_FALSE(r.Delete);
}

// SMTP names are listed in Účty2 with "S" in front and use that prefixed section. An empty name
// gives the section "S", and names read back without the prefix.
TEST_F(MailEntries, SmtpAccountsCarryThePrefix) {
    store.StoreSmtpAccount({"Firma", "smtp.firma.cz"});
    store.StoreSmtpAccount({"", "smtp.empty.cz"});
    TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadSection("Účty2"), (Names{"SFirma", "S"}));
    EXPECT_EQ(ini.ReadString("SFirma", "Server", ""), "smtp.firma.cz");
    EXPECT_EQ(ini.ReadString("S", "Server", ""), "smtp.empty.cz");
    EXPECT_EQ(store.SmtpAccountNames(), (Names{"Firma", ""}));
    EXPECT_EQ(store.SmtpHosts(), (Names{"smtp.firma.cz", "smtp.empty.cz"}));
    EXPECT_EQ(store.ReadSmtpAccount("").Server, "smtp.empty.cz");
}

// A rule with every effect off is still stored with all four keys, in the order Zprava, Zvuk,
// Adresa, Smazat. An empty address stores nothing and raises no error.
TEST_F(MailEntries, RuleWithEveryEffectOffIsStillWatched) {
    store.StoreSenderRule({"a@x.cz", "", "", "", false});
    store.StoreSenderRule({"", "s.wav", "t", "f", true});  // no address: nothing stored
    TIniFile ini(Ini());
    EXPECT_EQ(store.SenderAddresses(), Names{"a@x.cz"});
    EXPECT_EQ(ini.ReadSectionValues("a@x.cz"), (Names{"Zprava=", "Zvuk=", "Adresa=", "Smazat=0"}));
    store.StoreSenderRule({"b@x.cz", "s.wav", "text", "f@x.cz", true});
    // The ini object made before this write sees it, so its reads go to the file each time.
    EXPECT_EQ(ini.ReadSectionValues("b@x.cz"), (Names{"Zprava=text", "Zvuk=s.wav", "Adresa=f@x.cz", "Smazat=1"}));
}

// Empty credentials are written as empty values, not scrambled text, and read back as empty.
TEST_F(MailEntries, EmptyCredentialsAreEmptyValues) {
    store.StorePop3Account({"a", "h", "", ""});
    TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadSectionValues("a"), (Names{"Server=h", "Jmeno=", "Heslo="}));
    EXPECT_EQ(store.ReadPop3Account("a").UserName, "");
    EXPECT_EQ(store.ReadPop3Account("a").PassWord, "");
}

// "12x456" is not in the scrambled digit form, so reading it throws EConvertError.
TEST_F(MailEntries, HandEditedCredentialFailsToDescramble) {
    zuvtest::WriteFile(dir / "Zuv.ini", "[Účty]\nucet=\n[ucet]\nServer=h\nJmeno=12x456\n");
    EXPECT_THROW(store.ReadPop3Account("ucet"), EConvertError);
}

// Removal takes the entry off its list and deletes its section, the SMTP one being "Ss". Hosts
// stay until removed by name, removing an absent host is no error, and account b keeps its server.
TEST_F(MailEntries, RemovingKeepsHostsUnlessAsked) {
    store.StorePop3Account({"a", "pop.a.cz", "u", "p"});
    store.StorePop3Account({"b", "pop.b.cz", "u", "p"});
    store.StoreSmtpAccount({"s", "smtp.s.cz"});
    store.StoreSenderRule({"r@x.cz", "", "t", "", false});
    store.RemovePop3Account("A");
    store.RemoveSmtpAccount("s");
    store.RemoveSenderRule("r@x.cz");
    TIniFile ini(Ini());
    EXPECT_EQ(store.Pop3AccountNames(), Names{"b"});
    EXPECT_FALSE(ini.SectionExists("a"));
    EXPECT_FALSE(ini.SectionExists("Ss"));
    EXPECT_FALSE(ini.SectionExists("r@x.cz"));
    EXPECT_TRUE(store.SmtpAccountNames().empty());
    EXPECT_TRUE(store.SenderAddresses().empty());
    EXPECT_EQ(store.Pop3Hosts(), (Names{"pop.a.cz", "pop.b.cz"}));
    EXPECT_EQ(store.SmtpHosts(), Names{"smtp.s.cz"});
    store.RemovePop3Host("pop.a.cz");
    store.RemoveSmtpHost("smtp.s.cz");
    store.RemovePop3Host("never.there");
    EXPECT_EQ(store.Pop3Hosts(), Names{"pop.b.cz"});
    EXPECT_TRUE(store.SmtpHosts().empty());
    EXPECT_EQ(store.ReadPop3Account("b").Server, "pop.b.cz");  // the account keeps its host
}

// POP3 and rule names may not match a program section in any case, including numbered form
// sections. SMTP names are refused when "S" plus the name hits one, for example "etting" becomes
// Setting. Every refusal leaves the file byte for byte.
TEST_F(MailEntries, NamesOfTheProgramsSectionsAreRefused) {
    zuvtest::WriteFile(dir / "Zuv.ini", "[Setting]\nGetSound=1\n");
    const Names pop3Names = {"Adresy", "setting", "SettingMail", "Účty", "Desk", "MailForm", "ConnectionsForm12",
                             "Aplikace", "Servery"};
    for (const std::string& name : pop3Names) {
        EXPECT_THROW(store.StorePop3Account({name, "h", "u", "p"}), EMailEntryError) << name;
        EXPECT_THROW(store.StoreSenderRule({name, "", "t", "", false}), EMailEntryError) << name;
    }
    for (const char* name : {"etting", "ettingMail", "mtp", "ervery", "eznamForm", "ettingMailForm"})
        EXPECT_THROW(store.StoreSmtpAccount({name, "h"}), EMailEntryError) << name;
    // The error text names the refused entry.
    try {
        store.StorePop3Account({"Adresy", "h", "u", "p"});
    } catch (const EMailEntryError& e) {
        EXPECT_NE(std::string(e.what()).find("Adresy"), std::string::npos);
    }
    EXPECT_TRUE(store.Pop3AccountNames().empty());
    EXPECT_TRUE(store.SmtpAccountNames().empty());
    EXPECT_EQ(zuvtest::ReadFile(dir / "Zuv.ini"), "[Setting]\nGetSound=1\n");
    // Names that merely resemble them are fine.
    store.StorePop3Account({"ConnectionsFormX", "h", "u", "p"});
    store.StoreSmtpAccount({"eznam", "h"});  // section "Seznam" is no program section
    EXPECT_EQ(store.Pop3AccountNames(), Names{"ConnectionsFormX"});
}

TEST_F(MailEntries, BlanksAroundANameDoNotMakeAnotherEntry) {
    // The file drops blanks around section and key names, so a name typed with them is the
    // same entry: stored once, changed in place, found and removed under either spelling.
    store.StorePop3Account({"Seznam ", " pop.a.cz", "u1", "p1"});
    // All three spellings trim to one entry, while the hosts " pop.a.cz" and "pop.b.cz " trim to
    // two.
    store.StorePop3Account({"\tSeznam", "pop.b.cz ", "u2", "p2"});
    store.StorePop3Account({"Seznam", "pop.b.cz", "u3", "p3"});
    EXPECT_EQ(store.Pop3AccountNames(), Names{"Seznam"});
    EXPECT_EQ(store.Pop3Hosts(), (Names{"pop.a.cz", "pop.b.cz"}));
    Pop3Account a = store.ReadPop3Account(" Seznam ");
    EXPECT_EQ(a.Server, "pop.b.cz");
    EXPECT_EQ(a.UserName, "u3");
    EXPECT_EQ(a.PassWord, "p3");
    TIniFile ini(Ini());
    // Only one account section exists despite three spellings.
    EXPECT_EQ(ini.ReadSections(), (Names{"Účty", "Servery", "Seznam"}));
    EXPECT_EQ(ini.ReadSection("Seznam"), (Names{"Server", "Jmeno", "Heslo"}));

    store.StoreSmtpAccount({"firma ", "smtp.a.cz"});
    store.StoreSmtpAccount({"firma", " smtp.b.cz"});
    EXPECT_EQ(store.SmtpAccountNames(), Names{"firma"});
    EXPECT_EQ(store.ReadSmtpAccount("firma ").Server, "smtp.b.cz");
    store.StoreSenderRule({" x@y.cz", "", "prvni", "", false});
    store.StoreSenderRule({"x@y.cz\t", "", "druha", "", true});
    store.StoreSenderRule({"   ", "", "nic", "", true});  // blanks only: no address
    EXPECT_EQ(store.SenderAddresses(), Names{"x@y.cz"});
    EXPECT_EQ(store.ReadSenderRule("x@y.cz ").Message, "druha");
    // Sections are listed in order of creation: the lists, then each entry's own section.
    EXPECT_EQ(ini.ReadSections(), (Names{"Účty", "Servery", "Seznam", "Účty2", "Smtp", "Sfirma", "Adresy", "x@y.cz"}));

    // Blanks do not get a name past the program's sections either.
    EXPECT_THROW(store.StorePop3Account({" Setting ", "h", "u", "p"}), EMailEntryError);
    // "etting " trims to "etting", whose prefixed section is Setting.
    EXPECT_THROW(store.StoreSmtpAccount({"etting ", "h"}), EMailEntryError);

    store.RemovePop3Account("Seznam  ");
    store.RemoveSmtpAccount(" firma");  // "S firma" is another name
    store.RemoveSmtpAccount("firma\t");
    store.RemoveSenderRule(" x@y.cz ");
    store.RemovePop3Host(" pop.a.cz");
    EXPECT_TRUE(store.Pop3AccountNames().empty());
    EXPECT_TRUE(store.SmtpAccountNames().empty());
    EXPECT_TRUE(store.SenderAddresses().empty());
    EXPECT_EQ(store.Pop3Hosts(), Names{"pop.b.cz"});
    // The list sections stay after they are emptied; only the entries' own sections go.
    EXPECT_EQ(ini.ReadSections(), (Names{"Účty", "Servery", "Účty2", "Smtp", "Adresy"}));
}

// A name whose section belongs to an entry of another kind is refused both ways. "Smtp1" meets the
// SMTP section of "mtp1", while an SMTP account may share a POP3 name because of its prefix.
TEST_F(MailEntries, AnEntryMayNotTakeTheSectionOfAnotherKind) {
    store.StorePop3Account({"jan@x.cz", "h", "u", "p"});
    store.StoreSmtpAccount({"mtp1", "h"});
    EXPECT_THROW(store.StoreSenderRule({"JAN@x.cz", "", "t", "", false}), EMailEntryError);
    EXPECT_THROW(store.StoreSenderRule({"Smtp1", "", "t", "", false}), EMailEntryError);
    EXPECT_THROW(store.StorePop3Account({"Smtp1", "h", "u", "p"}), EMailEntryError);
    store.StoreSenderRule({"eva@x.cz", "", "t", "", false});
    EXPECT_THROW(store.StorePop3Account({"eva@x.cz", "h", "u", "p"}), EMailEntryError);
    EXPECT_NO_THROW(store.StoreSmtpAccount({"jan@x.cz", "h"}));  // its section is "Sjan@x.cz"
}

// Removing the rule deletes only the rule's keys and its Adresy entry, leaving the account's keys.
// Removing the account then leaves no section at all.
TEST_F(MailEntries, RemovingFromASharedSectionKeepsTheOtherSettings) {
    // A file written before names were checked: an account and a rule share one section.
    zuvtest::WriteFile(dir / "Zuv.ini",
                       "[Setting]\nGetSound=1\n[Účty]\nx@y.cz=\n[Adresy]\nx@y.cz=\n[x@y.cz]\nServer=h\nJmeno=\n"
                       "Heslo=\nZvuk=\nZprava=t\nAdresa=\nSmazat=0\n");
    store.RemoveSenderRule("x@y.cz");
    TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadSectionValues("x@y.cz"), (Names{"Server=h", "Jmeno=", "Heslo="}));
    EXPECT_TRUE(store.SenderAddresses().empty());
    // A rule "removed" under the name of a program section leaves the section's own keys.
    store.RemoveSenderRule("Setting");
    EXPECT_EQ(ini.ReadSectionValues("Setting"), Names{"GetSound=1"});
    store.RemovePop3Account("x@y.cz");
    EXPECT_FALSE(ini.SectionExists("x@y.cz"));
}

// Names and servers holding a line break or "=", names holding "]" or starting with "[" or ";",
// and a message or SMTP server holding a line break are all refused. Nothing is written, so the
// file is never created.
TEST_F(MailEntries, TextThatWouldBreakTheFileIsRefused) {
    const std::vector<Pop3Account> bad = {
        {"a\r\n[Setting]", "h", "u", "p"},
        {"a=b", "h", "u", "p"},
        {"a]b", "h", "u", "p"},
        {"[a", "h", "u", "p"},
        {";a", "h", "u", "p"},
        {"a", "h\n[x]", "u", "p"},
        {"a", "h=1", "u", "p"},
    };
    for (const Pop3Account& a : bad) EXPECT_THROW(store.StorePop3Account(a), EMailEntryError) << a.Name << a.Server;
    EXPECT_THROW(store.StoreSenderRule({"a@x.cz", "", "line\nbreak", "", false}), EMailEntryError);
    EXPECT_THROW(store.StoreSmtpAccount({"a", "smtp\r\n"}), EMailEntryError);
    EXPECT_FALSE(zuv::FileExists(Ini()));
    // Credentials may hold anything: they are stored as digits.
    store.StorePop3Account({"ok", "h", "user=\n]", "pass\r\n;["});
    EXPECT_EQ(store.ReadPop3Account("ok").UserName, "user=\n]");
    EXPECT_EQ(store.ReadPop3Account("ok").PassWord, "pass\r\n;[");
}

// After the file is made read-only, storing throws an EIniFileException naming it and removing an
// account throws too. The earlier entry is still listed once the mode is restored.
TEST_F(MailEntries, RefusedWriteNamesTheFileAndKeepsEarlierWrites) {
    store.StorePop3Account({"a", "h", "u", "p"});
    chmod(Ini().c_str(), 0400);
    try {
        store.StorePop3Account({"b", "h2", "u", "p"});
        FAIL() << "the write went through";
    } catch (const EIniFileException& e) {
        EXPECT_NE(std::string(e.what()).find(Ini()), std::string::npos);
    }
    EXPECT_NO_THROW(store.RemovePop3Host("h"));  // deleting a key reports nothing
    // Removing an account writes the file, so unlike the key deletion above it reports the
    // refusal.
    EXPECT_THROW(store.RemovePop3Account("a"), EIniFileException);
    chmod(Ini().c_str(), 0600);
    EXPECT_EQ(store.Pop3AccountNames(), Names{"a"});
}

}  // namespace
