// The retention policies, the period check at any date, the numbered series with
// its questions, and the notes that mark a roll.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <memory>
#include <optional>

#include "base/scripted_presenter.h"
#include "base/string_table.h"
#include "eventlog/log_rolling.h"
#include "eventlog/log_test_support.h"

namespace vexmon {
namespace {

using namespace logformat;
using test::le32;
using test::readFile;
using test::writeFile;

using LogRollingTest = test::ActiveLogTestBase;

// The active log's name comes from the series number, so 7 gives Event7.log. Opening it again
// after a close continues the file instead of starting a new one, and leaves the number where it
// was.
TEST_F(LogRollingTest, OpensTheNumberedActiveLogAndKeepsItsEvents)
{
    setLogFileNumber(7);
    ASSERT_EQ(m_log.OpenActiveLog(m_config), 0);
    EXPECT_EQ(m_log.GetFilePath(), QDir(m_config.LogFileDirectory).filePath(QStringLiteral("Event7.log")));
    ASSERT_EQ(m_log.WriteEvent(event(day(2024, 5, 6))), 0);
    // The second object gets the same path from the same number while m_log still holds the file,
    // so the open must be refused rather than give the log two writers.
    CTrapLog other;
    EXPECT_EQ(other.OpenActiveLog(m_config), kFileSharingViolation);
    ASSERT_EQ(m_log.Close(), 0);
    ASSERT_EQ(m_log.OpenActiveLog(m_config), 0);
    EXPECT_EQ(m_log.GetEventCount(), 1);
    EXPECT_EQ(logFileNumber(), 7);
}

// Each case opens a log with the clock at one time and writes a single record at another. A roll
// then shows as Event2.log holding the note and the record, no roll as Event1.log holding the
// record alone.
TEST_F(LogRollingTest, RollsByPeriodWithTheFirstRecordOfTheNewPeriod)
{
    struct Case {
        const char* name;
        RollPeriod period;
        QDateTime created;
        QDateTime record;
        bool rolls;
    };
    // The cases sit close to the period boundaries. Weeks begin on Sunday: a log made on Wednesday
    // still takes a record at 23:59:59 on Saturday but rolls for one on Sunday, while a log made
    // on Sunday keeps Monday's. The new-year case catches a check that compares month numbers by
    // size, as 1 follows 12.
    const std::vector<Case> cases{
        {"day: same day at 23:59:59.999", RollPeriod::Day, day(2024, 5, 6, 23, 59), day(2024, 5, 6, 23, 59, 59, 999),
         false},
        {"day: next day at midnight", RollPeriod::Day, day(2024, 5, 6, 23, 59), day(2024, 5, 7, 0, 0, 0, 0), true},
        {"day: days later", RollPeriod::Day, day(2024, 5, 6), day(2024, 5, 9, 8, 30, 0, 250), true},
        {"week: Wednesday, then Thursday", RollPeriod::Week, day(2024, 5, 8), day(2024, 5, 9), false},
        {"week: Wednesday, then Saturday night", RollPeriod::Week, day(2024, 5, 8), day(2024, 5, 11, 23, 59, 59),
         false},
        {"week: Wednesday, then Sunday", RollPeriod::Week, day(2024, 5, 8), day(2024, 5, 12, 0, 0, 0, 500), true},
        {"week: Sunday, same Sunday", RollPeriod::Week, day(2024, 5, 12, 8), day(2024, 5, 12, 23), false},
        {"week: Sunday, then Monday", RollPeriod::Week, day(2024, 5, 12, 8), day(2024, 5, 13), false},
        {"week: Sunday, next Sunday", RollPeriod::Week, day(2024, 5, 12, 8), day(2024, 5, 19, 8), true},
        {"month: the 1st, same day", RollPeriod::Month, day(2024, 5, 1, 0, 0), day(2024, 5, 1, 23, 59), false},
        {"month: the 1st, then the 31st", RollPeriod::Month, day(2024, 5, 1), day(2024, 5, 31), false},
        {"month: the 1st of the next month", RollPeriod::Month, day(2024, 5, 1), day(2024, 6, 1, 0, 0, 1), true},
        {"month: over the new year", RollPeriod::Month, day(2024, 12, 15), day(2025, 1, 1, 0, 0, 0, 0), true},
    };
    m_config.LogMode = static_cast<int>(LogMode::RollByPeriod);
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that rolled ends at Event2.log, yet the next one has to begin at Event1.log in a
        // directory of its own; the name is asserted after the open, since the later expectations
        // rest on it.
        useDirectory(QStringLiteral("period%1").arg(index++));
        m_config.RollPeriod = static_cast<int>(c.period);
        // The document collects notes across cases, so without this the count of one below would
        // include the notes of earlier rolls.
        m_document.notes.clear();
        Clock::setFixed(c.created);
        ASSERT_EQ(m_log.OpenActiveLog(m_config), 0);
        ASSERT_EQ(m_log.GetFileName(), QStringLiteral("Event1.log"));
        // Clock and record carry the same time, so the outcome does not depend on which of the two
        // the period check looks at.
        Clock::setFixed(c.record);
        ASSERT_EQ(m_log.WriteEvent(event(c.record)), 0);

        const test::LogWalk walked = walk(m_log);
        ASSERT_EQ(walked.result, 0);
        if (!c.rolls) {
            EXPECT_EQ(m_log.GetFileName(), QStringLiteral("Event1.log"));
            EXPECT_EQ(walked.events.size(), 1u);
            continue;
        }
        EXPECT_EQ(m_log.GetFileName(), QStringLiteral("Event2.log"));
        EXPECT_EQ(logFileNumber(), 2);
        ASSERT_EQ(m_document.notes.size(), 1u);
        // The note handed to the document keeps its milliseconds and lies 1 ms before the record,
        // so that it sorts ahead of the record that caused the roll.
        EXPECT_EQ(m_document.notes[0]->timeStamp, c.record.addMSecs(-1));
        ASSERT_EQ(walked.events.size(), 2u);
        EXPECT_EQ(walked.events[0].description, QStringLiteral("Log Rolled"));
        // Read back from the file, the note has whole seconds only. For a record at 08:30:00.250
        // the note is made for .249, and the expression subtracts 1 + 249 ms, giving 08:30:00.000.
        // For a record at midnight it gives 23:59:59.000 of the day before. The event behind it
        // keeps its milliseconds.
        EXPECT_EQ(walked.events[0].timeStamp, c.record.addMSecs(-1 - c.record.addMSecs(-1).time().msec()));
        EXPECT_EQ(walked.events[1].timeStamp, c.record);
    }
}

// Fills a log of 16 blocks until the oldest is reused, then checks the counters, the links on the
// disk and the walk against each other, and goes on writing to show that the size stays put.
TEST_F(LogRollingTest, OverwriteBySizeKeepsTheLogAtItsLimit)
{
    m_config.LogMode = static_cast<int>(LogMode::OverwriteBySize);
    m_config.OverwriteSize = 128;
    ASSERT_EQ(m_log.OpenActiveLog(m_config), 0);
    // The note takes a place in block 0 beside the first seven events, so reusing that block drops
    // eight records and not seven.
    ASSERT_EQ(m_log.WriteNote(LogRecordType::StartLogging), 0);
    int written = 1;
    int countBefore = 0;
    // Runs until the oldest block is no longer block 0; the bound of 1000 ends the loop if the log
    // never wraps. The count is taken before each write, so it ends as the count just before the
    // reuse: 8 + 15 * 7 = 113, which the last write turns into 113 + 1 - 8 = 106.
    for (; m_log.GetFirstBlock() == 0 && written < 1000; ++written) {
        countBefore = m_log.GetEventCount();
        ASSERT_EQ(m_log.WriteEvent(bigEvent(day(2024, 5, 6, 8, 0, written % 60), written)), 0);
    }
    // Block 0 held the note and 7 events; it is now the newest block, holding one.
    EXPECT_EQ(m_log.GetEventCount(), countBefore + 1 - 8);
    EXPECT_EQ(m_log.GetBlockCount(), 16);
    EXPECT_EQ(m_log.GetFirstBlock(), 1);
    EXPECT_EQ(m_log.GetCurrentBlock(), 0);
    const QByteArray bytes = readFile(m_log.GetFilePath());
    EXPECT_LE(bytes.size(), 131072);
    // The links give the order in time, not the place in the file: 1, 2, up to 15, then 0. The
    // reused block 0 therefore follows 15 and has no successor, and block 1, now the oldest, has
    // lost its predecessor.
    EXPECT_EQ(le32(bytes, blockStart(0) + kBlockPrevious), 15);
    EXPECT_EQ(le32(bytes, blockStart(0) + kBlockNext), -1);
    EXPECT_EQ(le32(bytes, blockStart(1) + kBlockPrevious), -1);
    EXPECT_EQ(le32(bytes, blockStart(15) + kBlockNext), 0);

    test::LogWalk walked = walk(m_log);
    ASSERT_EQ(walked.result, 0);
    ASSERT_EQ(walked.events.size(), static_cast<std::size_t>(m_log.GetEventCount()));
    // Events are numbered from 1 and the number chooses the bit in portSet. Events 1 to 7 went
    // with block 0, so the front must be event 8, with bit 7 set.
    EXPECT_EQ(walked.events.front().portSet, 1u << (8 - 1)) << "the oldest left is the first of block 1";

    // At seven events a block, 300 more make about 42 block changes, over two rounds of the 16
    // blocks, so blocks that were already reused are reused again.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(m_log.WriteEvent(bigEvent(day(2024, 5, 6, 9))), 0);
    EXPECT_EQ(m_log.GetBlockCount(), 16);
    EXPECT_LE(readFile(m_log.GetFilePath()).size(), 131072);
    walked = walk(m_log);
    ASSERT_EQ(walked.result, 0);
    EXPECT_EQ(walked.events.size(), static_cast<std::size_t>(m_log.GetEventCount()));
}

// The record that does not fit must end up in the new file alone, behind the note, and the old
// file must stay full and readable.
TEST_F(LogRollingTest, RollBySizeMovesTheRecordBehindTheNoteInTheNextFile)
{
    m_config.LogMode = static_cast<int>(LogMode::RollBySize);
    m_config.LogRollSize = 64;
    ASSERT_EQ(m_log.OpenActiveLog(m_config), 0);
    // Declared outside the loop because the checks below need the time of the record that rolled,
    // which is the last one written.
    QDateTime time;
    int written = 0;
    for (; m_log.GetFileName() == QStringLiteral("Event1.log") && written < 1000; ++written) {
        time = day(2024, 5, 6, 8, written / 60, written % 60, 0);
        ASSERT_EQ(m_log.WriteEvent(bigEvent(time)), 0);
    }
    // A limit of 64 Kbytes gives eight blocks of seven events, so 56 fit and the 57th rolls.
    EXPECT_EQ(written, 8 * 7 + 1) << "eight full blocks, then the record that rolls";
    EXPECT_EQ(m_log.GetFileName(), QStringLiteral("Event2.log"));
    EXPECT_EQ(m_document.titles, std::vector<QString>{QStringLiteral("Event2.log")});
    ASSERT_EQ(m_document.notes.size(), 1u);
    EXPECT_EQ(m_document.notes[0]->timeStamp, time.addMSecs(-1));
    // The record lies on a whole second, so 1 ms earlier is .999 of the second before; the note's
    // separate milliseconds field has to agree with its time.
    EXPECT_EQ(m_document.notes[0]->milliseconds, 999);

    const test::LogWalk walked = walk(m_log);
    ASSERT_EQ(walked.result, 0);
    ASSERT_EQ(walked.events.size(), 2u);
    EXPECT_EQ(walked.events[0].description, QStringLiteral("Log Rolled"));
    // The note was made for .999 of the previous second and loses its milliseconds in the file,
    // which leaves exactly one second less than the record.
    EXPECT_EQ(walked.events[0].timeStamp, time.addSecs(-1));
    EXPECT_EQ(walked.events[1].timeStamp, time);

    CTrapLog old;
    // The replacement works on the returned path and leads to the file that was rolled away from.
    // Its 56 events show that the 57th was not stored there as well.
    ASSERT_EQ(old.Open(m_log.GetFilePath().replace(QStringLiteral("Event2"), QStringLiteral("Event1")), true), 0);
    EXPECT_EQ(old.GetBlockCount(), 8);
    EXPECT_EQ(old.GetEventCount(), 8 * 7);
    const test::LogWalk oldWalk = walk(old);
    EXPECT_EQ(oldWalk.result, 0);
    EXPECT_EQ(oldWalk.events.size(), 56u);
}

// The three steps continue one log, so each depends on the blocks that the step before it closed
// and when.
TEST_F(LogRollingTest, OverwriteByAgeReusesBlocksClosedLongEnoughAgo)
{
    m_config.LogMode = static_cast<int>(LogMode::OverwriteByAge);
    m_config.OverwriteDays = 30;
    const QDateTime start = day(2024, 1, 10);
    Clock::setFixed(start);
    ASSERT_EQ(m_log.OpenActiveLog(m_config), 0);

    struct Step {
        const char* name;
        qint64 secondsAfterStart;
        qint32 blockCount;
        qint32 firstBlock;
    };
    constexpr qint64 kDay = 86400;
    // Day 40 closes block 0 and adds block 1, as a single block cannot be reused. On day 69 at
    // 23:59 block 0 has been closed for 29 days and 23:59 (86340 seconds), one minute short, so a
    // third block is added. On day 70 the 30 days are reached: the count stays at 3 and block 1
    // becomes the oldest.
    constexpr Step kSteps[]{
        {"a single block appends however old", 40 * kDay, 2, 0},
        {"oldest closed 29 days 23:59 ago", (40 + 29) * kDay + 86340, 3, 0},
        {"oldest closed 30 days ago", 70 * kDay, 3, 1},
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.name);
        const QDateTime now = start.addSecs(s.secondsAfterStart);
        // The clock is moved together with the times of the events, so the age of a block is the
        // same by either.
        Clock::setFixed(now);
        writeUntilBlockChange(now);
        EXPECT_EQ(m_log.GetBlockCount(), s.blockCount);
        EXPECT_EQ(m_log.GetFirstBlock(), s.firstBlock);
    }
    const test::LogWalk walked = walk(m_log);
    EXPECT_EQ(walked.result, 0);
    EXPECT_EQ(walked.events.size(), static_cast<std::size_t>(m_log.GetEventCount()));
}

