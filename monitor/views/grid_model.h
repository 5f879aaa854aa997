#pragma once
// A table model over a TGridData: row 0 of the grid gives the column headers, rows 1 to the
// last the table's rows. Cell texts are asked for only for the rows a view shows, so a list of
// a million loaded records opens at once.
#include <QAbstractTableModel>

#include "monitor/records/grid.h"

namespace zuv {

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TGridModel(TGridData* grid, QObject* parent = nullptr) : QAbstractTableModel(parent), grid_(grid) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Tells the views that the grid was filled anew.
    void Reset() {
        beginResetModel();
        endResetModel();
    }

private:
    TGridData* grid_;
};

}  // namespace zuv
