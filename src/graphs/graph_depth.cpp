#include "graphs/graph_depth.h"

#include <QGraphicsSceneHoverEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphs/graph_chart.h"

namespace vexmon {

namespace {

// Depth runs up and to the right, three units up for four across.
constexpr qreal kRise = 0.75;
// Of a category's width: the group of bars side by side, and each bar of its slot.
constexpr double kGroupWidth = 0.8;
constexpr double kBarShare = 0.8;
constexpr qreal kMaxBarDepth = 16;
// Manhattan and ribbon: the room right of the plot for the rows behind the
// front one, each row's depth for its step, and the most a row's depth may
// rise, for the plot's height (the value axis keeps more headroom than that).
constexpr qreal kRowsRoomRight = 0.16;
constexpr qreal kRowDepthShare = 0.7;
constexpr qreal kRowsMostRise = 0.12;
// The tilted pie: height of the ellipse and of its rim, for its width.
constexpr qreal kPieTilt = 0.5;
constexpr qreal kPieRim = 0.08;
constexpr double kPieLabelMinSweep = 15;

double valueOf(const GraphSeries& series, int index)
{
    return static_cast<std::size_t>(index) < series.values.size() ? series.values[static_cast<std::size_t>(index)]
                                                                  : 0.0;
}

// Every bar of a grouped bar graph, items in order and each item's series side
// by side: place(series, item, from, to, value) with the bar's extent along the
// category axis.
template <typename Place>
void forEachBar(const GraphData& graph, Place place)
{
    const int count = static_cast<int>(graph.series.size());
    const double slot = kGroupWidth / count;
    for (int i = 0; i < graph.labels.size(); ++i) {
        for (int s = 0; s < count; ++s) {
            const double from = i - kGroupWidth / 2 + s * slot + slot * (1 - kBarShare) / 2;
            place(s, i, from, from + slot * kBarShare, valueOf(graph.series[static_cast<std::size_t>(s)], i));
        }
    }
}

QPointF depthVector(qreal across)
{
    return {across, -kRise * across};
}

QPointF ellipsePoint(const QRectF& ellipse, double degrees)
{
    const double radians = degrees * std::numbers::pi / 180.0;
    return {ellipse.center().x() + ellipse.width() / 2 * std::cos(radians),
            ellipse.center().y() - ellipse.height() / 2 * std::sin(radians)};
}

}  // namespace

bool isDepthKind(GraphKind kind)
{
    switch (kind) {
    case GraphKind::VerticalBar3D:
    case GraphKind::HorizontalBar3D:
    case GraphKind::Pie3D:
    case GraphKind::Manhattan:
    case GraphKind::Ribbon:
    case GraphKind::Rooftop: return true;
    default: return false;
    }
}

qreal depthRoomRight(GraphKind kind)
{
    return kind == GraphKind::Manhattan || kind == GraphKind::Ribbon ? kRowsRoomRight : 0;
}

DepthPlot::DepthPlot(QChart& chart, QAbstractSeries& carrier, SharedGraph graph, GraphTipSink sink)
    : QGraphicsObject(&chart), m_chart(chart), m_carrier(carrier), m_graph(std::move(graph)), m_sink(std::move(sink))
{
    // Over the series and axes of the plot.
    setZValue(100);
    setAcceptHoverEvents(true);
    // The chart moves its plot area several times while it lays itself out: the
    // faces are laid out again only when next painted or hovered.
    connect(&chart, &QChart::plotAreaChanged, this, [this] {
        prepareGeometryChange();
        m_stale = true;
        m_hovered = -1;
        update();
    });
}

QRectF DepthPlot::boundingRect() const
{
    return m_chart.rect();
}

QPainterPath DepthPlot::shape() const
{
    return m_shape;
}

void DepthPlot::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_stale) layOut();
    painter->setRenderHint(QPainter::Antialiasing);
    for (const Face& face : m_faces) {
        painter->setBrush(face.fill);
        painter->setPen(QPen(face.fill.darker(170), 0.8));
        painter->drawPath(face.path);
    }
    QFont font = m_chart.font();
    font.setBold(true);
    painter->setFont(font);
    painter->setPen(Qt::black);
    for (const Caption& caption : m_captions) {
        const QRectF box(caption.at - QPointF(50, 10), QSizeF(100, 20));
        painter->drawText(box, Qt::AlignCenter, caption.text);
    }
}

void DepthPlot::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (m_stale) layOut();
    int hit = -1;
    for (auto face = m_faces.rbegin(); face != m_faces.rend(); ++face) {
        if (face->series >= 0 && face->path.contains(event->pos())) {
            hit = static_cast<int>(m_faces.rend() - face) - 1;
            break;
        }
    }
    if (hit == m_hovered || !m_sink) return;
    m_hovered = hit;
    if (hit < 0) {
        m_sink(QString());
        return;
    }
    const Face& face = m_faces[static_cast<std::size_t>(hit)];
    const GraphSeries& series = m_graph->series[static_cast<std::size_t>(face.series)];
    // A pie's slice is a group of one item.
    const int index = m_graph->kind == GraphKind::Pie3D ? 0 : face.index;
    m_sink(graphValueTip(series.name, m_graph->labels.value(index), valueOf(series, index)));
}

