/*
 * RunExport checks the request, gets the spreadsheet or document object, loads the chosen table's
 * records into a seven-column grid and copies the chosen fields record by record. A field
 * caption's position in ExportFields(table) serves as its grid column. The pump is called between
 * steps and after each value, and a false answer throws TStopped, which ends the transfer but
 * still lets Finish write the file. Any std::exception during the transfer or from Finish leads to
 * one warning after the file step.
 */
#include "monitor/export/export.h"

#include <algorithm>
#include <exception>

#include "monitor/export/automation.h"
#include "monitor/records/records.h"
#include "platform/base/prompts.h"

namespace zuv {

const char* const kExportTables[4] = {"Výpis připojení", "Archivní výpis připojení", "Podrobný výpis připojení",
                                      "Archivní podrobný výpis připojení"};

const std::vector<std::string>& ExportFields(int table) {
    static const std::vector<std::string> connection = {"Pořadí", "Název připojení", "Čas připojení", "Čas odpojení",
                                                        "Trvání", "Impulsy",         "Protelefonováno"};
    static const std::vector<std::string> state = {"Pořadí", "Název připojení", "Čas změny stavu", "Stav"};
    // Tables 0 and 1 share the connection fields; tables 2 and 3 share the state-change fields.
    return table < 2 ? connection : state;
}

namespace {

void Warn(const std::string& text) { MessageBox(text, "Upozornění", MsgIcon::Warning, MsgButtons::OK); }

// Thrown when the window was closed during the transfer.
struct TStopped {};

}  // namespace

std::string RunExport(const TExportRequest& request, const std::function<bool()>& pump) {
    if (request.Fields.empty()) {
        Warn("Nebyla vybrána žádná data pro export...");
        return {};
    }
    std::unique_ptr<TAutomationApp> app =
        CreateAutomationObject(request.Spreadsheet ? "Excel.Application" : "Word.Application");
    if (!app) {
        Warn(request.Spreadsheet ? "Propojení na aplikaci Microsoft Excel není dostupné..."
                                 : "Propojení na aplikaci Microsoft Word není dostupné...");
        return {};
    }
    auto handle = [&pump] {
        // With no pump the transfer never stops early.
        if (pump && !pump()) throw TStopped{};
    };
    bool failed = false;
    try {
        handle();
        app->Visible = true;
        app->DisplayAlerts = true;
        handle();
        TGridData grid(7, 1);
        // Tables 1 and 3 are the archive variants.
        const bool archive = request.Table == 1 || request.Table == 3;
        // Without the filter every entry is taken and both date bounds are passed as 0.
        const std::string entry = request.Filter ? request.EntryFilter : "*";
        const TDateTime from = request.Filter ? request.FromDate : 0, to = request.Filter ? request.ToDate : 0;
        if (request.Table < 2)
            LoadConnectionRecords(grid, entry, archive, from, to);
        else
            LoadStateChangeRecords(grid, entry, archive, from, to);
        const std::vector<std::string>& available = ExportFields(request.Table);
        // A field missing from the table's list throws, which ends the transfer as a failure;
        // repeated fields map to the same column.
        auto column = [&available](const std::string& field) {
            const auto it = std::find(available.begin(), available.end(), field);
            if (it == available.end()) throw std::runtime_error("Field not in the table: " + field);
            return static_cast<int>(it - available.begin());
        };
        if (auto* sheet = dynamic_cast<TSpreadsheetApp*>(app.get())) {
            sheet->AddWorkbook(-4167);
            sheet->SetSheetName(request.SheetName.empty() ? "Export dat z aplikace ZUV" : request.SheetName);
            const bool inColumns = request.FieldsInColumns;
            // Example with fields in columns from row 2, column 3 and fields A and B: the captions
            // go to (2,3) and (2,4), and the first record goes to (3,3) and (3,4). With one record
            // per column, A and B go to (2,3) and (3,3), and the next record starts at (2,4).
            int r = request.StartRow, c = request.StartColumn;
            // Moves to the next field (along a row or down a column) and to the next record.
            auto nextField = [&] { inColumns ? ++c : ++r; };
            auto nextRecord = [&] {
                if (inColumns) {
                    ++r;
                    c = request.StartColumn;
                } else {
                    ++c;
                    r = request.StartRow;
                }
            };
            if (request.Captions) {
                for (const std::string& f : request.Fields) {
                    sheet->SetCell(r, c, f);
                    nextField();
                }
                nextRecord();
            }
            // Row 0 of the grid is not exported; records start at row 1.
            for (int row = 1; row < grid.RowCount(); ++row) {
                for (const std::string& f : request.Fields) {
                    sheet->SetCell(r, c, grid.Cell(column(f), row));
                    // This check runs after each cell, so a closed window stops the transfer even
                    // in the middle of a record.
                    handle();
                    nextField();
                }
                nextRecord();
            }
        } else if (auto* doc = dynamic_cast<TDocumentApp*>(app.get())) {
            doc->AddDocument();
            std::vector<std::string> lines;
            for (int row = 1; row < grid.RowCount(); ++row) {
                for (const std::string& f : request.Fields) {
                    const std::string text = grid.Cell(column(f), row);
                    lines.push_back(request.Captions ? f + ": " + text : text);
                    handle();
                }
                // An empty line separates the records.
                lines.emplace_back();
            }
            // The lines are pasted only after the last record, so a stop or a failure before this
            // point leaves the document empty.
            doc->PasteLines(lines);
        }
    } catch (const TStopped&) {
        // The window is gone: nothing more is transferred, what was written stays.
    } catch (const std::exception&) {
        failed = true;
    }
    std::string path;
    try {
        // Finish also runs after a stop or a failure, so the cells set so far are saved and
        // opened.
        path = app->Finish();
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed) Warn("Problémy při přenosu dat");
    return path;
}

}  // namespace zuv
