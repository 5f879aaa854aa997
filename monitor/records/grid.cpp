/*
 * Holds a grid's cell texts in two layers: its own rows in rows_, and an optional shared,
 * read-only range of rows (attached_) that covers rows from attachedFirst_ on. A row's own texts
 * win unless they are empty, in which case the attached texts show through. MutableRow copies an
 * attached row into rows_ before any change, so edits never reach the shared rows. Changes to the
 * row count trim both layers and keep fixed rows below the row count.
 */
#include "monitor/records/grid.h"

#include <algorithm>
#include <stdexcept>

namespace zuv {

// fixedRows_ starts at 0 so that SetFixedRows clamps against the row count that has already been
// clamped.
TGridData::TGridData(int colCount, int rowCount, int fixedRows)
    : colCount_(std::max(colCount, 0)), rowCount_(std::max(rowCount, 0)), fixedRows_(0) {
    SetFixedRows(fixedRows);
}

void TGridData::SetColCount(int count) {
    colCount_ = std::max(count, 0);
    // Columns only ever shrink here; shorter rows stay short and read as empty past their end.
    for (auto& row : rows_)
        if (static_cast<int>(row.size()) > colCount_) row.resize(static_cast<size_t>(colCount_));
}

void TGridData::SetRowCount(int count) {
    rowCount_ = std::max(count, 0);
    if (static_cast<int>(rows_.size()) > rowCount_) rows_.resize(static_cast<size_t>(rowCount_));
    if (attached_) {
        // Example: with attachedFirst_ 10 and attachedCount_ 5, a count of 12 keeps 2 attached
        // rows, and a count of 8 clamps to 0, which drops the range.
        attachedCount_ = std::clamp(rowCount_ - attachedFirst_, 0, attachedCount_);
        if (attachedCount_ == 0) attached_.reset();
    }
    // At least one row always stays unfixed; with 0 or 1 rows, no row is fixed.
    fixedRows_ = std::min(fixedRows_, std::max(rowCount_ - 1, 0));
}

void TGridData::SetFixedRows(int count) {
    fixedRows_ = std::clamp(count, 0, std::max(rowCount_ - 1, 0));
}

bool TGridData::IsAttached(int row) const {
    return attached_ && row >= attachedFirst_ && row < attachedFirst_ + attachedCount_;
}

std::string TGridData::Cell(int col, int row) const {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_) return {};
    if (static_cast<size_t>(row) < rows_.size()) {
        const auto& texts = rows_[static_cast<size_t>(row)];
        // An empty own row inside the attached range falls through to the attached texts.
        if (!texts.empty() || !IsAttached(row))
            return static_cast<size_t>(col) < texts.size() ? texts[static_cast<size_t>(col)] : std::string();
    }
    if (IsAttached(row) && col < attached_->ColCount())
        return attached_->Text(static_cast<size_t>(row - attachedFirst_), col);
    return {};
}

std::vector<std::string>& TGridData::MutableRow(int row) {
    // Grows rows_ as needed; SetCell has already checked row against rowCount_.
    if (rows_.size() <= static_cast<size_t>(row)) rows_.resize(static_cast<size_t>(row) + 1);
    auto& texts = rows_[static_cast<size_t>(row)];
    if (texts.empty() && IsAttached(row)) {  // take over the texts before changing one
        const int n = std::min(attached_->ColCount(), colCount_);
        for (int c = 0; c < n; ++c) texts.push_back(attached_->Text(static_cast<size_t>(row - attachedFirst_), c));
    }
    return texts;
}

void TGridData::SetCell(int col, int row, std::string text) {
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        throw std::out_of_range("Grid index out of range");
    auto& texts = MutableRow(row);
    if (texts.size() <= static_cast<size_t>(col)) texts.resize(static_cast<size_t>(col) + 1);
    texts[static_cast<size_t>(col)] = std::move(text);
}

void TGridData::ClearRows() {
    // Row 0 keeps its own texts, and SetRowCount(1) then makes it the only row.
    if (rows_.size() > 1) rows_.resize(1);
    attached_.reset();
    attachedCount_ = 0;
    SetRowCount(1);
}

void TGridData::AttachRows(std::shared_ptr<const TGridRows> rows, int firstRow) {
    attached_.reset();
    attachedCount_ = 0;
    if (!rows || rows->RowCount() == 0) return;
    firstRow = std::max(firstRow, 0);
    // The range replaces whatever texts its rows held.
    if (static_cast<int>(rows_.size()) > firstRow) rows_.resize(static_cast<size_t>(firstRow));
    attachedFirst_ = firstRow;
    attachedCount_ = static_cast<int>(rows->RowCount());
    attached_ = std::move(rows);
    // This only ever grows the row count, so that it covers the range.
    rowCount_ = std::max(rowCount_, attachedFirst_ + attachedCount_);
}

}  // namespace zuv
