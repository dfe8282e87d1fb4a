// The graph model: what a graph window draws, what a ".gph" file holds and what
// `vexmon graph` renders. A report window (or the command line) fills a
// GraphRequest and turns its table into GraphData with buildGraphData.
//
//   GraphRequest request{title, GraphKind::Pie, false, {}, {"Count"}, false};
//   GraphData graph = buildGraphData(table, request);   // one group per row, Totals left out
//   graph.series[0].colour = QStringLiteral("#ff0000");  // what the editor changes
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "reports/report_table.h"

namespace vexmon {

// The fourteen kinds in the order of the report window's "&Graph" menu, so that
// command 600 + kind draws that kind.
enum class GraphKind : int {
    VerticalBar = 0,
    StackedVerticalBar,
    VerticalBar3D,
    HorizontalBar,
    HorizontalStackedBar,
    HorizontalBar3D,
    Pie,
    Pie3D,
    Line,
    Manhattan,
    Ribbon,
    Rooftop,
    Strata,
    Web,
};

inline constexpr int kGraphKindCount = 14;
inline constexpr int kFirstGraphCommand = 600;

// The chart kit's graph type number of a kind (3 vertical bar, 37, 15, 2, 38,
// 16, 4, 13, 1, 9, 17, 10, 14, 18), and back; nullopt for any other number.
int graphTypeNumber(GraphKind kind);
std::optional<GraphKind> graphKindFromTypeNumber(int number);
// The kind of a graph command 600 to 613; nullopt for any other command.
std::optional<GraphKind> graphKindFromCommand(int command);
// The menu text without its accelerator and dots: "Vertical Bar (3D)".
QString graphKindName(GraphKind kind);

// The pie kinds draw one column; the kinds from line on need two columns.
bool isPieKind(GraphKind kind);
int minimumGraphColumns(GraphKind kind);

struct GraphSeries {
    QString name;
    std::vector<double> values;  // one per label of the graph
    QString colour;              // "#rrggbb" as the editor chose it; empty: the palette's colour for its place

    bool operator==(const GraphSeries&) const = default;
};

struct GraphData {
    QString title;
    GraphKind kind = GraphKind::VerticalBar;
    QStringList labels;  // one per data item of every series
    std::vector<GraphSeries> series;
    bool legendVisible = true;

    bool operator==(const GraphData&) const = default;
};

// A pie draws each series' first item, so a graph becomes one only when that
// leaves nothing out: one item per series (one report column), or it is a pie
// already. The Graph Editor offers the pie kinds and `vexmon graph --kind`
// turns a graph file into a pie by this one rule.
bool canBecomePie(const GraphData& graph);

// What a report window and the selection dialog hand to a new graph.
struct GraphRequest {
    QString title;  // the report's title
    GraphKind kind = GraphKind::VerticalBar;
    bool selectedRowsOnly = false;
    std::vector<int> selectedRows;  // indexes into the table's rows, when selectedRowsOnly is set
    QStringList columns;            // headings of the value columns to draw
    bool dateTimeReport = false;    // the report is keyed by date and time
};

// A cell read as a decimal integer: leading white space skipped, an optional
// sign, then the digits up to the first other character; 0 when the text does
// not start with a number. Beyond 64 bits it saturates.
double leadingInteger(const QString& text);

// The pie's title: with a hyphen in the report's title, the chosen column goes
// in front of it ("Events - Today" with Count: "Events - Count - Today").
QString pieTitle(const QString& title, const QString& column);

// The chart data of a report. The last row (the totals) is never used; column 0
// gives the row labels and is never a value column; value columns are taken in
// table order when their heading is in request.columns. A date-time report that
// is not a pie makes one series per column, labelled by the rows; otherwise one
// series per row, labelled by the columns' headings.
GraphData buildGraphData(const ReportTable& table, const GraphRequest& request);

}  // namespace vexmon
