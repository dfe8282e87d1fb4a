/*
 * Checks the drawn graphs by what can be seen of them: layout, pixels, SVG text and the tip under
 * the mouse. The EveryKind tests run the same three-group sample through each graph kind, once as
 * a chart in a scene, once as a PNG, once as an SVG and once in a shown view. The sample's first
 * group has a fixed colour, which the pixel searches look for. The single tests after them cover
 * the row geometry, the tip's number format, changes to a shown graph, equal labels, refused
 * output and empty data.
 */
#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "graphs/graph_chart.h"
#include "graphs/graph_depth.h"
#include "ui/gui_application.h"

namespace vexmon {
namespace {

// Only alpha has a colour of its own; beta and gamma get theirs from the chart. Alpha's four
// values differ, so a tip's value tells which item was hit.
GraphData sampleGraph(GraphKind kind)
{
    GraphData graph;
    graph.title = QStringLiteral("Traps by device");
    graph.kind = kind;
    graph.labels = {"Paper Out", "Link Down", "Cover Open", "Toner Low"};
    graph.series = {{"alpha", {12, 5, 7, 3}, "#d62728"}, {"beta", {4, 9, 2, 8}, {}}, {"gamma", {6, 3, 10, 1}, {}}};
    return graph;
}

// The share of the image's pixels within a small distance of the colour.
double shareOf(const QImage& image, const QColor& colour)
{
    qint64 near = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The three channel differences are summed, so blended edge pixels count only when
            // close. Against #d62728, which is 214, 39, 40, a pixel of 220, 45, 50 differs by 6 +
            // 6 + 10 = 22 and counts; one of 222, 47, 48 differs by 24 and does not.
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                24)
                ++near;
        }
    }
    return static_cast<double>(near) / (image.width() * image.height());
}

// The first pixel of the colour, scanning from the plot's middle row outwards.
std::optional<QPoint> pixelOf(const QImage& image, const QColor& colour)
{
    // Rows run downwards from a quarter of the height and stop before four fifths, 150 to 479 in
    // an image 600 high, which leaves out the title and the legend's band. The colour must match
    // exactly; blended edge pixels are passed over.
    for (int y = image.height() / 4; y < image.height() * 4 / 5; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour) return QPoint(x, y);
        }
    }
    return std::nullopt;
}

class EveryKind : public ::testing::TestWithParam<int> {
protected:
    GraphKind kind() const { return static_cast<GraphKind>(GetParam()); }
};

TEST_P(EveryKind, ChartKeepsTheBands)
{
    QGraphicsScene scene;
    // The scene takes ownership in addItem, so the pointer is released and never deleted here.
    QChart* chart = createGraphChart(sampleGraph(kind())).release();
    scene.addItem(chart);
    chart->resize(800, 600);
    // Lets pending layout events run, so that the plot area and legend read below are the final
    // ones for 800 by 600.
    QCoreApplication::processEvents();

    EXPECT_EQ(chart->title(), QStringLiteral("Traps by device"));
    EXPECT_LE(chart->plotArea().bottom(), 600 * 0.8);
    EXPECT_GT(chart->plotArea().height(), 150);
    const QRectF legend = chart->legend()->geometry();
    EXPECT_GE(legend.top(), 600 * 0.8 - 1);
    EXPECT_TRUE(chart->legend()->isVisible());
    // One legend entry per group, named and coloured as the group.
    QStringList names;
    QList<QColor> colours;
    for (QLegendMarker* marker : chart->legend()->markers()) {
        names.append(marker->label());
        colours.append(marker->brush().color());
    }
    EXPECT_EQ(names, (QStringList{"alpha", "beta", "gamma"}));
    ASSERT_EQ(colours.size(), 3);
    EXPECT_EQ(colours[0], QColor("#d62728"));
    // Neither group sets a colour, so the chart has to give them different ones.
    EXPECT_NE(colours[1], colours[2]);
}

TEST_P(EveryKind, PngShowsTheSeriesColours)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("g.png"));
    QString message;
    ASSERT_EQ(renderGraphImage(sampleGraph(kind()), path, QSize(640, 480), message), GraphImageStatus::Written)
        << message.toStdString();
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(640, 480));
    // Lines are thin; areas, bars and slices cover much more.
    const bool thin = kind() == GraphKind::Line || kind() == GraphKind::Web;
    // Of the 307200 pixels, 0.002 asks for more than 614 and 0.01 for more than 3072.
    EXPECT_GT(shareOf(image, QColor("#d62728")), thin ? 0.002 : 0.01) << graphKindName(kind()).toStdString();
    EXPECT_GT(shareOf(image, graphSeriesColour(sampleGraph(kind()), 1)), thin ? 0.002 : 0.005);
}

