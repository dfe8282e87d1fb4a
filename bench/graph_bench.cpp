// A graph of a report with 1,000 rows and 10 value columns (target: built and
// drawn in under a second): the data built from the table, the chart laid out
// as a graph window shows it, and the chart rendered to a PNG file, for the
// two shapes (a series per row, and a series per column of a date-time report)
// and for a 3-D kind drawn over the chart.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>
#include <QTemporaryDir>

#include "graphs/graph_chart.h"

namespace {

using vexmon::GraphKind;

constexpr int kRows = 1000;
constexpr int kColumns = 10;

vexmon::ReportTable bigReport()
{
    vexmon::ReportTable table;
    table.columns.push_back({QStringLiteral("Device")});
    for (int j = 1; j <= kColumns; ++j) table.columns.push_back({QStringLiteral("Event %1").arg(j)});
    for (int r = 0; r <= kRows; ++r) {
        QStringList row{r == kRows ? QStringLiteral("Totals") : QStringLiteral("printer-%1").arg(r)};
        for (int j = 1; j <= kColumns; ++j) row.append(QString::number((r * 7 + j * 13) % 97));
        table.rows.push_back(row);
    }
    return table;
}

vexmon::GraphRequest request(GraphKind kind, bool dateTime)
{
    QStringList columns;
    for (int j = 1; j <= kColumns; ++j) columns.append(QStringLiteral("Event %1").arg(j));
    return {QStringLiteral("Traps - Today"), kind, false, {}, columns, dateTime};
}

void BM_BuildGraphData(benchmark::State& state)
{
    const vexmon::ReportTable table = bigReport();
    for (auto _ : state)
        benchmark::DoNotOptimize(vexmon::buildGraphData(table, request(GraphKind::VerticalBar, false)));
}
BENCHMARK(BM_BuildGraphData)->Unit(benchmark::kMillisecond);

// As a graph window opens: data, chart, layout at the window's size.
void BM_OpenGraph(benchmark::State& state, GraphKind kind, bool dateTime)
{
    const vexmon::ReportTable table = bigReport();
    for (auto _ : state) {
        QGraphicsScene scene;
        QChart* chart = vexmon::createGraphChart(vexmon::buildGraphData(table, request(kind, dateTime))).release();
        scene.addItem(chart);
        chart->resize(1024, 768);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(chart->plotArea());
    }
}
BENCHMARK_CAPTURE(BM_OpenGraph, RowsAsSeries, GraphKind::VerticalBar, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenGraph, ColumnsAsSeries, GraphKind::Line, true)->Unit(benchmark::kMillisecond);

void BM_RenderPng(benchmark::State& state, GraphKind kind, bool dateTime)
{
    const vexmon::ReportTable table = bigReport();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("graph.png"));
    for (auto _ : state) {
        QString message;
        const vexmon::GraphData graph = vexmon::buildGraphData(table, request(kind, dateTime));
        if (vexmon::renderGraphImage(graph, path, QSize(1024, 768), message) != vexmon::GraphImageStatus::Written)
            state.SkipWithError(message.toLocal8Bit().constData());
    }
}
BENCHMARK_CAPTURE(BM_RenderPng, VerticalBar, GraphKind::VerticalBar, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderPng, StrataByTime, GraphKind::Strata, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderPng, Manhattan, GraphKind::Manhattan, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderPng, Pie3D, GraphKind::Pie3D, false)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
