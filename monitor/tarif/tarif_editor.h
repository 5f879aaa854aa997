#pragma once
// What the tariff editor does with a tariff, apart from its window: which file it edits, the
// day table shown in its grid and the grid's row and column commands, the holidays, the set-up
// fee and flat-rate texts, and deriving tariffs when the user switches between one tariff for
// all entries and one per entry. Boxes go through the platform's prompts.
#include <string>
#include <vector>

#include "monitor/records/grid.h"
#include "monitor/records/tarif.h"

namespace zuv {

// Day buttons carry the tariff-file list of their day type: 2 Monday … 8 Sunday, 9 holiday.
inline constexpr int kFirstDayList = 2;
inline constexpr int kLastDayList = 9;

// The Delphi-style mask of the "Od" and "Do" cells.
inline constexpr const char* kBandTimeMask = "!90:00;1;_";

// The cell editor of the "Od" and "Do" cells shows a time in the mask's places: the hour
// right-aligned in two places, the time separator, two places of minutes; '_' marks an empty
// place. A cell's text as the editor shows it: "6:59" -> "_6:59", "" -> "__:__".
std::string BandTimeShown(const std::string& text);
// What the editor holds, as the cell's text: the hour without its empty place, the separator,
// the minutes with an empty place kept (so that the check refuses them): "_7:00" and "7_:00"
// -> "7:00", "__:__" -> ":" (an emptied cell), "_7:5_" -> "7:5_".
std::string BandTimeTyped(const std::string& shown);
// The editor's mask in Qt's rules. Every place is optional to Qt: the hour fills from the
// right and the minutes are checked when the cell is left, where Qt's required places would
// keep the editor from closing or drop its text.
std::string BandTimeQtMask();

// The set-up fee and flat-rate controls as texts and numbers.
struct TTarifHeaderView {
    bool AddSetupFee = false;
    std::string SetupFee;  // Edit1
    int SetupFeeDelay = 0;
    std::string MonthlyFee;  // Edit2
    bool Unlimited = true;
    int FreeMinutes = 0;
    std::string PricePerExtraMinute;  // Edit3
};
TTarifHeaderView HeaderView(const TarifHeader& header);
// Empty amount texts become "0" in the view; the amounts are read with StrToAmount.
TarifHeader HeaderFromView(TTarifHeaderView& view);

// Keys the amount boxes and the holiday box accept; others are dropped with a beep.
bool AmountKeyAllowed(char32_t key);   // backspace, '.', digits, the decimal separator
bool HolidayKeyAllowed(char32_t key);  // backspace, '.', digits, the date separator

// A holiday as the editor accepts it: day, full stop, month, full stop, a valid date in
// `year`. Without the final full stop it would never match a date, so it is refused too.
bool HolidayTextValid(const std::string& text, int year);

class TTarifEditor {
public:
    TTarifEditor();

    // Which tariff is edited: the common one while oneTarif is on, else the entry's.
    void SetTarifName(const TTarifName& name) { name_ = name; }
    const TTarifName& TarifName() const { return name_; }

    // ---- the day table ----
    TGridData Grid;
    // Loads list 2..9 into the grid. A table the editor cannot show as time bands with pairs
    // of graded-impulse columns is reported; it is then saved only once the user changes it.
    void LoadDay(int list);
    // Saves the grid as list 2..9 (unless it is an unchanged table the editor cannot show).
    void SaveDay(int list);
    // Loads another day's table into the grid as the checked day's new content.
    void DeriveDay(int fromList);
    // The user changed a cell.
    void CellEdited() { gridChanged_ = true; }
    // The user left the cell of `column` in data row `row` (1 and on) with `text`. An "Od" or
    // "Do" time the pricing cannot read is refused with the warning "Špatně zadaný čas <text>"
    // (false; the cell keeps its text); such a cell left without digits (the mask's separator
    // alone) becomes empty.
    bool EditCell(int column, int row, std::string text);
    bool GridChanged() const { return gridChanged_; }
    bool GridRepresentable() const { return representable_; }

    void AddRow();
    void DeleteRow(int selectedRow);
    void AddColumns();
    // False (and the warning "Tyto údaje nelze smazat!") when the column is not a pair column.
    bool DeleteColumns(int selectedColumn);

    // ---- set-up fee and flat rate (list 1) ----
    TTarifHeaderView LoadHeader();
    void SaveHeader(TTarifHeaderView& view);

    // ---- holidays ----
    std::vector<std::string> Holidays;
    void LoadHolidayList();
    // Checks a typed holiday; false after the warning "Špatně zadaný datum svátku".
    bool CheckHoliday(const std::string& text, int year);
    // Appends and writes "Svatek.dat"; an existing one (letter case aside) is reported.
    void AddHoliday(const std::string& text);
    // Removes the holiday at the index and writes the list; no index (-1) does nothing.
    void RemoveHoliday(int index);

private:
    TTarifName name_;
    bool gridChanged_ = false;
    bool representable_ = true;
};

// Switching one tariff for all entries on (`oneTarif`) or off: with "Tarif.dat" missing, offers
// to copy an entry's file to it; with it present, offers to copy it to each entry lacking its
// own file. `entries` in the order of the connection list.
void DeriveTarifsOnSwitch(bool oneTarif, const std::vector<std::string>& entries);

}  // namespace zuv
