/*
 * Stores tariffs and the holiday list in value-framed files in the program folder. Entry names
 * become file names through SafeTarifBaseName, which escapes names that could leave the folder,
 * collide with the program's own files or look already mapped. LoadTarif reaches list N by
 * skipping the lists before it. SaveTarif copies the tariff to its ".old" backup and reads that
 * copy as the source. It then writes a new file list by list: the chosen list comes from the
 * caller and every other list is copied from the source, or written empty when there was no file.
 */
#include "monitor/records/tarif.h"

#include <memory>
#include <stdexcept>

#include "monitor/records/filer.h"
#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

// Columns 0 to 3 fill the fixed fields, and each later pair becomes one graded impulse: with 8
// columns the pairs are (4,5) and (6,7).
TimeBand TimeBandOfRow(const TGridData& grid, int row) {
    TimeBand band{grid.Cell(ColOd, row), grid.Cell(ColDo, row), grid.Cell(ColJednotka, row),
                  grid.Cell(ColCena, row), {}};
    for (int col = ColFirstGraded; col < grid.ColCount(); col += 2)
        band.Graded.push_back({grid.Cell(col, row), grid.Cell(col + 1, row)});
    return band;
}

// ---- names ----

namespace {

// True for names that could reach outside the folder, contain control characters, match a program
// file's base name, or begin with "%", which marks a mapped name.
bool NeedsMapping(const std::string& name) {
    static const char* const reserved[] = {"Entry", "Status", "Tmp",     "Suma",    "Tarif",
                                           "Seznam", "Svatek", "Entry_A", "Status_A"};
    if (name.empty() || name[0] == '%') return true;
    if (name.find("..") != std::string::npos) return true;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return true;
    for (const char* r : reserved)
        if (AnsiSameText(name, r)) return true;
    return false;
}

void CheckListNumber(int listNumber) {
    // Only lists 1 to kTarifLists (9) exist in a tariff file.
    if (listNumber < 1 || listNumber > kTarifLists) throw std::out_of_range("Tariff list number out of range");
}

}  // namespace

