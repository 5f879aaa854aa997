#pragma once
// Running sums per phonebook entry ("Suma.dat"), the amount parser and the amount pattern.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/datetime.h"

namespace zuv {

inline constexpr const char* kSumsFile = "Suma.dat";
// Money is shown with this pattern: at least one digit, exactly two decimals.
inline constexpr const char* kAmountPattern = "0.00";

struct TarifHeader;

// The totals of one entry since `Since` (a short-date text; empty after creation or zeroing
// until a connection is added).
class TSuma {
public:
    TSuma(std::string entryName, std::string since, double totalTime, int32_t totalImpulses, double totalCost,
          double overFlatCost)
        : EntryName(std::move(entryName)),
          Since(std::move(since)),
          TotalTime(totalTime),
          TotalImpulses(totalImpulses),
          TotalCost(totalCost),
          OverFlatCost(overFlatCost) {}

    std::string EntryName;
    std::string Since;
    double TotalTime = 0;  // days
    int32_t TotalImpulses = 0;
    double TotalCost = 0;
    double OverFlatCost = 0;
};

// Reads "Suma.dat" into the objects of `sums` with the same names (exact comparison); lists of
// other names are passed over, a later list of a name overwrites an earlier one. A missing file
// leaves the objects as they are; reading stops at a value that does not begin a list. A list
// cut short or holding a value of the wrong kind raises EReadError (objects set before keep
// their new values). Totals no connection can reach (a time of more than a billion days, an
// amount that is no finite number) are such a wrong value.
void LoadSums(std::vector<TSuma>& sums);
// Writes every object to "Suma.dat", replacing the file whole.
void SaveSums(const std::vector<TSuma>& sums);

// The amount in a text; never fails. Every non-digit is dropped and the leftmost one becomes
// the decimal point ("12,50 Kč" and "12.50" give 12.5, "Kč 5" and "-5" give 0.5). A text with
// no digits shows the warning "<what is left> není číslo" and gives 0.
double StrToAmount(const std::string& text);
// The amount in the pattern "0.00".
std::string FormatAmount(double amount);

// Started minutes of the time above `freeMinutes`: whole minutes plus one for any remainder;
// 0 when the time is not above them.
int64_t StartedMinutesAbove(int64_t totalMs, int freeMinutes);
// After a connection was added: with a limited flat rate and a total above the free minutes,
// OverFlatCost := PricePerExtraMinute × the started minutes above them (recomputed from the
// total, whole days included); otherwise OverFlatCost is left as it is.
void RecomputeOverFlatCost(TSuma& sum, const TarifHeader& header);

}  // namespace zuv
