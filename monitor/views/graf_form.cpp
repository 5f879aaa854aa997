/*
 * Shows one bar chart of loaded connection records in a dialog. Callers fill RecordGrid, set
 * ChartKind and call ShowModal. On every activation FormActivate rebuilds the chart with
 * BuildChart: one red bar set, a category axis of bar labels, a value axis from AxisTicks. It then
 * passes TChartPanel one label and figure per bar. SetMarks measures the widest label and figure,
 * and ReserveRoom widens the chart's right margin by the legend's width. drawForeground then
 * paints each bar's figure above it and the legend box into that margin, using the same
 * LegendRect.
 */
#include "monitor/views/graf_form.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QEvent>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

#include "monitor/views/record_pages.h"
#include "monitor/recview/chart.h"
#include "platform/base/format.h"
#include "platform/base/prompts.h"
#include "platform/qt/qt_screens.h"

namespace zuv {

// Set and cleared by the window's own lifetime: the destructor resets it only when it still points
// to that instance.
TGrafForm* GrafForm = nullptr;

namespace {

// Layout constants in pixels shared by LegendRect and drawForeground, so the box drawn matches the
// room reserved.
constexpr int kPad = 4;      // inside the legend box and between a mark and its bar
constexpr int kMarkBox = 8;  // the colour square of a legend row
constexpr int kGap = 12;     // between the plot and the legend, and around the chart

// Axis ticks, bar figures and legend figures all use the same format, so they read alike.
QString Figure(double value) { return QString::fromStdString(FormatFloat(kChartFigureFormat, value)); }

}  // namespace

TChartPanel::TChartPanel(QChart* chart, QWidget* parent) : QChartView(chart, parent) {}

// The widths are measured once per data set, with the panel's font, which is also the font
// drawForeground paints with.
void TChartPanel::SetMarks(std::vector<TMark> marks) {
    marks_ = std::move(marks);
    const QFontMetrics fm(font());
    labelWidth_ = valueWidth_ = 0;
    for (const TMark& m : marks_) {
        labelWidth_ = std::max(labelWidth_, fm.horizontalAdvance(m.Label));
        valueWidth_ = std::max(valueWidth_, fm.horizontalAdvance(m.Value));
    }
    ReserveRoom();
}

// The chart keeps room on its right for the legend.
void TChartPanel::ReserveRoom() {
    QMargins m(kGap, kGap, kGap, kGap);
    // With no marks only the plain gap is kept, so the plot takes the full width.
    if (!marks_.empty()) m.setRight(kGap + LegendRect().width() + kGap);
    chart()->setMargins(m);
    viewport()->update();
}

// The legend box, right of the plot and centred beside it; as many rows as the chart's height
// holds.
QRectF TChartPanel::LegendRect() const {
    const QFontMetrics fm(font());
    // Pads, mark square, widest label, two spaces and widest figure. Example: label 40, figure 30,
    // space 4 gives 4+4+4+8+40+8+30+4 = 102 pixels.
    const qreal width = 3 * kPad + kMarkBox + labelWidth_ + 2 * fm.horizontalAdvance(' ') + valueWidth_ + kPad;
    // Never negative, so a very low chart yields zero rows rather than a negative count.
    const qreal room = std::max<qreal>(0, chart()->size().height() - 2 * kGap - 2 * kPad);
    // Example: chart height 300 and line height 16 give room 268, and 268 / 16 = 16 rows, so of 24
    // bars only the first 16 are listed.
    const int rows = std::min<int>(static_cast<int>(marks_.size()), static_cast<int>(room / fm.height()));
    const qreal height = rows * fm.height() + 2 * kPad;
    const QRectF plot = chart()->plotArea();
    // Centred on the plot area but never above the top gap.
    const qreal top = std::max<qreal>(kGap, plot.center().y() - height / 2);
    return QRectF(chart()->size().width() - kGap - width, top, width, height);
}

void TChartPanel::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    const auto series = chart()->series();
    // Without marks or before FormActivate added a series there is nothing to annotate.
    if (marks_.empty() || series.isEmpty()) return;
    painter->save();
    painter->setFont(font());
    const QFontMetrics fm(font());
    // The cast holds because FormActivate adds one QBarSeries as the chart's only series.
    const auto* bars = static_cast<const QBarSeries*>(series.first());
    QBarSet* set = bars->barSets().value(0);
    // Red is the colour FormActivate gives the set, so the fallback matches it.
    const QColor colour = set ? set->color() : QColor(Qt::red);

    // The figure above each bar.
    painter->setPen(Qt::black);
    // Bounded by marks, bar count and a present set, so mismatched lengths draw only the common
    // bars.
    for (size_t i = 0; set && i < marks_.size() && static_cast<int>(i) < set->count(); ++i) {
        // Maps the bar's category index and value to the pixel at the top of that bar.
        const QPointF top = chart()->mapToPosition(QPointF(static_cast<qreal>(i), set->at(static_cast<int>(i))), series.first());
        const int w = fm.horizontalAdvance(marks_[i].Value);
        // The text is centred horizontally and its descent sits kPad above the bar.
        painter->drawText(QPointF(top.x() - w / 2.0, top.y() - kPad - fm.descent()), marks_[i].Value);
    }

