/*
 * Emulates, inside the process, a DDE client talking to Program Manager: every handle is a key in
 * one of the maps below, and each execute or request reloads the groups from the state file.
 * DdeInitializeA hands out an instance. DdeCreateStringHandleA turns service, topic and item names
 * into handles. DdeConnect opens a conversation only for "PROGMAN"/"PROGMAN". DdeClientTransaction
 * either parses and runs the bracketed command text, then saves the groups, or answers a data
 * handle that DdeAccessData reads. The active group and the replace gap live in the conversation,
 * so they carry from one execute to the next on the same conversation.
 */
#include "setup/winsys/dde.h"

#include <cerrno>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <map>
#include <optional>

#include "platform/base/format.h"
#include "platform/base/prompts.h"
#include "setup/winsys/hostfs.h"
#include "setup/winsys/hostini.h"
#include "setup/winsys/system.h"

namespace zuv::winsys {

namespace {

struct Instance {
    // The error DdeGetLastError reports; each call that sets it overwrites the value before.
    unsigned lastError = DMLERR_NO_ERROR;
};

struct Conversation {
    DWORD instance;
    std::string activeGroup;
    std::optional<size_t> replaceAt;  // where ReplaceItem left a gap in the active group
};

std::map<DWORD, Instance> instances;
std::map<HSZ, std::string> strings;
std::map<HCONV, Conversation> conversations;
std::map<HDDEDATA, std::string> dataHandles;
DWORD nextInstance = 1;
// One counter serves string, conversation and data handles, so a value never sits in two maps at
// once, and starting at 1 keeps 0 free as the failure answer.
uintptr_t nextHandle = 1;

std::string StoreFile() { return SetupStateFile("progman.txt"); }

// Reads "G" lines, which open a group, and "I" lines with six more fields, which add items to the
// last group; an item line before any group, or a line with another field count, is skipped, and a
// missing file gives no groups.
std::vector<TProgmanGroup> Load() {
    std::vector<TProgmanGroup> groups;
    std::string bytes;
    if (!ReadHostFile(StoreFile(), bytes)) return groups;
    for (const std::string& line : SplitLines(bytes)) {
        auto f = SplitFields(line);
        if (f.size() == 2 && f[0] == "G") {
            groups.push_back({f[1], {}});
        } else if (f.size() == 7 && f[0] == "I" && !groups.empty()) {
            groups.back().Items.push_back({f[1], f[2], f[3], f[4], std::atoi(f[5].c_str()), f[6] == "1"});
        }
    }
    return groups;
}

// Writes the groups back in the layout Load reads, with escaped fields and the minimized flag as
// "1" or "0".
bool Save(const std::vector<TProgmanGroup>& groups) {
    std::string out;
    for (const auto& g : groups) {
        out += "G\t" + EscapeField(g.Name) + "\n";
        for (const auto& i : g.Items)
            out += "I\t" + EscapeField(i.Name) + "\t" + EscapeField(i.CommandLine) + "\t" +
                   EscapeField(i.IconPath) + "\t" + EscapeField(i.DefaultDir) + "\t" + std::to_string(i.IconIndex) + "\t" + (i.Minimized ? "1" : "0") +
                   "\n";
    }
    // No groups: no file, as on a machine that never had one.
    if (out.empty()) return ::unlink(StoreFile().c_str()) == 0 || errno == ENOENT;
    MakeHostDirs(SetupStateDir());
    return ReplaceHostFile(StoreFile(), out) == ERROR_SUCCESS;
}

// Names compare case-insensitively, so "Accessories" finds "ACCESSORIES"; the first match wins.
TProgmanGroup* FindGroup(std::vector<TProgmanGroup>& groups, const std::string& name) {
    for (auto& g : groups)
        if (zuv::AnsiSameText(g.Name, name)) return &g;
    return nullptr;
}

struct Command {
    std::string name;
    std::vector<std::string> args;
};

// Parses "[Name(arg, "quoted arg", …)][…]"; nothing when the text is malformed.
std::optional<std::vector<Command>> Parse(const std::string& text) {
    // Example: `[ShowGroup(Tools)][DeleteItem("My Tool")]` gives ShowGroup with Tools and
    // DeleteItem with My Tool, quotes stripped, while `[AddItem("C:\T\a.exe" /q)]` keeps its one
    // argument with the quotes as written.
    std::vector<Command> out;
    size_t i = 0, n = text.size();
    while (n > 0 && text[n - 1] == '\0') --n;
    auto skip = [&] {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    };
    for (;;) {
        skip();
        if (i == n) break;
        if (text[i] != '[') return std::nullopt;
        ++i;
        skip();
        Command c;
        while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])))) c.name += text[i++];
        if (c.name.empty()) return std::nullopt;
        skip();
        if (i < n && text[i] == '(') {
            ++i;
            for (;;) {
                skip();
                // An argument runs to a comma or closing parenthesis outside double quotes; one
                // wholly in quotes is their contents, one mixing quoted and plain parts (a quoted
                // program followed by its parameters) is kept as it stands.
                std::string arg;
                bool quoted = false;
                // An unquoted '[' or ']' ends the argument as well, and since it is neither ','
                // nor ')' the text is then rejected.
                while (i < n && (quoted || (text[i] != ',' && text[i] != ')' && text[i] != '[' && text[i] != ']'))) {
                    if (text[i] == '"') quoted = !quoted;
                    arg += text[i++];
                }
                // A quote still open at the end of the text makes it malformed.
                if (quoted) return std::nullopt;
                arg = TrimBlanks(arg);
                // Quotes are stripped only when the first other quote is the last character: `"a
                // b"` becomes `a b`, but `"a" b` stays as written.
                if (arg.size() >= 2 && arg.front() == '"' && arg.find('"', 1) == arg.size() - 1)
                    arg = arg.substr(1, arg.size() - 2);
                c.args.push_back(arg);
                if (i < n && text[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < n && text[i] == ')') {
                    ++i;
                    break;
                }
                return std::nullopt;
            }
            skip();
        }
        if (i >= n || text[i] != ']') return std::nullopt;
        ++i;
        out.push_back(std::move(c));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::string Arg(const Command& c, size_t i) { return i < c.args.size() ? c.args[i] : std::string(); }

// Runs one command on the stored groups; false when Program Manager refuses it.
bool Run(const Command& c, Conversation& conv, std::vector<TProgmanGroup>& groups) {
    const std::string& cmd = c.name;
    // CreateGroup on an existing name reuses that group with its stored spelling; either way it
    // becomes active and any pending replace gap is dropped.
    if (zuv::AnsiSameText(cmd, "CreateGroup")) {
        std::string name = Arg(c, 0);
        if (name.empty()) return false;
        if (!FindGroup(groups, name)) groups.push_back({name, {}});
        conv.activeGroup = FindGroup(groups, name)->Name;
        conv.replaceAt.reset();
        return true;
    }
    if (zuv::AnsiSameText(cmd, "ShowGroup")) {
        TProgmanGroup* g = FindGroup(groups, Arg(c, 0));
        if (!g) return false;
        conv.activeGroup = g->Name;
        conv.replaceAt.reset();
        return true;
    }
    if (zuv::AnsiSameText(cmd, "DeleteGroup")) {
        for (auto it = groups.begin(); it != groups.end(); ++it)
            if (zuv::AnsiSameText(it->Name, Arg(c, 0))) {
                // Deleting the active group leaves none active, so item commands fail until
                // CreateGroup or ShowGroup picks one.
                if (zuv::AnsiSameText(conv.activeGroup, it->Name)) conv.activeGroup.clear();
                groups.erase(it);
                return true;
            }
        return false;
    }
    // Every remaining command works on the active group and fails when none is set or it no longer
    // exists.
    TProgmanGroup* active = FindGroup(groups, conv.activeGroup);
    if (!active) return false;
    auto& items = active->Items;
    auto findItem = [&](const std::string& name) {
        for (size_t k = 0; k < items.size(); ++k)
            if (zuv::AnsiSameText(items[k].Name, name)) return std::optional<size_t>(k);
        return std::optional<size_t>();
    };
    if (zuv::AnsiSameText(cmd, "AddItem")) {
        TProgmanItem item;
        item.CommandLine = Arg(c, 0);
        if (item.CommandLine.empty()) return false;
        item.Name = Arg(c, 1);
        // Without a name the item takes the file name without its extension: "C:\APPS\EDIT.EXE"
        // gives "EDIT"; with no separator, npos plus one is 0, so "EDIT.EXE" also gives "EDIT".
        if (item.Name.empty()) {
            std::string base = item.CommandLine.substr(item.CommandLine.find_last_of("\\:") + 1);
            item.Name = base.substr(0, base.find('.'));
        }
        item.IconPath = Arg(c, 2);
        // Only argument positions 0, 1, 2, 3, 6 and 8 are read; atoi turns a missing or
        // non-numeric index into 0.
        item.IconIndex = std::atoi(Arg(c, 3).c_str());
        item.DefaultDir = Arg(c, 6);
        item.Minimized = std::atoi(Arg(c, 8).c_str()) != 0;
        // After ReplaceItem removes item 2 of 5, the next AddItem goes back in at position 2; the
        // gap is clamped to the list size and used only once.
        size_t at = conv.replaceAt ? std::min(*conv.replaceAt, items.size()) : items.size();
        items.insert(items.begin() + static_cast<long>(at), item);
        conv.replaceAt.reset();
        return true;
    }
    if (zuv::AnsiSameText(cmd, "ReplaceItem") || zuv::AnsiSameText(cmd, "DeleteItem")) {
        auto k = findItem(Arg(c, 0));
        if (!k) return false;
        items.erase(items.begin() + static_cast<long>(*k));
        if (zuv::AnsiSameText(cmd, "ReplaceItem")) conv.replaceAt = *k;
        return true;
    }
    return false;
}

// The bytes stay until DdeFreeDataHandle; DdeAccessData hands out a pointer into this stored
// string.
HDDEDATA NewData(const std::string& bytes) {
    HDDEDATA h = nextHandle++;
    dataHandles[h] = bytes;
    return h;
}

// The answer is a header with the quoted name, a group file name numbered by the group's list
// position, the item count and 1, then one line per item: the second group "Tools" with two items
// starts `"Tools",<windows folder>\PROGMAN1.GRP,2,1`.
std::string GroupText(const std::vector<TProgmanGroup>& groups, const TProgmanGroup& g) {
    size_t index = 0;
    while (index < groups.size() && &groups[index] != &g) ++index;
    std::string out = "\"" + g.Name + "\"," + SystemConfig().windowsFolder + "\\PROGMAN" + std::to_string(index) +
                      ".GRP," + std::to_string(g.Items.size()) + ",1\r\n";
    for (const auto& i : g.Items)
        out += "\"" + i.Name + "\",\"" + i.CommandLine + "\"," + i.DefaultDir + "," + i.IconPath + ",0,0," +
               std::to_string(i.IconIndex) + ",0," + (i.Minimized ? "1" : "0") + "\r\n";
    return out;
}

}  // namespace

