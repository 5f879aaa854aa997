#pragma once
// The grid of the connections bar without its window: row 0 is the header, every further row
// belongs to one phonebook entry. While a connection lasts, its row's cells are the only store
// of its impulse count (column 1) and amount (column 2); the cells' attached numbers ("objects")
// carry the seconds left in the impulse (column 1), the free minutes (column 2), the price per
// extra minute in hundredths (column 3) and the call's start time (column 4).
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuv {

class TLiveGrid {
public:
    static constexpr int ColCount = 6;

    TLiveGrid();

    int RowCount() const { return static_cast<int>(rows_.size()); }
    // Row 0 becomes a fixed row once a data row exists.
    int FixedRows() const { return RowCount() > 1 ? 1 : 0; }

    const std::string& Cell(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);
    // The number attached to a cell, if any.
    std::optional<double> Object(int col, int row) const;
    void SetObject(int col, int row, std::optional<double> value);

    // The data row whose column 0 equals the name ignoring letter case (first match), or -1.
    int FindRow(const std::string& entryName) const;
    // Appends a row with these six texts; returns its index.
    int AddRow(const std::vector<std::string>& texts);

    // Called after every change, with the cell changed, or the column -1 for a new row (the
    // window repaints it).
    std::function<void(int row, int col)> OnChanged;

private:
    struct Cell_ {
        std::string text;
        std::optional<double> object;
    };
    std::vector<std::vector<Cell_>> rows_;
    void changed(int row, int col) const;
};

}  // namespace zuv
