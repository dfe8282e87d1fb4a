/*
 * Checks how graphs are saved and read back, with the status and message each failure brings.
 * Every kind goes out through saveGphFile and back through readGphFile, while the refusal table
 * works on text alone: it spoils what gphText makes of a sound graph and hands it to parseGphText.
 * The last tests put the obstacle in the file system. A refused text must leave the caller's graph
 * as it was, and a failed save the old file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/unwritable_folder.h"
#include "graphs/gph_file.h"

namespace vexmon {
namespace {

// The data strains the text form: quotes and non-ASCII letters, a negative, a fraction, a large
// number, one group without a colour and one of mixed case. The legend follows the parity of the
// kind's enum value, so a loop over the kinds stores it both shown and hidden.
GraphData sampleGraph(GraphKind kind)
{
    GraphData graph;
    graph.title = QStringLiteral("Traps - Count - Today \"quoted\" \u00e9");
    graph.kind = kind;
    graph.labels = {"10:00", "11:00", "12:00"};
    graph.series = {{"alpha", {3, 0, 1.5e12}, {}}, {"beta \u2013 b", {-4, 12, 0.25}, "#a0B1c2"}};
    graph.legendVisible = static_cast<int>(kind) % 2 == 0;
    return graph;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this function, not the calling test. The file closes on return, so
// the text is written out before the caller goes on.
void writeAll(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(GphFile, EveryKindRoundTrips)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < kGraphKindCount; ++i) {
        const GraphData graph = sampleGraph(static_cast<GraphKind>(i));
        const QString path = dir.filePath(QStringLiteral("graph%1.gph").arg(i));
        QString message;
        ASSERT_EQ(saveGphFile(path, graph, message), GphStatus::Ok) << message.toStdString();
        GraphData back;
        ASSERT_EQ(readGphFile(path, back, message), GphStatus::Ok) << message.toStdString();
        EXPECT_EQ(back, graph) << "kind " << i;
        EXPECT_TRUE(message.isEmpty());
    }
}

TEST(GphFile, StoresTheKindAsItsTypeNumber)
{
    GraphData back;
    QString message;
    QByteArray text = gphText(sampleGraph(GraphKind::Manhattan));
    EXPECT_TRUE(text.contains("\"kind\": 9")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"magic\": \"vexmon-graph\""));
    // replace() edits text in place and returns it, so the same file is parsed with only its
    // number changed from 9 to 18.
    ASSERT_EQ(parseGphText(text.replace("\"kind\": 9", "\"kind\": 18"), back, message), GphStatus::Ok);
    EXPECT_EQ(back.kind, GraphKind::Web);
}

struct RefusedCase {
    const char* name;
    QByteArray text;
    GphStatus status;
    const char* says;  // a piece of the message
};

class GphRefused : public ::testing::TestWithParam<RefusedCase> {};

// Replaces every occurrence of from. If there is none, the text stays sound, parses as Ok and
// fails the case's status check, so an edit that no longer matches is noticed.
QByteArray edited(const char* from, const char* to)
{
    return gphText(sampleGraph(GraphKind::Line)).replace(from, to);
}

TEST_P(GphRefused, LoadsNothingAndSaysWhy)
{
    const RefusedCase& c = GetParam();
    // Filled, and of another kind than the Line texts, so that a partial load would show.
    GraphData graph = sampleGraph(GraphKind::Pie);
    const GraphData before = graph;
    QString message;
    EXPECT_EQ(parseGphText(c.text, graph, message, QStringLiteral("t.gph")), c.status);
    EXPECT_EQ(graph, before);
    EXPECT_TRUE(message.contains(QLatin1String(c.says))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("t.gph"))) << message.toStdString();
}

// The edits start from the Line sample, whose kind is written as 1. "12," matches only the second
// group's middle value, as the label 12:00 has a colon there; without it -4 and 0.25 remain, hence
// 2 values for 3 labels. Messages count groups from 1, so a 7 put in front is group 1. The doubled
// backslash leaves a JSON escape that decodes to a line break after the colour. Case names become
// test names: unique, letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Cases, GphRefused,
    ::testing::Values(
        RefusedCase{"Empty", "", GphStatus::NotGraphFile, "not a Vexmon graph file"},
        RefusedCase{"Text", "Device\tCount\nalpha\t3\n", GphStatus::NotGraphFile, "not a Vexmon graph file"},
        RefusedCase{"OtherJson", R"({"magic": "something", "version": 1})", GphStatus::NotGraphFile,
                    "not a Vexmon graph file"},
        RefusedCase{"JsonArray", "[1, 2]", GphStatus::NotGraphFile, "not a Vexmon graph file"},
        RefusedCase{"CutShort", gphText(sampleGraph(GraphKind::Line)).left(120), GphStatus::Damaged, "damaged"},
        RefusedCase{"Newer", edited("\"version\": 1", "\"version\": 2"), GphStatus::NewerVersion, "newer version"},
        RefusedCase{"NoVersion", edited("\"version\": 1", "\"version\": \"1\""), GphStatus::Damaged, "version"},
        RefusedCase{"ZeroVersion", edited("\"version\": 1", "\"version\": 0"), GphStatus::Damaged, "version"},
        RefusedCase{"UnknownKind", edited("\"kind\": 1", "\"kind\": 5"), GphStatus::Damaged, "kind"},
        RefusedCase{"FractionKind", edited("\"kind\": 1", "\"kind\": 1.5"), GphStatus::Damaged, "kind"},
        RefusedCase{"NoTitle", edited("\"title\"", "\"name of it\""), GphStatus::Damaged, "title"},
        RefusedCase{"NoLegend", edited("\"legend\"", "\"key\""), GphStatus::Damaged, "legend"},
        RefusedCase{"LabelNotText", edited("\"11:00\"", "11"), GphStatus::Damaged, "label"},
        RefusedCase{"ValueNotNumber", edited("12,", "\"12\","), GphStatus::Damaged, "group 2"},
        RefusedCase{"ValueMissing", edited("12,", ""), GphStatus::Damaged, "2 values for 3 labels"},
        RefusedCase{"BadColour", edited("#a0B1c2", "red"), GphStatus::Damaged, "colour"},
        RefusedCase{"ColourWithALineBreak", edited("#a0B1c2", "#a0B1c2\\n"), GphStatus::Damaged, "colour"},
        RefusedCase{"GroupNotObject", edited("\"groups\": [", "\"groups\": [ 7,"), GphStatus::Damaged, "group 1"},
        RefusedCase{"NoGroups", edited("\"groups\"", "\"sets\""), GphStatus::Damaged, "groups"}),
    [](const ::testing::TestParamInfo<RefusedCase>& param) { return param.param.name; });

TEST(GphFile, MissingFileIsNamed)
{
    GraphData graph;
    QString message;
    EXPECT_EQ(readGphFile(QStringLiteral("/nonexistent/dir/g.gph"), graph, message), GphStatus::CannotOpen);
    EXPECT_TRUE(message.contains(QLatin1String("/nonexistent/dir/g.gph"))) << message.toStdString();
}

TEST(GphFile, SaveIntoAFolderThatCannotBeMadeFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeAll(dir.filePath(QStringLiteral("plain")), "a file, not a folder");
    const QString path = dir.filePath(QStringLiteral("plain/g.gph"));
    QString message;
    EXPECT_EQ(saveGphFile(path, sampleGraph(GraphKind::Line), message), GphStatus::CannotWrite);
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(GphFile, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("g.gph"));
    writeAll(path, "old contents");
    // A folder that cannot be written: the temporary file cannot be made.
    QString message;
    // Declared outside the block so that locked is gone before the checks read the folder and dir
    // removes it.
    GphStatus status = GphStatus::Ok;
    {
        const test::UnwritableFolder locked(dir.path());
        if (!locked.ready()) GTEST_SKIP() << locked.why();
        status = saveGphFile(path, sampleGraph(GraphKind::Pie), message);
    }
    EXPECT_EQ(status, GphStatus::CannotWrite);
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("old contents"));
}

}  // namespace
}  // namespace vexmon