// The size limits bind the active log, not a log made with Create, and a period roll sets no limit
// to the size within the period.
TEST_F(LogRollingTest, LogsWithoutALimitOnlyGrow)
{
    struct Case {
        const char* name;
        LogMode mode;
        bool active;
    };
    constexpr Case kCases[]{
        {"a copy is never rolled", LogMode::RollBySize, false},
        {"a copy never reuses", LogMode::OverwriteBySize, false},
        {"roll by period within its day", LogMode::RollByPeriod, true},
    };
    // Both limits equal eight blocks, fewer than the twelve written below, so a copy that obeyed
    // them would roll or reuse blocks and fail the checks.
    m_config.LogRollSize = 64;
    m_config.OverwriteSize = 64;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_config.LogMode = static_cast<int>(c.mode);
        CTrapLog copy;
        CTrapLog& log = c.active ? m_log : copy;
        ASSERT_EQ(c.active ? log.OpenActiveLog(m_config) : log.Create(path(QStringLiteral("copy.log"))), 0);
        const QString file = log.GetFilePath();
        // 84 events fill twelve blocks exactly, so the block count shows that none was reused and
        // none begun early.
        for (int i = 0; i < 12 * 7; ++i) ASSERT_EQ(log.WriteEvent(bigEvent(day(2024, 5, 6, 9))), 0);
        EXPECT_EQ(log.GetBlockCount(), 12);
        EXPECT_EQ(log.GetFirstBlock(), 0);
        EXPECT_EQ(log.GetFilePath(), file);
        EXPECT_EQ(log.GetEventCount(), 84);
    }
}

