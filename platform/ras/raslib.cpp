/*
 * Serves the service's functions by name from two fixed tables instead of loading real libraries,
 * so no file is ever opened. A library handle is simply the address of an element of kLibraries,
 * and AsLibrary accepts a pointer only if it is one of those addresses, so RasGetProcAddress and
 * RasFreeLibrary reject any other handle. Injected failures are checked only after a name has
 * matched, and each check may use up one counted failure in the store.
 */
#include "platform/ras/raslib.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/ras/store.h"

namespace {

struct Export {
    const char* name;
    void* function;
};

template <class F>
void* Fn(F f) {
    return reinterpret_cast<void*>(f);
}

const Export kRasapi32Exports[] = {
    {"RasEnumEntriesA", Fn(&RasEnumEntriesA)},
    {"RasEnumConnectionsA", Fn(&RasEnumConnectionsA)},
    {"RasGetConnectStatusA", Fn(&RasGetConnectStatusA)},
    {"RasDialA", Fn(&RasDialA)},
    {"RasHangUpA", Fn(&RasHangUpA)},
    {"RasGetEntryDialParamsA", Fn(&RasGetEntryDialParamsA)},
    {"RasSetEntryDialParamsA", Fn(&RasSetEntryDialParamsA)},
    {"RasEditPhonebookEntryA", Fn(&RasEditPhonebookEntryA)},
    {"RasCreatePhonebookEntryA", Fn(&RasCreatePhonebookEntryA)},
    {"RasGetErrorStringA", Fn(&RasGetErrorStringA)},
    {"RasRenameEntryA", Fn(&RasRenameEntryA)},
    {"RasDeleteEntryA", Fn(&RasDeleteEntryA)},
    {"RasGetEntryPropertiesA", Fn(&RasGetEntryPropertiesA)},
    {"RasSetEntryPropertiesA", Fn(&RasSetEntryPropertiesA)},
    {"RasEnumDevicesA", Fn(&RasEnumDevicesA)},
};

// Holds the same function pointers as the A-suffixed rasapi32.dll entries, published under the
// older names without the A.
const Export kRnaphExports[] = {
    {"RasRenameEntry", Fn(&RasRenameEntryA)},
    {"RasDeleteEntry", Fn(&RasDeleteEntryA)},
    {"RasGetEntryProperties", Fn(&RasGetEntryPropertiesA)},
    {"RasSetEntryProperties", Fn(&RasSetEntryPropertiesA)},
    {"RasEnumDevices", Fn(&RasEnumDevicesA)},
};

struct Library {
    const char* name;
    const Export* begin;
    const Export* end;
};

const Library kLibraries[] = {
    {"rasapi32.dll", std::begin(kRasapi32Exports), std::end(kRasapi32Exports)},
    {"rnaph.dll", std::begin(kRnaphExports), std::end(kRnaphExports)},
};

// Compares identity, not names: only the exact pointers RasLoadLibrary returns are recognised.
const Library* AsLibrary(void* handle) {
    for (const Library& l : kLibraries)
        if (handle == &l) return &l;
    return nullptr;
}

// An injected failure for the key; a store that cannot be read injects nothing.
bool Injected(const std::string& key) {
    try {
        return zuv::ras::TakeFailure(key).has_value();
    } catch (const zuv::ras::StoreError&) {
        return false;
    }
}

}  // namespace

void* RasLoadLibrary(const char* name) {
    if (!name) return nullptr;
    std::string file = name;
    // Keeps only the file part, lowercases it and adds ".dll" when there is no dot, so
    // "C:\SYSTEM\RasApi32" becomes "rasapi32.dll".
    if (const size_t slash = file.find_last_of("\\/"); slash != std::string::npos) file.erase(0, slash + 1);
    std::transform(file.begin(), file.end(), file.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (file.find('.') == std::string::npos) file += ".dll";
    for (const Library& l : kLibraries) {
        if (file != l.name) continue;
        // The key uses the normalised file name, the same form FailureKey gives to "LoadLibrary:"
        // keys.
        if (Injected("LoadLibrary:" + file)) return nullptr;
        return const_cast<Library*>(&l);
    }
    return nullptr;
}

void* RasGetProcAddress(void* library, const char* name) {
    const Library* l = AsLibrary(library);
    if (!l || !name) return nullptr;
    for (const Export* e = l->begin; e != l->end; ++e) {
        if (std::strcmp(e->name, name) != 0) continue;
        if (Injected(std::string("GetProcAddress:") + name)) return nullptr;
        return e->function;
    }
    return nullptr;
}

bool RasFreeLibrary(void* library) { return AsLibrary(library) != nullptr; }
