/*
 * Reads, sorts and saves the telephone list, and lets a window change it without losing what
 * another window saved. ReadPhoneList parses name and number string pairs from the filer stream
 * into a vector that InsertSorted keeps in order, and WritePhoneList writes the file anew.
 * LoadPhoneList adds the damage handling: one warning and one kept copy for each damaged state of
 * the file. TPhoneBook's Add, Remove and Change each call Reload first, change the fresh list and
 * then save it, so every change is made on what the file holds at that moment.
 */
#include "monitor/phone/phonelist.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "monitor/records/filer.h"
#include "platform/base/collate.h"
#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

// The order of a sorted list control on a Czech system.
bool NameLess(const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; }

// The damages reported in this run: file, size and modification time.
std::set<std::tuple<std::string, int64_t, int64_t>>& Reported() {
    // Static, so it lasts for the whole run. The size and the nanosecond modification time in the
    // key make a rewritten file that is damaged again count as a new damage.
    static std::set<std::tuple<std::string, int64_t, int64_t>> reported;
    return reported;
}

// Keeps a copy of the damaged file beside it under a name not yet taken; the copy's name.
std::string KeepDamagedCopy(const std::string& path) {
    // Tries "X.bad", then "X.bad2", "X.bad3" and so on, until a name that does not exist.
    std::string side = path + ".bad";
    for (int n = 2; FileExists(side); ++n) side = path + ".bad" + std::to_string(n);
    CopyFileReplacing(path, side);
    return side;
}

}  // namespace

size_t InsertSorted(std::vector<PhoneListEntry>& items, PhoneListEntry entry) {
    // upper_bound, not lower_bound: with "Novák" and "novák" already in the list, a third "NOVÁK"
    // goes after both of them, and the returned index is where it landed.
    auto at = std::upper_bound(items.begin(), items.end(), entry,
                               [](const PhoneListEntry& a, const PhoneListEntry& b) { return NameLess(a.Name, b.Name); });
    const size_t index = static_cast<size_t>(at - items.begin());
    items.insert(at, std::move(entry));
    return index;
}

int FindPhoneEntry(const std::vector<PhoneListEntry>& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (AnsiSameText(items[i].Name, name)) return static_cast<int>(i);
    return -1;
}

TPhoneListRead ReadPhoneList(const std::string& path, std::vector<PhoneListEntry>& items) {
    // Emptied first, so after a missing or damaged file no stale entries remain. A file in any
    // order still comes out sorted, because each entry goes through InsertSorted.
    items.clear();
    TPhoneListRead result;
    if (!FileExists(path)) return result;
    TValueReader in(path);
    while (!in.AtEnd()) {
        const int64_t start = in.Position();
        try {
            PhoneListEntry e;
            e.Name = in.ReadString();
            e.Number = in.ReadString();
            InsertSorted(items, std::move(e));
        } catch (const EReadError&) {
            result.damaged = true;
            // The offset where the broken entry began; the loop stops there, and the entries read
            // before it stay in items.
            result.damageAt = start;
            break;
        }
    }
    return result;
}

void WritePhoneList(const std::string& path, const std::vector<PhoneListEntry>& items) {
    TValueWriter out(path, TValueWriter::Mode::Rewrite);
    for (const auto& e : items) {
        out.WriteString(e.Name);
        out.WriteString(e.Number);
    }
    out.Commit();
}

std::string PhoneListFile() { return ProgramFile("Seznam.dat"); }

void LoadPhoneList(std::vector<PhoneListEntry>& items) {
    const std::string path = PhoneListFile();
    const TPhoneListRead read = ReadPhoneList(path, items);
    if (!read.damaged) return;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    if (!Reported().insert({path, static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec}).second)
        return;
    const std::string copy = KeepDamagedCopy(path);
    MessageBox("Soubor \"" + path + "\" je poškozen od bajtu " + std::to_string(read.damageAt) +
                   ". Načteny jsou položky před poškozením; celý soubor je uschován jako \"" + copy + "\".",
               "Upozornění", MsgIcon::Warning, MsgButtons::OK);
}

void SavePhoneList(const std::vector<PhoneListEntry>& items) { WritePhoneList(PhoneListFile(), items); }

void TPhoneBook::Reload() { LoadPhoneList(Items); }

int TPhoneBook::Add(const PhoneListEntry& entry) {
    // Reloading first is what keeps the entries another window saved; the new entry goes into the
    // fresh list, not into this window's old view.
    Reload();
    const size_t index = InsertSorted(Items, entry);
    SavePhoneList(Items);
    return static_cast<int>(index);
}

void TPhoneBook::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(Items.size())) return;
    // Copied before Reload, which replaces Items. The index refers to this window's view, and the
    // copy is then looked up in the fresh list by name and number.
    const PhoneListEntry gone = Items[static_cast<size_t>(index)];
    Reload();
    auto it = std::find(Items.begin(), Items.end(), gone);
    if (it == Items.end()) return;  // the other window removed it already
    Items.erase(it);
    SavePhoneList(Items);
}

int TPhoneBook::Change(int index, const PhoneListEntry& entry) {
    if (index < 0 || index >= static_cast<int>(Items.size())) return -1;
    const PhoneListEntry old = Items[static_cast<size_t>(index)];
    Reload();
    auto it = std::find(Items.begin(), Items.end(), old);
    // When another window has already removed the old entry, the new one is still inserted.
    if (it != Items.end()) Items.erase(it);
    const size_t at = InsertSorted(Items, entry);
    SavePhoneList(Items);
    return static_cast<int>(at);
}

}  // namespace zuv