TEST_P(EveryKind, SvgNamesTheSeriesAndLabels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("g.svg"));
    QString message;
    ASSERT_EQ(renderGraphImage(sampleGraph(kind()), path, QSize(800, 600), message), GraphImageStatus::Written);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    EXPECT_TRUE(svg.startsWith("<?xml")) << svg.left(40).toStdString();
    EXPECT_TRUE(svg.contains("Traps by device"));
    // Found as bytes, so the names must be stored as text and not drawn as outlines.
    for (const char* name : {"alpha", "beta", "gamma"}) EXPECT_TRUE(svg.contains(name)) << name;
    // A pie's items are its slices, named by the groups; other kinds label their items.
    if (!isPieKind(kind())) {
        for (const char* label : {"Paper Out", "Toner Low"}) EXPECT_TRUE(svg.contains(label)) << label;
    }
}

TEST_P(EveryKind, ValueTipOnHover)
{
    GraphChartView view(sampleGraph(kind()));
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QImage image = view.grab().toImage();
    const std::optional<QPoint> point = pixelOf(image, QColor("#d62728"));
    ASSERT_TRUE(point) << graphKindName(kind()).toStdString();
    QTest::mouseMove(view.viewport(), *point);
    // The tip follows from event handling, so it is polled for up to two seconds instead of read
    // at once.
    QTRY_VERIFY_WITH_TIMEOUT(!view.valueTip().isEmpty(), 2000);
    // "%s %s = %g": the group, the item's label, its value.
    const QString tip = view.valueTip();
    EXPECT_TRUE(tip.startsWith(QLatin1String("alpha "))) << tip.toStdString();
    // Which item lies under the first matching pixel depends on the kind, so any of alpha's four
    // is accepted, but label and value must belong together.
    const bool known = tip == QLatin1String("alpha Paper Out = 12") || tip == QLatin1String("alpha Link Down = 5") ||
                       tip == QLatin1String("alpha Cover Open = 7") || tip == QLatin1String("alpha Toner Low = 3");
    EXPECT_TRUE(known) << tip.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::Range(0, kGraphKindCount),
                         [](const ::testing::TestParamInfo<int>& param) {
                             // Test names take no spaces or punctuation. Two kinds whose names
                             // differ only in those would clash.
                             return graphKindName(static_cast<GraphKind>(param.param))
                                 .remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")))
                                 .toStdString();
                         });

// Manhattan and ribbon rows stand beside each other on one floor: a value of a
// back row reads true against the value axis, and no row leaves the plot and
// the room kept right of it.
TEST(GraphChart, RowsReadTrueAgainstTheValueAxisAndStayInThePlot)
{
    const QRectF plot(100, 50, 500, 300);
    for (const int rows : {1, 3, 12}) {
        SCOPED_TRACE(rows);
        const qreal room = 128;
        const RowsGeometry geometry = rowsGeometry(plot, room, rows, 4);
        EXPECT_EQ(geometry.step.y(), 0) << "a row behind is never raised";
        EXPECT_GT(geometry.step.x(), 0);
        // The last row starts rows - 1 steps to the right and its own depth comes on top: with 12
        // rows, 11 steps and one depth must fit into 128. Upwards, the depth may take 45 of the
        // plot's 300.
        EXPECT_LE(geometry.step.x() * (rows - 1) + geometry.depth.x(), room);
        EXPECT_LT(geometry.depth.y(), 0);
        EXPECT_LE(-geometry.depth.y(), plot.height() * 0.15);
    }

    for (const GraphKind kind : {GraphKind::Manhattan, GraphKind::Ribbon}) {
        SCOPED_TRACE(graphKindName(kind).toStdString());
        GraphData graph;
        graph.kind = kind;
        graph.labels = {"Paper Out", "Link Down", "Cover Open"};
        // The back row is level at 108, far above the front row's highest value of 30, so its
        // upper edge is not hidden.
        graph.series = {{"front", {10, 20, 30}, "#2ca02c"}, {"back", {108, 108, 108}, "#1f77b4"}};
        QGraphicsScene scene;
        QChart* chart = createGraphChart(graph).release();
        scene.addItem(chart);
        chart->resize(800, 600);
        QCoreApplication::processEvents();
        QImage image(800, 600, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            scene.render(&painter, QRectF(0, 0, 800, 600), QRectF(0, 0, 800, 600));
        }
        const QRectF plotArea = chart->plotArea();
        // The chart sits at the scene's origin and the scene is rendered one to one, so this
        // position compares directly with image rows.
        const qreal valueY = chart->mapToPosition(QPointF(1, 108), chart->series().front()).y();
        // A Manhattan box's front face starts at the value and goes down; a ribbon's
        // band starts at the value and goes back (up), its edge hanging below in a darker shade.
        const QColor own("#1f77b4");
        // Starting values outside the picture: if the back row's colour is never found, the
        // comparison with valueY fails.
        int top = image.height();
        int bottom = -1;
        QRectF drawn;
        // Looks a few rows past the floor so that a box or band hanging below it is caught, yet
        // ends before the legend, whose markers have the same colours.
        for (int y = 0; y < static_cast<int>(plotArea.bottom()) + 8; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel == own) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
                if (pixel == own || pixel == QColor("#2ca02c")) drawn |= QRectF(x, y, 1, 1);
            }
        }
        // The exact colour match leaves out a ribbon's darker edge, so its lowest matching row is
        // the value line, while for a Manhattan box it is the highest.
        EXPECT_NEAR(kind == GraphKind::Manhattan ? top : bottom, valueY, 2.5) << "108 reads as 108";
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_GE(drawn.top(), plotArea.top());
        EXPECT_LE(drawn.bottom(), plotArea.bottom() + 1);
        EXPECT_LE(drawn.right(), plotArea.right() + 800 * 0.16);
    }
}

