/*
 * Keeps a registry of case-insensitive keys and values, one tree per predefined root, each stored
 * in a text file of its own. A handle carries only a root, a path of stored key names and the
 * access it was granted. Each Reg call except RegCloseKey therefore builds an Open, which reloads
 * the root's tree from its file and walks to the handle's key. After a change, Tree::Store
 * rewrites the whole file. Handles live in a process-wide map, while the predefined roots need no
 * entry and always open with full access.
 */
#include "setup/winsys/registry.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/base/format.h"
#include "setup/winsys/hostfs.h"
#include "setup/winsys/system.h"

namespace zuv::winsys {

namespace {

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

struct Key {
    std::string name;
    std::vector<std::unique_ptr<Key>> subs;  // sorted by name, ignoring case
    std::vector<Value> values;               // in order of creation

    // Linear search ignoring case; the first match wins.
    Key* Find(const std::string& n) {
        for (auto& k : subs)
            if (zuv::AnsiSameText(k->name, n)) return k.get();
        return nullptr;
    }
    Value* FindValue(const std::string& n) {
        for (auto& v : values)
            if (zuv::AnsiSameText(v.name, n)) return &v;
        return nullptr;
    }
    // Inserts before the first subkey whose upper-cased name is greater, so subs stay sorted
    // without regard to case. Both callers call Find first, so no duplicate name is added.
    Key* Add(const std::string& n) {
        auto k = std::make_unique<Key>();
        k->name = n;
        Key* raw = k.get();
        auto upper = zuv::AnsiUpperCase(n);
        auto at = std::find_if(subs.begin(), subs.end(),
                               [&](const auto& s) { return zuv::AnsiUpperCase(s->name) > upper; });
        subs.insert(at, std::move(k));
        return raw;
    }
};

// What a handle stands for: a path of names rather than a pointer into a tree, so it survives each
// reload and only turns stale when its key is removed from the file.
struct Handle {
    HKEY root;
    std::vector<std::string> path;
    DWORD access;
};

std::map<HKEY, Handle> handles;
// Handles count up from 0x100, well below the predefined roots' values starting at 0x80000000.
HKEY nextHandle = 0x100;

bool IsRoot(HKEY k) {
    return k == HKEY_CLASSES_ROOT || k == HKEY_CURRENT_USER || k == HKEY_LOCAL_MACHINE || k == HKEY_USERS ||
           k == HKEY_CURRENT_CONFIG || k == HKEY_DYN_DATA;
}


// Splits at backslashes and drops empty parts, so "\A\\B\" gives {"A", "B"}. A null or empty
// subKey gives no parts, which means the key itself.
std::vector<std::string> SplitPath(const char* subKey) {
    std::vector<std::string> parts;
    std::string s = subKey ? subKey : "";
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t next = s.find('\\', pos);
        if (next == std::string::npos) next = s.size();
        if (next > pos) parts.push_back(s.substr(pos, next - pos));
        pos = next + 1;
    }
    return parts;
}

std::string RootFile(HKEY root) { return SetupStateFile("registry/" + RootKeyName(root) + ".reg"); }

// One root's tree, loaded from its file for an operation and stored again after a change.
struct Tree {
    HKEY root;
    Key top;

    // A missing file leaves an empty tree. A K line names a key path from the root and makes that
    // key current, adding any part not yet present. Each V line (type, hex data, name) goes to the
    // current key, so values before the first K line belong to the root.
    explicit Tree(HKEY r) : root(r) {
        std::string bytes;
        if (!ReadHostFile(RootFile(root), bytes)) return;
        Key* current = &top;
        for (const std::string& line : SplitLines(bytes)) {
            auto f = SplitFields(line);
            if (f.size() == 2 && f[0] == "K") {
                current = &top;
                for (const auto& part : SplitPath(f[1].c_str())) {
                    Key* next = current->Find(part);
                    current = next ? next : current->Add(part);
                }
            } else if (f.size() == 4 && f[0] == "V") {
                current->values.push_back({f[3], static_cast<DWORD>(std::stoul(f[1])), BytesOfHex(f[2])});
            }
        }
    }

    // Answers null as soon as one part is missing.
    Key* Walk(const std::vector<std::string>& path) {
        Key* k = &top;
        for (const auto& p : path)
            if (!(k = k->Find(p))) return nullptr;
        return k;
    }

    // Serialises the whole tree each time; a failure to replace the file is reported as
    // ERROR_CANTWRITE.
    LONG Store() {
        std::string out;
        std::vector<std::string> path;
        Dump(top, path, out);
        if (out.empty()) {
            // An empty root keeps no file (nor an empty folder), as on a machine that never had one.
            std::error_code ec;
            std::filesystem::remove(RootFile(root), ec);
            if (std::filesystem::is_empty(SetupStateFile("registry"), ec)) std::filesystem::remove(SetupStateFile("registry"), ec);
            return ERROR_SUCCESS;
        }
        MakeHostDirs(SetupStateFile("registry"));
        DWORD err = ReplaceHostFile(RootFile(root), out);
        return err == ERROR_SUCCESS ? ERROR_SUCCESS : static_cast<LONG>(ERROR_CANTWRITE);
    }