void DepthPlot::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    if (m_hovered >= 0 && m_sink) m_sink(QString());
    m_hovered = -1;
}

QPointF DepthPlot::map(double x, double y) const
{
    return m_chart.mapToPosition(QPointF(x, y), &m_carrier);
}

void DepthPlot::addFace(QPainterPath path, const QColor& fill, int series, int index)
{
    if (series >= 0) m_shape.addPath(path);
    m_faces.push_back({std::move(path), fill, series, index});
}

void DepthPlot::addPolygon(const QPolygonF& polygon, const QColor& fill, int series, int index)
{
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    addFace(std::move(path), fill, series, index);
}

void DepthPlot::addBox(const QRectF& front, const QPointF& depth, const QColor& colour, int series, int index)
{
    addPolygon({front.topRight(), front.bottomRight(), front.bottomRight() + depth, front.topRight() + depth},
               colour.darker(145), series, index);
    addPolygon({front.topLeft(), front.topRight(), front.topRight() + depth, front.topLeft() + depth},
               colour.lighter(135), series, index);
    QPainterPath path;
    path.addRect(front);
    addFace(std::move(path), colour, series, index);
}

void DepthPlot::layOut()
{
    m_stale = false;
    m_faces.clear();
    m_captions.clear();
    m_shape = QPainterPath();
    m_hovered = -1;
    if (m_graph->series.empty() || m_chart.plotArea().isEmpty()) return;
    switch (m_graph->kind) {
    case GraphKind::VerticalBar3D: layOutBars(); break;
    case GraphKind::HorizontalBar3D: layOutHorizontalBars(); break;
    case GraphKind::Rooftop: layOutRooftops(); break;
    case GraphKind::Manhattan:
    case GraphKind::Ribbon: layOutRows(); break;
    case GraphKind::Pie3D: layOutPie(); break;
    default: break;
    }
}

void DepthPlot::layOutBars()
{
    forEachBar(*m_graph, [this](int s, int i, double left, double right, double value) {
        const QRectF front = QRectF(map(left, value), map(right, 0)).normalized();
        addBox(front, depthVector(std::min(front.width() * 0.6, kMaxBarDepth)), graphSeriesColour(*m_graph, s), s, i);
    });
}

void DepthPlot::layOutHorizontalBars()
{
    // Lowest first: a bar's top face goes behind the bar above it.
    forEachBar(*m_graph, [this](int s, int i, double bottom, double top, double value) {
        const QRectF front = QRectF(map(0, bottom), map(value, top)).normalized();
        addBox(front, depthVector(std::min(front.height() * 0.6, kMaxBarDepth)), graphSeriesColour(*m_graph, s), s, i);
    });
}

void DepthPlot::layOutRooftops()
{
    forEachBar(*m_graph, [this](int s, int i, double left, double right, double value) {
        const QRectF wall = QRectF(map(left, value), map(right, 0)).normalized();
        const QColor colour = graphSeriesColour(*m_graph, s);
        const QPointF depth = depthVector(std::min(wall.width() * 0.6, kMaxBarDepth));
        // The gable stands on the eaves at the item's value.
        const QPointF ridge(wall.center().x(), wall.top() - std::min(wall.width() * 0.45, 28.0));
        addPolygon({wall.topLeft(), ridge, ridge + depth, wall.topLeft() + depth}, colour.lighter(150), s, i);
        addPolygon({ridge, wall.topRight(), wall.topRight() + depth, ridge + depth}, colour.darker(120), s, i);
        addPolygon({wall.topRight(), wall.bottomRight(), wall.bottomRight() + depth, wall.topRight() + depth},
                   colour.darker(150), s, i);
        addPolygon({wall.bottomLeft(), wall.topLeft(), ridge, wall.topRight(), wall.bottomRight()}, colour, s, i);
    });
}

RowsGeometry rowsGeometry(const QRectF& plot, qreal roomRight, int rows, int count)
{
    if (rows <= 0 || count <= 0) return {};
    // The rows and the depth of the last one share the room right of the plot.
    const qreal across = std::min(roomRight * 0.9 / (rows + kRowDepthShare), plot.width() / count);
    const qreal rise = std::min(kRise * across * kRowDepthShare, plot.height() * kRowsMostRise);
    return {QPointF(across, 0), QPointF(across * kRowDepthShare, -rise)};
}

