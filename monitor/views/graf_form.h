#pragma once
// The graph window: one bar chart of the connection records its caller loaded into
// RecordGrid, of the kind ChartKind names (monitor/recview/chart.h), built anew at every
// activation.
#include <QChartView>
#include <QDialog>
#include <vector>

#include "monitor/records/grid.h"

class QStatusBar;

namespace zuv {

// The chart panel. Qt Charts draws the bars, the axes and the title; the panel draws what it
// cannot: the figure above each bar, and the legend listing every bar's label with its figure
// to the right.
class TChartPanel : public QChartView {
public:
    struct TMark {
        QString Label;  // of the bar
        QString Value;  // its figure
    };
    TChartPanel(QChart* chart, QWidget* parent);

    // One mark per bar of the chart's first series, in bar order.
    void SetMarks(std::vector<TMark> marks);
    const std::vector<TMark>& Marks() const { return marks_; }

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void ReserveRoom();
    QRectF LegendRect() const;

    std::vector<TMark> marks_;
    int labelWidth_ = 0, valueWidth_ = 0;
};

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
    TChartPanel* Chart;
    QStatusBar* StatusBar1;

protected:
    bool event(QEvent* e) override;
};

// The one graph window (null while none exists).
extern TGrafForm* GrafForm;

}  // namespace zuv
