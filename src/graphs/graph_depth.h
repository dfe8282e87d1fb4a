// The 3-D kinds, drawn in 2-D over a chart whose carrier series (bars without
// values, or a transparent pie) keeps the axes, the legend and the bands: each
// item gets a shaded front, top and side, so depth shows without OpenGL.
// Internal to the drawing library.
#pragma once

#include <QAbstractSeries>
#include <QChart>
#include <QColor>
#include <QGraphicsObject>
#include <QPainterPath>

#include <functional>
#include <memory>
#include <vector>

#include "graphs/graph_data.h"

namespace vexmon {

using GraphTipSink = std::function<void(const QString&)>;
using SharedGraph = std::shared_ptr<const GraphData>;

bool isDepthKind(GraphKind kind);
// Manhattan and ribbon put their series behind each other: the room they take
// right of the plot, as a share of the chart's width.
qreal depthRoomRight(GraphKind kind);

// Manhattan and ribbon rows: row k (0 the front) stands `step * k` right of the
// front row on the same floor, and each row is `depth` deep. Everything stays
// within the plot and `roomRight` beside it.
struct RowsGeometry {
    QPointF step;
    QPointF depth;
};
RowsGeometry rowsGeometry(const QRectF& plot, qreal roomRight, int rows, int count);

class DepthPlot : public QGraphicsObject {
public:
    // `carrier`: the chart's carrier series, whose axes place the items.
    DepthPlot(QChart& chart, QAbstractSeries& carrier, SharedGraph graph, GraphTipSink sink);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    struct Face {
        QPainterPath path;
        QColor fill;
        int series;
        int index;
    };
    struct Caption {
        QPointF at;  // the text's centre
        QString text;
    };

    void layOut();
    QPointF map(double x, double y) const;
    void addFace(QPainterPath path, const QColor& fill, int series, int index);
    void addPolygon(const QPolygonF& polygon, const QColor& fill, int series, int index);
    // A box: front rectangle and its top and right side pushed back by `depth`.
    void addBox(const QRectF& front, const QPointF& depth, const QColor& colour, int series, int index);
    void layOutBars();
    void layOutHorizontalBars();
    void layOutRooftops();
    void layOutRows();
    void layOutPie();

    QChart& m_chart;
    QAbstractSeries& m_carrier;
    SharedGraph m_graph;
    GraphTipSink m_sink;
    std::vector<Face> m_faces;  // in painting order, the nearest last
    std::vector<Caption> m_captions;
    QPainterPath m_shape;
    bool m_stale = true;  // the plot area moved since the faces were laid out
    int m_hovered = -1;
};

}  // namespace vexmon
