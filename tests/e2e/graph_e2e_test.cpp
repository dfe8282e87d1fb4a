// `vexmon graph` as a child process: saved reports and .gph files in, pictures
// and graph files out, offscreen; bad requests end with a message and a status.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "e2e/vexmon_process.h"

namespace vexmon::test {
namespace {

// Each test writes small reports into a temporary folder, runs the program to its end through
// graph(), and judges the run by its exit status, its error text and the files it leaves. The test
// framework builds a new fixture, and so a new folder, for each test, so nothing carries over
// between tests. Within a test the order of runs matters, because later runs read graph files that
// earlier ones saved. kBound limits the wait for one run, not for a whole test.
constexpr milliseconds kBound{60000};

// Three data rows between a header and a totals row. The cell "7 traps" counts as 7 in its total:
// 12 + 7 + 1 = 20. Tests rely on these names and on Paper Out being the first value column.
constexpr char kTabReport[] = "Device\tPaper Out\tLink Down\tCover Open\n"
                              "printer-a\t12\t3\t4\n"
                              "printer-b\t7 traps\t9\t0\n"
                              "printer-c\t1\t2\t8\n"
                              "Totals\t20\t14\t12\n";
// The quoted, comma-separated form, with totals that add up: 5 + 8 = 13 and 300 + 120 = 420.
constexpr char kCommaReport[] = "\"Hour\",\"Count\",\"Bytes\"\n"
                                "\"10:00\",\"5\",\"300\"\n"
                                "\"11:00\",\"8\",\"120\"\n"
                                "\"Totals\",\"13\",\"420\"\n";

class GraphCommandTest : public ::testing::Test {
protected:
    // A fatal failure here, also one inside write(), keeps the test body from running without its
    // input files.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        write("traps.txt", kTabReport);
        write("hours.txt", kCommaReport);
    }

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    std::string file(const char* name) const { return path(name).toStdString(); }

