#pragma once
// The mail watcher's stored entries in "Zuv.ini": POP3 accounts, SMTP accounts, the two lists
// of known hosts and the sender rules. Every operation opens the settings file, reads or
// writes single values and releases it; each write is in the file as soon as it is made.
//
//   [Účty]        one key per POP3 account     [<account>]     Server, Jmeno, Heslo
//   [Servery]     one key per known POP3 host
//   [Účty2]       "S" + each SMTP account       [S<account>]    Server
//   [Smtp]        one key per known SMTP host
//   [Adresy]      one key per watched sender    [<address>]     Zvuk, Zprava, Adresa, Smazat
//
// User name and password pass through EncryptText/DecryptText with the one set of constants.
// Names (accounts, hosts, addresses) are used as the file keeps them, without the blanks and
// tabs around them: " Seznam " and "Seznam" are one entry.
// An entry's name is also a section name, so names that the file cannot hold or that would
// land in a section of the program or of another kind of entry are refused (EMailEntryError).
#include <stdexcept>
#include <string>
#include <vector>

namespace zuv {

struct Pop3Account {
    std::string Name;
    std::string Server;
    std::string UserName;
    std::string PassWord;
};

struct SmtpAccount {
    std::string Name;  // without the "S" it is stored with
    std::string Server;
};

struct SenderRule {
    std::string Address;
    std::string Sound;           // "Zvuk": WAV file, empty = no sound
    std::string Message;         // "Zprava": notice text, empty = no notice
    std::string ForwardAddress;  // "Adresa": forward to, empty = no forwarding
    bool Delete = false;         // "Smazat"
};

// A name or value the settings file cannot take as it is.
class EMailEntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMailEntries {
public:
    // The settings file, "Zuv.ini" in the program folder unless another is named.
    TMailEntries();
    explicit TMailEntries(std::string fileName);
    const std::string& FileName() const { return fileName_; }

    // Lists, in file order.
    std::vector<std::string> Pop3AccountNames() const;
    std::vector<std::string> SmtpAccountNames() const;  // each without its "S"
    std::vector<std::string> SenderAddresses() const;
    std::vector<std::string> Pop3Hosts() const;
    std::vector<std::string> SmtpHosts() const;

    // One entry; missing values read as empty (off for Delete). A scrambled value that is
    // not a digit string raises EConvertError.
    Pop3Account ReadPop3Account(const std::string& name) const;
    SmtpAccount ReadSmtpAccount(const std::string& name) const;
    SenderRule ReadSenderRule(const std::string& address) const;

    // Add, or change in place when the name exists. A write the file refuses raises
    // EIniFileException (naming the file) and the writes before it stay.
    void StorePop3Account(const Pop3Account& account);
    void StoreSmtpAccount(const SmtpAccount& account);
    void StoreSenderRule(const SenderRule& rule);  // nothing happens for an empty address

    // Removal erases the entry's section and its list key. Where the section also holds
    // settings of the program or of another entry, only this entry's keys are deleted.
    void RemovePop3Account(const std::string& name);
    void RemoveSmtpAccount(const std::string& name);
    void RemoveSenderRule(const std::string& address);
    void RemovePop3Host(const std::string& host);
    void RemoveSmtpHost(const std::string& host);

private:
    enum class TKind { Pop3, Smtp, Rule };
    // Refuses a section name that another owner uses, and text the file cannot hold.
    void CheckSection(const std::string& section, TKind kind) const;
    bool SharedSection(const std::string& section, TKind kind) const;
    void RemoveEntry(const std::string& section, const std::string& list, const std::string& key, TKind kind,
                     std::initializer_list<const char*> ownKeys);

    std::string fileName_;
};

// True for the sections the program keeps its own settings in (options, window layouts and
// the mail lists), compared without regard to letter case.
bool IsProgramSection(const std::string& section);

}  // namespace zuv
