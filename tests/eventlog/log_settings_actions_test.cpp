// The log settings page's operations on the active log: the directory check, Roll
// To Next Log File into a new directory, Reset Log Number and Delete Events In Log.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "base/unwritable_folder.h"
#include "base/wait_event.h"
#include "eventlog/alert_doc.h"
#include "eventlog/log_settings_actions.h"
#include "eventlog/log_test_support.h"

namespace vexmon {
namespace {

// Runs the log settings operations against a real document and real log files under the directory
// in m_dir. Each test gets a new document with no log open and calls openActiveLog when it needs
// one. It then runs an operation and checks the message boxes, the settings in memory and in the
// store, and the files on disk. The presenter is never passed to the code under test, so a test
// constructs it before the operation whose boxes it counts.
class LogSettingsActionsTest : public test::LogTestBase {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the document is constructed from m_config.
        LogTestBase::SetUp();
        m_doc = std::make_unique<CAlertDoc>(m_config, m_wait);
    }
    void TearDown() override
    {
        // The document goes before the base tears down what it was built on.
        m_doc.reset();
        LogTestBase::TearDown();
    }

    void openActiveLog()
    {
        ASSERT_TRUE(m_doc->OnNewDocument());
        ASSERT_TRUE(m_doc->log().IsValid());
    }

    // A new start of the program: the document opens the active log the settings name.
    void restart()
    {
        // The new document is constructed before the assignment destroys the old one. The log is
        // opened only afterwards, when a single document is left.
        m_doc = std::make_unique<CAlertDoc>(m_config, m_wait);
        openActiveLog();
    }

    // Reads through a newly opened store rather than m_config, so it shows what was really saved.
    QString storedDirectory() const
    {
        return openSettingsStore()->value(QStringLiteral("Logging/LogFileDirectory")).toString();
    }

    // Declared before m_doc, so it is constructed first and destroyed after the document that was
    // given it.
    CWaitEvent m_wait;
    std::unique_ptr<CAlertDoc> m_doc;
};

TEST_F(LogSettingsActionsTest, DirectoryCheck)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("logs")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("locked")));
    // Has to stay in scope until the loop ends, since the last case relies on the folder being
    // unwritable. Where that cannot be arranged, the whole test is skipped.
    const test::UnwritableFolder locked(path(QStringLiteral("locked")));
    if (!locked.ready()) GTEST_SKIP() << locked.why();
    test::writeFile(path(QStringLiteral("plain")), QByteArray("x"));
    struct DirectoryCase {
        const char* name;
        QString directory;
        bool usable;
    };
    const DirectoryCase kCases[] = {
        {"an existing directory", path(QStringLiteral("logs")), true},
        {"a missing directory", path(QStringLiteral("gone")), false},
        {"a plain file", path(QStringLiteral("plain")), false},
        {"no directory at all", QString(), false},
        {"a directory we may not write", path(QStringLiteral("locked")), false},
    };
    for (const DirectoryCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new presenter for each case starts the box count at zero.
        test::ScriptedPresenter presenter;
        EXPECT_EQ(isUsableLogDirectory(c.directory), c.usable);
        EXPECT_EQ(checkLogDirectory(c.directory), c.usable);
        // The count covers both calls above: a refused directory gives one box in total, a usable
        // one none. It is an ASSERT because boxes[0] is read next.
        ASSERT_EQ(presenter.boxes.size(), c.usable ? 0u : 1u);
        if (!c.usable) {
            EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("EV2690")));
            EXPECT_EQ(presenter.boxes[0].style, unsigned{MB_OK | MB_ICONWARNING});
        }
    }
}