    // A failed open returns from this helper only, so a test body calling it runs on with the
    // failure recorded. The file is closed when the helper returns, which puts the whole text on
    // disk before a child process reads it.
    void write(const char* name, const QByteArray& text) const
    {
        QFile out(path(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }

    // A file that cannot be opened reads as empty. A check that some text is absent would then
    // pass by itself, so tests pair it with a status check and with text that must be present.
    QByteArray read(const char* name) const
    {
        QFile in(path(name));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    struct Run {
        int status;
        std::string error;
    };

    // The list is taken by value so that the subcommand can be put in front: {IN, OUT} runs as
    // "graph IN OUT". The error text is collected only after the wait for the end.
    static Run graph(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "graph");
        // No display: the command draws offscreen of its own accord.
        VexmonProcess program(arguments, {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
        const int status = program.finish(kBound);
        return {status, program.error()};
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(GraphCommandTest, TabReportToPng)
{
    const Run run = graph({file("traps.txt"), file("traps.png")});
    ASSERT_EQ(run.status, 0) << run.error;
    EXPECT_EQ(run.error.find("vexmon:"), std::string::npos) << run.error;
    const QImage image(path("traps.png"));
    EXPECT_EQ(image.size(), QSize(1024, 768));
    EXPECT_GT(read("traps.png").size(), 10000);
    // Drawn, not blank: the first group's colour covers part of the picture.
    int coloured = 0;
    // Every second pixel in both directions gives 512 x 384 = 196608 samples. Only an exact colour
    // match adds one, so blended edge pixels do not count.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) coloured += image.pixelColor(x, y) == QColor(0x1f, 0x77, 0xb4);
    }
    EXPECT_GT(coloured, 1000);
}

TEST_F(GraphCommandTest, CommaReportToSvgNamesSeriesAndLabels)
{
    const Run run = graph({"--kind", "1", "--size", "800x500", file("hours.txt"), file("hours.svg")});
    ASSERT_EQ(run.status, 0) << run.error;
    const QByteArray svg = read("hours.svg");
    EXPECT_GT(svg.size(), 5000);
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 800 500\"")) << svg.left(400).toStdString();
    // A report read from a file is not keyed by time: one line per row, the columns as labels.
    for (const char* text : {"hours.txt", "10:00", "11:00", "Count", "Bytes"}) EXPECT_TRUE(svg.contains(text)) << text;
    // The totals row must not be drawn as a series. The angle brackets limit the match to the full
    // text of an element.
    EXPECT_FALSE(svg.contains(">Totals<"));
}

TEST_F(GraphCommandTest, ChosenRowsAndColumns)
{
    // The space after the comma in the column list is accepted. Rows count from 1 below the
    // header, so "1,3" keeps printer-a and printer-c and drops printer-b.
    const Run run = graph(
        {"--kind", "38", "--columns", "Link Down, Cover Open", "--rows", "1,3", file("traps.txt"), file("r.svg")});
    ASSERT_EQ(run.status, 0) << run.error;
    const QByteArray svg = read("r.svg");
    for (const char* text : {"printer-a", "printer-c", "Link Down", "Cover Open"})
        EXPECT_TRUE(svg.contains(text)) << text;
    EXPECT_FALSE(svg.contains("printer-b"));
    EXPECT_FALSE(svg.contains("Paper Out"));
}

TEST_F(GraphCommandTest, GraphFileRoundTripThroughTheCommand)
{
    ASSERT_EQ(graph({"--kind", "4", file("traps.txt"), file("pie.gph")}).status, 0);
    const QByteArray gph = read("pie.gph");
    EXPECT_TRUE(gph.contains("\"magic\": \"vexmon-graph\"")) << gph.toStdString();
    // The pie draws the first column; no hyphen in the title, so the title stays.
    EXPECT_TRUE(gph.contains("\"title\": \"traps.txt\"")) << gph.toStdString();
    EXPECT_TRUE(gph.contains("\"Paper Out\"")) << gph.toStdString();
    EXPECT_FALSE(gph.contains("\"Link Down\"")) << gph.toStdString();

    // The report is not named again, so printer-b can reach the picture only through the data
    // saved in pie.gph.
    const Run svg = graph({file("pie.gph"), file("pie.svg")});
    ASSERT_EQ(svg.status, 0) << svg.error;
    EXPECT_TRUE(read("pie.svg").contains("printer-b"));
    // Another kind for the same data, saved again.
    ASSERT_EQ(graph({"--kind", "13", file("pie.gph"), file("pie3d.gph")}).status, 0);
    // Kind 13 takes a single column and is accepted because pie.gph kept only one; the same kind
    // is refused for the three columns of bars.gph below.
    EXPECT_TRUE(read("pie3d.gph").contains("\"kind\": 13"));
}

TEST_F(GraphCommandTest, EveryKindRendersAPicture)
{
    for (const int kind : {3, 37, 15, 2, 38, 16, 4, 13, 1, 9, 17, 10, 14, 18}) {
        const Run run = graph({"--kind", std::to_string(kind), "--size", "400x300", file("traps.txt"), file("k.png")});
        // This must stop the test: k.png is reused for each kind, so after a failed run the
        // previous picture would still be there to satisfy the checks below.
        ASSERT_EQ(run.status, 0) << kind << ": " << run.error;
        const QImage image(path("k.png"));
        EXPECT_EQ(image.size(), QSize(400, 300)) << kind;
        EXPECT_GT(read("k.png").size(), 3000) << kind;
    }
}

TEST_F(GraphCommandTest, BadRequestsAreRefused)
{
    write("one.txt", "Device\tCount\nprinter-a\t3\nTotals\t3\n");
    write("empty.txt", "");
    // Valid JSON with the right magic and version, but the title is a number, which is reported as
    // having no title.
    write("bad.gph", "{\n    \"magic\": \"vexmon-graph\",\n    \"version\": 1,\n    \"title\": 3\n}\n");
    write("newer.gph", "{\"magic\": \"vexmon-graph\", \"version\": 9}");
    // Bars of three columns: as a pie it would draw the first one only.
    ASSERT_EQ(graph({file("traps.txt"), file("bars.gph")}).status, 0);
    // The message need only be part of the error text. Status 2 goes with a request that cannot be
    // met, 1 with a file that cannot be read, understood or written.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // Row 4 is out of range although four lines follow the header, because the totals line is not
    // a row. Choosing rows from bad.gph gives 2, not 1: the unsuitable option is reported rather
    // than the damage.
    const std::vector<Case> cases = {
        {{"--kind", "5", file("traps.txt"), file("o.png")}, 2, "there is no graph kind 5"},
        {{"--kind", "pie", file("traps.txt"), file("o.png")}, 2, "--kind needs a graph type number"},
        {{"--columns", "Toner", file("traps.txt"), file("o.png")}, 2, "has no value column 'Toner'"},
        {{"--rows", "4", file("traps.txt"), file("o.png")}, 2, "has no row 4; its rows are 1 to 3"},
        {{"--rows", "0", file("traps.txt"), file("o.png")}, 2, "has no row 0"},
        {{"--rows", "one", file("traps.txt"), file("o.png")}, 2, "--rows needs row numbers"},
        {{"--kind", "4", "--columns", "Paper Out,Link Down", file("traps.txt"), file("o.png")},
         2,
         "Only one data column can be selected"},
        {{"--kind", "17", file("one.txt"), file("o.png")}, 2, "At least two data columns must be selected"},
        {{"--kind", "4", file("bars.gph"), file("o.png")},
         2,
         "bars.gph: Only one data column can be selected for this report type. The graph has 3 items in each "
         "series: Paper Out, Link Down, Cover Open."},
        {{"--kind", "13", file("bars.gph"), file("o.gph")}, 2, "Only one data column can be selected"},
        {{file("traps.txt"), file("o.bmp")}, 2, "written as .png, .svg or .gph"},
        {{file("traps.txt")}, 2, "graph needs IN and OUT"},
        {{"--size", "10x10", file("traps.txt"), file("o.png")}, 2, "--size needs"},
        {{"--rows", "1", file("bad.gph"), file("o.png")}, 2, "not from a graph file"},
        {{file("missing.txt"), file("o.png")}, 1, "Unable to open the report file."},
        {{file("empty.txt"), file("o.png")}, 1, "The report file is not formatted correctly."},
        {{file("bad.gph"), file("o.png")}, 1, "is damaged and cannot be opened (it has no title)"},
        {{file("newer.gph"), file("o.png")}, 1, "newer version of Vexmon"},
        {{file("hours.txt"), file("traps.txt")}, 2, "written as .png, .svg or .gph"},
        {{file("traps.txt"), (path("nowhere") + "/o.png").toStdString()}, 1, "Unable to write the graph"},
    };
    for (const Case& c : cases) {
        const Run run = graph(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.message << ": " << run.error;
        EXPECT_NE(run.error.find(c.message), std::string::npos) << run.error;
    }
    // Checked once after the loop, since the cases share these output names: a refused request
    // must not leave a picture or graph file behind.
    EXPECT_FALSE(QFile::exists(path("o.png")));
    EXPECT_FALSE(QFile::exists(path("o.gph")));
    // The report named as OUT was not touched.
    EXPECT_EQ(read("traps.txt"), QByteArray(kTabReport));
}

}  // namespace
}  // namespace vexmon::test
