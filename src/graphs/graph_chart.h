// Drawing a graph (library vexmon_graph_draw: Qt Charts, QtGui, QtWidgets; needs a
// QApplication, which may run on the offscreen platform). The graph window and
// `vexmon graph` draw through the same chart: three bands, the title over the
// top 5 per cent, the plot down to 80 per cent and the legend below it. The
// 3-D kinds are drawn in 2-D with depth (shaded side and top faces, a tilted
// pie with its rim) over the chart's plot area, as no OpenGL is needed.
//
//   auto view = std::make_unique<GraphChartView>(graph);   // in a graph window
//   view->setGraph(edited);                                 // after the editor
//   if (renderGraphImage(graph, "out.svg", {1024, 768}, message) != GraphImageStatus::Written) ...
#pragma once

#include <QChartView>
#include <QColor>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

#include "graphs/graph_data.h"

namespace vexmon {

// The colour a series is drawn in: its own, or the palette's for its place.
QColor graphSeriesColour(const GraphData& graph, int series);

// The value tip, "%s %s = %g": the group's name, the item's label, its value.
QString graphValueTip(const QString& group, const QString& label, double value);

// A chart of the graph in its three bands. `onValueTip` hears the value tip
// when the pointer rests on a data item, and an empty text when it leaves.
std::unique_ptr<QChart> createGraphChart(const GraphData& graph,
                                         const std::function<void(const QString&)>& onValueTip = {});

// The chart in a view; the value tip shows at the pointer.
class GraphChartView : public QChartView {
    Q_OBJECT

public:
    explicit GraphChartView(const GraphData& graph, QWidget* parent = nullptr);

    const GraphData& graph() const { return m_graph; }
    // Draws the graph anew, as after the editor's OK.
    void setGraph(const GraphData& graph);
    // The tip now shown; empty when the pointer is on no data item.
    const QString& valueTip() const { return m_valueTip; }

signals:
    void valueTipChanged(const QString& tip);

private:
    void showValueTip(const QString& tip);

    GraphData m_graph;
    QString m_valueTip;
};

enum class GraphImageStatus : int {
    Written = 0,
    UnknownFormat,  // the path ends in neither ".png" nor ".svg"
    WriteFailed,
};

// Renders the graph at the size into a PNG or SVG file, chosen by the path's
// ending; `message` says why when it fails.
GraphImageStatus renderGraphImage(const GraphData& graph, const QString& path, const QSize& size, QString& message);

}  // namespace vexmon