TEST_F(LogSettingsActionsTest, RollIntoANewDirectoryMovesTheActiveLogThere)
{
    openActiveLog();
    m_doc->WritePendingNotes();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("new")));
    const QString newDirectory = path(QStringLiteral("new"));
    test::ScriptedPresenter presenter;

    EXPECT_EQ(rollToDirectory(*m_doc, m_config, newDirectory), 0);

    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_EQ(m_config.LogFileDirectory, newDirectory);
    EXPECT_EQ(storedDirectory(), newDirectory) << "saved before the roll";
    EXPECT_EQ(QFileInfo(m_doc->log().GetFilePath()).absolutePath(), newDirectory);
    // The numbering runs on across directories: Event1.log was active, so the empty new directory
    // starts with Event2.log, not Event1.log.
    EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event2.log"));
    // Stops the test here on an empty list, where back() would be undefined.
    ASSERT_FALSE(m_doc->liveList().empty());
    EXPECT_EQ(m_doc->liveList().back()->description, QStringLiteral("Log Rolled"));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Event1.log")))) << "the old log stays where it was";
}

// The page refuses such a directory; should the roll fail all the same (a full
// disk), logging goes on in the previous directory rather than ending the program.
TEST_F(LogSettingsActionsTest, FailedRollIntoANewDirectoryKeepsThePreviousOne)
{
    openActiveLog();
    const QString previous = m_config.LogFileDirectory;
    // The No is for the roll's EV2512 question. The EV2692 box that follows only reports the
    // failure.
    test::ScriptedPresenter presenter({IDNO});

    EXPECT_NE(rollToDirectory(*m_doc, m_config, path(QStringLiteral("missing"))), 0);

    ASSERT_EQ(presenter.boxes.size(), 2u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("EV2512"))) << "the roll's own question";
    EXPECT_TRUE(presenter.boxes[1].text.contains(QStringLiteral("EV2692")));
    // The directory is saved before the roll is tried, so a failure has to put back both the value
    // in memory and the stored one.
    EXPECT_EQ(m_config.LogFileDirectory, previous);
    EXPECT_EQ(storedDirectory(), previous);
    EXPECT_TRUE(m_doc->log().IsValid()) << "the active log goes on";
    // The previous value is itself a directory, hence absoluteFilePath; absolutePath would give
    // its parent.
    EXPECT_EQ(QFileInfo(m_doc->log().GetFilePath()).absolutePath(), QFileInfo(previous).absoluteFilePath());
}

// A folder where the next log would go: the roll fails, and the log that was
// active is opened again, so that the traps that follow are still logged.
TEST_F(LogSettingsActionsTest, FailedRollInTheSameDirectoryKeepsLoggingToThePreviousLog)
{
    openActiveLog();
    const QString previous = m_doc->log().GetFilePath();
    const QString title = m_doc->title();
    // Event1.log is active, so the next roll wants number 2. A directory with that file's name
    // exists but cannot be opened as a file, which makes the roll fail even after a Yes to
    // overwriting.
    ASSERT_TRUE(QDir().mkpath(CTrapLog::NumberedLogPath(m_config, 2)));
    // Overwrite the file in the way: Yes; skip to the next file: No.
    test::ScriptedPresenter presenter({IDYES, IDNO});

    EXPECT_NE(rollToDirectory(*m_doc, m_config, m_config.LogFileDirectory), 0);

    // The boxes in order are the overwrite question, the EV2512 question and the EV2693 report
    // naming the log that stays in use.
    ASSERT_EQ(presenter.boxes.size(), 3u);
    EXPECT_TRUE(presenter.boxes[1].text.contains(QStringLiteral("EV2512")));
    EXPECT_TRUE(presenter.boxes[2].text.contains(QStringLiteral("EV2693"))) << presenter.boxes[2].text.toStdString();
    EXPECT_TRUE(presenter.boxes[2].text.contains(previous));
    EXPECT_EQ(presenter.boxes[2].style, unsigned{MB_OK | MB_ICONWARNING});
    ASSERT_TRUE(m_doc->log().IsValid()) << "a log stays open";
    EXPECT_EQ(m_doc->log().GetFilePath(), previous);
    EXPECT_EQ(m_doc->title(), title) << "the title names the log in use";
    // Writing one event proves the reopened log takes new entries, which IsValid alone would not.
    // The count is compared with its earlier value because the log may already hold events.
    const qint64 before = m_doc->log().GetEventCount();
    EXPECT_EQ(m_doc->log().WriteEvent(event(Clock::now())), 0);
    EXPECT_EQ(m_doc->log().GetEventCount(), before + 1);
}

