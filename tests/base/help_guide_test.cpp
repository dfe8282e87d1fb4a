// Where Help finds the user guide and which topic it opens: the anchors the
// guide's links use, the window table's fallbacks, the places searched in
// their order and the message when the guide is nowhere.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/core_application.h"
#include "base/help_guide.h"
#include "base/string_table.h"

namespace vexmon {
namespace {

// Titles go through withoutMnemonics before guideAnchor, so both spellings of a title, "Date &
// Time" and the escaped "Date && Time", reach the one anchor.
TEST(HelpGuideTest, AnchorsAndTitlesAreFormedAsTheGuidesLinksWriteThem)
{
    // An "&" before a letter is dropped, "&&" becomes one "&", and an "&" before a space or at the
    // end stays. The anchor is then lower case, loses punctuation other than hyphens, and turns
    // each space into a hyphen without merging them: "Date & Time" loses its "&", and the two
    // spaces left give "date--time".
    const struct {
        const char* text;
        const char* anchor;
        const char* plain;
    } cases[] = {
        {"Date & Time", "date--time", "Date & Time"},
        {"Date && Time", "date--time", "Date & Time"},
        {"Log Filter - Devices", "log-filter---devices", "Log Filter - Devices"},
        {"Add/Update Device", "addupdate-device", "Add/Update Device"},
        {"&Help", "help", "Help"},
        {"SNMPv2c and IPv6", "snmpv2c-and-ipv6", "SNMPv2c and IPv6"},
        {"rptdef.ini", "rptdefini", "rptdef.ini"},
        {"Trailing &", "trailing-", "Trailing &"},
        {"Paper && Toner &Low", "paper--toner-low", "Paper & Toner Low"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(withoutMnemonics(QString::fromUtf8(c.text)), QString::fromUtf8(c.plain));
        EXPECT_EQ(guideAnchor(withoutMnemonics(QString::fromUtf8(c.text))), QString::fromUtf8(c.anchor));
    }
}

TEST(HelpGuideTest, APageWithoutATopicTakesItsWindowsAndAnUnknownWindowTheContents)
{
    // "Select Report" leads to reports.md as a page of the wizard but to printing.md as a window
    // of its own, so both names decide the topic. A page the table lacks keeps its window's file
    // with an empty anchor; a window it lacks gives index.md.
    const struct {
        const char* window;
        const char* page;
        const char* file;
        const char* anchor;
    } cases[] = {
        {"View Event Filter", "Date && Time", "filters.md", "date--time"},
        {"Event Report Wizard", "Date & Time", "filters.md", "date--time"},
        {"Event Report Wizard", "Select Report", "reports.md", "select-report"},
        {"Select Report", "", "printing.md", "select-report"},
        {"View Event Filter", "A page added later", "filters.md", ""},
        {"Log Settings", "", "log-settings.md", ""},
        {"A window nobody listed", "", "index.md", ""},
        {kHelpUsingHelp, "", "using-help.md", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " / " + c.page);
        const GuideTopic topic = helpTopicFor(QString::fromUtf8(c.window), QString::fromUtf8(c.page));
        EXPECT_EQ(topic.page, QString::fromLatin1(c.file));
        EXPECT_EQ(topic.anchor, QString::fromLatin1(c.anchor));
    }
}

// The guide found beside the program comes before the installed one; nowhere,
// the message names every place searched.
TEST(HelpGuideTest, TheGuideBesideTheProgramComesFirstAndAMissingOneIsSaid)
{
    // The application object has to exist first, since applicationDirPath() depends on it.
    test::ensureApplication();
    // An empty directory clears any earlier choice, which leaves the three default places.
    setGuideDirectory(QString());
    const QStringList places = guidePlaces();
    ASSERT_EQ(places.size(), 3);
    EXPECT_EQ(places[0], QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("guide")));
    EXPECT_EQ(places[1],
              QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/doc/vexmon/guide")));

    QTemporaryDir guide;
    ASSERT_TRUE(guide.isValid());
    setGuideDirectory(guide.path());
    // The chosen folder is still empty, and the message names it alone: a directory that was set
    // replaces the default places.
    GuideLookup found = lookUpHelp(QStringLiteral("Preferences"));
    EXPECT_TRUE(found.url.isEmpty());
    EXPECT_EQ(found.missingText, loadString(kStrGuideMissing).arg(guide.path()));
    EXPECT_TRUE(found.missingText.contains(guide.path()));

    // A guide with its contents but without the topic's page opens the contents.
    for (const char* name : {"index.md", "events.md"}) {
        // Empty files are enough, as the lookup asks for their presence and not their text.
        QFile page(QDir(guide.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(findGuideDirectory(), QDir::cleanPath(guide.path()));
    found = lookUpHelp(QStringLiteral("Preferences"));
    // Comparing the whole URL also shows that the fallback to the contents carries no fragment.
    EXPECT_EQ(found.url, QUrl::fromLocalFile(QDir(guide.path()).filePath(QStringLiteral("index.md"))));
    found = lookUpHelp(QStringLiteral("Find"));
    EXPECT_EQ(found.url.fileName(), QStringLiteral("events.md"));
    EXPECT_EQ(found.url.fragment(), QStringLiteral("find"));
    // The chosen directory outlasts this test, so it is cleared before the temporary folder is
    // deleted.
    setGuideDirectory(QString());
}

}  // namespace
}  // namespace vexmon
