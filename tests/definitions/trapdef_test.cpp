#include <gtest/gtest.h>

#include <QSettings>

#include <algorithm>
#include <memory>

#include "base/profile_reader.h"
#include "definitions/definition_test_support.h"
#include "definitions/display_template.h"
#include "definitions/trapdef.h"
#include "definitions/trapenum.h"

namespace vexmon {
namespace {

using test::DefinitionFileTest;
using TrapDefTest = DefinitionFileTest;

const QString kReadErrorPrefix = QStringLiteral("Error reading event definition file (trapdef.ini)\nSection = ");
const QString kNoDefinitions =
    QStringLiteral("No event definitions loaded. Check the existence and format of the trapdef.ini file.\n"
                   "Error Codes: ( EV2112 )");

constexpr char kGoodSection[] =
    "[Good]\ncategory=Printer\ntrapoid=1.3.6.1.4.1.32473.0.1\ndisplay=Paper out on port %1\n";
constexpr char kLaterSection[] = "[Later]\ncategory=Printer\ntrapoid=1.3.6.1.4.1.32473.0.2\ndisplay=Toner low\n";

// Each broken section sits between a good one and a later one: the box names it
// and its error, the good one stays loaded, the later one is never read.
TEST_F(TrapDefTest, EveryDefinitionErrorIsReportedWithItsSectionAndStopsLoading)
{
    struct Case {
        const char* label;
        const char* section;
        const char* name;
        const char* errorText;
    };
    constexpr Case cases[] = {
        {"unknown key", "[Bad]\ncategory=P\ntrapoid=1.2\ndisplay=d\ncolour=red\n", "Bad",
         "Unrecognized key in event definition."},
        {"field. without a number", "[Bad]\ncategory=P\ntrapoid=1.2\ndisplay=d\nfield.=x\n", "Bad",
         "Unrecognized key in event definition."},
        {"empty key", "[Bad]\ncategory=P\n=value\n", "Bad", "Unrecognized key in event definition."},
        {"empty section", "[Empty Def]\n\n", "Empty Def", "Event definition section is empty."},
        {"bad severity", "[Bad]\ncategory=P\ntrapoid=1.2\ndisplay=d\nseverity = critical\n", "Bad",
         "Unrecognized severity in event definition."},
        {"no display", "[Bad]\ncategory=P\ntrapoid=1.2\n", "Bad",
         "Required parameters are missing from the event definition."},
        {"empty category", "[Bad]\ncategory=\ntrapoid=1.2\ndisplay=d\n", "Bad",
         "Required parameters are missing from the event definition."},
        {"quotes only trap OID", "[Bad]\ncategory=P\ntrapoid=\"\"\ndisplay=d\n", "Bad",
         "Required parameters are missing from the event definition."},
        {"only comments", "[Bad]\n;category=P\n", "Bad", "Required parameters are missing from the event definition."},
        {"enumeration with bad OID", "[1.3.6.1.x]\nOnline=1\n", "1.3.6.1.x", "Illegal OID in section name."},
        {"enumeration empty", "[1.3.6.1.4]\n", "1.3.6.1.4", "Event definition section is empty."},
        {"enumeration line without =", "[1.3.6.1.4]\nOnline=1\nOffline\n", "1.3.6.1.4",
         "Illegal line syntax in event definition."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_presenter.boxes.clear();
        const QString path = write("trapdef.ini", QByteArray(kGoodSection) + c.section + QByteArray(kLaterSection));
        CTrapDefArray defs;
        CTrapEnumArray enums;
        EXPECT_TRUE(defs.load(path, enums));
        ASSERT_EQ(m_presenter.boxes.size(), 1u);
        EXPECT_EQ(m_presenter.boxes[0].text,
                  kReadErrorPrefix + c.name + "\nError = " + QString::fromLatin1(c.errorText));
        EXPECT_EQ(m_presenter.boxes[0].title, "Vexmon Error");
        EXPECT_EQ(m_presenter.boxes[0].style, unsigned{MB_OK});
        ASSERT_EQ(defs.size(), 1);
        EXPECT_EQ(defs.at(0).name, "Good");
        EXPECT_EQ(enums.size(), 0);
    }
}

TEST_F(TrapDefTest, NoDefinitionGivesMessage2112)
{
    struct Case {
        const char* label;
        QByteArray content;  // empty: no file at all
    };
    const Case cases[] = {
        {"missing file", {}},
        {"only enumerations", "[1.3.6.1.4.1.32473.6.2.3.0]\nOnline=1\nOffline=2\n"},
        {"no sections", "; nothing here\nkey=value\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_presenter.boxes.clear();
        const QString path = c.content.isEmpty() ? missingPath() : write("trapdef.ini", c.content);
        CTrapDefArray defs;
        CTrapEnumArray enums;
        EXPECT_FALSE(defs.load(path, enums));
        ASSERT_EQ(m_presenter.boxes.size(), 1u);
        EXPECT_EQ(m_presenter.boxes[0].text, kNoDefinitions);
        EXPECT_EQ(m_presenter.boxes[0].title, "Vexmon Error");
        EXPECT_EQ(m_presenter.boxes[0].style, unsigned{MB_OK | MB_ICONERROR});
    }
}

TEST_F(TrapDefTest, FirstDefinitionFailingGivesBothMessages)
{
    CTrapDefArray defs;
    CTrapEnumArray enums;
    EXPECT_FALSE(defs.load(write("trapdef.ini", "[Bad]\nseverity=loud\n" + QByteArray(kGoodSection)), enums));
    ASSERT_EQ(m_presenter.boxes.size(), 2u);
    EXPECT_TRUE(m_presenter.boxes[0].text.startsWith(kReadErrorPrefix + "Bad\n"));
    EXPECT_EQ(m_presenter.boxes[1].text, kNoDefinitions);
}

TEST_F(TrapDefTest, DefinitionFields)
{
    ProfileReader file;
    ASSERT_TRUE(file.open(write("trapdef.ini", "[Paper Out]\n"
                                               "; the keys are compared in lower case\n"
                                               "CATEGORY = Printer\n"
                                               "Trap OID = 1.3.6.1.4.1.32473.0.1\n"
                                               "display = \"Paper out on port %1 (%2)\"\n"
                                               "display = \"Paper out on port %1\"\n"
                                               "Help = Load paper\n"
                                               "field.1 = Port\n"
                                               "Field.3x = Status\n"
                                               "field.abc = Zero\n"
                                               "field.99999999 = Far\n"
                                               "[Cut]\n"
                                               "category=P\n"
                                               "trap oid=1.2\n"
                                               "display=d\n"
                                               "this line ends the section\n"
                                               "help=never read\n"
                                               "colour=never read either\n")));
    CTrapDef def;
    ASSERT_EQ(def.load(file, "Paper Out"), 0);
    EXPECT_EQ(def.name, "Paper Out");
    EXPECT_EQ(def.category, "Printer");
    EXPECT_EQ(def.trapOid, "1.3.6.1.4.1.32473.0.1");
    EXPECT_EQ(def.display, "Paper out on port %1");  // quotes removed, the later line wins
    EXPECT_EQ(def.help, "Load paper");
    EXPECT_EQ(def.severity, SeverityInformational);
    EXPECT_EQ(def.severityText(), "Informational");
    EXPECT_EQ(def.fieldName(1), "Port");
    EXPECT_EQ(def.fieldName(3), "Status");
    EXPECT_EQ(def.fieldName(0), "Zero");
    EXPECT_EQ(def.fieldName(99999999), "Far");
    EXPECT_EQ(def.fieldName(2), "");
    EXPECT_EQ(def.fieldNumber("Status"), 3);
    EXPECT_EQ(def.fieldNumber("status"), -1);
    EXPECT_EQ(def.logFlagName(), "Printer-Paper Out-Log");
    EXPECT_EQ(def.displayFlagName(), "Printer-Paper Out-Display");
    EXPECT_EQ(def.reportFlagName(), "Printer-Paper Out-Report");

    CTrapDef cut;
    ASSERT_EQ(cut.load(file, "Cut"), 0);
    EXPECT_EQ(cut.help, "");
}

TEST_F(TrapDefTest, SeverityWords)
{
    struct Case {
        const char* word;
        int code;
        const char* text;
    };
    constexpr Case cases[] = {
        {"urgent", SeverityUrgent, "Urgent"},
        {"URGENT", SeverityUrgent, "Urgent"},
        {"WARN", SeverityWarning, "Warning"},
        {"Warning", SeverityWarning, "Warning"},
        {"info", SeverityInformational, "Informational"},
        {"Information", SeverityInformational, "Informational"},
        {"informational", SeverityInformational, "Informational"},
        {"\"Debug\"", SeverityDebug, "Debug"},
        {"critical", 2010, ""},
        {"warnings", 2010, ""},
        {"", 2010, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        ProfileReader file;
        ASSERT_TRUE(file.open(
            write("sev.ini", QByteArray("[E]\ncategory=C\ntrapoid=1.2\ndisplay=d\nseverity=") + c.word + "\n")));
        CTrapDef def;
        const int result = def.load(file, "E");
        if (c.code == 2010) {
            EXPECT_EQ(result, 2010);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(def.severity, c.code);
        EXPECT_EQ(def.severityText(), c.text);
    }
}

TEST_F(TrapDefTest, EnumerationsAndLabelLookup)
{
    CTrapDefArray defs;
    CTrapEnumArray enums;
    ASSERT_TRUE(
        defs.load(write("trapdef.ini", "[1.3.6.1.4.1.32473.6.2.3.0]\n"
                                       "Online = 1\n"
                                       "; comment\n"
                                       "Offline = 2\n"
                                       "\"Gone\" = 2\n"
                                       "Minus = -4\n"
                                       "\"Quoted\" = 7x\n"
                                       "[Status]\ncategory=C\ntrapoid=1.3.6.1.4.1.32473.0.3\ndisplay=Port is %1\n"),
                  enums));
    EXPECT_TRUE(m_presenter.boxes.empty());
    ASSERT_EQ(enums.size(), 1);
    EXPECT_EQ(enums.at(0).oid, "1.3.6.1.4.1.32473.6.2.3.0");
    EXPECT_EQ(enums.at(0).labels, (QStringList{"Online", "Offline", "\"Gone\"", "Minus", "\"Quoted\""}));
    EXPECT_EQ(enums.at(0).values, (QList<qint32>{1, 2, 2, -4, 7}));
    // A second enumeration of the same binding is consulted for values the first lacks.
    auto more = std::make_unique<CTrapEnum>();
    more->oid = "1.3.6.1.4.1.32473.6.2.3.0";
    more->labels = {"Paper Out", "Other Offline"};
    more->values = {3, 2};
    enums.append(std::move(more));

    struct Case {
        const char* oid;
        qint32 value;
        const char* label;  // nullptr: no label
    };
    constexpr Case cases[] = {
        {"1.3.6.1.4.1.32473.6.2.3.0", 2, "Offline"},  // first label of a repeated number
        {"1.3.6.1.4.1.32473.6.2.3.0", -4, "Minus"},
        {"1.3.6.1.4.1.32473.6.2.3.0", 3, "Paper Out"},   // from the later enumeration of that OID
        {"1.3.6.1.4.1.32473.6.2.3.0", 7, "\"Quoted\""},  // quotes kept, leading digits read
        {"1.3.6.1.4.1.32473.6.2.3.0", 9, nullptr},
        {"1.3.6.1.4.1.32473.6.2.3", 2, nullptr},  // the instance is part of the OID
        {".1.3.6.1.4.1.32473.6.2.3.0", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 = %2").arg(c.oid).arg(c.value).toStdString());
        QString label = QStringLiteral("unchanged");
        EXPECT_EQ(enums.findLabel(QString::fromLatin1(c.oid), c.value, label), c.label != nullptr);
        EXPECT_EQ(label, c.label ? QString::fromLatin1(c.label) : QStringLiteral("unchanged"));
    }
}

TEST_F(TrapDefTest, LookupGivesTheFirstDefinitionInFileOrder)
{
    CTrapDefArray defs;
    CTrapEnumArray enums;
    ASSERT_TRUE(defs.load(write("trapdef.ini", "[First]\ncategory=C\ntrapoid=1.3.6.1.6.3.1.1.5.3\ndisplay=a\n"
                                               "[Other]\ncategory=C\ntrapoid=1.3.6.1.6.3.1.1.5.4\ndisplay=b\n"
                                               "[Second]\ncategory=C\ntrapoid=1.3.6.1.6.3.1.1.5.3\ndisplay=c\n"),
                          enums));
    ASSERT_EQ(defs.size(), 3);
    struct Case {
        const char* oid;
        const char* name;
    };
    constexpr Case cases[] = {
        {"1.3.6.1.6.3.1.1.5.3", "First"}, {"1.3.6.1.6.3.1.1.5.4", "Other"},  {"1.3.6.1.6.3.1.1.5.30", nullptr},
        {"1.3.6.1.6.3.1.1.5", nullptr},   {" 1.3.6.1.6.3.1.1.5.3", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oid);
        const CTrapDef* found = defs.findByTrapOid(QString::fromLatin1(c.oid));
        if (!c.name) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->name, c.name);
    }

    // Reloading starts afresh: the index forgets the old definitions.
    ASSERT_TRUE(defs.load(write("trapdef2.ini", "[Only]\ncategory=C\ntrapoid=1.9\ndisplay=d\n"), enums));
    EXPECT_EQ(defs.findByTrapOid("1.3.6.1.6.3.1.1.5.3"), nullptr);
    ASSERT_NE(defs.findByTrapOid("1.9"), nullptr);
}

TEST_F(TrapDefTest, FlagsSaveAndLoadInSectionTraps)
{
    const QString path =
        write("trapdef.ini", "[Paper Out]\ncategory=Printer\ntrapoid=1.3.6.1.4.1.32473.0.1\ndisplay=d\n"
                             "[Toner Low]\ncategory=Printer\ntrapoid=1.3.6.1.4.1.32473.0.2\ndisplay=d\n");
    CTrapEnumArray enums;
    CTrapDefArray saved;
    ASSERT_TRUE(saved.load(path, enums));
    {
        auto store = openSettingsStore();
        saved.loadFlags(*store);  // a fresh store: every flag 1
        for (int i = 0; i < saved.size(); ++i) {
            EXPECT_EQ(saved.at(i).logFlag, 1);
            EXPECT_EQ(saved.at(i).displayFlag, 1);
            EXPECT_EQ(saved.at(i).reportFlag, 1);
        }
        saved.at(0).logFlag = 0;
        saved.at(0).reportFlag = 0;
        saved.at(1).displayFlag = 0;
        saved.saveFlags(*store);
        store->sync();
    }

    QSettings file(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.value("Traps/Printer-Paper Out-Log").toInt(), 0);
    EXPECT_EQ(file.value("Traps/Printer-Paper Out-Display").toInt(), 1);
    EXPECT_EQ(file.value("Traps/Printer-Toner Low-Display").toInt(), 0);
    file.setValue("Traps/Printer-Toner Low-Report", "not a number");
    file.sync();

    CTrapDefArray loaded;
    ASSERT_TRUE(loaded.load(path, enums));
    auto store = openSettingsStore();
    loaded.loadFlags(*store);
    struct Expected {
        int log, display, report;
    };
    constexpr Expected expected[] = {{0, 1, 0}, {1, 0, 1}};
    for (int i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE(loaded.at(i).name.toStdString());
        EXPECT_EQ(loaded.at(i).logFlag, expected[i].log);
        EXPECT_EQ(loaded.at(i).displayFlag, expected[i].display);
        EXPECT_EQ(loaded.at(i).reportFlag, expected[i].report);
    }
}

TEST_F(TrapDefTest, BrokenFilesDoNotCrash)
{
    struct Case {
        const char* label;
        QByteArray content;
        int definitions;
        size_t boxes;
    };
    const QByteArray good(kGoodSection);
    const QByteArray longLine(100000, 'y');
    const Case cases[] = {
        // The NUL ends the display text; what follows is a line without "=", which
        // ends the section silently.
        {"NUL bytes in a value", test::bytes("[A]\ncategory=C\ntrapoid=1.2\ndisplay=Paper\0junk\nhelp=h\n"), 1, 0},
        {"NUL bytes only", QByteArray(64, '\0'), 0, 1},
        {"100,000-character display", "[A]\ncategory=C\ntrapoid=1.2\ndisplay=" + longLine + "\n", 1, 0},
        // The name does not fit the section list: it and every later name are not read.
        {"100,000-character section name", good + "[" + longLine + "]\n" + kLaterSection, 1, 0},
        // Cut by the section buffer the line has no "=" left, so the section lacks its keys.
        {"100,000-character key", good + "[A]\n" + longLine + "=1\n", 1, 1},
        {"binary garbage", test::bytes("\xff\xfe[\x80]\n=\n[[[]]]\n===\n"), 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_presenter.boxes.clear();
        CTrapDefArray defs;
        CTrapEnumArray enums;
        EXPECT_EQ(defs.load(write("trapdef.ini", c.content), enums), c.definitions > 0);
        EXPECT_EQ(defs.size(), c.definitions);
        EXPECT_EQ(m_presenter.boxes.size(), c.boxes);
    }
    CTrapDefArray defs;
    CTrapEnumArray enums;
    ASSERT_TRUE(defs.load(write("trapdef.ini", cases[0].content), enums));
    EXPECT_EQ(defs.at(0).display, "Paper");
    EXPECT_EQ(defs.at(0).help, "");
    ASSERT_TRUE(defs.load(write("trapdef.ini", cases[2].content), enums));
    // The buffer holds "category=C\0trapoid=1.2\0display=...\0\0".
    EXPECT_EQ(defs.at(0).display.size(), ProfileReader::kBufferSize - 11 - 12 - 8 - 2);
}

// The user's trapdef.ini is read over the shipped one: a section of a shipped
// name replaces it where it stood, others are added, and enumerations alike.
TEST_F(TrapDefTest, UserDefinitionsOverlayTheShippedOnes)
{
    const QString shipped = write("shipped.ini", QByteArray(kGoodSection) + kLaterSection +
                                                     "[1.3.6.1.4.1.32473.5.1]\nOnline=1\nOffline=2\n");
    struct Case {
        const char* label;
        QByteArray user;  // empty: no user file at all
        QStringList names;
        QStringList displays;
        const char* label1;  // the word for value 1 of the enumeration
        size_t boxes;
    };
    const Case cases[] = {
        {"no user file", {}, {"Good", "Later"}, {"Paper out on port %1", "Toner low"}, "Online", 0},
        {"same name, other case, replaces in place",
         "[good]\ncategory=Mine\ntrapoid=1.3.6.1.4.1.32473.0.7\ndisplay=My paper out\n",
         {"good", "Later"},
         {"My paper out", "Toner low"},
         "Online",
         0},
        {"a new section is added",
         "[Mine]\ncategory=Mine\ntrapoid=1.3.6.1.4.1.32473.0.7\ndisplay=Mine\n",
         {"Good", "Later", "Mine"},
         {"Paper out on port %1", "Toner low", "Mine"},
         "Online",
         0},
        {"an enumeration of the same OID replaces the shipped one",
         "[1.3.6.1.4.1.32473.5.1]\nBereit=1\n",
         {"Good", "Later"},
         {"Paper out on port %1", "Toner low"},
         "Bereit",
         0},
        {"a broken user section is reported; the shipped and the earlier user ones stay",
         "[Mine]\ncategory=Mine\ntrapoid=1.3.6.1.4.1.32473.0.7\ndisplay=Mine\n"
         "[Later]\ncategory=Mine\ntrapoid=1.9\nseverity=loud\ndisplay=x\n"
         "[After]\ncategory=Mine\ntrapoid=1.3.6.1.4.1.32473.0.8\ndisplay=After\n",
         {"Good", "Later", "Mine"},
         {"Paper out on port %1", "Toner low", "Mine"},
         "Online",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_presenter.boxes.clear();
        const QString user = c.user.isEmpty() ? missingPath() : write("user.ini", c.user);
        CTrapDefArray defs;
        CTrapEnumArray enums;
        ASSERT_TRUE(defs.load(shipped, user, enums));
        QStringList names;
        QStringList displays;
        for (int i = 0; i < defs.size(); ++i) {
            names.append(defs.at(i).name);
            displays.append(defs.at(i).display);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(displays, c.displays);
        // The trap OID index follows a replacement: the old OID no longer answers.
        for (int i = 0; i < defs.size(); ++i) EXPECT_EQ(defs.findByTrapOid(defs.at(i).trapOid), &defs.at(i));
        if (names.contains("good")) {
            EXPECT_EQ(defs.findByTrapOid("1.3.6.1.4.1.32473.0.1"), nullptr);
        }
        QString word;
        ASSERT_TRUE(enums.findLabel("1.3.6.1.4.1.32473.5.1", 1, word));
        EXPECT_EQ(word, c.label1);
        EXPECT_EQ(enums.size(), 1);
        ASSERT_EQ(m_presenter.boxes.size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(m_presenter.boxes[0].text, kReadErrorPrefix +
                                                     "Later\nError = Unrecognized severity in event definition.\n"
                                                     "File = " +
                                                     user);
        }
    }
}

// A user file whose definitions all fail still leaves the shipped ones; only
// with no definition anywhere does loading fail.
TEST_F(TrapDefTest, UserFileAloneOrBrokenAgainstShippedOnes)
{
    CTrapDefArray defs;
    CTrapEnumArray enums;
    const QString broken = write("user.ini", "[Bad]\nseverity=loud\n");
    ASSERT_TRUE(defs.load(write("shipped.ini", kGoodSection), broken, enums));
    EXPECT_EQ(defs.size(), 1);
    ASSERT_EQ(m_presenter.boxes.size(), 1u);

    m_presenter.boxes.clear();
    ASSERT_TRUE(defs.load(missingPath(), write("user.ini", kLaterSection), enums));
    ASSERT_EQ(defs.size(), 1);
    EXPECT_EQ(defs.at(0).name, "Later");
    EXPECT_TRUE(m_presenter.boxes.empty());

    // One file named twice (--data-dir) is read once.
    const QString both = write("trapdef.ini", kGoodSection);
    ASSERT_TRUE(defs.load(both, both, enums));
    EXPECT_EQ(defs.size(), 1);
}

// The sample file shipped with the program loads silently and answers for the
// standard and the example enterprise's traps.
TEST_F(TrapDefTest, SampleFileLoadsWithoutMessages)
{
    CTrapDefArray defs;
    CTrapEnumArray enums;
    ASSERT_TRUE(defs.load(QStringLiteral(VEXMON_SOURCE_DATA_DIR "/trapdef.ini"), enums));
    EXPECT_TRUE(m_presenter.boxes.empty());
    EXPECT_EQ(defs.size(), 13);
    EXPECT_EQ(enums.size(), 4);

    struct Case {
        const char* oid;
        const char* name;
        int severity;
    };
    constexpr Case cases[] = {
        {"1.3.6.1.6.3.1.1.5.1", "Cold Start", SeverityInformational},
        {"1.3.6.1.6.3.1.1.5.3", "Link Down", SeverityWarning},
        {"1.3.6.1.6.3.1.1.5.6", "EGP Neighbor Loss", SeverityWarning},
        {"1.3.6.1.2.1.43.18.2.0.1", "Printer Alert", SeverityWarning},
        {"1.3.6.1.4.1.32473.0.1", "Paper Out", SeverityUrgent},
        {"1.3.6.1.4.1.32473.0.2", "Toner Low", SeverityWarning},
        {"1.3.6.1.4.1.32473.0.3", "Printer Offline", SeverityUrgent},
        {"1.3.6.1.4.1.32473.0.4", "Cover Open", SeverityUrgent},
        {"1.3.6.1.4.1.32473.99.0.1", "Trap Storm", SeverityWarning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oid);
        const CTrapDef* def = defs.findByTrapOid(QString::fromLatin1(c.oid));
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->name, c.name);
        EXPECT_EQ(def->severity, c.severity);
    }
    EXPECT_EQ(defs.findByTrapOid("1.3.6.1.4.1.32473.0.1")->fieldNumber("Port"), 1);
}

}  // namespace
}  // namespace vexmon
