#pragma once
// Stand-ins for the spreadsheet and word-processor applications the export drives: they take
// the same calls (a workbook whose first sheet takes a name and cell texts; a document whose
// range takes pasted rich text), keep what they were given, and at Finish() write it as a real
// file in the program folder ("Export.xlsx" or "Export.rtf", never over an existing file) and
// open it with the desktop's default program.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zuv {

class TAutomationApp {
public:
    virtual ~TAutomationApp() = default;
    bool Visible = false;
    bool DisplayAlerts = false;
    // Writes the file and opens it; returns its path. EWriteError when it cannot be written.
    virtual std::string Finish() = 0;
};

class TSpreadsheetApp : public TAutomationApp {
public:
    // Workbooks.Add(-4167): a new workbook with one worksheet.
    void AddWorkbook(int templateConstant);
    // Workbooks(1).Worksheets(1).Name := name.
    void SetSheetName(const std::string& name);
    // Workbooks(1).Worksheets(1).Cells(row, column) := text; rows and columns from 1.
    void SetCell(int row, int column, const std::string& text);
    std::string Finish() override;

private:
    bool workbook_ = false;
    std::string sheetName_ = "List1";
    std::map<std::pair<int, int>, std::string> cells_;
};

class TDocumentApp : public TAutomationApp {
public:
    // Documents.Add.
    void AddDocument();
    // Documents.Item(1).Range.Paste of rich text made of these lines.
    void PasteLines(const std::vector<std::string>& lines);
    std::string Finish() override;

private:
    bool document_ = false;
    std::vector<std::string> lines_;
};

// CreateOleObject: "Excel.Application" or "Word.Application"; null for any other name.
std::unique_ptr<TAutomationApp> CreateAutomationObject(const std::string& programId);

// The lines as an RTF document: "\", "{" and "}" escaped, characters beyond ASCII as \u.
std::string RtfDocument(const std::vector<std::string>& lines);

}  // namespace zuv
