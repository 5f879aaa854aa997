#pragma once
// The cells of a string grid without a window: what the record loaders and the tariff files
// fill, and what the record views, the tariff editor and the pricing read. Row 0 is the header
// row. The Qt windows show a TGridData through a table model.
//
// Rows filled by the record loaders keep the decoded records and make their texts when a cell
// is read, so a file of a million records loads without formatting seven million texts first.
#include <memory>
#include <string>
#include <vector>

namespace zuv {

// Rows whose cell texts are made on demand.
class TGridRows {
public:
    virtual ~TGridRows() = default;
    virtual size_t RowCount() const = 0;
    virtual int ColCount() const = 0;
    virtual std::string Text(size_t index, int col) const = 0;
};

class TGridData {
public:
    // The string grid's defaults: 5 columns, 5 rows, 1 fixed row.
    explicit TGridData(int colCount = 5, int rowCount = 5, int fixedRows = 1);

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    int FixedRows() const { return fixedRows_; }
    // Shrinking drops the cells outside; negative counts are taken as 0.
    void SetColCount(int count);
    void SetRowCount(int count);
    void SetFixedRows(int count);

    // The text of a cell; empty outside the grid.
    std::string Cell(int col, int row) const;
    // Sets a cell inside the grid; std::out_of_range outside it.
    void SetCell(int col, int row, std::string text);

    // Empties every cell of rows 1 to the last and sets the row count to 1 (the header stays).
    void ClearRows();
    // Shows `rows` as the grid rows from `firstRow` on, growing the row count to cover them.
    void AttachRows(std::shared_ptr<const TGridRows> rows, int firstRow);
    // The attached range (null when none), the grid row of its first row and how many of its
    // rows the grid shows.
    const TGridRows* Attached(int* firstRow = nullptr, int* count = nullptr) const {
        if (firstRow) *firstRow = attachedFirst_;
        if (count) *count = attachedCount_;
        return attached_.get();
    }

private:
    bool IsAttached(int row) const;
    std::vector<std::string>& MutableRow(int row);

    int colCount_, rowCount_, fixedRows_;
    // Texts by row; a row of an attached range with no texts of its own reads the range.
    std::vector<std::vector<std::string>> rows_;
    std::shared_ptr<const TGridRows> attached_;
    int attachedFirst_ = 0;
    int attachedCount_ = 0;
};

}  // namespace zuv
