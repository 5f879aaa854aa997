/*
 * Edits the tariff data: one day list's table, held in a grid of fixed columns followed by graded
 * columns in pairs, plus the header's fees and the holiday list. It also copies tariff files
 * between the common tariff and the per-entry tariffs. Each grid edit sets gridChanged_, and
 * LoadDay and LoadHeader reset it. SaveDay weighs gridChanged_ with representable_ to decide
 * whether to write a table the editor cannot show in pairs. The band-time helpers translate
 * between stored time texts and the masked text of the time cells.
 */
#include "monitor/tarif/tarif_editor.h"

#include <algorithm>
#include <cstring>

#include "monitor/records/filer.h"
#include "monitor/records/pricing.h"
#include "monitor/records/sums.h"
#include "monitor/tarif/input_mask.h"
#include "platform/base/datetime.h"
#include "platform/base/format.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

constexpr const char* kWarning = "Upozornění";
constexpr const char* kQuestion = "Dotaz";
const char* const kBaseHeaders[ColFirstGraded] = {"Od", "Do", "Jednotka", "Cena"};

// Every per-day entry point rejects a list number outside the day lists with std::out_of_range
// before touching the grid.
void CheckDayList(int list) {
    if (list < kFirstDayList || list > kLastDayList) throw std::out_of_range("Not a day table list");
}

bool Ask(const std::string& text) {
    return MessageBox(text, kQuestion, MsgIcon::Question, MsgButtons::YesNo) == MsgResult::Yes;
}

}  // namespace

// ---- views ----

TTarifHeaderView HeaderView(const TarifHeader& header) {
    return {header.AddSetupFee, FormatAmount(header.SetupFee),      header.SetupFeeDelay, FormatAmount(header.MonthlyFee),
            header.Unlimited,   header.FreeMinutes, FormatAmount(header.PricePerExtraMinute)};
}

// The view is taken by reference, so empty amount texts become "0" in the caller's view too, and
// StrToAmount never gets empty text.
TarifHeader HeaderFromView(TTarifHeaderView& view) {
    for (std::string* text : {&view.SetupFee, &view.MonthlyFee, &view.PricePerExtraMinute})
        if (text->empty()) *text = "0";
    TarifHeader header;
    header.AddSetupFee = view.AddSetupFee;
    header.SetupFee = StrToAmount(view.SetupFee);
    header.SetupFeeDelay = view.SetupFeeDelay;
    header.MonthlyFee = StrToAmount(view.MonthlyFee);
    header.Unlimited = view.Unlimited;
    header.FreeMinutes = view.FreeMinutes;
    header.PricePerExtraMinute = StrToAmount(view.PricePerExtraMinute);
    return header;
}

bool AmountKeyAllowed(char32_t key) {
    // Key 8 is backspace. Both '.' and the locale's decimal separator are let through, the
    // separator widened through unsigned char so that a non-ASCII byte compares as its code.
    return key == 8 || key == '.' || (key >= '0' && key <= '9') ||
           key == static_cast<unsigned char>(FormatSettings().DecimalSeparator);
}

bool HolidayKeyAllowed(char32_t key) {
    return key == 8 || key == '.' || (key >= '0' && key <= '9') ||
           key == static_cast<unsigned char>(FormatSettings().DateSeparator);
}

// Expects day, dot, month, closing dot. For "24.12." the dot sits at 2, the day is "24" and the
// month is the "12" before the final dot. The year decides whether 29.2. is valid.
bool HolidayTextValid(const std::string& text, int year) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos || text.size() < dot + 3 || text.back() != '.') return false;
    int day = 0, month = 0;
    if (!TryStrToInt(text.substr(0, dot), day)) return false;
    if (!TryStrToInt(text.substr(dot + 1, text.size() - dot - 2), month)) return false;
    return IsValidDate(year, month, day);
}

// ---- the time cells' mask ----

namespace {

constexpr char kMaskBlank = '_';

std::string Without(std::string text, const char* chars) {
    std::erase_if(text, [chars](char c) { return std::strchr(chars, c) != nullptr; });
    return text;
}

}  // namespace

// Pads the hour on the left and the minutes on the right with blanks. With ':' as the separator,
// "8:5" shows as "_8:5_", and text without a separator gets "__" for minutes.
std::string BandTimeShown(const std::string& text) {
    const char sep = FormatSettings().TimeSeparator;
    const size_t at = text.find(sep);
    std::string hour = Without(text.substr(0, at), " _");
    std::string minutes = at == std::string::npos ? std::string() : Without(text.substr(at + 1), " ");
    if (hour.size() < 2) hour.insert(0, 2 - hour.size(), kMaskBlank);
    if (minutes.size() < 2) minutes.append(2 - minutes.size(), kMaskBlank);
    return hour + sep + minutes;
}