TEST_F(LogSettingsActionsTest, ResetLogNumberTakesEffectAtTheNextRollOnly)
{
    setLogFileNumber(3);
    openActiveLog();
    // The call names no document, and the request must outlive the one now open: restart replaces
    // it before the first roll.
    CTrapLog::ResetLogNumber();

    restart();
    EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event3.log")) << "a restart keeps the log in use";
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Event0.log"))));

    // No answers are scripted, as neither roll may ask anything. The numbers go from 3 to 1 and
    // then to 2.
    test::ScriptedPresenter presenter;
    ASSERT_EQ(m_doc->RollActiveLog(), 0);
    EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event1.log"));
    EXPECT_EQ(logFileNumber(), 1);
    ASSERT_EQ(m_doc->RollActiveLog(), 0);
    EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event2.log")) << "the reset happens once";
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(LogSettingsActionsTest, ResetWhileTheFirstLogIsActiveNeverOffersToTruncateIt)
{
    openActiveLog();
    m_doc->WritePendingNotes();
    ASSERT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event1.log"));
    const QByteArray before = test::readFile(path(QStringLiteral("Event1.log")));
    CTrapLog::ResetLogNumber();
    // After a reset the next number would be 1, the log now in use. The Yes is there so that a
    // wrongly asked overwrite question would be accepted and the truncation would show in the size
    // check below.
    test::ScriptedPresenter presenter({IDYES});

    ASSERT_EQ(m_doc->RollActiveLog(), 0);

    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(presenter.boxes.empty()) << presenter.boxes.front().text.toStdString();
    EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event2.log"));
    // The old log may grow during the roll but must not shrink, hence a comparison of sizes rather
    // than of contents.
    EXPECT_GE(test::readFile(path(QStringLiteral("Event1.log"))).size(), before.size());
}

// Zero is treated as number 1, whereas a stored 3 opens Event3.log as it stands.
TEST_F(LogSettingsActionsTest, StoredNumberZeroOpensTheFirstLog)
{
    setLogFileNumber(0);
    openActiveLog();
    EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event1.log"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Event0.log"))));
}

TEST_F(LogSettingsActionsTest, DeleteEventsEmptiesTheActiveLogInPlace)
{
    openActiveLog();
    m_doc->WritePendingNotes();
    for (int i = 0; i < 3; ++i) m_doc->AddEvent(std::make_unique<CTrap>(event(Clock::now())));
    // Without events beforehand, the zero counts below would prove nothing.
    ASSERT_GT(m_doc->log().GetEventCount(), 0);
    const QString file = m_doc->log().GetFilePath();
    test::ScriptedPresenter presenter;

    EXPECT_EQ(deleteEventsInLog(*m_doc), 0);

    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_EQ(m_doc->log().GetFilePath(), file);
    EXPECT_EQ(m_doc->log().GetEventCount(), 0);
    // A second log object reads the file again, so the zero comes from the disk and not from a
    // counter the document keeps.
    CTrapLog reread;
    ASSERT_EQ(reread.Open(file, true), 0);
    EXPECT_EQ(reread.GetEventCount(), 0);
    EXPECT_FALSE(m_doc->liveList().empty()) << "the lists keep what they show";
}

// openActiveLog is left out on purpose: the document exists, but the delete has no log to work on
// and must return nonzero and show one box.
TEST_F(LogSettingsActionsTest, FailedDeleteIsReported)
{
    test::ScriptedPresenter presenter;
    EXPECT_NE(deleteEventsInLog(*m_doc), 0) << "no log is open";
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("EV2691")));
}

}  // namespace
}  // namespace vexmon
