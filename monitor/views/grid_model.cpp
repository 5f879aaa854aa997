/*
 * Maps view row r to grid row r + 1, since grid row 0 holds the headers, which are served as
 * horizontal headers only.
 */
#include "monitor/views/grid_model.h"

namespace zuv {

int TGridModel::rowCount(const QModelIndex& parent) const {
    // Minus the header row, and 0 when the grid holds not even that.
    return parent.isValid() ? 0 : std::max(grid_->RowCount() - 1, 0);
}

int TGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : grid_->ColCount(); }

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    // Only display text is served, so views cannot edit through this model.
    return QString::fromStdString(grid_->Cell(index.column(), index.row() + 1));
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return QString::fromStdString(grid_->Cell(section, 0));
    return {};
}

}  // namespace zuv
