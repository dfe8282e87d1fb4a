/*
 * Checks how a list of files and a list of folders become the open logs of a report. The fixture
 * writes real logs and two files that are not logs into a temporary folder, and each test passes
 * paths to openReportLogs(). Questions go to a scripted presenter, which must exist before the
 * call; it supplies the answers and keeps the boxes shown. The tests then compare the paths
 * opened, the paths missing and the questions asked.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "base/scripted_presenter.h"
#include "reports/report_logs.h"
#include "reports/report_test_support.h"

namespace vexmon::test {
namespace {

class ReportLogsTest : public ReportTestBase {
protected:
    void SetUp() override
    {
        ReportTestBase::SetUp();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("logs/inner")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("more")));
        // b.log is written before a.log, so creation order differs from name order, and c.LOG
        // tests the extension's case.
        for (const char* name :
             {"logs/b.log", "logs/a.log", "logs/c.LOG", "logs/inner/d.log", "more/e.log", "one.log"}) {
            writeLog(QString::fromLatin1(name), {{at(6, 1, 0), QStringLiteral("Hub"), linkDown(1)}});
        }
        writeFile(path(QStringLiteral("logs/notes.txt")), "not a log");
        writeFile(path(QStringLiteral("logs/broken.log")), "not a log either");
    }

    QStringList names(const QStringList& paths) const
    {
        QStringList relative;
        for (const QString& p : paths) relative.append(QDir(m_dir.path()).relativeFilePath(p));
        return relative;
    }
};

TEST_F(ReportLogsTest, FilesInListOrderThenEachFoldersLogsByName)
{
    // Only broken.log raises a question. notes.txt is passed over by its extension, and
    // inner/d.log stays out because subfolders are not searched.
    ScriptedPresenter presenter({IDYES});
    ReportLogs logs;
    ASSERT_TRUE(openReportLogs({path("one.log"), path("more/e.log")}, {path("logs")}, logs));
    // broken.log is no log: 2509 answered Yes skips it.
    EXPECT_EQ(names(logs.paths), (QStringList{"one.log", "more/e.log", "logs/a.log", "logs/b.log", "logs/c.LOG"}));
    EXPECT_EQ(logs.pointers().size(), 5U);
    ASSERT_EQ(presenter.boxes.size(), 1U);
    EXPECT_TRUE(
        presenter.boxes[0].text.contains(QLatin1String("Unable to open event log. Would you like to continue")));
    EXPECT_TRUE(presenter.boxes[0].text.contains(QLatin1String("broken.log")));
}

TEST_F(ReportLogsTest, AFileReachedTwiceIsOpenedOnceWhateverItsSpelling)
{
    struct DuplicateCase {
        const char* name;
        QStringList files;
        QStringList dirs;
        std::vector<int> answers;
        bool built;
        QStringList opened;
        int questions;  // 2625 asked
    };
    const QString base = m_dir.path();
    // A repeat within one list is dropped silently. Only a file that is named and also found
    // through a folder raises the question, and No then leaves nothing open.
    const std::vector<DuplicateCase> cases = {
        {"named twice in the file list",
         {base + "/one.log", base + "/./logs/../one.log"},
         {},
         {IDYES},
         true,
         {"one.log"},
         0},
        {"folder listed twice", {}, {base + "/more", base + "/more/"}, {IDYES}, true, {"more/e.log"}, 0},
        {"file and folder: Yes skips the folder's copy",
         {base + "/more//e.log"},
         {base + "/more"},
         {IDYES},
         true,
         {"more/e.log"},
         1},
        {"file and folder: No gives up the report", {base + "/more/e.log"}, {base + "/./more"}, {IDNO}, false, {}, 1},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPresenter presenter(c.answers);
        ReportLogs logs;
        EXPECT_EQ(openReportLogs(c.files, c.dirs, logs), c.built);
        EXPECT_EQ(names(logs.paths), c.opened);
        EXPECT_EQ(logs.logs.size(), static_cast<std::size_t>(c.opened.size()));
        int asked = 0;
        for (const PresentedBox& box : presenter.boxes) {
            if (box.text.startsWith(QLatin1String("A duplicate log file '"))) ++asked;
        }
        EXPECT_EQ(asked, c.questions);
    }
}

TEST_F(ReportLogsTest, UnreadableFileAsksAndMissingFileIsSkippedQuietly)
{
    {
        ScriptedPresenter presenter({IDNO});
        ReportLogs logs;
        // one.log comes before the broken file, yet No discards it too.
        EXPECT_FALSE(openReportLogs({path("one.log"), path("logs/broken.log"), path("more/e.log")}, {}, logs));
        EXPECT_TRUE(logs.logs.empty());
        EXPECT_EQ(presenter.boxes.size(), 1U);
    }
    ScriptedPresenter presenter({IDNO});
    ReportLogs logs;
    // The missing file is noted in logs.missing, the missing folder nowhere. The scripted No would
    // have made the call fail had anything been asked.
    EXPECT_TRUE(openReportLogs({path("gone.log"), path("one.log")}, {path("no-such-folder")}, logs));
    EXPECT_EQ(names(logs.paths), QStringList{"one.log"});
    EXPECT_EQ(names(logs.missing), QStringList{"gone.log"});
    EXPECT_TRUE(presenter.boxes.empty());
}

}  // namespace
}  // namespace vexmon::test
