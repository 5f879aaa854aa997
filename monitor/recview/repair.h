#pragma once
// Rebuilding a damaged record file from the complete records it still holds.
#include <cstdint>
#include <functional>
#include <string>

#include "monitor/recview/archive.h"

namespace zuv {

// The four record files the repair serves, in the order of its choices.
enum class TRepairFile { Entry, Status, EntryArchive, StatusArchive };

// Repairs one record file: copies it to its ".rep" copy, reads the copy value by value, keeps
// every complete record (names and state texts in either string form), drops what cannot start
// a record, and writes the kept records back to the record file. Bytes dropped or belonging to
// an abandoned record count as lost; so does the first byte of a record whose value runs past
// the end of the copy while a complete record still follows, the scan going on after it. The
// result box "Oprava dat byla provedena\rZtratilo se <n> bajtů dat\r<line naming the copy>"
// follows; a copy that ends inside a value with no complete record after it first shows such a
// box for the bytes of the record cut short, then the counter of the bytes lost before it. A
// ".rep" copy that holds other bytes than the file now repaired (the damaged file of an
// earlier repair) is kept under a free name first. `progress` is told the offset of each record
// about to be read and the copy's size. Returns all the bytes lost, or -1 when nothing was
// repaired (missing file, failed copy).
int64_t RepairRecordFile(TRepairFile file, const std::function<void(int64_t, int64_t)>& progress = {});

}  // namespace zuv