    // The root's own values come first, before any key line, where loading puts them back.
    static void Dump(const Key& k, std::vector<std::string>& path, std::string& out) {
        // The root itself writes no K line, so its values must precede every key line.
        if (!path.empty()) {
            std::string joined;
            for (const auto& p : path) joined += (joined.empty() ? "" : "\\") + p;
            out += "K\t" + EscapeField(joined) + "\n";
        }
        for (const auto& v : k.values)
            out += "V\t" + std::to_string(v.type) + "\t" + HexOfBytes(v.data) + "\t" + EscapeField(v.name) + "\n";
        for (const auto& s : k.subs) {
            path.push_back(s->name);
            Dump(*s, path, out);
            path.pop_back();
        }
    }
};

// Finds the handle's root and path.
LONG Resolve(HKEY key, Handle& h) {
    // A root resolves to an empty path with KEY_ALL_ACCESS.
    if (IsRoot(key)) {
        h = {key, {}, KEY_ALL_ACCESS};
        return ERROR_SUCCESS;
    }
    auto it = handles.find(key);
    if (it == handles.end()) return ERROR_INVALID_HANDLE;
    h = it->second;
    return ERROR_SUCCESS;
}

HKEY NewHandle(const Handle& h) {
    HKEY id = nextHandle++;
    handles[id] = h;
    return id;
}

// Follows the query calls' size protocol. With no size nothing is copied, which is an error only
// when a buffer was given. With no buffer, the needed size is reported. For a 4-byte value with
// *size 2, it answers ERROR_MORE_DATA and sets *size to 4.
LONG Copy(const std::string& data, uint8_t* out, DWORD* size) {
    DWORD need = static_cast<DWORD>(data.size());
    if (!size) return out ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (!out) {
        *size = need;
        return ERROR_SUCCESS;
    }
    if (*size < need) {
        *size = need;
        return ERROR_MORE_DATA;
    }
    std::memcpy(out, data.data(), need);
    *size = need;
    return ERROR_SUCCESS;
}

// Opens the handle's key in a freshly loaded tree; ERROR_KEY_DELETED when it is gone.
struct Open {
    Handle h;
    std::unique_ptr<Tree> tree;
    Key* key = nullptr;
    LONG rc = ERROR_SUCCESS;

    // The handle must grant every bit of needed, and 0 asks for nothing. The tree is owned here,
    // so key points into it only while this Open lives.
    Open(HKEY k, DWORD needed) {
        rc = Resolve(k, h);
        if (rc != ERROR_SUCCESS) return;
        if ((h.access & needed) != needed) {
            rc = ERROR_ACCESS_DENIED;
            return;
        }
        tree = std::make_unique<Tree>(h.root);
        key = tree->Walk(h.path);
        // The handle's path is absent from the freshly read file, for example after the key was
        // deleted through another handle.
        if (!key) rc = ERROR_KEY_DELETED;
    }
};

}  // namespace

std::string RootKeyName(HKEY root) {
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    case HKEY_DYN_DATA: return "HKEY_DYN_DATA";
    default: return {};
    }
}