// The callback, flags and reserved value are ignored; each call creates a new instance with no
// error pending.
unsigned DdeInitializeA(DWORD* instance, PFNCALLBACK, DWORD, DWORD) {
    if (!instance) return DMLERR_INVALIDPARAMETER;
    *instance = nextInstance++;
    instances[*instance] = {};
    return DMLERR_NO_ERROR;
}

// The instance's conversations close with it; false when the instance was unknown.
bool DdeUninitialize(DWORD instance) {
    for (auto it = conversations.begin(); it != conversations.end();)
        it = it->second.instance == instance ? conversations.erase(it) : std::next(it);
    return instances.erase(instance) > 0;
}

HSZ DdeCreateStringHandleA(DWORD instance, const char* text, int) {
    auto it = instances.find(instance);
    if (it == instances.end()) return 0;
    if (!text) {
        it->second.lastError = DMLERR_INVALIDPARAMETER;
        return 0;
    }
    HSZ h = nextHandle++;
    strings[h] = text;
    return h;
}

bool DdeFreeStringHandle(DWORD, HSZ hsz) { return strings.erase(hsz) > 0; }

// Only service and topic both named "PROGMAN" (in any case) connect; a new conversation starts
// with no active group.
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, const void*) {
    auto it = instances.find(instance);
    if (it == instances.end()) return 0;
    auto s = strings.find(service), t = strings.find(topic);
    if (s == strings.end() || t == strings.end() || !zuv::AnsiSameText(s->second, "PROGMAN") ||
        !zuv::AnsiSameText(t->second, "PROGMAN")) {
        it->second.lastError = DMLERR_NO_CONV_ESTABLISHED;
        return 0;
    }
    HCONV h = nextHandle++;
    conversations[h] = {instance, {}, std::nullopt};
    it->second.lastError = DMLERR_NO_ERROR;
    return h;
}

