#pragma once
// Tariff files ("Tarif.dat" shared by all entries, or one file per entry) with their ".old"
// backups, and the holiday list "Svatek.dat".
//
// A tariff file is nine lists: the TarifHeader, then the DayTarif tables of Monday … Sunday and
// of the holiday day type. A DayTarif list holds the column count C and then the cells of the
// table's data rows, row by row, as strings; an empty list is a 4-column table without rows.
#include <string>
#include <vector>

#include "monitor/records/grid.h"

namespace zuv {

inline constexpr const char* kHolidaysFile = "Svatek.dat";
inline constexpr const char* kCommonTarifBase = "Tarif";

// Day types: 1 Monday … 7 Sunday, 8 holiday. The table of day type d is list d + 1.
inline constexpr int kHolidayDayType = 8;
inline constexpr int kTarifLists = 9;

// List 1 of a tariff file; the defaults apply to a missing file and an empty list.
struct TarifHeader {
    bool AddSetupFee = false;
    double SetupFee = 2.6;       // Kč
    int SetupFeeDelay = 119;     // seconds
    double MonthlyFee = 0;       // Kč
    bool Unlimited = true;
    int FreeMinutes = 0;
    double PricePerExtraMinute = 0;  // Kč per started minute above FreeMinutes
};

// Columns of a DayTarif table. Each data row is one TimeBand; from column 4 on, pairs of
// columns are GradedImpuls (impulse length, how many impulses have it).
enum TarifColumn { ColOd = 0, ColDo = 1, ColJednotka = 2, ColCena = 3, ColFirstGraded = 4 };

struct GradedImpuls {
    std::string Impuls;  // seconds
    std::string Pocet;   // count
};

struct TimeBand {
    std::string Od, Do;  // "H:MM"
    std::string Jednotka;  // seconds
    std::string Cena;      // Kč
    std::vector<GradedImpuls> Graded;
};
// The band in data row `row` of a DayTarif grid.
TimeBand TimeBandOfRow(const TGridData& grid, int row);

// Which tariff file: the common one ("Tarif.dat") or an entry's own.
struct TTarifName {
    bool Common = true;
    std::string EntryName;

    static TTarifName CommonTarif() { return {true, {}}; }
    static TTarifName Entry(std::string entryName) { return {false, std::move(entryName)}; }
    // The common tariff while `oneTarif` is on, else the entry's.
    static TTarifName For(bool oneTarif, std::string entryName) {
        return oneTarif ? CommonTarif() : Entry(std::move(entryName));
    }
};

// The base file name of an entry's tariff. A name that is safe as a file name is used as it
// stands. A name holding "/" or "\", "..", or a control character, one that equals a base name
// of the program's own files ("Entry", "Status", "Tmp", "Suma", "Tarif", "Seznam", "Svatek",
// "Entry_A", "Status_A", ignoring case), an empty name, and a name beginning with "%" are
// mapped to "%" followed by the name with "%", "/", "\", "." and control characters written as
// %XX (two upper-case hex digits). Mapped names always begin with "%" and the others never do,
// and the escaping can be undone, so two entries never share a file.
std::string SafeTarifBaseName(const std::string& entryName);
// "Tarif" for the common tariff, else SafeTarifBaseName of the entry.
std::string TarifBaseName(const TTarifName& name);
// Full paths in the program folder: base + ".dat", and the backup base + ".old".
std::string TarifFilePath(const TTarifName& name);
std::string TarifBackupPath(const TTarifName& name);
bool TarifFileExists(const TTarifName& name);

// List 1 reads the header into `header`; lists 2 to 9 read that day's table into `grid`
// (cleared first; it may be null only for list 1). A missing file gives the defaults and an
// empty 2-row grid. A damaged file raises EReadError after it was closed.
void LoadTarif(int listNumber, TGridData* grid, TarifHeader& header, const TTarifName& name);
// Replaces one list (1 from `header`, 2 to 9 from `grid`) and keeps the other eight, after
// copying the file to its ".old" backup. The new file is written beside the old one and put in
// its place only when whole; a failure while writing shows "Problémy při zápisu dat" and leaves
// the tariff file as it was. A backup or file that cannot be made raises EStreamError first.
void SaveTarif(int listNumber, const TGridData* grid, const TarifHeader& header, const TTarifName& name);

// Appends the strings of "Svatek.dat" to `list` (nothing when it is null or the file missing).
void LoadHolidays(std::vector<std::string>* list);
// Writes the strings to "Svatek.dat", replacing it whole.
void SaveHolidays(const std::vector<std::string>& list);

}  // namespace zuv