void DepthPlot::layOutRows()
{
    const int rows = static_cast<int>(m_graph->series.size());
    const int count = static_cast<int>(m_graph->labels.size());
    if (count == 0) return;
    const QRectF plot = m_chart.plotArea();
    // Each row stands on the floor beside the one in front of it, never raised:
    // every row's values read true against the value axis.
    const RowsGeometry geometry = rowsGeometry(plot, m_chart.rect().width() * kRowsRoomRight, rows, count);
    const QPointF step = geometry.step;
    const QPointF depth = geometry.depth;
    const QPointF left = map(-0.5, 0);
    const QPointF right = map(count - 0.5, 0) + step * (rows - 1);
    addPolygon({left, right, right + depth, left + depth}, QColor(0xe8, 0xe8, 0xe8), -1, -1);

    for (int k = rows - 1; k >= 0; --k) {
        const GraphSeries& series = m_graph->series[static_cast<std::size_t>(k)];
        const QColor colour = graphSeriesColour(*m_graph, k);
        const QPointF row = step * k;
        if (m_graph->kind == GraphKind::Manhattan) {
            for (int i = 0; i < count; ++i) {
                const QRectF front = QRectF(map(i - 0.3, valueOf(series, i)), map(i + 0.3, 0)).normalized();
                addBox(front.translated(row), depth, colour, k, i);
            }
            continue;
        }
        // A ribbon: a band through the points, its slopes shaded by the way they
        // face, with a thin front edge so that a slope along the depth still shows.
        const qreal edge = std::max(4.0, depth.x() * 0.2);
        // The edge hangs below the line, down to the floor at most.
        const auto below = [&](const QPointF& point) {
            return QPointF(point.x(), std::min(point.y() + edge, left.y()));
        };
        const auto segment = [&](const QPointF& a, const QPointF& b, int index) {
            addPolygon({a, b, b + depth, a + depth}, b.y() < a.y() ? colour.darker(130) : colour, k, index);
            addPolygon({a, b, below(b), below(a)}, colour.darker(160), k, index);
        };
        if (count == 1) {
            segment(map(-0.3, valueOf(series, 0)) + row, map(0.3, valueOf(series, 0)) + row, 0);
            continue;
        }
        for (int i = 0; i + 1 < count; ++i) {
            const QPointF a = map(i, valueOf(series, i)) + row;
            const QPointF b = map(i + 1, valueOf(series, i + 1)) + row;
            segment(a, b, b.y() < a.y() ? i + 1 : i);
        }
    }
}

void DepthPlot::layOutPie()
{
    double total = 0;
    for (const GraphSeries& series : m_graph->series) total += std::max(0.0, valueOf(series, 0));
    if (total <= 0) return;
    const QRectF plot = m_chart.plotArea();
    const qreal width = std::min(plot.width() * 0.8, plot.height() * 0.85 / (kPieTilt + kPieRim));
    const qreal rim = width * kPieRim;
    const QPointF centre = plot.center() - QPointF(0, rim / 2);
    const QRectF top(centre.x() - width / 2, centre.y() - width * kPieTilt / 2, width, width * kPieTilt);

    struct Slice {
        double from;  // degrees, anticlockwise from three o'clock
        double to;
    };
    std::vector<Slice> slices;
    double start = 90;  // from twelve o'clock, clockwise
    for (const GraphSeries& series : m_graph->series) {
        const double sweep = 360.0 * std::max(0.0, valueOf(series, 0)) / total;
        slices.push_back({start - sweep, start});
        start -= sweep;
    }
    // The rim shows along the near half of the ellipse, between 180 and 360 degrees (-180 to 0 here).
    for (std::size_t s = 0; s < slices.size(); ++s) {
        const double from = std::max(slices[s].from, -180.0);
        const double to = std::min(slices[s].to, 0.0);
        if (to <= from) continue;
        QPolygonF edge;
        const int steps = std::max(2, static_cast<int>((to - from) / 2));
        for (int k = 0; k <= steps; ++k) edge.append(ellipsePoint(top, from + (to - from) * k / steps));
        QPolygonF rimFace = edge;
        for (auto point = edge.rbegin(); point != edge.rend(); ++point) rimFace.append(*point + QPointF(0, rim));
        addPolygon(rimFace, graphSeriesColour(*m_graph, static_cast<int>(s)).darker(150), static_cast<int>(s), 0);
    }
    for (std::size_t s = 0; s < slices.size(); ++s) {
        const double sweep = slices[s].to - slices[s].from;
        if (sweep <= 0) continue;
        QPainterPath path(top.center());
        path.arcTo(top, slices[s].to, -sweep);
        path.closeSubpath();
        addFace(std::move(path), graphSeriesColour(*m_graph, static_cast<int>(s)), static_cast<int>(s), 0);
        if (sweep >= kPieLabelMinSweep) {
            const QRectF inner(top.center() - QPointF(top.width() * 0.31, top.height() * 0.31),
                               QSizeF(top.width() * 0.62, top.height() * 0.62));
            m_captions.push_back({ellipsePoint(inner, slices[s].from + sweep / 2),
                                  QStringLiteral("%1%").arg(std::lround(sweep * 100 / 360))});
        }
    }
}

}  // namespace vexmon
