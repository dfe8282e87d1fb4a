#include "graphs/graph_chart.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPolarChart>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>

namespace vexmon {

namespace {

using TipSink = std::function<void(const QString&)>;
// The chart's own copy of the data, shared by the handlers of its series.
using SharedGraph = std::shared_ptr<const GraphData>;

constexpr std::array<QRgb, 12> kPalette{0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b,
                                        0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf, 0x393b79, 0xad494a};

// The bands: the plot ends at 80 per cent of the height, the legend fills the rest.
constexpr qreal kPlotBottom = 0.80;
// Category labels turn upright when there are more than this many.
constexpr int kUprightLabels = 8;

double valueAt(const GraphSeries& series, qsizetype index)
{
    return index >= 0 && static_cast<std::size_t>(index) < series.values.size()
               ? series.values[static_cast<std::size_t>(index)]
               : 0.0;
}

QString labelAt(const GraphData& graph, qsizetype index)
{
    return index >= 0 && index < graph.labels.size() ? graph.labels[index] : QString();
}

void tipOf(const TipSink& sink, const GraphData& graph, int series, qsizetype index)
{
    if (!sink || series < 0 || static_cast<std::size_t>(series) >= graph.series.size()) return;
    const GraphSeries& group = graph.series[static_cast<std::size_t>(series)];
    sink(graphValueTip(group.name, labelAt(graph, index), valueAt(group, index)));
}

void clearTip(const TipSink& sink)
{
    if (sink) sink(QString());
}

bool horizontal(GraphKind kind)
{
    return kind == GraphKind::HorizontalBar || kind == GraphKind::HorizontalStackedBar ||
           kind == GraphKind::HorizontalBar3D;
}

bool stacked(GraphKind kind)
{
    return kind == GraphKind::StackedVerticalBar || kind == GraphKind::HorizontalStackedBar;
}

// The value range the axis must show: 0 always, the largest item (or sum of a
// stack) and the smallest.
std::pair<double, double> valueRange(const GraphData& graph, bool sums)
{
    double low = 0;
    double high = 0;
    for (qsizetype i = 0; i < graph.labels.size(); ++i) {
        double up = 0;
        double down = 0;
        for (const GraphSeries& series : graph.series) {
            const double value = valueAt(series, i);
            if (sums) {
                (value < 0 ? down : up) += value;
            } else {
                up = std::max(up, value);
                down = std::min(down, value);
            }
        }
        high = std::max(high, up);
        low = std::min(low, down);
    }
    if (high <= low) high = low + 1;
    return {low, high};
}

QValueAxis* valueAxis(const GraphData& graph, bool sums, double headroom)
{
    const auto [low, high] = valueRange(graph, sums);
    auto axis = std::make_unique<QValueAxis>();
    axis->setRange(low, high * headroom);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%g"));
    return axis.release();
}

QBarCategoryAxis* categoryAxis(const GraphData& graph, bool upright)
{
    auto axis = std::make_unique<QBarCategoryAxis>();
    // The axis keeps one of equal texts; a space keeps each label its own place.
    QStringList labels;
    for (QString label : graph.labels) {
        while (labels.contains(label)) label += u' ';
        labels.append(label);
    }
    axis->append(labels);
    if (upright && labels.size() > kUprightLabels) axis->setLabelsAngle(-90);
    return axis.release();
}

void addBars(QChart& chart, const SharedGraph& shared, const TipSink& sink)
{
    const GraphData& graph = *shared;
    std::unique_ptr<QAbstractBarSeries> bars;
    switch (graph.kind) {
    case GraphKind::StackedVerticalBar: bars = std::make_unique<QStackedBarSeries>(); break;
    case GraphKind::HorizontalBar: bars = std::make_unique<QHorizontalBarSeries>(); break;
    case GraphKind::HorizontalStackedBar: bars = std::make_unique<QHorizontalStackedBarSeries>(); break;
    default: bars = std::make_unique<QBarSeries>(); break;
    }
    for (std::size_t s = 0; s < graph.series.size(); ++s) {
        auto set = std::make_unique<QBarSet>(graph.series[s].name);
        for (qsizetype i = 0; i < graph.labels.size(); ++i) set->append(valueAt(graph.series[s], i));
        set->setColor(graphSeriesColour(graph, static_cast<int>(s)));
        set->setBorderColor(set->color().darker(150));
        bars->append(set.release());
    }
    QAbstractBarSeries* series = bars.get();
    QObject::connect(series, &QAbstractBarSeries::hovered, series, [series, shared, sink](bool on, int index, QBarSet* set) {
        if (on) {
            tipOf(sink, *shared, static_cast<int>(series->barSets().indexOf(set)), index);
        } else {
            clearTip(sink);
        }
    });
    chart.addSeries(bars.release());
    const bool across = horizontal(graph.kind);
    QAbstractAxis* categories = categoryAxis(graph, !across);
    QAbstractAxis* values = valueAxis(graph, stacked(graph.kind), 1.0);
    chart.addAxis(categories, across ? Qt::AlignLeft : Qt::AlignBottom);
    chart.addAxis(values, across ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(categories);
    series->attachAxis(values);
}

// The legend in its band under the plot; the title keeps the chart's own band at the top.
void placeBands(QChart& chart)
{
    const QRectF area = chart.rect();
    const qreal plotBottom = area.height() * kPlotBottom;
    QMargins margins = chart.margins();
    margins.setBottom(static_cast<int>(area.height() - plotBottom));
    chart.setMargins(margins);
    chart.legend()->setGeometry(QRectF(area.left(), plotBottom, area.width(), area.height() - plotBottom));
    chart.legend()->update();
}

}  // namespace

QColor graphSeriesColour(const GraphData& graph, int series)
{
    if (series >= 0 && static_cast<std::size_t>(series) < graph.series.size()) {
        const QColor own(graph.series[static_cast<std::size_t>(series)].colour);
        if (own.isValid()) return own;
    }
    return QColor(kPalette[static_cast<std::size_t>(std::max(series, 0)) % kPalette.size()]);
}

QString graphValueTip(const QString& group, const QString& label, double value)
{
    return QString::asprintf("%s %s = %g", group.toUtf8().constData(), label.toUtf8().constData(), value);
}

std::unique_ptr<QChart> createGraphChart(const GraphData& graph, const TipSink& onValueTip)
{
    auto chart = std::make_unique<QChart>();
    chart->setTitle(graph.title);
    QFont titleFont = chart->titleFont();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setAnimationOptions(QChart::NoAnimation);
    const auto shared = std::make_shared<const GraphData>(graph);
    addBars(*chart, shared, onValueTip);

    QLegend* legend = chart->legend();
    legend->detachFromChart();
    legend->setAlignment(Qt::AlignBottom);
    legend->setBackgroundVisible(false);
    legend->setVisible(graph.legendVisible);
    QChart* raw = chart.get();
    QObject::connect(raw, &QGraphicsWidget::geometryChanged, raw, [raw] { placeBands(*raw); });
    return chart;
}

GraphChartView::GraphChartView(const GraphData& graph, QWidget* parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setGraph(graph);
}

void GraphChartView::setGraph(const GraphData& graph)
{
    m_graph = graph;
    showValueTip(QString());
    // The view lets go of the chart it showed without deleting it.
    const std::unique_ptr<QChart> previous(chart());
    setChart(createGraphChart(m_graph, [this](const QString& tip) { showValueTip(tip); }).release());
}

void GraphChartView::showValueTip(const QString& tip)
{
    if (tip == m_valueTip) return;
    m_valueTip = tip;
    if (tip.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(QCursor::pos(), tip, this);
    }
    emit valueTipChanged(tip);
}

GraphImageStatus renderGraphImage(const GraphData& graph, const QString& path, const QSize& size, QString& message)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
        message = QStringLiteral("%1: a graph is written as .png or .svg").arg(path);
        return GraphImageStatus::UnknownFormat;
    }
    QGraphicsScene scene;
    QChart* chart = createGraphChart(graph).release();
    scene.addItem(chart);
    chart->resize(size);
    const QRectF area(QPointF(0, 0), size);
    scene.setSceneRect(area);
    // The chart lays out its axes and series through posted events.
    QCoreApplication::processEvents();

    bool written = false;
    if (suffix == QLatin1String("png")) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            scene.render(&painter, area, area);
        }
        written = image.save(path, "PNG");
    } else {
        QSvgGenerator generator;
        generator.setFileName(path);
        generator.setSize(size);
        generator.setViewBox(area);
        generator.setTitle(graph.title);
        QPainter painter;
        written = painter.begin(&generator);
        if (written) {
            painter.setRenderHint(QPainter::Antialiasing);
            scene.render(&painter, area, area);
            written = painter.end();
        }
        written = written && QFileInfo(path).size() > 0;
    }
    if (!written) {
        message = QStringLiteral("Unable to write the graph to %1.").arg(path);
        return GraphImageStatus::WriteFailed;
    }
    message.clear();
    return GraphImageStatus::Written;
}

}  // namespace vexmon
