/*
 * Turns the connection rows attached to a grid into calls measured in whole-second milliseconds,
 * then sums them into one of four bar charts chosen by BuildChart. Calls reads rows only when the
 * grid exposes them as TConnectionRecordRows. For any other grid, the day charts get no bars and
 * the hour and weekday charts get their fixed labels with every bar at zero. Day charts follow end
 * times. Hour charts follow start time and duration. Weekday charts follow start and end, using
 * the duration when a call stays within one day. AxisTicks stands apart and scales the value axis
 * of whichever chart is drawn.
 */
#include "monitor/recview/chart.h"

#include <algorithm>
#include <cmath>

#include "monitor/recview/totals.h"
#include "monitor/records/records.h"

namespace zuv {

namespace {

constexpr int64_t kHourMs = 3'600'000;

struct TCall {
    int64_t start = 0, end = 0;  // milliseconds since the epoch of date-times, whole seconds
    int64_t duration = 0;        // milliseconds, whole seconds, days included
    int64_t impulses = 0;
    double amount = 0;           // as listed, to the cent
};

// NaN, infinity and values more than 3e6 days from day 0 count as 0. The rest are rounded down,
// not toward zero, to the whole second: -1500 ms becomes -2000 and 1999 ms becomes 1000.
int64_t WholeSecondsMs(TDateTime value) {
    if (!std::isfinite(value) || std::fabs(value) > 3e6) return 0;  // beyond any date: none
    const int64_t ms = DateTimeToMSecs(value);
    return ms - (((ms % 1000) + 1000) % 1000);
}

std::vector<TCall> Calls(const TGridData& grid) {
    std::vector<TCall> calls;
    int first = 0, count = 0;
    const auto* rows = dynamic_cast<const TConnectionRecordRows*>(grid.Attached(&first, &count));
    if (!rows) return calls;
    // Attached row i is grid row first + i. The loop stops at the grid's last row even when the
    // attached block claims more rows.
    for (int i = 0; i < count && first + i < grid.RowCount(); ++i) {
        const TConnectionValues v = rows->Values(static_cast<size_t>(i));
        TCall c;
        c.start = WholeSecondsMs(v.StartTime);
        c.end = WholeSecondsMs(v.EndTime);
        c.duration = std::max<int64_t>(0, WholeSecondsMs(v.Duration));
        c.impulses = v.Impulses;
        int64_t cents = 0;
        // The amount is taken in cents as the list shows it when ListedCents fits it; otherwise
        // the raw cost is used unrounded.
        c.amount = ListedCents(v.Cost, cents) ? static_cast<double>(cents) / 100.0 : v.Cost;
        calls.push_back(c);
    }
    return calls;
}

// Floor division, so times before day 0 land on the earlier day: -1 ms is day -1, not day 0.
int64_t DayOf(int64_t ms) { return ms >= 0 ? ms / MSecsPerDay : -((-ms + MSecsPerDay - 1) / MSecsPerDay); }

double Minutes(int64_t ms) { return static_cast<double>(ms) / 60000.0; }

// Calls `add(day, ms)` for each day of [from, to) with the milliseconds of the span in it.
template <class Add>
void SplitByDays(int64_t from, int64_t to, Add add) {
    // Example: from 22:00 of day 10 to 02:00 of day 11 calls add(10, 2 h) and then add(11, 2 h).
    // An empty or reversed span calls nothing.
    for (int64_t day = DayOf(from); from < to; ++day) {
        const int64_t next = (day + 1) * MSecsPerDay;
        add(day, std::min(to, next) - from);
        from = next;
    }
}

std::string DayLabel(int64_t day) {
    int y, m, d;
    DecodeDate(static_cast<TDateTime>(day), y, m, d);
    return std::to_string(d) + "." + std::to_string(m) + ".";
}

// Cost or impulses per day: each record whole on its end day, bars in the order of the
// records; a record ending on the day of the record before it adds to that bar.
TChart DayChart(const std::vector<TCall>& calls, bool cost) {
    TChart chart;
    chart.Title = cost ? "Náklady na spojení za zvolené období v Kč" : "Počet impulsů za zvolené období";
    // INT64_MIN cannot equal a real day, so the first record always opens a bar.
    int64_t lastDay = INT64_MIN;
    for (const TCall& c : calls) {
        const double value = cost ? c.amount : static_cast<double>(c.impulses);
        const int64_t day = DayOf(c.end);
        // Only adjacent records merge: calls ending on 3.5., 3.5., 4.5. and 3.5. give the bars
        // 3.5., 4.5. and 3.5.
        if (day == lastDay) chart.Bars.back().Value += value;
        else chart.Bars.push_back({DayLabel(day), value});
        lastDay = day;
    }
    return chart;
}

TChart HourChart(const std::vector<TCall>& calls) {
    TChart chart;
    chart.Title = "Přehled volání ve dni [min]";
    for (int k = 1; k <= 24; ++k) chart.Bars.push_back({std::to_string(k) + ".hod", 0});
    // Bar k - 1 is labelled "k.hod", so hour h (h:00 to h+1:00) goes to index h - 1, and hour 0
    // goes to the last bar, "24.hod".
    auto bar = [&chart](int64_t hour) -> double& { return chart.Bars[static_cast<size_t>(hour == 0 ? 23 : hour - 1)].Value; };
    for (const TCall& c : calls) {
        int64_t rest = c.duration;
        // Whole days give every hour its 60 minutes.
        if (const int64_t days = rest / MSecsPerDay; days > 0) {
            for (auto& b : chart.Bars) b.Value += Minutes(days * kHourMs);
            rest -= days * MSecsPerDay;
        }
        // The start's time of day, brought into [0, one day) even for a negative start.
        int64_t t = ((c.start % MSecsPerDay) + MSecsPerDay) % MSecsPerDay;
        while (rest > 0) {
            const int64_t hour = t / kHourMs;
            // Example: a start at 10:50 with 25 minutes left puts 10 minutes on "10.hod", then 15
            // minutes on "11.hod", after which rest goes negative and the walk stops.
            const int64_t left = kHourMs - t % kHourMs;
            bar(hour) += Minutes(std::min(left, rest));
            rest -= left;
            t = (t + left) % MSecsPerDay;
        }
    }
    return chart;
}

TChart WeekdayChart(const std::vector<TCall>& calls) {
    TChart chart;
    chart.Title = "Přehled volání v týdnu [min]";
    for (const char* name : {"Po", "Út", "St", "Čt", "Pá", "So", "Ne"}) chart.Bars.push_back({name, 0});
    // Day 0 (30 December 1899) was a Saturday.
    auto bar = [&chart](int64_t day) -> double& {
        // Day 0 maps to index 5, "So". The double modulo keeps negative days in range.
        return chart.Bars[static_cast<size_t>(((day + 5) % 7 + 7) % 7)].Value;
    };
    for (const TCall& c : calls) {
        // A call within one day, or one whose end is not after its start, adds its recorded
        // duration to the start day. Longer calls are spread by end minus start instead.
        if (DayOf(c.start) == DayOf(c.end) || c.end <= c.start) {
            bar(DayOf(c.start)) += Minutes(c.duration);
            continue;
        }
        int64_t from = c.start;
        // Whole weeks give every weekday its day.
        if (const int64_t weeks = (c.end - from) / (7 * MSecsPerDay); weeks > 0) {
            for (auto& b : chart.Bars) b.Value += Minutes(weeks * MSecsPerDay);
            from += weeks * 7 * MSecsPerDay;
        }
        // Example: Monday 23:00 to Tuesday 01:00 adds 60 minutes to "Po" and 60 minutes to "Út".
        SplitByDays(from, c.end, [&](int64_t day, int64_t ms) { bar(day) += Minutes(ms); });
    }
    return chart;
}

}  // namespace

std::vector<double> AxisTicks(double top) {
    if (!std::isfinite(top) || top <= 0) top = 1;
    // Non-positive or non-finite tops are treated as 1. With the raw step at wanted / 8, the
    // chosen step keeps the axis to at most about nine steps.
    const double wanted = top * 1.08;  // room for the mark above the highest bar
    const double raw = wanted / 8;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * magnitude) {
            step = m * magnitude;
            break;
        }
    step = std::max(step, 0.01);
    std::vector<double> ticks;
    // Example: top 100 gives wanted 108, raw 13.5 and magnitude 10. The 1-step (10) is below raw,
    // so the step is 20 and the ticks are 0, 20, …, 120, stopping at the first tick that reaches
    // wanted.
    for (int i = 0; ticks.empty() || ticks.back() < wanted; ++i) ticks.push_back(i * step);
    return ticks;
}

// Each case rebuilds the call list from the grid. An unknown kind returns a chart with no title
// and no bars.
TChart BuildChart(int kind, const TGridData& grid) {
    switch (kind) {
        case ckCost: return DayChart(Calls(grid), true);
        case ckImpulses: return DayChart(Calls(grid), false);
        case ckHours: return HourChart(Calls(grid));
        case ckWeekdays: return WeekdayChart(Calls(grid));
        default: return {};
    }
}

}  // namespace zuv