    // The legend: a colour square, the bar's label, and its figure at the right edge.
    const QRectF box = LegendRect();
    painter->setPen(Qt::black);
    painter->setBrush(Qt::white);
    painter->drawRect(box);
    // The box height is rows times line height plus two pads, so this gives back the row count
    // LegendRect chose. That count never exceeds the number of marks.
    const int rows = static_cast<int>((box.height() - 2 * kPad) / fm.height());
    for (int r = 0; r < rows; ++r) {
        const qreal y = box.top() + kPad + r * fm.height();
        painter->setBrush(colour);
        painter->drawRect(QRectF(box.left() + kPad, y + (fm.height() - kMarkBox) / 2.0, kMarkBox, kMarkBox));
        const qreal baseline = y + fm.ascent();
        painter->drawText(QPointF(box.left() + 2 * kPad + kMarkBox, baseline), marks_[r].Label);
        const int w = fm.horizontalAdvance(marks_[r].Value);
        // Right-aligned against the box edge, which valueWidth_ leaves room for.
        painter->drawText(QPointF(box.right() - kPad - w, baseline), marks_[r].Value);
    }
    painter->restore();
}

TGrafForm::TGrafForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName("GrafForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Zobrazení zvoleného grafu");
    setSizeGripEnabled(true);
    resize(800, 460);
    auto* chart = new QChart;
    // In ObjectBoundingMode the points 0 to 1 span the chart's height, giving a top-to-bottom fade
    // whatever its size.
    QLinearGradient background(0, 0, 0, 1);
    background.setCoordinateMode(QGradient::ObjectBoundingMode);
    background.setColorAt(0, Qt::white);
    background.setColorAt(1, QColor(0x80, 0x80, 0xFF));
    chart->setBackgroundBrush(background);
    chart->setTitle("Náklady za období");
    // The built-in legend is hidden because TChartPanel draws its own.
    chart->legend()->hide();
    Chart = new TChartPanel(chart, this);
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
    // Restores the kept size. The position is then overridden by centring below.
    RestoreWindowLayout(this);
    // Centred on the screen, whatever place a kept layout gave it; its size is kept.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        CentreFrameOn(this, screen->availableGeometry());
}

TGrafForm::~TGrafForm() {
    KeepWindowLayout(this);
    if (GrafForm == this) GrafForm = nullptr;
}

void TGrafForm::ShowModal() {
    // Built before showing, so the first frame already has the chart.
    FormActivate();
    // Under scripted prompts show() returns at once, and the caller carries on without waiting for
    // the window.
    if (dynamic_cast<TScriptedPrompts*>(&Prompts()))
        show();
    else
        exec();
}

bool TGrafForm::event(QEvent* e) {
    // Every activation rebuilds the chart from the current RecordGrid and ChartKind, so a reopened
    // window shows freshly loaded records.
    if (e->type() == QEvent::WindowActivate) FormActivate();
    return QDialog::event(e);
}

void TGrafForm::FormActivate() {
    // A kind outside 0 to 3 leaves the chart shown unchanged.
    if (ChartKind < 0 || ChartKind > 3) return;
    const TChart built = BuildChart(ChartKind, RecordGrid);
    QChart* chart = Chart->chart();
    // The old series and axes are dropped, and each axis deleted, before new ones are added, so
    // repeated activations do not pile up.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    auto* set = new QBarSet(QString());
    set->setColor(Qt::red);
    QStringList labels;
    std::vector<TChartPanel::TMark> marks;
    double top = 0;
    for (const TChartBar& bar : built.Bars) {
        *set << bar.Value;
        labels << QString::fromStdString(bar.Label);
        // Marks follow bar order, index i matching bar i, as drawForeground expects.
        marks.push_back({labels.back(), Figure(bar.Value)});
        // The tallest bar, floored at 0, sets the value axis ticks.
        top = std::max(top, bar.Value);
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    x->setLabelsAngle(-90);  // 24 hour labels stay whole in a window of the designed width
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    // The value axis labels its ticks with the chart's figures; no tick marks on it.
    auto* y = new QCategoryAxis;
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setStartValue(0);
    const std::vector<double> ticks = AxisTicks(top);
    for (double tick : ticks) y->append(Figure(tick), tick);
    // The axis runs from 0 up to the last tick.
    y->setRange(0, ticks.back());
    y->setLineVisible(false);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // Set after the axes, so ReserveRoom's margins and the repaint use the new labels.
    Chart->SetMarks(std::move(marks));
    chart->setTitle(QString::fromStdString(built.Title));
    QFont title = chart->titleFont();
    title.setPointSize(14);
    chart->setTitleFont(title);
}

}  // namespace zuv
