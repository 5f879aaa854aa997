/*
 * Keeps POP3 accounts, SMTP accounts and sender rules in an INI file. Each entry has a key in a
 * list section and a section of its own named after the entry. Every reading or writing method
 * opens a TIniFile on fileName_ for just that call. Single-entry methods first pass the name
 * through StoredName, so storing, reading and removing hit the same section and key. Store methods
 * run all their checks before opening the file, so a refused name writes nothing. Removal erases a
 * section only when no program setting or other kind of entry shares it.
 */
#include "mail/accounts/accounts.h"

#include <algorithm>
#include <cctype>

#include "mail/accounts/scrambler.h"
#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/profile.h"

namespace zuv {

namespace {

// These list sections also appear in IsProgramSection, so no entry can be named after one of them.
const char* const kPop3List = "Účty";
const char* const kPop3Hosts = "Servery";
const char* const kSmtpList = "Účty2";
const char* const kSmtpHosts = "Smtp";
const char* const kRuleList = "Adresy";

// The comparison ignores letter case, so "seznam" matches "Seznam".
bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return AnsiSameText(n, name); });
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A name as the settings file keeps it: the file drops blanks and tabs around section and key
// names, so " Seznam " is the entry "Seznam". Every operation uses the name in this form, so
// that it writes, finds and removes the same section and key.
std::string StoredName(const std::string& name) {
    // For example, " \tSeznam " gives b = 2 and a last non-blank index of 7, so substr(2, 6)
    // returns "Seznam". A name of only blanks and tabs, or an empty one, returns "".
    const size_t b = name.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return name.substr(b, name.find_last_not_of(" \t") - b + 1);
}

// The "S" is added before trimming, so only trailing blanks drop off: "Seznam " becomes "SSeznam".
std::string SmtpSection(const std::string& name) { return StoredName("S" + name); }

// A text stored as a value: a line break would start a line of its own in the file.
void CheckValue(const std::string& value) {
    if (HasLineBreak(value)) throw EMailEntryError("Hodnota nesmí obsahovat konec řádku");
}

// A name stored as a key (and perhaps as a section): it must read back as itself.
void CheckKey(const std::string& key) {
    if (HasLineBreak(key)) throw EMailEntryError("Název nesmí obsahovat konec řádku");
    // An '=' in a key would be read back as the split between key and value. Leading '[' and ';'
    // are tested after leading blanks, because the file drops those blanks.
    if (key.find('=') != std::string::npos)
        throw EMailEntryError("Název \"" + key + "\" nelze uložit: obsahuje znak \"=\"");
    size_t first = key.find_first_not_of(" \t");
    if (first != std::string::npos && (key[first] == '[' || key[first] == ';'))
        throw EMailEntryError("Název \"" + key + "\" nelze uložit: nesmí začínat znakem \"" + key[first] + "\"");
}

// Only EIniFileException is swallowed, so a removal goes on to its later steps; any other
// exception still propagates.
void DeleteKeyQuietly(TIniFile& ini, const std::string& section, const std::string& key) {
    try {
        ini.DeleteKey(section, key);
    } catch (const EIniFileException&) {
        // Deleting a single key reports nothing.
    }
}

}  // namespace

