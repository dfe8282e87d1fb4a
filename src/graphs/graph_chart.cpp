/*
 * Builds a Qt Charts chart from a graph model, shows it in a widget and renders it to a PNG or SVG
 * image. createGraphChart copies the graph into shared constant data, lets one builder per group
 * of kinds add series and axes, and then sets title, legend and layout for all of them alike. The
 * hover handlers hold that copy and the tip sink: a hover goes from the Qt series through tipOf to
 * the sink, which in GraphChartView shows the tool tip and emits a signal. The bands for plot and
 * legend are placed on geometryChanged, so a chart must be given a size before it is drawn.
 */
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
#include <QSet>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>

#include "graphs/graph_depth.h"

namespace vexmon {

namespace {

using TipSink = GraphTipSink;

constexpr std::array<QRgb, 12> kPalette{0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b,
                                        0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf, 0x393b79, 0xad494a};

// The bands: the plot ends at 80 per cent of the height, the legend fills the rest.
constexpr qreal kPlotBottom = 0.80;
// Category labels turn upright when there are more than this many.
constexpr int kUprightLabels = 8;
// A pie names its slices beside them up to this many; the legend always does.
constexpr std::size_t kLabelledSlices = 12;
// Room over the largest value: for the depth of 3-D bars, for roofs, and for the
// rows behind the front row of Manhattan and ribbon.
constexpr double kDepthHeadroom = 1.08;
constexpr double kRoofHeadroom = 1.2;
constexpr double kRowsHeadroom = 1.3;

// A group with fewer values than there are labels reads as 0 for the rest, so callers can loop
// over the labels without checking each group's length.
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

// Does nothing without a sink or for a series index out of range, which includes the -1 that the
// callers' indexOf gives for an unknown bar set or slice.
void tipOf(const TipSink& sink, const GraphData& graph, int series, qsizetype index)
{
    if (!sink || series < 0 || static_cast<std::size_t>(series) >= graph.series.size()) return;
    const GraphSeries& group = graph.series[static_cast<std::size_t>(series)];
    sink(graphValueTip(group.name, labelAt(graph, index), valueAt(group, index)));
}

// An empty text is the agreed sign that no tip is to be shown.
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
    // Starting both at 0 keeps the zero line on the axis: 5 and 9 give 0 to 9, -4 and -2 give -4
    // to 0.
    double low = 0;
    double high = 0;
    for (qsizetype i = 0; i < graph.labels.size(); ++i) {
        double up = 0;
        double down = 0;
        for (const GraphSeries& series : graph.series) {
            const double value = valueAt(series, i);
            // In a stack positive and negative values pile up on opposite sides of zero. An item
            // with 5, -2 and 3 reaches up to 8 and down to -2, not to their sum of 6.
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
    // Without items, or with nothing but zeros, the range would have no extent; it becomes 0 to 1.
    if (high <= low) high = low + 1;
    return {low, high};
}

// The caller gets a bare pointer and has to hand it to a chart, which then owns the axis.
QValueAxis* valueAxis(const GraphData& graph, bool sums, double headroom)
{
    const auto [low, high] = valueRange(graph, sums);
    auto axis = std::make_unique<QValueAxis>();
    // Headroom widens the upper end only: a largest value of 50 with kRoofHeadroom gives an axis
    // up to 60.
    axis->setRange(low, high * headroom);
    // Rounds the range that is set at this moment to even steps, so it must come after setRange.
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%g"));
    return axis.release();
}

// An axis keeps one of equal texts; a trailing space keeps each label its own place.
QStringList distinctLabels(const QStringList& labels)
{
    QStringList distinct;
    QSet<QString> seen;
    for (QString label : labels) {
        while (seen.contains(label)) label += u' ';
        // Three labels "Jan" end up with no, one and two trailing spaces. The third needs the loop
        // above, as its first lengthened form is taken already.
        seen.insert(label);
        distinct.append(label);
    }
    return distinct;
}

QBarCategoryAxis* categoryAxis(const GraphData& graph, bool upright)
{
    auto axis = std::make_unique<QBarCategoryAxis>();
    const QStringList labels = distinctLabels(graph.labels);
    axis->append(labels);
    // Eight labels still lie level, nine are turned. Callers pass false for upright when the
    // categories stand at the left side.
    if (upright && labels.size() > kUprightLabels) axis->setLabelsAngle(-90);
    return axis.release();
}

// Kinds without a case of their own, the remaining depth kinds among them, get plain vertical
// bars. HorizontalBar3D needs the horizontal series so that its carrier's axes lie the right way
// round.
std::unique_ptr<QAbstractBarSeries> barSeries(GraphKind kind)
{
    switch (kind) {
    case GraphKind::StackedVerticalBar: return std::make_unique<QStackedBarSeries>();
    case GraphKind::HorizontalBar:
    case GraphKind::HorizontalBar3D: return std::make_unique<QHorizontalBarSeries>();
    case GraphKind::HorizontalStackedBar: return std::make_unique<QHorizontalStackedBarSeries>();
    default: return std::make_unique<QBarSeries>();
    }
}

// The bar series of the graph with its axes. A carrier, over which the items are
// drawn with depth, gives the axes and the legend only: its sets hold no values,
// so that it makes no bar items.
QAbstractBarSeries* addBarSeries(QChart& chart, const GraphData& graph, bool carrier, double headroom)
{
    std::unique_ptr<QAbstractBarSeries> bars = barSeries(graph.kind);
    for (std::size_t s = 0; s < graph.series.size(); ++s) {
        auto set = std::make_unique<QBarSet>(graph.series[s].name);
        if (!carrier) {
            // Runs over the labels and not over the group's values, which gives all sets the same
            // length.
            for (qsizetype i = 0; i < graph.labels.size(); ++i) set->append(valueAt(graph.series[s], i));
        }
        const QColor colour = graphSeriesColour(graph, static_cast<int>(s));
        set->setColor(colour);
        set->setBorderColor(colour.darker(150));
        bars->append(set.release());
    }
    // Kept because release hands the series to the chart, while the axes and the caller still need
    // to reach it.
    QAbstractBarSeries* series = bars.get();
    chart.addSeries(bars.release());
    const bool across = horizontal(graph.kind);
    QAbstractAxis* categories = categoryAxis(graph, !across);
    QAbstractAxis* values = valueAxis(graph, stacked(graph.kind), headroom);
    chart.addAxis(categories, across ? Qt::AlignLeft : Qt::AlignBottom);
    chart.addAxis(values, across ? Qt::AlignBottom : Qt::AlignLeft);
    // An axis can be attached only once series and axis are both in the same chart, hence after
    // addSeries and addAxis.
    series->attachAxis(categories);
    series->attachAxis(values);
    return series;
}

void addBars(QChart& chart, const SharedGraph& shared, const TipSink& sink)
{
    QAbstractBarSeries* series = addBarSeries(chart, *shared, false, 1.0);
    // The series is also the connection's context, so the handler goes when the series does. It
    // holds shared by value, which keeps the data alive as long as a hover can come.
    QObject::connect(series, &QAbstractBarSeries::hovered, series,
                     [series, shared, sink](bool on, int index, QBarSet* set) {
                         if (on) {
                             // addBarSeries appends one set per group in order, so the position of
                             // a set is the index of its group.
                             tipOf(sink, *shared, static_cast<int>(series->barSets().indexOf(set)), index);
                         } else {
                             clearTip(sink);
                         }
                     });
}

// A pie: one slice per group, sized by its first item.
QPieSeries* addPieSeries(QChart& chart, const GraphData& graph, bool transparent)
{
    auto pie = std::make_unique<QPieSeries>();
    for (std::size_t s = 0; s < graph.series.size(); ++s) {
        // A slice cannot have a negative size, so such a value is drawn as nothing. The tip reads
        // the graph itself and would still name the true value.
        QPieSlice* slice = pie->append(graph.series[s].name, std::max(0.0, valueAt(graph.series[s], 0)));
        // The transparent form is the carrier for Pie3D: its slices feed the legend but must not
        // show beneath the pie drawn with depth.
        const QColor colour = transparent ? QColor(Qt::transparent) : graphSeriesColour(graph, static_cast<int>(s));
        slice->setColor(colour);
        slice->setBorderColor(transparent ? colour : QColor(Qt::white));
        slice->setLabelVisible(!transparent && graph.series.size() <= kLabelledSlices);
    }
    pie->setPieSize(0.8);
    QPieSeries* series = pie.get();
    chart.addSeries(pie.release());
    return series;
}

void addPie(QChart& chart, const SharedGraph& shared, const TipSink& sink)
{
    QPieSeries* series = addPieSeries(chart, *shared, false);
    QObject::connect(series, &QPieSeries::hovered, series, [series, shared, sink](QPieSlice* slice, bool on) {
        if (on) {
            // Slices stand in group order, and the item is 0 because a pie uses only the first
            // value of each group.
            tipOf(sink, *shared, static_cast<int>(series->slices().indexOf(slice)), 0);
        } else {
            clearTip(sink);
        }
    });
}

// Hovering near a point of a line or area: the tip of its item.
void tipOnHover(QXYSeries* series, int group, qsizetype count, const SharedGraph& shared, const TipSink& sink)
{
    QObject::connect(series, &QXYSeries::hovered, series, [group, count, shared, sink](const QPointF& point, bool on) {
        if (on && count > 0) {
            // Items stand at x = 0, 1, 2 and so on, so rounding finds the nearest: 2.4 belongs to
            // item 2. The remainder serves the web, whose closing point lies at x = count; with
            // five items, 5 leads back to item 0.
            tipOf(sink, *shared, group, static_cast<qsizetype>(std::lround(point.x())) % count);
        } else {
            clearTip(sink);
        }
    });
}

void addLines(QChart& chart, const SharedGraph& shared, const TipSink& sink)
{
    const GraphData& graph = *shared;
    QAbstractAxis* categories = categoryAxis(graph, true);
    QAbstractAxis* values = valueAxis(graph, false, 1.0);
    chart.addAxis(categories, Qt::AlignBottom);
    chart.addAxis(values, Qt::AlignLeft);
    // Item i is put at x = i, which is the middle of category i on a bar category axis, so the
    // points stand over their labels.
    for (std::size_t s = 0; s < graph.series.size(); ++s) {
        auto line = std::make_unique<QLineSeries>();
        line->setName(graph.series[s].name);
        for (qsizetype i = 0; i < graph.labels.size(); ++i)
            line->append(static_cast<qreal>(i), valueAt(graph.series[s], i));
        line->setPen(QPen(graphSeriesColour(graph, static_cast<int>(s)), 2.5));
        line->setPointsVisible(true);
        tipOnHover(line.get(), static_cast<int>(s), graph.labels.size(), shared, sink);
        QLineSeries* series = line.get();
        chart.addSeries(line.release());
        series->attachAxis(categories);
        series->attachAxis(values);
    }
}

// Strata: each group's area stacked on those before it.
void addStrata(QChart& chart, const SharedGraph& shared, const TipSink& sink)
{
    const GraphData& graph = *shared;
    QAbstractAxis* categories = categoryAxis(graph, true);
    QAbstractAxis* values = valueAxis(graph, true, 1.0);
    chart.addAxis(categories, Qt::AlignBottom);
    chart.addAxis(values, Qt::AlignLeft);
    // The running total per item. Groups with the values 2, 3 and 4, 1 give upper lines at 2, 3
    // and then at 6, 4.
    std::vector<double> base(static_cast<std::size_t>(graph.labels.size()), 0.0);
    QLineSeries* below = nullptr;
    for (std::size_t s = 0; s < graph.series.size(); ++s) {
        auto area = std::make_unique<QAreaSeries>();
        // The area is the parent and deletes its lines, which is why a plain new is enough here.
        auto* upper = new QLineSeries(area.get());
        for (qsizetype i = 0; i < graph.labels.size(); ++i) {
            base[static_cast<std::size_t>(i)] += valueAt(graph.series[s], i);
            upper->append(static_cast<qreal>(i), base[static_cast<std::size_t>(i)]);
        }
        area->setUpperSeries(upper);
        // The first group has no line beneath it and is filled down to the axis.
        if (below != nullptr) {
            // A copy of the points, so that each area owns both of its edges and does not depend
            // on a line belonging to its neighbour.
            auto* lower = new QLineSeries(area.get());
            lower->append(below->points());
            area->setLowerSeries(lower);
        }
        below = upper;
        area->setName(graph.series[s].name);
        const QColor colour = graphSeriesColour(graph, static_cast<int>(s));
        area->setColor(colour);
        area->setBorderColor(colour.darker(150));
        QAreaSeries* series = area.get();
        QObject::connect(
            series, &QAreaSeries::hovered, series,
            [group = static_cast<int>(s), count = graph.labels.size(), shared, sink](const QPointF& point, bool on) {
                if (on && count > 0) {
                    // Clamped and not wrapped as in tipOnHover: an area has no closing point, and
                    // with five items an x of 4.6 rounds to 5 but belongs to the last item, 4.
                    tipOf(sink, *shared, group, std::clamp<qsizetype>(std::lround(point.x()), 0, count - 1));
                } else {
                    clearTip(sink);
                }
            });
        chart.addSeries(area.release());
        series->attachAxis(categories);
        series->attachAxis(values);
    }
}

// Web: a radar of the items around a polar chart, one closed line per group.
void addWeb(QPolarChart& chart, const SharedGraph& shared, const TipSink& sink)
{
    const GraphData& graph = *shared;
    const qsizetype count = graph.labels.size();
    auto angular = std::make_unique<QCategoryAxis>();
    const QStringList labels = distinctLabels(graph.labels);
    // The labels must be distinct, since the axis ignores a category it already has and the item
    // would lose its label.
    for (qsizetype i = 0; i < count; ++i) angular->append(labels[i], static_cast<qreal>(i));
    // The range ends one past the last index, so the last item does not fall on the first. Five
    // items span 0 to 5 and stand 72 degrees apart. Without labels the range is 0 to 1 and keeps
    // an extent.
    angular->setRange(0, static_cast<qreal>(std::max<qsizetype>(count, 1)));
    angular->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    QAbstractAxis* radial = valueAxis(graph, false, 1.0);
    QCategoryAxis* around = angular.get();
    chart.addAxis(angular.release(), QPolarChart::PolarOrientationAngular);
    chart.addAxis(radial, QPolarChart::PolarOrientationRadial);
    for (std::size_t s = 0; s < graph.series.size(); ++s) {
        auto line = std::make_unique<QLineSeries>();
        line->setName(graph.series[s].name);
        for (qsizetype i = 0; i < count; ++i) line->append(static_cast<qreal>(i), valueAt(graph.series[s], i));
        // Repeats the first value at x = count, the same direction as x = 0, and so closes the
        // line.
        if (count > 0) line->append(static_cast<qreal>(count), valueAt(graph.series[s], 0));
        line->setPen(QPen(graphSeriesColour(graph, static_cast<int>(s)), 2.5));
        line->setPointsVisible(true);
        tipOnHover(line.get(), static_cast<int>(s), count, shared, sink);
        QLineSeries* series = line.get();
        chart.addSeries(line.release());
        series->attachAxis(around);
        series->attachAxis(radial);
    }
}

// The 3-D kinds: a carrier series keeps the axes and the legend, whose markers
// take the series' colours; the items are drawn over it with depth.
void addDepth(QChart& chart, const SharedGraph& shared, const TipSink& sink)
{
    const GraphData& graph = *shared;
    QAbstractSeries* carrier = nullptr;
    if (graph.kind == GraphKind::Pie3D) {
        carrier = addPieSeries(chart, graph, true);
    } else {
        double headroom = kDepthHeadroom;
        // The rows behind the front one need the most room above, a roof somewhat less; the other
        // bar kinds keep the small allowance for their depth.
        if (graph.kind == GraphKind::Manhattan || graph.kind == GraphKind::Ribbon) headroom = kRowsHeadroom;
        if (graph.kind == GraphKind::Rooftop) headroom = kRoofHeadroom;
        carrier = addBarSeries(chart, graph, true, headroom);
    }
    // Markers exist only once the carrier is in the chart. A bar series has one per set and a pie
    // one per slice, so marker i belongs to group i in both cases.
    const QList<QLegendMarker*> markers = chart.legend()->markers(carrier);
    for (qsizetype i = 0; i < markers.size(); ++i) {
        const QColor colour = graphSeriesColour(graph, static_cast<int>(i));
        // Set by hand because a pie carrier's transparent slices would leave their markers without
        // a colour.
        markers[i]->setBrush(colour);
        markers[i]->setPen(QPen(colour.darker(150)));
    }
    // The chart owns it as a child item.
    std::make_unique<DepthPlot>(chart, *carrier, shared, sink).release();
}

// The legend in its band under the plot; the title keeps the chart's own band
// at the top. Manhattan and ribbon keep room right of the plot for their rows.
void placeBands(QChart& chart, const QMargins& base, GraphKind kind)
{
    // In a chart 400 high the plot ends at 320, the bottom margin is 80, and the legend takes
    // those 80 over the full width.
    const QRectF area = chart.rect();
    const qreal plotBottom = area.height() * kPlotBottom;
    // Starts from the margins the chart had when it was made, not from its current ones; otherwise
    // the room added on the right would grow with each resize.
    QMargins margins = base;
    margins.setBottom(static_cast<int>(area.height() - plotBottom));
    margins.setRight(base.right() + static_cast<int>(area.width() * depthRoomRight(kind)));
    chart.setMargins(margins);
    chart.legend()->setGeometry(QRectF(area.left(), plotBottom, area.width(), area.height() - plotBottom));
    chart.legend()->update();
}

}  // namespace

// A group's own colour wins if it is valid. The builders, the legend markers and the palette
// fallback all go through here, so a group has one colour throughout the chart.
QColor graphSeriesColour(const GraphData& graph, int series)
{
    if (series >= 0 && static_cast<std::size_t>(series) < graph.series.size()) {
        const QColor own(graph.series[static_cast<std::size_t>(series)].colour);
        // An empty colour text makes an invalid QColor, which leads on to the palette.
        if (own.isValid()) return own;
    }
    // The palette starts over after twelve: group 12 gets the colour of group 0. A negative index
    // is treated as 0. This QColor constructor ignores the alpha byte, so the entries come out
    // opaque without having one.
    return QColor(kPalette[static_cast<std::size_t>(std::max(series, 0)) % kPalette.size()]);
}

// Gives "Count Jan = 12" for group "Count", label "Jan" and value 12. "%s" expects UTF-8, and the
// converted texts live until the call is over. "%g" keeps six significant digits, so 1234567 reads
// 1.23457e+06.
QString graphValueTip(const QString& group, const QString& label, double value)
{
    return QString::asprintf("%s %s = %g", group.toUtf8().constData(), label.toUtf8().constData(), value);
}

std::unique_ptr<QChart> createGraphChart(const GraphData& graph, const TipSink& onValueTip)
{
    // The chart's handlers run long after this call, so they need a copy that does not depend on
    // the caller's graph.
    const auto shared = std::make_shared<const GraphData>(graph);
    std::unique_ptr<QChart> chart;
    if (graph.kind == GraphKind::Web) {
        // The web needs its angular and radial axes, which only a polar chart takes, so the
        // chart's type has to be settled before anything is added.
        auto polar = std::make_unique<QPolarChart>();
        addWeb(*polar, shared, onValueTip);
        chart = std::move(polar);
    } else {
        chart = std::make_unique<QChart>();
        if (isDepthKind(graph.kind)) {
            addDepth(*chart, shared, onValueTip);
        } else if (graph.kind == GraphKind::Pie) {
            addPie(*chart, shared, onValueTip);
        } else if (graph.kind == GraphKind::Line) {
            addLines(*chart, shared, onValueTip);
        } else if (graph.kind == GraphKind::Strata) {
            addStrata(*chart, shared, onValueTip);
        } else {
            // What is left are the flat bar kinds, upright or horizontal, side by side or stacked.
            addBars(*chart, shared, onValueTip);
        }
    }
    chart->setTitle(graph.title);
    QFont titleFont = chart->titleFont();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setAnimationOptions(QChart::NoAnimation);

    QLegend* legend = chart->legend();
    // The chart would otherwise lay the legend out itself and override the place given to it in
    // placeBands.
    legend->detachFromChart();
    // Detached, the legend lays its entries out from the edge it is aligned to: the top of its band.
    legend->setAlignment(Qt::AlignTop);
    legend->setBackgroundVisible(false);
    legend->setVisible(graph.legendVisible);
    QChart* raw = chart.get();
    // The margins are read here, once, before the first resize, and handed to placeBands as its
    // fixed base. With the chart as context the handler cannot outlive it.
    QObject::connect(raw, &QGraphicsWidget::geometryChanged, raw,
                     [raw, base = raw->margins(), kind = graph.kind] { placeBands(*raw, base, kind); });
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
    // The old chart is about to go and will not report that the mouse has left, so its tip is
    // taken down first.
    showValueTip(QString());
    // The view lets go of the chart it showed without deleting it.
    const std::unique_ptr<QChart> previous(chart());
    // The previous chart is deleted at the end of this method, when the new one has already taken
    // its place. The sink captures this view, which owns the chart that calls it.
    setChart(createGraphChart(m_graph, [this](const QString& tip) { showValueTip(tip); }).release());
}

void GraphChartView::showValueTip(const QString& tip)
{
    // Hovering can report the same tip repeatedly; the signal goes out only when the text changes,
    // and also, with an empty text, when the tip disappears.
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
    // The suffix alone picks the format, whatever its case: "Graph.PNG" is written as PNG. Any
    // other suffix is refused before a chart is built.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
        message = QStringLiteral("%1: a graph is written as .png or .svg").arg(path);
        return GraphImageStatus::UnknownFormat;
    }
    QGraphicsScene scene;
    // Released to the scene, which owns its items from addItem on and deletes the chart on return.
    // No tip sink is passed, as nobody hovers over an image.
    QChart* chart = createGraphChart(graph).release();
    scene.addItem(chart);
    // The resize triggers geometryChanged and with it placeBands. It has to precede the event
    // processing below, so that the layout is done for the final size.
    chart->resize(size);
    const QRectF area(QPointF(0, 0), size);
    scene.setSceneRect(area);
    // The chart lays out its axes and series through posted events.
    QCoreApplication::processEvents();

    bool written = false;
    if (suffix == QLatin1String("png")) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new image holds undefined pixels until it is filled.
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved.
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
        // begin opens the output file and fails when that is not possible, in which case nothing
        // is drawn.
        written = painter.begin(&generator);
        if (written) {
            painter.setRenderHint(QPainter::Antialiasing);
            scene.render(&painter, area, area);
            written = painter.end();
        }
        // A file that is missing or empty after painting counts as a failure too.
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
