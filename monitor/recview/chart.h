#pragma once
// The bars of the graph window's four charts, built from a connection list.
#include <string>
#include <vector>

#include "monitor/records/grid.h"

namespace zuv {

enum TChartKind { ckCost = 0, ckImpulses = 1, ckHours = 2, ckWeekdays = 3 };

struct TChartBar {
    std::string Label;
    double Value = 0;
};

struct TChart {
    std::string Title;
    std::vector<TChartBar> Bars;
};

// The chart of `kind` over rows 1 to the last of a grid filled by LoadConnectionRecords
// (another kind gives an empty chart with no title). Times count at whole seconds and
// durations whole, days included:
//  - cost and impulses per day: each record goes whole to the bar of its end day, labelled
//    "d.m."; consecutive records ending on the same day share a bar;
//  - minutes per hour of the day ("1.hod" … "23.hod", then "24.hod" for the hour from 0:00),
//    each call spread over the hours it spans;
//  - minutes per weekday ("Po" … "Ne"), each call spread over the days it spans.
TChart BuildChart(int kind, const TGridData& grid);

// The figures of a chart (axis labels, bar marks, legend values): thousands grouped, at most
// two decimals, with the decimal separator of the format settings.
inline constexpr const char* kChartFigureFormat = "#,##0.##";

// The value axis of a chart whose highest bar is `top`: ticks from 0 in even steps of 1, 2 or
// 5 times a power of ten (at least 0.01, the finest a figure shows), the last one high enough
// to leave room above the highest bar for its mark.
std::vector<double> AxisTicks(double top);

}  // namespace zuv