std::string SafeTarifBaseName(const std::string& entryName) {
    if (!NeedsMapping(entryName)) return entryName;
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "%";
    for (unsigned char c : entryName) {
        // "%" and "." are escaped as well, so no ".." survives and the mapping can be reversed;
        // "a/b" gives "%a%2Fb", since '/' is 0x2F.
        if (c == '%' || c == '/' || c == '\\' || c == '.' || c < 0x20 || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string TarifBaseName(const TTarifName& name) {
    return name.Common ? std::string(kCommonTarifBase) : SafeTarifBaseName(name.EntryName);
}

std::string TarifFilePath(const TTarifName& name) { return ProgramFile(TarifBaseName(name) + ".dat"); }

std::string TarifBackupPath(const TTarifName& name) { return ProgramFile(TarifBaseName(name) + ".old"); }

bool TarifFileExists(const TTarifName& name) { return FileExists(TarifFilePath(name)); }

// ---- tariff file ----

namespace {

// A column count above this is treated as damage and raises EReadError, so the grid is never sized
// from it.
constexpr int kMaxTarifColumns = 4096;

void ReadHeader(TValueReader& in, TarifHeader& header) {
    in.ReadListBegin();
    // An empty header list loads the defaults rather than raising an error.
    if (in.EndOfList()) {
        header = TarifHeader{};
    } else {
        header.AddSetupFee = in.ReadBoolean();
        header.SetupFee = in.ReadFloat();
        header.SetupFeeDelay = in.ReadInteger();
        header.MonthlyFee = in.ReadFloat();
        header.Unlimited = in.ReadBoolean();
        header.FreeMinutes = in.ReadInteger();
        header.PricePerExtraMinute = in.ReadFloat();
    }
    in.ReadListEnd();
}

void WriteHeader(TValueWriter& out, const TarifHeader& header) {
    out.WriteListBegin();
    out.WriteBoolean(header.AddSetupFee);
    out.WriteFloat(header.SetupFee);
    out.WriteInteger(header.SetupFeeDelay);
    out.WriteFloat(header.MonthlyFee);
    out.WriteBoolean(header.Unlimited);
    out.WriteInteger(header.FreeMinutes);
    out.WriteFloat(header.PricePerExtraMinute);
    out.WriteListEnd();
}

void ReadDayTarif(TValueReader& in, TGridData& grid) {
    in.ReadListBegin();
    const TValueTag next = in.NextValue();
    // A first value that is an integer is the column count; without one, the list is read as a
    // 4-column table.
    const bool counted = next == TValueTag::Int8 || next == TValueTag::Int16 || next == TValueTag::Int32;
    const int64_t countAt = in.Position();
    const int columns = counted ? in.ReadInteger() : 4;
    // A table without columns cannot hold the cells that follow its count, and no table has
    // thousands of columns: either count is damage.
    if ((columns < 1 && !in.EndOfList()) || columns > kMaxTarifColumns)
        throw EReadError(EReadError::Kind::InvalidValue, countAt);
    // SetColCount runs before any row is added, so each data row reads exactly `columns` strings.
    grid.SetColCount(columns);
    while (!in.EndOfList()) {
        const int row = grid.RowCount();
        grid.SetRowCount(row + 1);
        for (int col = 0; col < columns; ++col) grid.SetCell(col, row, in.ReadString());
    }
    in.ReadListEnd();
}

void WriteDayTarif(TValueWriter& out, const TGridData& grid) {
    out.WriteListBegin();
    const int columns = grid.ColCount();
    out.WriteInteger(columns);
    // Row 0 is the caption row and is never saved; only data rows from 1 on are written.
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int col = 0; col < columns; ++col) out.WriteString(grid.Cell(col, row));
    out.WriteListEnd();
}

void FinishGrid(TGridData& grid) {
    // Every loaded grid gets at least one data row, a fixed caption row and captions over each
    // graded pair.
    if (grid.RowCount() == 1) grid.SetRowCount(2);
    if (grid.FixedRows() == 0) grid.SetFixedRows(1);
    for (int col = ColFirstGraded; col < grid.ColCount(); col += 2) {
        grid.SetCell(col, 0, "Impuls");
        if (col + 1 < grid.ColCount()) grid.SetCell(col + 1, 0, "Počet");
    }
}

}  // namespace

// The list number is checked before the grid is cleared, so a bad number leaves the grid as it
// was.
void LoadTarif(int listNumber, TGridData* grid, TarifHeader& header, const TTarifName& name) {
    CheckListNumber(listNumber);
    if (grid) grid->ClearRows();
    const std::string path = TarifFilePath(name);
    if (!FileExists(path)) {
        if (grid) {
            grid->SetRowCount(2);
            grid->SetFixedRows(1);
        }
        if (listNumber == 1) header = TarifHeader{};
        return;
    }
    {
        TValueReader in(path);
        // A file that does not begin with a list resets only the header; a requested grid stays
        // cleared.
        if (in.NextValue() != TValueTag::List) {
            if (listNumber == 1) header = TarifHeader{};  // the file holds no tariff
        } else if (listNumber == 1) {
            ReadHeader(in, header);
        } else {
            SkipList(in);  // the header
            // For list 4 the header and lists 2 and 3 are skipped before list 4 is read.
            for (int list = 2; list < listNumber; ++list) SkipList(in);
            if (grid) ReadDayTarif(in, *grid);
        }
    }
    // The braces close the reader before the grid is finished.
    if (grid) FinishGrid(*grid);
}

void SaveTarif(int listNumber, const TGridData* grid, const TarifHeader& header, const TTarifName& name) {
    CheckListNumber(listNumber);
    if (listNumber > 1 && !grid) throw std::invalid_argument("A day table is saved from a grid");
    const std::string path = TarifFilePath(name);
    const std::string backup = TarifBackupPath(name);
    // The tariff is written before the damaged file's box waits.
    TPutOffReports reports;
    // A damaged tariff is kept under a name of its own: its backup is about to be replaced.
    if (!FileReadsWhole(path, [](TValueReader& in) {
            // The file counts as whole only when all nine lists can be skipped.
            for (int list = 1; list <= kTarifLists; ++list) SkipList(in);
        }))
        KeepDamagedFile(path);
    std::unique_ptr<TValueReader> source;
    if (FileExists(path)) {
        // The new file is written over the path, so the old lists are read from the backup copy
        // instead.
        CopyFileReplacing(path, backup);
        source = std::make_unique<TValueReader>(backup);
    }
    auto out = std::make_unique<TValueWriter>(path, TValueWriter::Mode::Rewrite);
    try {
        for (int list = 1; list <= kTarifLists; ++list) {
            if (list == listNumber) {
                if (list == 1) WriteHeader(*out, header);
                else WriteDayTarif(*out, *grid);
                // The replaced list is skipped in the source so that later lists are copied from
                // their matching positions.
                if (source) SkipList(*source);
            } else if (source) {
                CopyList(*source, *out);
            } else {
                // With no earlier file, the other lists are written empty; they load as the header
                // defaults or as a 4-column table without rows.
                out->WriteListBegin();
                out->WriteListEnd();
            }
        }
        // The backup reader is closed before the new file is committed into place.
        source.reset();
        out->Commit();
    } catch (const std::exception&) {
        MessageBox("Problémy při zápisu dat", "Upozornění", MsgIcon::Warning, MsgButtons::OK);
        // The tariff file was never replaced: it still equals its backup.
        source.reset();
        out.reset();
    }
}

// ---- holidays ----

void LoadHolidays(std::vector<std::string>* list) {
    const std::string path = ProgramFile(kHolidaysFile);
    if (!list || !FileExists(path)) return;
    // Strings are appended until the reader's position reaches the file size, with no list
    // framing.
    TValueReader in(path);
    while (in.Position() < in.Size()) list->push_back(in.ReadString());
}

void SaveHolidays(const std::vector<std::string>& list) {
    // The holidays are written before the damaged file's box waits.
    TPutOffReports reports;
    const std::string path = ProgramFile(kHolidaysFile);
    // The file is checked by reading every string to its end; a file that fails this check is kept
    // aside before it is rewritten.
    if (!FileReadsWhole(path, [](TValueReader& in) {
            while (!in.AtEnd()) in.ReadString();
        }))
        KeepDamagedFile(path);
    TValueWriter out(path, TValueWriter::Mode::Rewrite);
    for (const std::string& holiday : list) out.WriteString(holiday);
    out.Commit();
}

}  // namespace zuv
