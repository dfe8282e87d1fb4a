#include <gtest/gtest.h>

#include "base/profile_reader.h"
#include "definitions/definition_test_support.h"
#include "definitions/reportdef.h"

namespace vexmon {
namespace {

using test::DefinitionFileTest;
using ReportDefTest = DefinitionFileTest;

const QString kNoReports =
    QStringLiteral("No report definitions loaded. Check the existence and format of the rptdef.ini file.\n"
                   "Error Codes: ( EV2109 )");
const QString kTooManyReports =
    QStringLiteral("The maximum number of report definitions has been exceeded. The report definition file can "
                   "contain up to 50 reports. \nError Codes: ( EV2602 )");

QString readError(const QString& section, const QString& error)
{
    return QStringLiteral("Error reading report definition file (rptdef.ini)\nSection = ") + section +
           QStringLiteral("\nError = ") + error;
}

TEST_F(ReportDefTest, ParseOneSection)
{
    struct Case {
        const char* label;
        const char* body;  // the lines of section [R]
        int result;
        QStringList events;
        QStringList columns;
        const char* key;
    };
    const Case cases[] = {
        {"key in capitals with blanks", "KEY = <EventName>, Event\n", 0, {}, {}, "<EventName>, Event"},
        {"quoted value loses its quotes only",
         "key = \" <DeviceName>, Device \"\n",
         0,
         {},
         {},
         " <DeviceName>, Device "},
        {"events and columns in order, case kept",
         "Event = Paper Out\ncolumn=<EventCount>, Count\nkey=<DateTime>, Day, day\nEVENT=toner low\n"
         "Column = Port, Port, 10\n",
         0,
         {"Paper Out", "toner low"},
         {"<EventCount>, Count", "Port, Port, 10"},
         "<DateTime>, Day, day"},
        {"comment between keys", "event=A\n; key=ignored\nkey=<EventName>\n", 0, {"A"}, {}, "<EventName>"},
        {"line without = ends the section", "event=A\nthat is all\nkey=<EventName>\n", 2054, {"A"}, {}, ""},
        {"no key", "column=<EventCount>\n", 2054, {}, {"<EventCount>"}, ""},
        {"empty key", "key=\n", 2054, {}, {}, ""},
        {"empty quoted key", "key=\"\"\n", 2054, {}, {}, ""},
        {"two keys", "key=<EventName>\nkey=<DeviceName>\n", 2055, {}, {}, "<EventName>"},
        {"empty then second key", "key=\nkey=<DeviceName>\n", 2055, {}, {}, ""},
        {"unknown key", "key=<EventName>\nrow=x\n", 2051, {}, {}, "<EventName>"},
        {"empty section", "", 2052, {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProfileReader file;
        ASSERT_TRUE(file.open(write("rptdef.ini", QByteArray("[R]\n") + c.body + "[Next]\nkey=x\n")));
        CReportDef def;
        EXPECT_EQ(def.parse(file, "R"), c.result);
        EXPECT_EQ(def.name, "R");
        EXPECT_EQ(def.events, c.events);
        EXPECT_EQ(def.columns, c.columns);
        EXPECT_EQ(def.key, QString::fromLatin1(c.key));
    }
}

TEST(ReportSpecTest, SplitsNameLabelAndThirdPart)
{
    struct Case {
        const char* spec;
        const char* name;
        const char* label;
        const char* extra;
    };
    constexpr Case cases[] = {
        {"<EventName>", "<EventName>", "<EventName>", ""},
        {" <DeviceName> , Device ", "<DeviceName>", "Device", ""},
        {"<DateTime>, Hour, hour", "<DateTime>", "Hour", "HOUR"},
        {"Pages, Pages (k), 1000, extra, more", "Pages", "Pages (k)", "1000, EXTRA, MORE"},
        {"Port,,", "Port", "", ""},
        {"Port,", "Port", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        const ReportSpec spec = parseReportSpec(QString::fromLatin1(c.spec));
        EXPECT_EQ(spec.name, c.name);
        EXPECT_EQ(spec.label, c.label);
        EXPECT_EQ(spec.extra, c.extra);
    }
}

QByteArray reportSections(int count)
{
    QByteArray content;
    for (int i = 1; i <= count; ++i) content += "[Report " + QByteArray::number(i) + "]\nkey=<EventName>\n";
    return content;
}

TEST_F(ReportDefTest, Loading)
{
    struct Case {
        const char* label;
        QByteArray content;  // empty: no file
        bool result;
        int reports;
        QStringList boxes;
    };
    const Case cases[] = {
        {"50 reports", reportSections(50), true, 50, {}},
        {"51 reports", reportSections(51), true, 50, {kTooManyReports}},
        {"51st report broken", reportSections(50) + "[Broken]\nrow=1\n", true, 50, {kTooManyReports}},
        {"50th report broken",
         reportSections(49) + "[Broken]\nrow=1\n[After]\nkey=x\n",
         true,
         49,
         {readError("Broken", "Unrecognized key in report definition.")}},
        {"second key stops loading",
         "[A]\nkey=x\n[Twice]\nkey=x\nkey=y\n[C]\nkey=z\n",
         true,
         1,
         {readError("Twice", "Report key already defined. Only one report key is allowed for each report.")}},
        {"first section empty",
         "[Empty]\n[B]\nkey=x\n",
         false,
         0,
         {readError("Empty", "Report definition section empty."), kNoReports}},
        {"first section without key",
         "[NoKey]\ncolumn=<EventCount>\n",
         false,
         0,
         {readError("NoKey", "Required parameters are missing from the event definition. Check that the key "
                             "value/pair exists."),
          kNoReports}},
        {"no sections", "; nothing\n", false, 0, {kNoReports}},
        {"missing file", {}, false, 0, {kNoReports}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_presenter.boxes.clear();
        const QString path = c.content.isEmpty() ? missingPath() : write("rptdef.ini", c.content);
        CReportDefArray reports;
        EXPECT_EQ(reports.load(path), c.result);
        EXPECT_EQ(reports.size(), c.reports);
        QStringList shown;
        for (const test::ShownBox& box : m_presenter.boxes) shown.append(box.text);
        EXPECT_EQ(shown, c.boxes);
    }
}

TEST_F(ReportDefTest, MessageBoxStyles)
{
    struct Case {
        QByteArray content;
        unsigned style;
    };
    const Case cases[] = {
        {reportSections(51), MB_OK | MB_ICONWARNING},
        {"[A]\nkey=x\n[B]\nrow=1\n", MB_OK},
        {"; none\n", MB_OK | MB_ICONERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.left(20).toStdString());
        m_presenter.boxes.clear();
        CReportDefArray reports;
        reports.load(write("rptdef.ini", c.content));
        ASSERT_EQ(m_presenter.boxes.size(), 1u);
        EXPECT_EQ(m_presenter.boxes[0].style, c.style);
        EXPECT_EQ(m_presenter.boxes[0].title, "Vexmon Error");
    }
}

TEST_F(ReportDefTest, SampleFileLoadsWithoutMessages)
{
    CReportDefArray reports;
    ASSERT_TRUE(reports.load(QStringLiteral(VEXMON_SOURCE_DATA_DIR "/rptdef.ini")));
    EXPECT_TRUE(m_presenter.boxes.empty());
    QStringList names;
    for (int i = 0; i < reports.size(); ++i) names.append(reports.at(i).name);
    EXPECT_EQ(names, (QStringList{"Events by Name", "Events by Device", "Events by Day", "Events by Hour",
                                  "Print Server Problems by Port"}));
    const ReportSpec byDay = parseReportSpec(reports.at(2).key);
    EXPECT_EQ(byDay.name, "<DateTime>");
    EXPECT_EQ(byDay.extra, "DAY");
    const ReportSpec byPort = parseReportSpec(reports.at(4).key);
    EXPECT_EQ(byPort.name, "Port");
    EXPECT_EQ(reports.at(4).events.size(), 4);
}

}  // namespace
}  // namespace vexmon
