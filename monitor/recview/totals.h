#pragma once
// Totals of a connection list and the texts the record views show them in.
#include <cstdint>
#include <string>

#include "monitor/records/grid.h"

namespace zuv {

struct TConnectionTotals {
    int64_t Seconds = 0;   // whole durations, days included
    int64_t Impulses = 0;
    int64_t Cents = 0;     // each amount as the list shows it, to the cent
    // An amount whose cents, or a sum whose cents, do not fit 64 bits (no call costs that
    // much): the money total is then `Amount`, the amounts added as reals, in Kč.
    bool CentsOverflow = false;
    double Amount = 0;
};

// Totals over rows 1 to the last of a grid filled by LoadConnectionRecords. Durations count
// whole, at the whole seconds the list shows (a call of 25 hours adds 25 hours, though its
// "Trvání" text shows 1:00:00). Rows with texts of their own are read from their texts.
TConnectionTotals ConnectionTotals(const TGridData& grid);

// The amount in cents as the pattern "#0.00" shows it (halves away from zero, on the value's
// 15 significant digits); 0 for a value that is no number. False when the cents do not fit
// 64 bits.
bool ListedCents(double amount, int64_t& cents);

// Whole days, " dní ", the rest of the day in the long time format, " hodin":
// "3 dní 4:05:06 hodin".
std::string DaysTimeText(double days);
std::string SecondsTimeText(int64_t seconds);
// Cents in the amount pattern "0.00".
std::string CentsText(int64_t cents);
// The money total in the amount pattern.
std::string MoneyText(const TConnectionTotals& totals);

}  // namespace zuv
