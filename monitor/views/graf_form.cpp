#include "monitor/views/graf_form.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QLinearGradient>
#include <QStatusBar>
#include <QValueAxis>
#include <QVBoxLayout>

#include "monitor/layout/form_settings.h"
#include "monitor/views/record_pages.h"
#include "monitor/recview/chart.h"
#include "platform/base/prompts.h"

namespace zuv {

TGrafForm* GrafForm = nullptr;

TGrafForm::TGrafForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName("GrafForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Zobrazení zvoleného grafu");
    setSizeGripEnabled(true);
    resize(720, 460);
    auto* chart = new QChart;
    QLinearGradient background(0, 0, 0, 1);
    background.setCoordinateMode(QGradient::ObjectBoundingMode);
    background.setColorAt(0, Qt::white);
    background.setColorAt(1, QColor(0x80, 0x80, 0xFF));
    chart->setBackgroundBrush(background);
    chart->setTitle("Náklady za období");
    chart->legend()->hide();
    Chart = new QChartView(chart, this);
    Chart->setObjectName("Chart");
    Chart->setRenderHint(QPainter::Antialiasing);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Chart, 1);
    layout->addWidget(StatusBar1);
    RestoreWindowLayout(this);
    // Centred on the screen, unless a kept layout placed it.
    if (!SaveFormsPositionOn() && owner) move(owner->screen()->geometry().center() - rect().center());
}

TGrafForm::~TGrafForm() {
    KeepWindowLayout(this);
    if (GrafForm == this) GrafForm = nullptr;
}

void TGrafForm::ShowModal() {
    FormActivate();
    if (dynamic_cast<TScriptedPrompts*>(&Prompts()))
        show();
    else
        exec();
}

bool TGrafForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

void TGrafForm::FormActivate() {
    if (ChartKind < 0 || ChartKind > 3) return;
    const TChart built = BuildChart(ChartKind, RecordGrid);
    QChart* chart = Chart->chart();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    auto* set = new QBarSet(QString());
    set->setColor(Qt::red);
    QStringList labels;
    double top = 0;
    for (const TChartBar& bar : built.Bars) {
        *set << bar.Value;
        labels << QString::fromStdString(bar.Label);
        top = std::max(top, bar.Value);
    }
    auto* series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    set->setLabelColor(Qt::black);
    series->setLabelsFormat("@value");
    series->setLabelsPrecision(6);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    x->setLabelsAngle(-90);  // 24 hour labels stay whole in a window of the designed width
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto* y = new QValueAxis;
    y->setLabelFormat("%.2f");
    y->setRange(0, top > 0 ? top * 1.1 : 1);
    y->setMinorTickCount(0);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    chart->setTitle(QString::fromStdString(built.Title));
    QFont title = chart->titleFont();
    title.setPointSize(14);
    chart->setTitleFont(title);
}

}  // namespace zuv