TEST(GraphChart, ValueTipFormat)
{
    EXPECT_EQ(graphValueTip(QStringLiteral("alpha"), QStringLiteral("Count"), 12), QStringLiteral("alpha Count = 12"));
    EXPECT_EQ(graphValueTip(QStringLiteral("\u00e9t\u00e9"), QStringLiteral("10:00"), 0.25),
              QStringLiteral("\u00e9t\u00e9 10:00 = 0.25"));
    // %g keeps six significant digits and turns to exponent form from a million up, so 1.5e12 is
    // not written out.
    EXPECT_EQ(graphValueTip(QStringLiteral("a"), QStringLiteral("b"), 1.5e12), QStringLiteral("a b = 1.5e+12"));
}

TEST(GraphChart, LegendCanBeHiddenAndColoursChanged)
{
    GraphData graph = sampleGraph(GraphKind::VerticalBar3D);
    GraphChartView view(graph);
    graph.legendVisible = false;
    graph.series[1].colour = QStringLiteral("#00ff00");
    // The edits above touch only the test's copy; the view shows them once setGraph hands the
    // graph over.
    view.setGraph(graph);
    EXPECT_FALSE(view.chart()->legend()->isVisible());
    EXPECT_EQ(view.chart()->legend()->markers()[1]->brush().color(), QColor("#00ff00"));
    EXPECT_EQ(view.graph(), graph);
}

// QBarCategoryAxis drops a category it already holds, which would leave two places for these four
// labels and shift the values. The labels must therefore be made distinct, and trimmed() shows
// that only white space may be added for it.
TEST(GraphChart, EqualLabelsKeepTheirOwnPlaces)
{
    GraphData graph = sampleGraph(GraphKind::Line);
    graph.labels = {"10:00", "10:00", "11:00", "10:00"};
    const std::unique_ptr<QChart> chart = createGraphChart(graph);
    const QList<QAbstractAxis*> axes = chart->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    const auto* categories = qobject_cast<QBarCategoryAxis*>(axes[0]);
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->count(), 4);
    EXPECT_EQ(categories->at(3).trimmed(), QStringLiteral("10:00"));
}

TEST(GraphChart, UnknownPictureFormatIsRefused)
{
    QString message;
    EXPECT_EQ(renderGraphImage(sampleGraph(GraphKind::Pie), QStringLiteral("/tmp/graph.bmp"), QSize(200, 200), message),
              GraphImageStatus::UnknownFormat);
    EXPECT_TRUE(message.contains(QLatin1String(".png"))) << message.toStdString();
    // The suffix is a known one here, so the call gets past the format check and fails on the
    // folder that does not exist.
    EXPECT_EQ(renderGraphImage(sampleGraph(GraphKind::Pie), QStringLiteral("/nonexistent/dir/g.png"), QSize(200, 200),
                               message),
              GraphImageStatus::WriteFailed);
}

// With neither labels nor groups there is no highest value or first item to work from, yet each
// kind must still write a picture. EXPECT lets the loop go on, so one run reports every kind that
// fails.
TEST(GraphChart, EmptyGraphDrawsWithoutData)
{
    GraphData graph;
    graph.title = QStringLiteral("Nothing");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < kGraphKindCount; ++i) {
        graph.kind = static_cast<GraphKind>(i);
        QString message;
        EXPECT_EQ(renderGraphImage(graph, dir.filePath(QStringLiteral("e%1.png").arg(i)), QSize(300, 200), message),
                  GraphImageStatus::Written)
            << i;
    }
}

}  // namespace
}  // namespace vexmon
