#pragma once
// The registry: the predefined roots, keys matched without regard to case and kept with the
// case they were created with, values of the types REG_SZ, REG_EXPAND_SZ, REG_BINARY and
// REG_DWORD (any other type number is stored as given). Each root lives in a file under the
// platform root ("registry/<root name>.reg"), read and replaced atomically per change.
// Deleting a key that has subkeys fails on the NT platform and deletes the tree elsewhere.
#include <cstdint>
#include <string>

#include "setup/winsys/winerror.h"

namespace zuv::winsys {

using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The name of a predefined root ("HKEY_LOCAL_MACHINE"), empty for other handles.
std::string RootKeyName(HKEY root);

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result);
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD access, HKEY* result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// data may be null to ask the size; a size too small answers ERROR_MORE_DATA with the size needed.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* type, uint8_t* data, DWORD* size);
LONG RegSetValueExA(HKEY key, const char* name, DWORD type, const uint8_t* data, DWORD size);
LONG RegDeleteValueA(HKEY key, const char* name);
LONG RegDeleteKeyA(HKEY key, const char* subKey);
// Subkeys in order of their names; nameSize: room in (with the zero), length out (without).
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize);
// Values in order of creation; a name or data buffer too small answers ERROR_MORE_DATA.
LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, uint8_t* data,
                   DWORD* dataSize);
LONG RegQueryInfoKeyA(HKEY key, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values,
                      DWORD* maxValueNameLen, DWORD* maxValueLen);

}  // namespace zuv::winsys
