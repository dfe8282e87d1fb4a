/*
 * Checks how a report table becomes the groups, labels, values and title of a graph, and how graph
 * kinds map to type numbers and menu commands. The table tests start from one small sample report,
 * pass it with a request to buildGraphData and compare the result with literal expectations. Cell
 * parsing, the kind tables and the pie rule are tested directly, without a report. Each test
 * builds its own data, so they share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "graphs/graph_data.h"

namespace vexmon {
namespace {

// A report as the engine leaves it: row labels, two value columns, Totals last.
ReportTable sampleReport()
{
    ReportTable table;
    // Device comes first, so it is the label column. The cells of a row match these headings by
    // position.
    for (const char* heading : {"Device", "Count", "Bytes"}) table.columns.push_back({QString::fromLatin1(heading)});
    // The cells also exercise number reading: "12 pages" counts as 12, "  -4" as -4, and "x7" and
    // the empty cell as 0. A change here alters the expected series of the cases below.
    table.rows = {
        {"alpha", "3", "100"},
        {"beta", "12 pages", "x7"},
        {"gamma", "  -4", ""},
        {"Totals", "11", "100"},
    };
    return table;
}

// One request and the graph expected from it. The cases fill it by position, so a new or moved
// field means editing each of them.
struct ShapeCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    GraphKind kind;
    bool dateTime;
    bool selectedOnly;
    // Zero-based row indexes into the sample report: 0 is alpha and 3 is Totals.
    std::vector<int> selected;
    QStringList columns;
    // The labels, and the series after them, are the expected result; the fields above are the
    // input.
    QStringList labels;
    std::vector<GraphSeries> series;
};

class GraphShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(GraphShapes, BuildsGroupsLabelsAndValues)
{
    const ShapeCase& c = GetParam();
    // The request takes selectedOnly before dateTime, the reverse of ShapeCase. Both are bool, so
    // swapping them would still compile and quietly test the wrong layout.
    const GraphData graph =
        buildGraphData(sampleReport(), {"Traps", c.kind, c.selectedOnly, c.selected, c.columns, c.dateTime});
    EXPECT_EQ(graph.kind, c.kind);
    EXPECT_EQ(graph.labels, c.labels);
    EXPECT_EQ(graph.series, c.series);
}

// Two layouts are covered. With rows as series alpha gives {3, 100}; with columns as series the
// same cells are turned round and Count gives {3, 12, -4}. In both, each series has one value per
// label, down to no values at all when no column matches.
INSTANTIATE_TEST_SUITE_P(Cases, GraphShapes,
                         ::testing::Values(
                             // Rows as series: one group per row but Totals, items labelled by the columns.
                             ShapeCase{"RowsAsSeries",
                                       GraphKind::VerticalBar,
                                       false,
                                       false,
                                       {},
                                       {"Count", "Bytes"},
                                       {"Count", "Bytes"},
                                       {{"alpha", {3, 100}, {}}, {"beta", {12, 0}, {}}, {"gamma", {-4, 0}, {}}}},
                             // Columns are taken in table order, whatever order they were chosen in.
                             ShapeCase{"ColumnsInTableOrder",
                                       GraphKind::Line,
                                       false,
                                       false,
                                       {},
                                       {"Bytes", "Count"},
                                       {"Count", "Bytes"},
                                       {{"alpha", {3, 100}, {}}, {"beta", {12, 0}, {}}, {"gamma", {-4, 0}, {}}}},
                             // A date-time report that is not a pie: one group per column, items labelled by the rows.
                             ShapeCase{"ColumnsAsSeries",
                                       GraphKind::VerticalBar,
                                       true,
                                       false,
                                       {},
                                       {"Count", "Bytes"},
                                       {"alpha", "beta", "gamma"},
                                       {{"Count", {3, 12, -4}, {}}, {"Bytes", {100, 0, 0}, {}}}},
                             // The same report as a pie keeps one group per row.
                             ShapeCase{"DateTimePie",
                                       GraphKind::Pie3D,
                                       true,
                                       false,
                                       {},
                                       {"Count"},
                                       {"Count"},
                                       {{"alpha", {3}, {}}, {"beta", {12}, {}}, {"gamma", {-4}, {}}}},
                             // Selected rows only, in table order; the totals row stays out even when selected.
                             ShapeCase{"SelectedRows",
                                       GraphKind::HorizontalBar,
                                       false,
                                       true,
                                       {3, 2, 0},
                                       {"Bytes"},
                                       {"Bytes"},
                                       {{"alpha", {100}, {}}, {"gamma", {0}, {}}}},
                             ShapeCase{"SelectedRowsAsItems",
                                       GraphKind::Strata,
                                       true,
                                       true,
                                       {1, 3},
                                       {"Count", "Bytes"},
                                       {"beta"},
                                       {{"Count", {12}, {}}, {"Bytes", {0}, {}}}},
                             // The label column and unknown headings are never value columns.
                             ShapeCase{"UnknownColumns",
                                       GraphKind::VerticalBar,
                                       false,
                                       false,
                                       {},
                                       {"Device", "Pages"},
                                       {},
                                       {{"alpha", {}, {}}, {"beta", {}, {}}, {"gamma", {}, {}}}}),
                         [](const ::testing::TestParamInfo<ShapeCase>& param) { return param.param.name; });

// The totals row is known by its place at the end, not by its text: a table holding only alpha
// yields no series. A table without rows must also give an empty graph, although it has no last
// row to leave out.
TEST(GraphData, TotalsRowIsNeverDrawn)
{
    ReportTable table = sampleReport();
    table.rows.resize(1);  // "alpha" alone is the last row
    const GraphData graph = buildGraphData(table, {"T", GraphKind::VerticalBar, false, {}, {"Count"}, false});
    EXPECT_TRUE(graph.series.empty());
    EXPECT_TRUE(buildGraphData(ReportTable{}, {"T", GraphKind::Pie, false, {}, {"Count"}, false}).series.empty());
}

TEST(GraphData, ShortRowsReadAsZero)
{
    ReportTable table = sampleReport();
    // Only the label cell is left. The series must still hold one value per chosen column, or its
    // values would no longer line up with the labels.
    table.rows[0] = {"alpha"};
    const GraphData graph = buildGraphData(table, {"T", GraphKind::VerticalBar, false, {}, {"Count", "Bytes"}, false});
    // Stops the test here when there is no series, since the next line indexes the first one.
    ASSERT_FALSE(graph.series.empty());
    EXPECT_EQ(graph.series[0].values, (std::vector<double>{0, 0}));
}

// For pies, a space, the column heading, a space and a hyphen go in right after the title's first
// hyphen. "A-B-C" thus splits into "A-" and "B-C" and becomes "A- Count -B-C". A title without a
// hyphen, or a graph of another kind, keeps its title.
TEST(GraphData, PieTitleNamesTheColumn)
{
    struct Case {
        const char* title;
        GraphKind kind;
        const char* expected;
    };
    const Case cases[] = {
        {"Traps - Today", GraphKind::Pie, "Traps - Count - Today"},
        {"Traps - Today", GraphKind::Pie3D, "Traps - Count - Today"},
        {"A-B-C", GraphKind::Pie, "A- Count -B-C"},
        {"Traps today", GraphKind::Pie, "Traps today"},
        {"Traps - Today", GraphKind::VerticalBar, "Traps - Today"},
        {"Traps - Today", GraphKind::Web, "Traps - Today"},
    };
    for (const Case& c : cases) {
        const GraphData graph =
            buildGraphData(sampleReport(), {QString::fromLatin1(c.title), c.kind, false, {}, {"Count"}, false});
        EXPECT_EQ(graph.title, QString::fromLatin1(c.expected)) << c.title << " as " << static_cast<int>(c.kind);
    }
}

// Reading skips leading white space, takes one optional sign, then digits up to the first other
// character. In " - 4" a space follows the sign, so no digits are read and the result is 0.
// 4294967296 shows that values may exceed 32 bits, and twenty nines stop at the largest signed
// 64-bit integer.
TEST(GraphData, CellsReadAsLeadingIntegers)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"12", 12},
        {"12 pages", 12},
        {"  7", 7},
        {"\t+5x", 5},
        {"-3", -3},
        {"pages 12", 0},
        {"", 0},
        {"-", 0},
        {"+", 0},
        {"1.5", 1},
        {"007", 7},
        {" - 4", 0},
        {"1,000", 1},
        {"4294967296", 4294967296.0},
        {"99999999999999999999", 9223372036854775807.0},
    };
    for (const Case& c : cases) EXPECT_EQ(leadingInteger(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(GraphKinds, MenuOrderTypeNumbersAndColumnRules)
{
    // Listed in the order of the enum's values, so the index serves as kind, table position and
    // command offset at once. A kind added without a number here would get 0, which the check
    // after the loop requires to be refused, so the test would fail.
    const int numbers[kGraphKindCount] = {3, 37, 15, 2, 38, 16, 4, 13, 1, 9, 17, 10, 14, 18};
    for (int i = 0; i < kGraphKindCount; ++i) {
        const auto kind = static_cast<GraphKind>(i);
        EXPECT_EQ(graphTypeNumber(kind), numbers[i]);
        EXPECT_EQ(graphKindFromTypeNumber(numbers[i]), kind);
        EXPECT_EQ(graphKindFromCommand(kFirstGraphCommand + i), kind);
        EXPECT_FALSE(graphKindName(kind).isEmpty());
        EXPECT_EQ(isPieKind(kind), numbers[i] == 4 || numbers[i] == 13) << numbers[i];
        // Bars and pies need one column; line, Manhattan, ribbon, rooftop, strata and web two.
        const bool two = numbers[i] == 1 || numbers[i] == 9 || numbers[i] == 17 || numbers[i] == 10 ||
                         numbers[i] == 14 || numbers[i] == 18;
        EXPECT_EQ(minimumGraphColumns(kind), two ? 2 : 1) << numbers[i];
    }
    // Numbers in the gaps and just outside the used ones, such as 36 and 39 around 37 and 38. -3
    // makes sure the sign of a valid number is not ignored.
    for (const int other : {0, 5, 11, 19, 36, 39, -3}) EXPECT_FALSE(graphKindFromTypeNumber(other)) << other;
    // 599 and 614 must lie outside the run of commands the loop has just accepted.
    EXPECT_FALSE(graphKindFromCommand(599));
    EXPECT_FALSE(graphKindFromCommand(614));
    EXPECT_EQ(graphKindName(GraphKind::VerticalBar3D), QStringLiteral("Vertical Bar (3D)"));
}

// A pie draws each series' first item only: a graph of several becomes no pie.
TEST(GraphKinds, OnlyAGraphOfOneItemPerSeriesBecomesAPie)
{
    struct Case {
        const char* label;
        GraphKind kind;
        QStringList labels;
        bool allowed;
    };
    // A graph that is already a pie passes whatever its label count. The others need exactly one
    // label, so an empty list is refused just like a list of three.
    const Case cases[] = {
        {"bars of one column", GraphKind::VerticalBar, {"Count"}, true},
        {"bars of three columns", GraphKind::VerticalBar, {"Paper Out", "Link Down", "Cover Open"}, false},
        {"a line of two columns", GraphKind::Line, {"Count", "Bytes"}, false},
        {"a pie stays a pie", GraphKind::Pie, {"Count", "Bytes"}, true},
        {"a pie becomes the other pie", GraphKind::Pie3D, {"Count"}, true},
        {"no items at all", GraphKind::HorizontalBar, {}, false},
    };
    for (const Case& c : cases) {
        // Only kind and labels are set and the series stay empty, so the answer has to come from
        // those two.
        GraphData graph;
        graph.kind = c.kind;
        graph.labels = c.labels;
        EXPECT_EQ(canBecomePie(graph), c.allowed) << c.label;
    }
}

}  // namespace
}  // namespace vexmon
