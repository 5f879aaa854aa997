#pragma once
// The telephone list "Seznam.dat" in the program folder: a headerless run of strings in the
// filer value stream, name then number for each entry, in the list's order (sorted by name).
//
// Two windows may hold the list at once. Every change is made on the list as the file holds it
// at that moment (read, change, write), so that a change one window saved is never lost when the
// other window changes or closes; a window that changed nothing writes nothing.
#include <cstdint>
#include <string>
#include <vector>

namespace zuv {

struct PhoneListEntry {
    std::string Name;
    std::string Number;
    bool operator==(const PhoneListEntry&) const = default;
};

// The list's order: names in the Czech alphabetical order ignoring case; an entry goes after
// those of an equal name.
size_t InsertSorted(std::vector<PhoneListEntry>& items, PhoneListEntry entry);
// The first entry of that name, compared ignoring case; -1 when none.
int FindPhoneEntry(const std::vector<PhoneListEntry>& items, const std::string& name);

struct TPhoneListRead {
    bool damaged = false;    // the file ends inside an entry or holds another kind of value
    int64_t damageAt = 0;    // offset of the first byte that could not be read as an entry
};
// Reads the file at path into items (emptied first, then filled in sorted order): every whole
// entry before a damage is kept. A missing file reads as an empty list.
TPhoneListRead ReadPhoneList(const std::string& path, std::vector<PhoneListEntry>& items);
// Writes items to path, replacing it whole (a temporary file beside it, then a rename).
void WritePhoneList(const std::string& path, const std::vector<PhoneListEntry>& items);

// "Seznam.dat" in the program folder. A damaged file is reported once per damage in a warning
// box naming it and a copy kept beside it ("Seznam.dat.bad", or with a number added), so that
// no later save loses what was behind the damage.
std::string PhoneListFile();
void LoadPhoneList(std::vector<PhoneListEntry>& items);
void SavePhoneList(const std::vector<PhoneListEntry>& items);

// The list one window holds, with changes made on the file's current content.
class TPhoneBook {
public:
    std::vector<PhoneListEntry> Items;

    // Reads the file again.
    void Reload();
    // Inserts the entry at its sorted place and saves; its index.
    int Add(const PhoneListEntry& entry);
    // Removes the entry (found by name and number as this window shows it) and saves.
    void Remove(int index);
    // Replaces the entry's name and number and saves; the entry's new index.
    int Change(int index, const PhoneListEntry& entry);
};

}  // namespace zuv