// A roll tries the number after the current one. If that file exists the user is asked: No goes on
// to the next number, Yes overwrites the file.
TEST_F(LogRollingTest, NumbersTheSeriesAndAsksBeforeOverwriting)
{
    struct Case {
        const char* name;
        int number;
        std::vector<int> existing;
        // Answers are used in the order of the questions. With files 5 and 6 present, No passes
        // over 5 and Yes then overwrites 6, which makes two questions and a final number of 6.
        std::vector<int> answers;
        const char* file;
        int finalNumber;
        std::size_t questions;
    };
    const std::vector<Case> cases{
        {"next number free", 4, {}, {}, "Event5.log", 5, 0},
        {"No moves on to the next number", 4, {5}, {IDNO}, "Event6.log", 6, 1},
        {"Yes overwrites", 4, {5}, {IDYES}, "Event5.log", 5, 1},
        {"No, then Yes", 4, {5, 6}, {IDNO, IDYES}, "Event6.log", 6, 2},
        {"after a reset the series starts again", 0, {}, {}, "Event1.log", 1, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useDirectory(QStringLiteral("series%1").arg(index++));
        for (const int number : c.existing) {
            CTrapLog existing;
            ASSERT_EQ(existing.Create(CTrapLog::NumberedLogPath(m_config, number)), 0);
            ASSERT_EQ(existing.WriteEvent(event(day(2024, 5, 1))), 0);
        }
        // The log rolled from has a name outside the series, so the next number can only come from
        // the number set on the following line.
        ASSERT_EQ(m_log.Create(path(QStringLiteral("current.log"))), 0);
        setLogFileNumber(c.number);
        test::ScriptedPresenter presenter(c.answers);
        ASSERT_EQ(m_rolling.RollActiveLog(), 0);
        EXPECT_EQ(m_log.GetFileName(), QString::fromLatin1(c.file));
        // The new file is empty even when it overwrote one with an event. The roll note is not
        // written by the roll itself but waits for WritePendingNotes.
        EXPECT_EQ(m_log.GetEventCount(), 0);
        EXPECT_EQ(logFileNumber(), c.finalNumber);
        EXPECT_TRUE(m_rolling.IsRolled());
        EXPECT_EQ(m_document.titles.back(), QString::fromLatin1(c.file));
        ASSERT_EQ(presenter.boxes.size(), c.questions);
        for (std::size_t i = 0; i < presenter.boxes.size(); ++i) {
            EXPECT_TRUE(presenter.boxes[i].text.contains(loadString(kStrNextLogExists)));
            // The i-th question names the i-th existing file because the cases list these numbers
            // in ascending order without gaps.
            EXPECT_TRUE(presenter.boxes[i].text.contains(CTrapLog::NumberedLogPath(m_config, c.existing[i])));
            // The second button is the default here, so a careless Enter means No and keeps the
            // old file.
            EXPECT_EQ(presenter.boxes[i].style, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        }
        // A file that was passed over keeps its events.
        for (const int number : c.existing) {
            const QString existing = CTrapLog::NumberedLogPath(m_config, number);
            // This is the file that Yes overwrote; it is now the open active log and no longer
            // holds its old event.
            if (existing == m_log.GetFilePath()) continue;
            CTrapLog kept;
            ASSERT_EQ(kept.Open(existing, true), 0);
            EXPECT_EQ(kept.GetEventCount(), 1);
        }
        // Writes out the waiting roll note, so that it does not carry over into the next case.
        m_rolling.WritePendingNotes();
    }

    // Nobody to answer: the default presenter keeps the old file.
    useDirectory(QStringLiteral("headless"));
    {
        CTrapLog existing;
        ASSERT_EQ(existing.Create(CTrapLog::NumberedLogPath(m_config, 2)), 0);
        ASSERT_EQ(existing.WriteEvent(event(day(2024, 5, 1))), 0);
    }
    setMessagePresenter(nullptr);
    ASSERT_EQ(m_rolling.RollActiveLog(), 0);
    // Puts the fixture's presenter back, so that message boxes shown after this point reach it
    // again.
    setMessagePresenter(&m_presenter);
    // Event2.log exists and its question has nobody to answer it, which counts as No, so the roll
    // moves on to 3.
    EXPECT_EQ(m_log.GetFileName(), QStringLiteral("Event3.log"));
    CTrapLog kept;
    ASSERT_EQ(kept.Open(CTrapLog::NumberedLogPath(m_config, 2), true), 0);
    EXPECT_EQ(kept.GetEventCount(), 1);
}

// When the next file cannot be made, the user is asked whether to skip to the following number. No
// returns the error, Yes tries again until the attempt limit.
TEST_F(LogRollingTest, AsksToSkipAFailedRollAndGivesUpWhenTold)
{
    enum class Directory { Missing, PlainFile, NextLogIsADirectory, NextLogIsADanglingLink };
    struct Case {
        const char* name;
        Directory directory;
        // The last answer also serves any further questions, so a single Yes can stand for a user
        // who always agrees.
        std::vector<int> answers;
        int result;
        std::size_t boxes;
        int finalNumber;
    };
    // Each attempt uses up a number and the last one is not followed by a question. Starting from
    // 1, a limit of 3 would mean attempts at 2, 3 and 4, two boxes and a final number of 4, which
    // is what the two expressions with kRollAttemptLimit say.
    const std::vector<Case> cases{
        {"No gives the failure back", Directory::PlainFile, {IDNO}, kFileBadPath, 1, 2},
        {"Yes for ever ends after the attempt limit",
         Directory::PlainFile,
         {IDYES},
         kFileBadPath,
         ActiveLogRolling::kRollAttemptLimit - 1,
         1 + ActiveLogRolling::kRollAttemptLimit},
        // A missing folder is a bad path, so the user is asked (a missing file would pass silently).
        {"a missing directory is asked about", Directory::Missing, {IDNO}, kFileBadPath, 1, 2},
        {"a directory in the way: overwrite, fail, skip", Directory::NextLogIsADirectory, {IDYES}, 0, 2, 3},
        // The cause is "not found", and the question is asked all the same.
        {"a dangling link in the way: fail, skip", Directory::NextLogIsADanglingLink, {IDYES}, 0, 1, 3},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the path without making the directory, since the missing-directory case needs it
        // absent and the plain-file case needs its name free.
        m_config.LogFileDirectory = path(QStringLiteral("failing%1").arg(index++));
        if (c.directory == Directory::PlainFile) test::writeFile(m_config.LogFileDirectory, "not a directory");
        if (c.directory == Directory::NextLogIsADirectory) {
            // A directory named like the next log counts as an existing file: the first Yes agrees
            // to overwrite it, creating the file fails, the second Yes skips it, and Event3.log
            // succeeds.
            ASSERT_TRUE(QDir().mkpath(CTrapLog::NumberedLogPath(m_config, 2)));
        }
        if (c.directory == Directory::NextLogIsADanglingLink) {
            ASSERT_TRUE(QDir().mkpath(m_config.LogFileDirectory));
            // The link's target lies in a folder that is never made, so no file can be created
            // through it. No overwrite question comes up, which is why this case expects one box
            // where the directory case expects two.
            ASSERT_TRUE(QFile::link(m_config.LogFileDirectory + QStringLiteral("/gone/Event2.log"),
                                    CTrapLog::NumberedLogPath(m_config, 2)));
        }
        setLogFileNumber(1);
        ASSERT_EQ(m_log.Create(path(QStringLiteral("current.log"))), 0);
        ASSERT_EQ(m_log.WriteEvent(event(day(2024, 5, 1))), 0);
        test::ScriptedPresenter presenter(c.answers);
        EXPECT_EQ(m_rolling.RollActiveLog(), c.result);
        EXPECT_EQ(logFileNumber(), c.finalNumber);
        ASSERT_EQ(presenter.boxes.size(), c.boxes);
        if (!presenter.boxes.empty()) {
            const test::PresentedBox& last = presenter.boxes.back();
            // Checks the last box because an overwrite question may precede it; the question about
            // skipping comes after a failed attempt and has no second-button default.
            EXPECT_TRUE(last.text.contains(loadString(kStrRollLogError)));
            EXPECT_EQ(last.style, MB_YESNO | MB_ICONQUESTION);
        }
        EXPECT_EQ(m_rolling.IsRolled(), c.result == 0);
        // A failed roll leaves no log open: the previous file is not taken up again.
        EXPECT_EQ(m_log.IsValid(), c.result == 0);
        if (c.result != 0) {
            // Until a roll succeeds, writes do nothing and say so.
            EXPECT_EQ(m_log.WriteEvent(event(day(2024, 5, 1))), 0);
            // A result of 0 from the write above does not mean that a record was stored; without
            // an open log the count stays at 0.
            EXPECT_EQ(m_log.GetEventCount(), 0);
        }
        m_rolling.WritePendingNotes();
    }
}

// A roll and a start each leave a note due. WritePendingNotes gives it the time 1 ms before the
// record passed in, or the clock's time when there is none.
TEST_F(LogRollingTest, WritesPendingNotesJustBeforeTheRecordThatRolled)
{
    struct Case {
        const char* name;
        bool rolled;
        bool started;
        std::optional<QDateTime> time;
        std::vector<QString> descriptions;
        std::vector<QDateTime> times;
    };
    // Differs from all the record times below, so a note that took its time from the wrong source
    // would show.
    const QDateTime now = day(2024, 5, 6, 7, 8, 9, 123);
    const QString rolled = QStringLiteral("Log Rolled");
    const QString started = QStringLiteral("Start Logging");
    // A record at .000 makes the note borrow from the second before, and at midnight from the day
    // before. When both notes are due, the roll comes first.
    const std::vector<Case> cases{
        {"record at .500", true, false, day(2024, 5, 6, 10, 0, 0, 500), {rolled}, {day(2024, 5, 6, 10, 0, 0, 499)}},
        {"record at .000", true, false, day(2024, 5, 6, 10, 0, 0, 0), {rolled}, {day(2024, 5, 6, 9, 59, 59, 999)}},
        {"record at midnight", true, false, day(2024, 5, 7, 0, 0, 0, 0), {rolled}, {day(2024, 5, 6, 23, 59, 59, 999)}},
        {"no record: now", true, false, std::nullopt, {rolled}, {now}},
        {"start-up", false, true, std::nullopt, {started}, {now}},
        {"start-up after a roll", true, true, std::nullopt, {rolled, started}, {now, now}},
        {"nothing due", false, false, day(2024, 5, 6, 10), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clock::setFixed(now);
        ASSERT_EQ(m_log.Create(path(QStringLiteral("current.log"))), 0);
        if (c.rolled) {
            ASSERT_EQ(m_rolling.RollActiveLog(), 0);
        }
        if (c.started) m_rolling.SetStarted();
        // Cleared after the roll and not before it, so the counts below cover what
        // WritePendingNotes adds and nothing else.
        m_document.notes.clear();
        m_rolling.WritePendingNotes(c.time);
        ASSERT_EQ(m_document.notes.size(), c.descriptions.size());
        for (std::size_t i = 0; i < c.descriptions.size(); ++i) {
            EXPECT_EQ(m_document.notes[i]->description, c.descriptions[i]);
            EXPECT_EQ(m_document.notes[i]->timeStamp, c.times[i]);
            EXPECT_EQ(m_document.notes[i]->severity, kStrSeverityNote);
        }
        EXPECT_EQ(m_log.GetEventCount(), static_cast<int>(c.descriptions.size()));
        // A second call must add nothing, since the first one used up what was due.
        m_rolling.WritePendingNotes(c.time);
        EXPECT_EQ(m_document.notes.size(), c.descriptions.size()) << "each flag is written once";
    }
}

// A batch's records and block changes go to the file at its end, but every
// block change and roll inside it happens as without a batch: the files read
// back the same events and, unless the batch wrote a block more than once, come
// out the same byte for byte (behind an end marker a block may keep older bytes).
// A log killed anywhere in the batch's writes, or in the writes of the same
// events one by one, reads back without an error, in order, with every record
// the header it has counts; once written it takes the next record.
TEST_F(LogRollingTest, BatchedWritesReadBackAsUnbatchedOnesAndSurviveAKillAnywhere)
{
    struct Case {
        const char* name;
        LogMode mode;
        int sizeKbytes;
        int before;  // events written one by one first
        int batch;
        bool sameBytes;
    };
    // Seven events fill a block. Of a 24-Kbyte log of three blocks, 20 events
    // leave the third current with room for one more; the 16th event of a batch
    // then reuses it.
    constexpr int kManyBlocks = static_cast<int>(CTrapLog::kMostPendingBlocks) + 3;
    // Three blocks of seven, with the third holding six when the batch starts. In the batch of 25,
    // event 1 fills that block, 2 to 8 go to the first, 9 to 15 to the second, 16 to 22 to the
    // third, and 23 to 25 to the first again. That block is written twice, so its older bytes may
    // differ from an unbatched run and sameBytes is false.
    constexpr Case kCases[]{
        {"inside one block", LogMode::OverwriteBySize, 128, 2, 2, true},
        {"across a block change", LogMode::OverwriteBySize, 128, 5, 4, true},
        {"reusing the oldest block", LogMode::OverwriteBySize, 24, 20, 3, true},
        {"reusing all but the current block", LogMode::OverwriteBySize, 24, 20, 10, true},
        {"reusing the block it began in, last", LogMode::OverwriteBySize, 24, 20, 16, true},
        {"round the log, ending in its middle", LogMode::OverwriteBySize, 24, 20, 25, false},
        {"round the log, ending behind the block it began in", LogMode::OverwriteBySize, 24, 20, 33, false},
        {"round the log several times", LogMode::OverwriteBySize, 24, 20, 60, false},
        {"more blocks than a batch keeps", LogMode::OverwriteBySize, 4000, 0, kManyBlocks * 7, true},
        {"rolling to the next file", LogMode::RollBySize, 24, 18, 5, true},
    };
    struct Write {
        qint64 offset;
        QByteArray bytes;
    };
    struct Written {
        QMap<QString, QByteArray> files;  // by name, after the batch
        std::vector<QDateTime> times;     // of the active log's events, read back
        QByteArray beforeWrites;          // the active log before the batch's writes
        std::vector<Write> writes;        // and those writes (none when they went to two files)
        qint64 written = 0;               // records, by the log's count
    };
    // Runs one case in its own directory, batched or not, and hands the results over through
    // `out`: the assertion macros return from the lambda, so it cannot return a value itself.
    const auto write = [&](const Case& c, const QString& directory, bool batched, Written& out) {
        m_log.Close();
        useDirectory(directory);
        m_config.LogMode = static_cast<int>(c.mode);
        m_config.OverwriteSize = c.sizeKbytes;
        m_config.LogRollSize = c.sizeKbytes;
        ASSERT_EQ(m_log.OpenActiveLog(m_config), 0);
        // The count is used as a difference, so that what earlier runs added on the same object
        // stays out of it.
        const qint64 writtenBefore = m_log.GetRecordsWritten();
        std::optional<test::DiskRecorder> recorder;
        // The snapshot has to come before the first recorded write, because the replay lays the
        // writes over exactly these bytes.
        const auto observe = [this, &out, &recorder] {
            out.beforeWrites = readFile(m_log.GetFilePath());
            recorder.emplace();
        };
        QString observed;
        // The writes to the observed file; a step of another kind has no place in this replay.
        const auto stopObserving = [&out, &recorder, &observed] {
            // Makes a second call harmless: the batched path stops the recorder early and reaches
            // the common call below without one.
            if (!recorder) return;
            for (const test::DiskRecorder::Step& step : recorder->steps) {
                // One step on another file or of another kind spoils the replay as a whole, so all
                // the writes are dropped and not just that step.
                if (step.path != observed || step.kind != test::DiskRecorder::Step::Kind::Written) {
                    out.writes.clear();
                    break;
                }
                out.writes.push_back({step.offset, step.bytes});
            }
            recorder.reset();
        };
        for (int i = 0; i < c.before + c.batch; ++i) {
            if (i == c.before) {
                if (batched) {
                    m_log.BeginBatch();
                } else {
                    // Without a batch the events reach the disk as they are written, so the
                    // recording has to start before the first of them.
                    observed = m_log.GetFilePath();
                    observe();
                }
            }
            // The index becomes seconds after 08:00, for example 3725 gives 09:02:05, so the times
            // rise strictly and the order check can detect a lost order or a record read twice.
            ASSERT_EQ(m_log.WriteEvent(bigEvent(day(2024, 5, 6, 8 + i / 3600, i / 60 % 60, i % 60), i + 1)), 0);
        }
        if (batched) {
            // Only a roll writes before the end; the replay takes the end's writes to the newer file.
            observed = m_log.GetFilePath();
            observe();
            // The result is kept and checked after the recorder has stopped, because a failing
            // assertion would leave the lambda at once.
            const int ended = m_log.EndBatch();
            stopObserving();
            ASSERT_EQ(ended, 0);
        }
        stopObserving();
        const QString active = m_log.GetFilePath();
        // An unbatched run that rolled began in one file and ended in another; its writes cannot
        // be replayed onto a single snapshot.
        if (active != observed) out.writes.clear();
        ASSERT_EQ(m_log.Close(), 0);
        out.written = m_log.GetRecordsWritten() - writtenBefore;
        for (const QString& name : QDir(m_config.LogFileDirectory).entryList({QStringLiteral("*.log")})) {
            out.files[name] = readFile(QDir(m_config.LogFileDirectory).filePath(name));
        }
        CTrapLog reader;
        ASSERT_EQ(reader.Open(active, true), 0);
        const test::LogWalk walked = walk(reader);
        ASSERT_EQ(walked.result, 0);
        for (const CTrap& event : walked.events) out.times.push_back(event.timeStamp);
    };
    // The log in `bytes` reads to its end in order, every record its header counts.
    const QString crashedFile = path(QStringLiteral("crashed.log"));
    // Takes the state of a log after a kill, writes it to a scratch file and reads it. The walk
    // must find exactly as many records as the header counts, so neither a record written but not
    // yet counted nor a counted one that is missing passes.
    const auto readsWhole = [&](const QByteArray& bytes, bool forWriting) {
        writeFile(crashedFile, bytes);
        CTrapLog reader;
        ASSERT_EQ(reader.Open(crashedFile, !forWriting), 0);
        const test::LogWalk walked = walk(reader);
        ASSERT_EQ(walked.result, 0);
        ASSERT_EQ(walked.events.size(), static_cast<std::size_t>(le32(bytes, kHeaderRecordCount)));
        for (std::size_t i = 1; i < walked.events.size(); ++i) {
            ASSERT_LT(walked.events[i - 1].timeStamp, walked.events[i].timeStamp) << i;
        }
        if (forWriting) {
            // Later than all the times of the cases, so the appended record keeps the log in
            // order.
            EXPECT_EQ(reader.WriteEvent(bigEvent(day(2024, 5, 7))), 0);
        }
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Written plain;
        Written batched;
        write(c, QStringLiteral("plain-%1").arg(c.batch + c.before), false, plain);
        write(c, QStringLiteral("batched-%1").arg(c.batch + c.before), true, batched);
        ASSERT_FALSE(plain.files.isEmpty());
        // At least and not exactly, because a roll adds its own note to the events written.
        EXPECT_GE(plain.written, c.before + c.batch) << "reused blocks and rolls do not take back what was written";
        EXPECT_EQ(batched.written, plain.written);
        EXPECT_EQ(batched.times, plain.times);
        EXPECT_EQ(batched.files.keys(), plain.files.keys());
        if (c.sameBytes) {
            for (auto file = plain.files.cbegin(); file != plain.files.cend(); ++file) {
                EXPECT_TRUE(batched.files.value(file.key()) == file.value()) << file.key().toStdString();
            }
        }
        ASSERT_FALSE(batched.writes.empty());
        if (c.batch >= 100) continue;  // the replay below reads the log thousands of times

        // The writes replayed one by one, each also cut short: a header lies in
        // the file's first page, which the system writes whole or not at all.
        for (const Written* run : {&plain, &batched}) {
            SCOPED_TRACE(run == &plain ? "one by one" : "batched");
            // The unbatched run of the rolling case has no writes to replay; the batched run is
            // known to have some from the assertion above.
            if (run->writes.empty()) continue;
            QByteArray replayed = run->beforeWrites;
            // Lays the first `length` bytes of a write over the replayed file. A write that
            // reaches past the end first extends the file with zeros, so the replacement has its
            // full range to cover.
            const auto apply = [&replayed](const Write& w, qsizetype length) {
                if (replayed.size() < w.offset + length) replayed.resize(w.offset + length, '\0');
                replayed.replace(w.offset, length, w.bytes.left(length));
            };
            for (std::size_t k = 0; k < run->writes.size(); ++k) {
                SCOPED_TRACE(k);
                const Write& w = run->writes[k];
                if (w.offset > 0) {
                    // Cuts the write after its first byte, in the middle and before its last byte:
                    // for 4096 bytes at 1, 2048 and 4095.
                    for (const qsizetype cut : {qsizetype{1}, w.bytes.size() / 2, w.bytes.size() - 1}) {
                        // The torn state is undone after its check, so that the complete write
                        // below goes onto the file as it was before and not onto its own first
                        // part.
                        const QByteArray saved = replayed;
                        apply(w, cut);
                        readsWhole(replayed, false);
                        replayed = saved;
                    }
                }
                apply(w, w.bytes.size());
                readsWhole(replayed, false);
            }
            // Proves that the recording missed nothing, without which the states checked above
            // would not be those of the real file. The files were read after the close, which was
            // not recorded, so the close changed no byte either.
            EXPECT_TRUE(replayed == run->files.value(QFileInfo(m_log.GetFilePath()).fileName()));
            readsWhole(replayed, true);
        }
    }
}

// A block change that fails inside a batch still leaves the records the batch
// wrote before it counted by the header.
TEST_F(LogRollingTest, ABatchWhoseBlockChangeFailsKeepsWhatItWrote)
{
    m_config.LogMode = static_cast<int>(LogMode::OverwriteBySize);
    m_config.OverwriteSize = 24;
    ASSERT_EQ(m_log.OpenActiveLog(m_config), 0);
    int written = 0;
    // Stops when the third block is opened, after 7 + 7 + 1 = 15 events. The log is then at its
    // limit, and the next block change has to reuse the oldest block.
    while (m_log.GetBlockCount() < 3) {
        ASSERT_EQ(m_log.WriteEvent(bigEvent(day(2024, 5, 6, 8, 0, written % 60))), 0);
        ++written;
    }
    // The oldest block names itself as its successor: the next reuse finds the chain damaged.
    QByteArray file = readFile(m_log.GetFilePath());
    const qsizetype next = blockStart(m_log.GetFirstBlock()) + kBlockNext;
    // Stores the block's own number in the four bytes of its link, lowest byte first, as le32
    // reads them.
    for (int i = 0; i < 4; ++i) file[next + i] = static_cast<char>((m_log.GetFirstBlock() >> (8 * i)) & 0xFF);
    writeFile(m_log.GetFilePath(), file);

    m_log.BeginBatch();
    int result = 0;
    // The third block has room for six more events. The seventh needs the oldest block and fails
    // on its link, so the loop ends well before 20, and the failed event is not added to
    // `written`.
    for (int i = 0; i < 20 && result == 0; ++i) {
        result = m_log.WriteEvent(bigEvent(day(2024, 5, 6, 9, 0, i)));
        if (result == 0) ++written;
    }
    EXPECT_EQ(result, kLogDecodeError);
    // The failed write does not spoil the batch: its end still stores the six events and the
    // header that counts them.
    EXPECT_EQ(m_log.EndBatch(), 0);
    const QString logPath = m_log.GetFilePath();
    ASSERT_EQ(m_log.Close(), 0);

    // The damage planted stays for the reader to meet; the header counts every record.
    CTrapLog reader;
    ASSERT_EQ(reader.Open(logPath, true), 0);
    // 15 events from before the batch and six from within it make 21.
    EXPECT_EQ(reader.GetEventCount(), written);
}

}  // namespace
}  // namespace vexmon
