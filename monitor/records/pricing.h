#pragma once
// Impulse pricing: how long the impulse that starts now is and what it costs, from the entry's
// tariff, the day type, the holidays, the time band and the graded impulses.
#include <optional>
#include <string>

#include "platform/base/datetime.h"

namespace zuv {

// What pricing needs besides the entry name and the moment.
struct TPricingContext {
    bool OneTarif = false;       // the setting: one tariff file for all entries
    int TimeForConnection = 0;   // the setting: seconds the call ran before it was reported
    // StartTime of the entry's connection: none when the connection list has no connection of
    // that name, 0 while it is not counting.
    std::optional<TDateTime> StartTime;
};

// The length in whole seconds of the impulse that starts at `callMoment`, a full date-time
// (callers pass Now()): its date picks the day type (1 Monday … 7 Sunday, 8 when its "d.m." key
// is in "Svatek.dat"), its time of day the first band of that day's table whose "Od" is at or
// before it and whose "Do" minute, taken whole, is at or after it. Graded pairs of the band
// apply while the call's elapsed time (from StartTime less TimeForConnection to `callMoment`,
// both cut to whole seconds) is below the pairs' cumulated span; otherwise "Jednotka".
// `price` receives the band's "Cena" (0 when no band matched or the tariff file is missing).
// A missing tariff file gives 0 silently; no band, or a length of 0, shows "Pro tento čas není
// nadefinován tarif!" and gives 0. A time or whole-number cell that does not parse raises
// EConvertError; a damaged tariff file raises EReadError.
int GetImpulsLength(double& price, const std::string& entryName, TDateTime callMoment,
                    const TPricingContext& context);

// The holiday key of a date: day and month without leading zeros, each followed by a full
// stop ("1.5.").
std::string HolidayKey(TDateTime date);

// Seconds since midnight of a band time "H:MM" (or "H:MM:SS"); EConvertError when it is not a
// time of day. With `wholeMinute`, a time without seconds stands for the last second of its
// minute.
int ParseBandTime(const std::string& text, bool wholeMinute);

}  // namespace zuv