std::string BandTimeTyped(const std::string& shown) {
    const char sep = FormatSettings().TimeSeparator;
    const size_t at = shown.find(sep);
    if (at == std::string::npos) return Without(shown, " _");
    const std::string hour = Without(shown.substr(0, at), " _");
    std::string minutes = shown.substr(at + 1);
    // Minute blanks are kept as '_' rather than removed, so "_8:3_" is read back as "8:3_".
    std::replace(minutes.begin(), minutes.end(), ' ', kMaskBlank);
    if (hour.empty() && Without(minutes, "_").empty()) return std::string(1, sep);  // the mask's separator alone
    return hour + sep + minutes;
}

std::string BandTimeQtMask() {
    std::string mask = QtInputMask(kBandTimeMask);
    const size_t blank = mask.rfind(';');
    // Only the part before the blank character is rewritten, so every Qt required-digit place
    // becomes optional and a cell can be left part-filled or empty.
    std::replace(mask.begin(), mask.begin() + static_cast<std::ptrdiff_t>(blank), '9', '0');  // required digit -> optional
    return mask;
}

// ---- editor ----

TTarifEditor::TTarifEditor() : Grid(ColFirstGraded, 2, 1) {
    for (int c = 0; c < ColFirstGraded; ++c) Grid.SetCell(c, 0, kBaseHeaders[c]);
}

void TTarifEditor::LoadDay(int list) {
    CheckDayList(list);
    TarifHeader unused;
    Grid.SetColCount(ColFirstGraded);  // a missing file shows an empty four-column table
    LoadTarif(list, &Grid, unused, name_);
    gridChanged_ = false;
    // The table fits when the columns after the fixed ones come in pairs. Seven columns leave
    // three, which is odd, so the warning is shown.
    representable_ = Grid.ColCount() >= ColFirstGraded && (Grid.ColCount() - ColFirstGraded) % 2 == 0;
    if (!representable_)
        MessageBox("Tabulka tohoto dne má " + IntToStr(Grid.ColCount()) +
                       " sloupců a editor ji neumí zobrazit jako pásma s dvojicemi sloupců impulsů.\n"
                       "Soubor zůstane beze změny, dokud tabulku neupravíte.",
                   kWarning, MsgIcon::Warning, MsgButtons::OK);
}

void TTarifEditor::SaveDay(int list) {
    CheckDayList(list);
    // An unrepresentable table is written only once it has been edited; a representable one is
    // written on every call, changed or not.
    if (!representable_ && !gridChanged_) return;
    TarifHeader unused;
    SaveTarif(list, &Grid, unused, name_);
    gridChanged_ = false;
}

bool TTarifEditor::EditCell(int column, int row, std::string text) {
    if (column == ColOd || column == ColDo) {
        // The mask leaves its separator in a cell the user emptied: that cell is empty.
        if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) text.clear();
        // Only times the pricing can read are kept; any other would stop every call priced by
        // this table.
        if (!text.empty()) {
            try {
                ParseBandTime(text, false);
            } catch (const EConvertError&) {
                MessageBox("Špatně zadaný čas " + text, kWarning, MsgIcon::Warning, MsgButtons::OK);
                // A rejected time leaves the cell as it was.
                return false;
            }
        }
    }
    // Unchanged text returns without setting gridChanged_.
    if (Grid.Cell(column, row) == text) return true;
    Grid.SetCell(column, row, text);
    gridChanged_ = true;
    return true;
}

void TTarifEditor::DeriveDay(int fromList) {
    LoadDay(fromList);
    // The other list's table is marked changed, so it is written at the next save even if it could
    // not be shown in pairs.
    gridChanged_ = true;
}

void TTarifEditor::AddRow() {
    const int row = Grid.RowCount();
    Grid.SetRowCount(row + 1);
    for (int c = 0; c < Grid.ColCount(); ++c) Grid.SetCell(c, row, "");
    gridChanged_ = true;
}

void TTarifEditor::DeleteRow(int selectedRow) {
    const int last = Grid.RowCount() - 1;
    // Row 0 is the title row. When a single data row is left, that row is emptied rather than
    // removed, so the table keeps one. With rows 0 to 3, deleting row 1 moves rows 2 and 3 up and
    // leaves three rows.
    if (last <= 1) {
        for (int c = 0; c < Grid.ColCount(); ++c) Grid.SetCell(c, 1, "");
    } else if (selectedRow >= 1 && selectedRow <= last) {
        for (int r = selectedRow; r < last; ++r)
            for (int c = 0; c < Grid.ColCount(); ++c) Grid.SetCell(c, r, Grid.Cell(c, r + 1));
        Grid.SetRowCount(last);
    } else {
        // Selecting the title row or a row out of range changes nothing.
        return;
    }
    gridChanged_ = true;
}