// Needs no access on the parent handle. The new handle records the requested access, and its path
// takes each key's stored name, so later lookups match whatever case the caller used.
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, DWORD access, HKEY* result) {
    Open o(key, 0);
    if (o.rc != ERROR_SUCCESS) return o.rc;
    auto path = o.h.path;
    for (const auto& p : SplitPath(subKey)) {
        Key* next = o.key->Find(p);
        if (!next) return ERROR_FILE_NOT_FOUND;
        path.push_back(next->name);
        o.key = next;
    }
    *result = NewHandle({o.h.root, path, access});
    return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD access, HKEY* result, DWORD* disposition) {
    Open o(key, 0);
    if (o.rc != ERROR_SUCCESS) return o.rc;
    auto parts = SplitPath(subKey);
    // Adding a subkey needs KEY_CREATE_SUB_KEY on the handle unless the parent is a root. An empty
    // subKey simply opens the key again.
    if (!parts.empty() && !(o.h.access & KEY_CREATE_SUB_KEY) && !IsRoot(key)) return ERROR_ACCESS_DENIED;
    auto path = o.h.path;
    bool created = false;
    for (const auto& p : parts) {
        Key* next = o.key->Find(p);
        if (!next) {
            next = o.key->Add(p);
            created = true;
        }
        path.push_back(next->name);
        o.key = next;
    }
    // The file is rewritten only when a key was added, so reopening existing keys leaves it
    // untouched.
    if (created) {
        LONG rc = o.tree->Store();
        if (rc != ERROR_SUCCESS) return rc;
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle({o.h.root, path, access});
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (IsRoot(key)) return ERROR_SUCCESS;
    return handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD* type, uint8_t* data, DWORD* size) {
    Open o(key, KEY_QUERY_VALUE);
    if (o.rc != ERROR_SUCCESS) return o.rc;
    Value* v = o.key->FindValue(name ? name : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    return Copy(v->data, data, size);
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD type, const uint8_t* data, DWORD size) {
    Open o(key, KEY_SET_VALUE);
    if (o.rc != ERROR_SUCCESS) return o.rc;
    // A null data pointer stores an empty value, whatever size says.
    std::string bytes(reinterpret_cast<const char*>(data), data ? size : 0);
    // A value whose name differs only in case is overwritten in place, keeping its position and
    // its stored name.
    if (Value* v = o.key->FindValue(name ? name : "")) {
        v->type = type;
        v->data = bytes;
    } else {
        o.key->values.push_back({name ? name : "", type, bytes});
    }
    return o.tree->Store();
}

LONG RegDeleteValueA(HKEY key, const char* name) {
    Open o(key, KEY_SET_VALUE);
    if (o.rc != ERROR_SUCCESS) return o.rc;
    auto& vals = o.key->values;
    // Only the first value whose name matches, ignoring case, is removed; a null name means the
    // value with the empty name.
    auto it = std::find_if(vals.begin(), vals.end(),
                           [&](const Value& v) { return zuv::AnsiSameText(v.name, name ? name : ""); });
    if (it == vals.end()) return ERROR_FILE_NOT_FOUND;
    vals.erase(it);
    return o.tree->Store();
}

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
    Open o(key, 0);
    if (o.rc != ERROR_SUCCESS) return o.rc;
    auto parts = SplitPath(subKey);
    // An empty subKey would name the key itself, which is refused.
    if (parts.empty()) return ERROR_ACCESS_DENIED;
    Key* parent = o.key;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        if (!(parent = parent->Find(parts[i]))) return ERROR_FILE_NOT_FOUND;
    Key* victim = parent->Find(parts.back());
    if (!victim) return ERROR_FILE_NOT_FOUND;
    // Elsewhere, erasing the unique_ptr drops the whole subtree along with the key.
    if (IsNtPlatform() && !victim->subs.empty()) return ERROR_ACCESS_DENIED;
    auto& subs = parent->subs;
    // victim was found among parent's subs just above, so find_if cannot reach the end here.
    subs.erase(std::find_if(subs.begin(), subs.end(), [&](const auto& k) { return k.get() == victim; }));
    return o.tree->Store();
}

LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize) {
    Open o(key, KEY_ENUMERATE_SUB_KEYS);
    if (o.rc != ERROR_SUCCESS) return o.rc;
    // The index counts into subs as sorted in the file read for this call.
    if (index >= o.key->subs.size()) return ERROR_NO_MORE_ITEMS;
    const std::string& n = o.key->subs[index]->name;
    if (!nameSize || !name) return ERROR_INVALID_PARAMETER;
    // The room must include the terminating zero; on ERROR_MORE_DATA, nameSize is left as it was.
    if (*nameSize < n.size() + 1) return ERROR_MORE_DATA;
    std::memcpy(name, n.c_str(), n.size() + 1);
    *nameSize = static_cast<DWORD>(n.size());
    return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, uint8_t* data,
                   DWORD* dataSize) {
    Open o(key, KEY_QUERY_VALUE);
    if (o.rc != ERROR_SUCCESS) return o.rc;
    if (index >= o.key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = o.key->values[index];
    if (!nameSize || !name) return ERROR_INVALID_PARAMETER;
    // The name is written before the data is copied, so an ERROR_MORE_DATA from Copy still leaves
    // the name and type filled in.
    if (*nameSize < v.name.size() + 1) return ERROR_MORE_DATA;
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    *nameSize = static_cast<DWORD>(v.name.size());
    if (type) *type = v.type;
    return Copy(v.data, data, dataSize);
}

LONG RegQueryInfoKeyA(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values,
                      DWORD* maxValueNameLen, DWORD* maxValueLen) {
    // Lengths are counted in bytes without a terminating zero, and any null output pointer is
    // skipped.
    Open o(key, KEY_QUERY_VALUE);
    if (o.rc != ERROR_SUCCESS) return o.rc;
    DWORD maxSub = 0, maxName = 0, maxData = 0;
    for (const auto& s : o.key->subs) maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(s->name.size()));
    for (const auto& v : o.key->values) {
        maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
        maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (subKeys) *subKeys = static_cast<DWORD>(o.key->subs.size());
    if (maxSubKeyLen) *maxSubKeyLen = maxSub;
    if (values) *values = static_cast<DWORD>(o.key->values.size());
    if (maxValueNameLen) *maxValueNameLen = maxName;
    if (maxValueLen) *maxValueLen = maxData;
    return ERROR_SUCCESS;
}

}  // namespace zuv::winsys
