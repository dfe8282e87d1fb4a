/*
 * Checks the event search in three layers: the match within one row's text, the walk of FindNext
 * through the rows, and the dialog that keeps the choices in the settings file. FakeEventRows
 * holds the rows and the selection; a hit becomes the selection, from which the next press goes
 * on. A ScriptedPresenter created before the search gives the prepared answers to message boxes
 * and records each box's text and style for the checks. The dialog test points the settings at a
 * temporary file before it creates a dialog, and takes that back at the end.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <set>

#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "ui/fake_event_rows.h"
#include "ui/find_dlg.h"
#include "ui/gui_application.h"

namespace vexmon {
namespace {

using test::EventTexts;
using test::FakeEventRows;
using test::ScriptedPresenter;

const QString kNotFound = QStringLiteral("The search text was not found.");
const QString kWrapForward =
    QStringLiteral("The end of the events has been reached. Continue searching from the beginning?");
const QString kWrapBackward =
    QStringLiteral("The beginning of the events has been reached. Continue searching from the end?");

// "Urgent" occurs in rows 0 and 2 only, which gives the walking tests two hits with a gap between
// them. The address of row 0 contains that of row 2 as its beginning, which the whole word test
// needs. Row 3 has no address.
const std::vector<EventTexts> kRows = {
    {"lab-ps1", "Paper out on port 1", kStrSeverityUrgent, "10.0.0.12"},
    {"lab-ps2", "Toner low", kStrSeverityWarning, "10.0.0.2"},
    {"lab-ps1", "Cover open", kStrSeverityUrgent, "10.0.0.1"},
    {"Vexmon", "Start Logging", kStrSeverityNote, ""},
    {"lab-ps3", "Job done", kStrSeverityInformational, "10.0.0.3"},
};

// Only the beginning is compared, so text that a box adds after the message does not matter.
bool startsWith(const QString& text, const QString& start)
{
    return text.startsWith(start);
}

TEST(FindMatchTest, WholeWordJudgesOnlyTheFirstOccurrence)
{
    struct Case {
        const char* row;
        const char* search;
        bool wholeWord;
        bool matches;
    };
    constexpr Case cases[] = {
        {"LAB-PS1 COVER OPEN URGENT 10.0.0.12", "10.0.0.1", true, false},
        {"LAB-PS1 COVER OPEN URGENT 10.0.0.12", "10.0.0.1", false, true},
        {"LAB-PS1 COVER OPEN URGENT 10.0.0.1", "10.0.0.1", true, true},
        {"LAB-PS1 COVER OPEN URGENT 110.0.0.1", "10.0.0.1", true, false},
        {"SUPPORT 1", "PORT", true, false},
        {"URGENT at the start", "URGENT", true, true},
        {"PORT 1 AND PORTS", "PORT", true, true},
        // The first occurrence is inside a word; the later one stands alone but is not tried.
        {"PORTS AND PORT 1", "PORT", true, false},
        {"LAB-PS1", "PS1", true, true},  // a hyphen is no letter or digit
        {"LAB_PS1", "PS1", true, true},
        {"NOTHING HERE", "PORT", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row << " / " << c.search << (c.wholeWord ? " whole word" : ""));
        EXPECT_EQ(findMatches(QString::fromUtf8(c.row), QString::fromUtf8(c.search), c.wholeWord), c.matches);
    }
}

TEST(FindRowTextTest, JoinsTheFiveColumnsWithSingleSpaces)
{
    const auto event = test::makeEvent({"lab-ps1", "Cover open", kStrSeverityUrgent, "10.0.0.1"});
    EXPECT_EQ(findRowText(*event), QStringLiteral("12/15/26 3:04:05 AM lab-ps1 Cover open Urgent 10.0.0.1"));
}

class FindNextTest : public ::testing::Test {
protected:
    // Sets the text alone and leaves the other options at their defaults, so each test shows the
    // ones it changes.
    FindOptions search(const char* text)
    {
        FindOptions options;
        options.searchText = QString::fromUtf8(text);
        return options;
    }

    // The fixture is built anew for each test, so a test starts with nothing selected and no reads
    // recorded.
    FakeEventRows rows{kRows};
};

TEST_F(FindNextTest, LowerCaseFindsTheSeverityTextWithoutMatchCase)
{
    ScriptedPresenter boxes;
    EXPECT_EQ(FindNext(&rows, search("urgent")), FindResult::Found);
    EXPECT_EQ(rows.selected, std::set<int>{0});
    EXPECT_EQ(rows.focused, 0);

    FindOptions exact = search("urgent");
    exact.matchCase = true;
    // With the selection cleared the search covers the list from the top without a wrap question,
    // so the one box expected below is the not found message.
    rows.selected.clear();
    EXPECT_EQ(FindNext(&rows, exact), FindResult::NotFound);
    EXPECT_TRUE(rows.selected.empty());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(startsWith(boxes.boxes[0].text, kNotFound));
    EXPECT_EQ(boxes.boxes[0].style & MB_ICONMASK, unsigned{MB_ICONINFORMATION});
}

TEST_F(FindNextTest, WholeWordAddressDoesNotMatchALongerAddress)
{
    ScriptedPresenter boxes;
    FindOptions options = search("10.0.0.1");
    options.matchWholeWord = true;
    EXPECT_EQ(FindNext(&rows, options), FindResult::Found);
    EXPECT_EQ(rows.firstSelectedRow(), 2);
}

TEST_F(FindNextTest, RepeatedPressesWalkTheMatchesThenAskToWrap)
{
    struct Case {
        const char* name;
        FindOptions::Direction direction;
        bool wrapSearch;
        int answer;
        std::vector<int> rowsFound;  // after each press; -1 for a press that finds none
        std::vector<QString> boxes;
    };
    // With hits in rows 0 and 2, the first forward press selects 0 and the second 2. The third
    // runs past the end: answering no leaves row 2 selected, answering yes or having wrap set goes
    // on to row 0. Backward is the mirror image, starting with row 2.
    const Case cases[] = {
        {"forward, declining", FindOptions::Direction::Forward, false, IDNO, {0, 2, 2}, {kWrapForward}},
        {"forward, wrapping on yes", FindOptions::Direction::Forward, false, IDYES, {0, 2, 0}, {kWrapForward}},
        {"forward with wrap set asks nothing", FindOptions::Direction::Forward, true, IDNO, {0, 2, 0, 2}, {}},
        // With no selection a backward search starts at the last row.
        {"backward, declining", FindOptions::Direction::Backward, false, IDNO, {2, 0, 0}, {kWrapBackward}},
        {"backward with wrap set", FindOptions::Direction::Backward, true, IDNO, {2, 0, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPresenter boxes({c.answer});
        rows.selected.clear();
        FindOptions options = search("urgent");
        options.direction = c.direction;
        options.wrapSearch = c.wrapSearch;
        for (const int expected : c.rowsFound) {
            FindNext(&rows, options);
            // Looks at the selection and not at the result of the press, so a declined wrap shows
            // the row of the press before, as in 0, 2, 2.
            EXPECT_EQ(rows.firstSelectedRow(), expected);
        }
        ASSERT_EQ(boxes.boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_TRUE(startsWith(boxes.boxes[i].text, c.boxes[i])) << boxes.boxes[i].text.toStdString();
            EXPECT_EQ(boxes.boxes[i].style, unsigned{MB_YESNO | MB_ICONQUESTION});
        }
    }
}

TEST_F(FindNextTest, ASearchThatMatchesNothingVisitsEveryRowOnce)
{
    for (const int start : {-1, 0, 2, 4}) {
        SCOPED_TRACE(::testing::Message() << "selected row " << start);
        ScriptedPresenter boxes({IDYES});
        rows.selected.clear();
        if (start >= 0) rows.selected = {start};
        rows.reads.clear();
        EXPECT_EQ(FindNext(&rows, search("no such text")), FindResult::NotFound);
        // The order of the reads depends on the starting row, so it is sorted out of the
        // comparison. A row read twice, a row left out or a read outside the list would still make
        // the vectors differ.
        std::vector<int> visited = rows.reads;
        std::sort(visited.begin(), visited.end());
        EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4}));
        ASSERT_FALSE(boxes.boxes.empty());
        // The not found message comes last, after the wrap question if there was one. From row 4,
        // for example, the search asks at once, goes through all five rows, and then reports.
        EXPECT_TRUE(startsWith(boxes.boxes.back().text, kNotFound));
        // Only a search that had to wrap asked about it.
        EXPECT_EQ(boxes.boxes.size(), start == -1 ? 1u : 2u);
    }
}

TEST_F(FindNextTest, EmptyListSaysNotFoundAndNoListDoesNothing)
{
    ScriptedPresenter boxes;
    FakeEventRows empty({});
    EXPECT_EQ(FindNext(&empty, search("x")), FindResult::NotFound);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(startsWith(boxes.boxes[0].text, kNotFound));
    // Without a list there is no message either, so the box count stays at 1.
    EXPECT_EQ(FindNext(nullptr, search("x")), FindResult::Stopped);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST(FindDlgTest, ChoicesAreReadOnOpenAndWrittenOnClose)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    setSettingsFile(path);

    FakeEventRows rows(kRows);
    FindOptions chosen;
    {
        // The dialog takes a function that supplies the list, which lets it cope with there being
        // none, as the reopened dialog below shows.
        CFindDlg dialog([&rows] { return &rows; });
        const FindOptions defaults = dialog.options();
        EXPECT_TRUE(defaults.searchText.isEmpty());
        EXPECT_EQ(defaults.direction, FindOptions::Direction::Forward);
        EXPECT_FALSE(defaults.matchCase || defaults.matchWholeWord || defaults.wrapSearch);

        // Each choice differs from its default, so one that was not written or not read back would
        // be noticed. They still find a row: searching backward from the end, "Toner" stands as a
        // whole word in row 1.
        chosen.searchText = QStringLiteral("Toner");
        chosen.direction = FindOptions::Direction::Backward;
        chosen.matchCase = true;
        chosen.matchWholeWord = true;
        chosen.wrapSearch = true;
        dialog.setOptions(chosen);
        ScriptedPresenter boxes;
        EXPECT_EQ(dialog.OnFindNext(), FindResult::Found);
        EXPECT_EQ(rows.firstSelectedRow(), 1);
        // Closing without accepting must store the choices as well. The block then destroys the
        // dialog before the file is read.
        dialog.reject();
    }
    {
        QSettings store(path, QSettings::IniFormat);
        EXPECT_EQ(store.value(QStringLiteral("Find/SearchText")).toString(), QStringLiteral("Toner"));
        EXPECT_EQ(store.value(QStringLiteral("Find/Direction")).toInt(), 1);
        EXPECT_EQ(store.value(QStringLiteral("Find/MatchCase")).toInt(), 1);
        EXPECT_EQ(store.value(QStringLiteral("Find/MatchWholeWord")).toInt(), 1);
        EXPECT_EQ(store.value(QStringLiteral("Find/WrapSearch")).toInt(), 1);
    }
    CFindDlg reopened([] { return nullptr; });
    const FindOptions read = reopened.options();
    EXPECT_EQ(read.searchText, chosen.searchText);
    EXPECT_EQ(read.direction, chosen.direction);
    EXPECT_TRUE(read.matchCase && read.matchWholeWord && read.wrapSearch);
    // A press with no event list in front does nothing.
    EXPECT_EQ(reopened.OnFindNext(), FindResult::Stopped);
    // Takes back the path into the temporary folder, which is deleted at the end of this test.
    setSettingsFile(QString());
}

}  // namespace
}  // namespace vexmon
