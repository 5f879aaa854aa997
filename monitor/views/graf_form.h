#pragma once
// The graph window: one bar chart of the connection records its caller loaded into
// RecordGrid, of the kind ChartKind names (monitor/recview/chart.h), built anew at every
// activation.
#include <QDialog>

#include "monitor/records/grid.h"

class QStatusBar;
class QChart;
class QChartView;

namespace zuv {

class TGrafForm : public QDialog {
    Q_OBJECT
public:
    explicit TGrafForm(QWidget* owner);
    ~TGrafForm() override;

    // Shown modally; where boxes are answered by a script it is only shown, so that nothing
    // waits unseen.
    void ShowModal();
    // Builds the chart of ChartKind from RecordGrid, replacing the one shown.
    void FormActivate();

    TGridData RecordGrid{7, 1};
    int ChartKind = 0;
    QChartView* Chart;
    QStatusBar* StatusBar1;

protected:
    bool event(QEvent* e) override;
};

// The one graph window (null while none exists).
extern TGrafForm* GrafForm;

}  // namespace zuv
