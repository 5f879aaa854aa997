#pragma once
// Dynamic Data Exchange, client side, with one server on the machine: Program Manager
// (service and topic "PROGMAN"). It keeps its groups in "progman.txt" under the platform root
// and answers the execute commands CreateGroup, ShowGroup, AddItem, ReplaceItem, DeleteItem and
// DeleteGroup, and requests for a group's contents (item named by the group) and for the group
// list (item "GROUPS"), in text format. Every executed command text is journalled.
#include <cstdint>
#include <string>
#include <vector>

#include "setup/winsys/winerror.h"

namespace zuv::winsys {

using HSZ = uintptr_t;
using HCONV = uintptr_t;
using HDDEDATA = uintptr_t;
using PFNCALLBACK = HDDEDATA (*)(unsigned type, unsigned fmt, HCONV conv, HSZ hsz1, HSZ hsz2,
                                 HDDEDATA data, uintptr_t data1, uintptr_t data2);

constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
constexpr int CP_WINANSI = 1004;
constexpr unsigned CF_TEXT = 1;
constexpr unsigned XTYP_EXECUTE = 0x4050;
constexpr unsigned XTYP_REQUEST = 0x20B0;

constexpr unsigned DMLERR_NO_ERROR = 0;
constexpr unsigned DMLERR_DLL_NOT_INITIALIZED = 0x4003;
constexpr unsigned DMLERR_INVALIDPARAMETER = 0x4006;
constexpr unsigned DMLERR_NOTPROCESSED = 0x4009;
constexpr unsigned DMLERR_NO_CONV_ESTABLISHED = 0x400A;

unsigned DdeInitializeA(DWORD* instance, PFNCALLBACK callback, DWORD command, DWORD reserved);
bool DdeUninitialize(DWORD instance);
HSZ DdeCreateStringHandleA(DWORD instance, const char* text, int codePage);
bool DdeFreeStringHandle(DWORD instance, HSZ hsz);
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, const void* context);
bool DdeDisconnect(HCONV conv);
// XTYP_EXECUTE: data holds the command text with its zero; answers a non-zero handle on success.
// XTYP_REQUEST: answers a data handle with the item's text, or 0.
HDDEDATA DdeClientTransaction(const uint8_t* data, DWORD length, HCONV conv, HSZ item, unsigned format,
                              unsigned type, DWORD timeoutMs, DWORD* result);
unsigned DdeGetLastError(DWORD instance);
uint8_t* DdeAccessData(HDDEDATA data, DWORD* size);
bool DdeUnaccessData(HDDEDATA data);
bool DdeFreeDataHandle(HDDEDATA data);

// Program Manager's groups as stored (for tests and the uninstall replay's checks).
struct TProgmanItem {
    std::string Name, CommandLine, IconPath, DefaultDir;
    int IconIndex = 0;
    bool Minimized = false;
};
struct TProgmanGroup {
    std::string Name;
    std::vector<TProgmanItem> Items;
};
std::vector<TProgmanGroup> ProgmanGroups();

}  // namespace zuv::winsys
