#pragma once
// Binding the service's functions by name, as a program does with its dynamic libraries:
// "rasapi32.dll" exports every service function under its name with the final A
// ("RasRenameEntryA"); "rnaph.dll", the older library, exports only RasRenameEntry,
// RasDeleteEntry, RasGetEntryProperties, RasSetEntryProperties and RasEnumDevices without it.
// Failures can be injected (RasSetFailure) as "LoadLibrary:<dll>" and "GetProcAddress:<name>".
#include "platform/ras/ras.h"

// A library handle, or nullptr for a library that does not exist or whose loading fails.
// Names are compared ignoring case; ".dll" is assumed when the name has no extension.
void* RasLoadLibrary(const char* name);
// The named function of the library, or nullptr when the library does not export it (names
// are compared exactly, case included). Cast the result to its PFN_ type from ras.h.
void* RasGetProcAddress(void* library, const char* name);
// Releases a library handle; false for a handle RasLoadLibrary did not give.
bool RasFreeLibrary(void* library);
