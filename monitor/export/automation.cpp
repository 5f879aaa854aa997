/*
 * Gathers an export in memory and writes it out at Finish. TSpreadsheetApp keeps cell texts keyed
 * by row and column and writes them as an .xlsx sheet through libxlsxwriter; TDocumentApp keeps
 * lines and writes them as RTF built by RtfDocument. AddWorkbook or AddDocument must be called
 * first: before that the setters throw EStreamError and Finish returns an empty path. Both classes
 * save under the first free Export name in the program folder and open the result with ShellOpen,
 * and CreateAutomationObject picks the class from the program id.
 */
#include "monitor/export/automation.h"

#include <xlsxwriter.h>

#include "monitor/records/filer.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

// A name in the program folder that no file has: Export.ext, Export-2.ext, …
std::string FreeExportPath(const std::string& ext) {
    // Example: with Export.xlsx and Export-2.xlsx present, the loop stops at Export-3.xlsx; each
    // extension counts its own names.
    std::string path = ProgramFile("Export." + ext);
    for (int n = 2; FileExists(path); ++n) path = ProgramFile("Export-" + std::to_string(n) + "." + ext);
    return path;
}

// The code points of a UTF-8 text (a byte that starts no character stands for itself).
std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // n is the number of continuation bytes the lead byte announces: 0xxxxxxx gives 0,
        // 110xxxxx gives 1, 1110xxxx gives 2 and 11110xxx gives 3, while a stray continuation byte
        // or anything higher gives -1.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // For n = 0 the added 1 keeps the test false; otherwise the test is true when the sequence
        // would run past the end, so a cut-off character at the end of the text falls back to
        // single bytes.
        if (n < 0 || i + static_cast<size_t>(n) >= text.size() + (n == 0 ? 1 : 0)) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits (0x1F, 0x0F or 0x07 for n = 1, 2 or 3);
        // example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        uint32_t cp = n == 0 ? c : c & (0x3F >> n);
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((d >> 6) != 2) ok = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(n) + 1;
    }
    return out;
}

}  // namespace

void TSpreadsheetApp::AddWorkbook(int) { workbook_ = true; }

void TSpreadsheetApp::SetSheetName(const std::string& name) {
    if (!workbook_) throw EStreamError("No workbook");
    // The spreadsheet's own rule for sheet names.
    if (name.empty() || name.size() > 31 || name.find_first_of("[]:*?/\\") != std::string::npos)
        throw EStreamError("Invalid sheet name");
    sheetName_ = name;
}

void TSpreadsheetApp::SetCell(int row, int column, const std::string& text) {
    if (!workbook_) throw EStreamError("No workbook");
    // The bounds are the largest row and column an .xlsx sheet holds; writing the same cell again
    // replaces its text.
    if (row < 1 || column < 1 || row > 1048576 || column > 16384) throw EStreamError("Invalid cell");
    cells_[{row, column}] = text;
}

std::string TSpreadsheetApp::Finish() {
    if (!workbook_) return {};
    const std::string path = FreeExportPath("xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    if (!wb) throw EWriteError("Cannot create file \"" + path + "\".");
    lxw_worksheet* sheet = workbook_add_worksheet(wb, sheetName_.c_str());
    // The map is ordered by row, then by column, so cells go out row by row; the 1-based positions
    // become libxlsxwriter's 0-based ones.
    for (const auto& [at, text] : cells_) {
        // Every cell is a text, also one that would read as a number or a formula.
        worksheet_write_string(sheet, static_cast<lxw_row_t>(at.first - 1), static_cast<lxw_col_t>(at.second - 1),
                               text.c_str(), nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) throw EWriteError("Cannot write file \"" + path + "\".");
    ShellOpen(path);
    return path;
}

void TDocumentApp::AddDocument() { document_ = true; }

void TDocumentApp::PasteLines(const std::vector<std::string>& lines) {
    if (!document_) throw EStreamError("No document");
    lines_.insert(lines_.end(), lines.begin(), lines.end());
}

std::string TDocumentApp::Finish() {
    if (!document_) return {};
    const std::string path = FreeExportPath("rtf");
    const std::string rtf = RtfDocument(lines_);
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed open, a short write and a failed close all give the same EWriteError, and the file
    // is opened only after a complete write.
    if (!f || std::fwrite(rtf.data(), 1, rtf.size(), f) != rtf.size() || std::fclose(f) != 0)
        throw EWriteError("Cannot write file \"" + path + "\".");
    ShellOpen(path);
    return path;
}

std::unique_ptr<TAutomationApp> CreateAutomationObject(const std::string& programId) {
    if (programId == "Excel.Application") return std::make_unique<TSpreadsheetApp>();
    if (programId == "Word.Application") return std::make_unique<TDocumentApp>();
    return nullptr;
}

std::string RtfDocument(const std::vector<std::string>& lines) {
    std::string out = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\n";
    for (const std::string& line : lines) {
        for (uint32_t cp : CodePoints(line)) {
            if (cp == '\\' || cp == '{' || cp == '}') {
                out += '\\';
                out += static_cast<char>(cp);
            } else if (cp < 0x20) {
                out += ' ';
            } else if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (cp <= 0xFFFF) {
                out += "\\u" + std::to_string(static_cast<int16_t>(cp)) + "?";
            } else {  // beyond the basic plane: a surrogate pair
                const uint32_t v = cp - 0x10000;
                out += "\\u" + std::to_string(static_cast<int16_t>(0xD800 + (v >> 10))) + "?";
                out += "\\u" + std::to_string(static_cast<int16_t>(0xDC00 + (v & 0x3FF))) + "?";
            }
        }
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

}  // namespace zuv