void TTarifEditor::AddColumns() {
    const int col = Grid.ColCount();
    Grid.SetColCount(col + 2);
    for (int r = 1; r < Grid.RowCount(); ++r) {
        Grid.SetCell(col, r, "");
        Grid.SetCell(col + 1, r, "");
    }
    Grid.SetCell(col, 0, "Impuls");
    Grid.SetCell(col + 1, 0, "Počet");
    gridChanged_ = true;
}

bool TTarifEditor::DeleteColumns(int selectedColumn) {
    const int cols = Grid.ColCount();
    if (cols <= ColFirstGraded || selectedColumn < ColFirstGraded || selectedColumn >= cols) {
        MessageBox("Tyto údaje nelze smazat!", kWarning, MsgIcon::Warning, MsgButtons::OK);
        return false;
    }
    // Any column of a pair selects the whole pair: selecting column ColFirstGraded + 3 gives first
    // = ColFirstGraded + 2.
    const int first = selectedColumn - (selectedColumn - ColFirstGraded) % 2;
    // Columns after the pair, titles included, move two places left before the last two are cut
    // off.
    for (int c = first; c + 2 < cols; ++c)
        for (int r = 0; r < Grid.RowCount(); ++r) Grid.SetCell(c, r, Grid.Cell(c + 2, r));
    Grid.SetColCount(std::max(cols - 2, static_cast<int>(ColFirstGraded)));
    gridChanged_ = true;
    return true;
}

TTarifHeaderView TTarifEditor::LoadHeader() {
    TarifHeader header;
    LoadTarif(1, nullptr, header, name_);
    // Loading the header empties the grid; the day table is loaded again when it is shown.
    Grid.ClearRows();
    Grid.SetRowCount(2);
    gridChanged_ = false;
    // Both flags are reset as for a freshly loaded table.
    representable_ = true;
    return HeaderView(header);
}

void TTarifEditor::SaveHeader(TTarifHeaderView& view) { SaveTarif(1, nullptr, HeaderFromView(view), name_); }

void TTarifEditor::LoadHolidayList() {
    Holidays.clear();
    LoadHolidays(&Holidays);
}

bool TTarifEditor::CheckHoliday(const std::string& text, int year) {
    if (text.empty() || HolidayTextValid(text, year)) return true;
    MessageBox("Špatně zadaný datum svátku", kWarning, MsgIcon::Warning, MsgButtons::OK);
    return false;
}

void TTarifEditor::AddHoliday(const std::string& text) {
    if (text.empty()) return;
    for (const auto& h : Holidays)
        if (AnsiSameText(h, text)) {
            MessageBox("Tento svátek je již zadán", "Informace", MsgIcon::Information, MsgButtons::OK);
            return;
        }
    Holidays.push_back(text);
    SaveHolidays(Holidays);
}

void TTarifEditor::RemoveHoliday(int index) {
    // An index outside the list is ignored and nothing is saved.
    if (index < 0 || index >= static_cast<int>(Holidays.size())) return;
    Holidays.erase(Holidays.begin() + index);
    SaveHolidays(Holidays);
}

// ---- deriving ----

void DeriveTarifsOnSwitch(bool oneTarif, const std::vector<std::string>& entries) {
    // When switching to one tariff and no common file exists, entries with their own file are
    // offered in order, and the first one accepted is copied over the common file. When switching
    // away, each entry without its own file may get a copy of the common one.
    const TTarifName common = TTarifName::CommonTarif();
    if (oneTarif) {
        if (TarifFileExists(common)) return;
        if (!Ask("Nejsou nadefinovány tarify pro všechna připojení!\nChcete je odvodit od nějakého jednotlivého připojení?"))
            return;
        for (const auto& entry : entries) {
            const TTarifName own = TTarifName::Entry(entry);
            if (!TarifFileExists(own)) continue;
            if (Ask("Chcete tarify odvodit od připojení \"" + entry + "\"?")) {
                CopyFileReplacing(TarifFilePath(own), TarifFilePath(common));
                return;
            }
        }
        return;
    }
    if (!TarifFileExists(common)) return;
    for (const auto& entry : entries) {
        const TTarifName own = TTarifName::Entry(entry);
        if (TarifFileExists(own)) continue;
        if (Ask("Pro připojení \"" + entry + "\" nejsou nadefinovány tarify\nChcete je odvodit od základního tarifu?"))
            CopyFileReplacing(TarifFilePath(common), TarifFilePath(own));
    }
}

}  // namespace zuv
