/*
 * Stores the connections bar's cells as rows, each cell holding a text and an optional attached
 * number, with row 0 filled with the six column headers at construction. Out-of-range reads give
 * an empty text or no number, while out-of-range writes throw std::out_of_range. Each successful
 * write and each appended row is reported through OnChanged, so a window can repaint only what
 * changed.
 */
#include "monitor/live/live_grid.h"

#include <stdexcept>

#include "platform/base/format.h"

namespace zuv {

namespace {
// Returned by reference from Cell for any out-of-range index, so it has to live as long as the
// program.
const std::string kEmpty;
const char* kHeaders[TLiveGrid::ColCount] = {"Připojení",    "Impulsy",       "Provoláno",
                                             "Za připojení", "Čas připojení", "Stav zařízení"};
}  // namespace

TLiveGrid::TLiveGrid() {
    rows_.emplace_back(ColCount);
    for (int c = 0; c < ColCount; ++c) rows_[0][static_cast<size_t>(c)].text = kHeaders[c];
}

const std::string& TLiveGrid::Cell(int col, int row) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount) return kEmpty;
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(col)].text;
}

void TLiveGrid::SetCell(int col, int row, const std::string& text) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount)
        throw std::out_of_range("Grid index out of range");
    rows_[static_cast<size_t>(row)][static_cast<size_t>(col)].text = text;
    changed(row, col);
}

std::optional<double> TLiveGrid::Object(int col, int row) const {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount) return std::nullopt;
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(col)].object;
}

void TLiveGrid::SetObject(int col, int row, std::optional<double> value) {
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColCount)
        throw std::out_of_range("Grid index out of range");
    rows_[static_cast<size_t>(row)][static_cast<size_t>(col)].object = value;
    changed(row, col);
}

int TLiveGrid::FindRow(const std::string& entryName) const {
    const std::string upper = AnsiUpperCase(entryName);
    // Both sides are upper-cased, so "abc" finds a row named "ABC"; the loop starts at 1, so a
    // header text never matches an entry name.
    for (int r = 1; r < RowCount(); ++r)
        if (AnsiUpperCase(rows_[static_cast<size_t>(r)][0].text) == upper) return r;
    return -1;
}

int TLiveGrid::AddRow(const std::vector<std::string>& texts) {
    rows_.emplace_back(ColCount);
    auto& row = rows_.back();
    // Texts beyond six are ignored and missing ones leave cells empty; for example, three texts
    // fill columns 0 to 2 only.
    for (size_t c = 0; c < texts.size() && c < static_cast<size_t>(ColCount); ++c) row[c].text = texts[c];
    changed(RowCount() - 1, -1);
    return RowCount() - 1;
}

void TLiveGrid::changed(int row, int col) const {
    if (OnChanged) OnChanged(row, col);
}

}  // namespace zuv