bool IsProgramSection(const std::string& section) {
    static const char* const kSections[] = {
        // options and the mail lists
        "Setting", "SettingMail", "Scrambler", "Aplikace", "Účty", "Účty2", "Servery", "Smtp", "Adresy",
        // window layouts
        "Desk", "ConnectionsForm", "InfoMessageForm", "PrehledForm", "ArchivForm", "SettingsForm", "SoundForm",
        "MessageForm", "ConnectionsSettingForm", "TarifForm", "GrafForm", "RepairForm", "DialogExportForm",
        "PropertiesForm", "TCPForm", "DialForm", "SeznamForm", "InformationForm", "SupportForm", "MailForm",
        "ReplyForm", "SettingMailForm", "ShowMessageForm", "ShowHeaderForm", "OriginalForm", "InfoMessageMailForm"};
    for (const char* s : kSections)
        if (AnsiSameText(section, s)) return true;
    // The small connection windows are named "ConnectionsForm" + their row number.
    const std::string prefix = "connectionsform";
    // At least one character must follow the prefix, and all of them must be digits.
    // "ConnectionsForm12" matches and "ConnectionsFormX" does not. The bare name is already in the
    // table.
    if (section.size() > prefix.size() && AnsiSameText(section.substr(0, prefix.size()), prefix))
        return std::all_of(section.begin() + static_cast<long>(prefix.size()), section.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    return false;
}

TMailEntries::TMailEntries() : fileName_(ProgramFile("Zuv.ini")) {}

TMailEntries::TMailEntries(std::string fileName) : fileName_(std::move(fileName)) {}

std::vector<std::string> TMailEntries::Pop3AccountNames() const { return TIniFile(fileName_).ReadSection(kPop3List); }

std::vector<std::string> TMailEntries::SmtpAccountNames() const {
    std::vector<std::string> names = TIniFile(fileName_).ReadSection(kSmtpList);
    // Drops the stored "S". An empty key is kept as it is, because substr(1) on an empty string
    // would throw.
    for (std::string& n : names) n = n.empty() ? n : n.substr(1);
    return names;
}

std::vector<std::string> TMailEntries::SenderAddresses() const { return TIniFile(fileName_).ReadSection(kRuleList); }

std::vector<std::string> TMailEntries::Pop3Hosts() const { return TIniFile(fileName_).ReadSection(kPop3Hosts); }

std::vector<std::string> TMailEntries::SmtpHosts() const { return TIniFile(fileName_).ReadSection(kSmtpHosts); }

Pop3Account TMailEntries::ReadPop3Account(const std::string& accountName) const {
    const std::string name = StoredName(accountName);
    TIniFile ini(fileName_);
    Pop3Account a;
    a.Name = name;
    a.Server = ini.ReadString(name, "Server", "");
    // The constants come from the same file, so both fields are decoded with the constants they
    // were encoded with.
    const TScrambleKeys k = ReadScrambleKeys(ini);
    a.UserName = DecryptText(ini.ReadString(name, "Jmeno", ""), k.StartKey, k.Multiplier, k.Addend);
    a.PassWord = DecryptText(ini.ReadString(name, "Heslo", ""), k.StartKey, k.Multiplier, k.Addend);
    return a;
}

SmtpAccount TMailEntries::ReadSmtpAccount(const std::string& name) const {
    const std::string section = SmtpSection(name);
    // SmtpSection always starts with "S", so substr(1) is in range and returns the name without
    // it.
    return {section.substr(1), TIniFile(fileName_).ReadString(section, "Server", "")};
}

SenderRule TMailEntries::ReadSenderRule(const std::string& ruleAddress) const {
    const std::string address = StoredName(ruleAddress);
    TIniFile ini(fileName_);
    SenderRule r;
    r.Address = address;
    r.Sound = ini.ReadString(address, "Zvuk", "");
    r.Message = ini.ReadString(address, "Zprava", "");
    r.ForwardAddress = ini.ReadString(address, "Adresa", "");
    r.Delete = ini.ReadBool(address, "Smazat", false);
    return r;
}

// Lists of the caller's own kind are skipped. Storing an existing entry again therefore passes and
// changes it in place. SMTP keys carry their "S", so a POP3 account named "SSeznam" collides with
// the SMTP account "Seznam".
bool TMailEntries::SharedSection(const std::string& section, TKind kind) const {
    if (IsProgramSection(section)) return true;
    TIniFile ini(fileName_);
    if (kind != TKind::Pop3 && Contains(ini.ReadSection(kPop3List), section)) return true;
    if (kind != TKind::Smtp && Contains(ini.ReadSection(kSmtpList), section)) return true;
    if (kind != TKind::Rule && Contains(ini.ReadSection(kRuleList), section)) return true;
    return false;
}

void TMailEntries::CheckSection(const std::string& section, TKind kind) const {
    if (section.find(']') != std::string::npos)
        throw EMailEntryError("Název \"" + section + "\" nelze uložit: obsahuje znak \"]\"");
    // SharedSection checks program sections too. This earlier check only gives that case its own
    // message.
    if (IsProgramSection(section))
        throw EMailEntryError("Název \"" + section + "\" nelze použít: stejně se jmenuje oddíl nastavení programu");
    if (SharedSection(section, kind))
        throw EMailEntryError("Název \"" + section + "\" nelze použít: patří už jinému účtu nebo hlídané adrese");
}

void TMailEntries::StorePop3Account(const Pop3Account& account) {
    const std::string name = StoredName(account.Name);
    const std::string host = StoredName(account.Server);
    // The host is checked both as a key, since it is stored in the host list, and as a value,
    // since it is the account's Server. The section is opened only after every check has passed.
    CheckKey(name);
    CheckKey(host);
    CheckSection(name, TKind::Pop3);
    CheckValue(host);
    TIniFile ini(fileName_);
    // Writes go list key first, then the host list, then the section. If a later write fails, the
    // earlier ones stay in the file.
    ini.WriteString(kPop3List, name, "");
    ini.WriteString(kPop3Hosts, host, "");
    ini.WriteString(name, "Server", host);
    // Read after the Server write, from the same open file, so both scrambled fields use the
    // file's current constants.
    const TScrambleKeys k = ReadScrambleKeys(ini);
    ini.WriteString(name, "Jmeno", EncryptText(account.UserName, k.StartKey, k.Multiplier, k.Addend));
    ini.WriteString(name, "Heslo", EncryptText(account.PassWord, k.StartKey, k.Multiplier, k.Addend));
}

void TMailEntries::StoreSmtpAccount(const SmtpAccount& account) {
    const std::string section = SmtpSection(account.Name);
    const std::string host = StoredName(account.Server);
    // The name with its "S" is checked as a key because that is how it is stored in the list.
    // CheckKey also refuses line breaks in the host.
    CheckKey(section);
    CheckKey(host);
    CheckSection(section, TKind::Smtp);
    TIniFile ini(fileName_);
    ini.WriteString(kSmtpList, section, "");
    ini.WriteString(kSmtpHosts, host, "");
    ini.WriteString(section, "Server", host);
}

void TMailEntries::StoreSenderRule(const SenderRule& rule) {
    const std::string address = StoredName(rule.Address);
    // A blank or empty address returns without error and without touching the file.
    if (address.empty()) return;
    CheckKey(address);
    CheckSection(address, TKind::Rule);
    for (const std::string* v : {&rule.Message, &rule.Sound, &rule.ForwardAddress}) CheckValue(*v);
    TIniFile ini(fileName_);
    ini.WriteString(kRuleList, address, "");
    ini.WriteString(address, "Zprava", rule.Message);
    ini.WriteString(address, "Zvuk", rule.Sound);
    ini.WriteString(address, "Adresa", rule.ForwardAddress);
    // Stored as "1" or "0", which ReadSenderRule reads back with ReadBool.
    ini.WriteString(address, "Smazat", rule.Delete ? "1" : "0");
}

// If another owner shares the section, only ownKeys are deleted and its other keys stay; otherwise
// the whole section goes. The list key is deleted either way, but the host lists are left alone.
void TMailEntries::RemoveEntry(const std::string& section, const std::string& list, const std::string& key,
                               TKind kind, std::initializer_list<const char*> ownKeys) {
    TIniFile ini(fileName_);
    if (SharedSection(section, kind)) {
        for (const char* k : ownKeys) DeleteKeyQuietly(ini, section, k);
    } else {
        ini.EraseSection(section);
    }
    DeleteKeyQuietly(ini, list, key);
}

void TMailEntries::RemovePop3Account(const std::string& accountName) {
    const std::string name = StoredName(accountName);
    RemoveEntry(name, kPop3List, name, TKind::Pop3, {"Server", "Jmeno", "Heslo"});
}

void TMailEntries::RemoveSmtpAccount(const std::string& name) {
    const std::string section = SmtpSection(name);
    RemoveEntry(section, kSmtpList, section, TKind::Smtp, {"Server"});
}

void TMailEntries::RemoveSenderRule(const std::string& ruleAddress) {
    const std::string address = StoredName(ruleAddress);
    RemoveEntry(address, kRuleList, address, TKind::Rule, {"Zvuk", "Zprava", "Adresa", "Smazat"});
}

// Only the host list key goes. Any account's Server value naming this host stays as it is.
void TMailEntries::RemovePop3Host(const std::string& host) {
    TIniFile ini(fileName_);
    DeleteKeyQuietly(ini, kPop3Hosts, StoredName(host));
}

void TMailEntries::RemoveSmtpHost(const std::string& host) {
    TIniFile ini(fileName_);
    DeleteKeyQuietly(ini, kSmtpHosts, StoredName(host));
}

}  // namespace zuv