bool DdeDisconnect(HCONV conv) { return conversations.erase(conv) > 0; }

HDDEDATA DdeClientTransaction(const uint8_t* data, DWORD length, HCONV conv, HSZ item, unsigned format,
                              unsigned type, DWORD, DWORD* result) {
    auto c = conversations.find(conv);
    if (c == conversations.end()) return 0;
    // The instance still exists here, because DdeUninitialize removes its conversations along with
    // it.
    Instance& inst = instances[c->second.instance];
    if (type == XTYP_EXECUTE) {
        // A null data pointer is read as empty text, which then fails to parse.
        std::string text(reinterpret_cast<const char*>(data), data ? length : 0);
        while (!text.empty() && text.back() == '\0') text.pop_back();
        auto commands = Parse(text);
        bool ok = commands.has_value();
        // Commands run in order and stop at the first refused one, but the groups are still saved,
        // so the earlier commands' changes stay.
        if (ok) {
            auto groups = Load();
            for (const auto& cmd : *commands)
                if (!(ok = Run(cmd, c->second, groups))) break;
            Save(groups);
        }
        // Every execute is journalled with its text and outcome, whether it parsed or not.
        zuv::PlatformEvent("DDE", {"PROGMAN", text, ok ? "ok" : "failed"});
        inst.lastError = ok ? DMLERR_NO_ERROR : DMLERR_NOTPROCESSED;
        if (result) *result = ok ? 1 : 0;
        // Success answers 1, which is not a key in dataHandles, so it cannot be read with
        // DdeAccessData.
        return ok ? 1 : 0;
    }
    if (type == XTYP_REQUEST) {
        auto name = strings.find(item);
        if (name == strings.end() || format != CF_TEXT) {
            inst.lastError = DMLERR_NOTPROCESSED;
            return 0;
        }
        auto groups = Load();
        std::string text;
        if (zuv::AnsiSameText(name->second, "GROUPS")) {
            for (const auto& g : groups) text += g.Name + "\r\n";
        } else if (TProgmanGroup* g = FindGroup(groups, name->second)) {
            text = GroupText(groups, *g);
        } else {
            inst.lastError = DMLERR_NOTPROCESSED;
            return 0;
        }
        inst.lastError = DMLERR_NO_ERROR;
        // The terminating zero is part of the stored bytes and of the size DdeAccessData reports:
        // two groups give "Main\r\nTools\r\n" plus the zero.
        return NewData(text + '\0');
    }
    inst.lastError = DMLERR_NOTPROCESSED;
    return 0;
}

// Reading the error clears it; an unknown instance answers the not-initialized code.
unsigned DdeGetLastError(DWORD instance) {
    auto it = instances.find(instance);
    if (it == instances.end()) return DMLERR_DLL_NOT_INITIALIZED;
    unsigned e = it->second.lastError;
    it->second.lastError = DMLERR_NO_ERROR;
    return e;
}

uint8_t* DdeAccessData(HDDEDATA data, DWORD* size) {
    auto it = dataHandles.find(data);
    if (it == dataHandles.end()) return nullptr;
    if (size) *size = static_cast<DWORD>(it->second.size());
    return reinterpret_cast<uint8_t*>(it->second.data());
}

bool DdeUnaccessData(HDDEDATA data) { return dataHandles.count(data) > 0; }
bool DdeFreeDataHandle(HDDEDATA data) { return dataHandles.erase(data) > 0; }

// Reads straight from the state file, so it shows every execute that has been saved.
std::vector<TProgmanGroup> ProgmanGroups() { return Load(); }

}  // namespace zuv::winsys
