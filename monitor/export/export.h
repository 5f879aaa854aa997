#pragma once
// The export of one record table to the spreadsheet or the word processor.
#include <functional>
#include <string>
#include <vector>

#include "platform/base/datetime.h"

namespace zuv {

// The four tables, in the order of the export window's list, and their fields.
extern const char* const kExportTables[4];
const std::vector<std::string>& ExportFields(int table);

struct TExportRequest {
    int Table = 0;                    // 0 "Entry.dat", 1 "Entry_A.dat", 2 "Status.dat", 3 "Status_A.dat"
    std::vector<std::string> Fields;  // chosen captions, in order, repeats allowed
    bool Captions = false;            // write the captions too
    bool Filter = false;
    std::string EntryFilter = "*";
    TDateTime FromDate = 0, ToDate = 0;
    bool Spreadsheet = true;          // else the word processor
    std::string SheetName;            // empty: "Export dat z aplikace ZUV"
    bool FieldsInColumns = true;      // else one record per column
    int StartRow = 1, StartColumn = 1;
};

// Runs one export. `pump` lets pending window messages be handled and says whether the export
// may go on (false once its window was closed: the transfer stops there, and what was written
// stays in the application). Messages are warning boxes "Upozornění". Returns the written
// file's path, or "" when nothing was started.
std::string RunExport(const TExportRequest& request, const std::function<bool()>& pump);

}  // namespace zuv
