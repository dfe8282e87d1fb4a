// The event document: the cache and its limit, the filters on the way in, the
// active log's open with its roll question, the permanent window and Save As.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/scripted_presenter.h"
#include "base/wait_event.h"
#include "eventlog/alert_doc.h"
#include "eventlog/log_test_support.h"
#include "filters/event_filter.h"

namespace vexmon {
namespace {

// A list that keeps its rows newest first, as a list sorted by time descending
// would, so the oldest cached event is not the first row.
class FakeView final : public AlertView {
public:
    // Only the address is kept here, so a row stays readable just as long as the document's cache
    // still owns the event. The live flag is recorded beside it for the tests to compare.
    void InsertEvent(const CTrap& event, bool live) override
    {
        rowList.insert(rowList.begin(), &event);
        insertLive.push_back(live);
    }
    void removeEvent(const CTrap& event) override
    {
        // Reads the event: a row removed after its event was deleted shows under ASan.
        removedDevices.push_back(event.device);
        // Rows are matched by address, not by position or content. An event the view filter kept
        // out has no row, and erasing it then changes nothing.
        std::erase(rowList, &event);
    }
    // Records the call and drops no row, so what leaves rowList during an add is what the document
    // removed through removeEvent.
    void TrimView(bool live) override { trimLive.push_back(live); }
    // Hands out a copy of the row order. Save As writes the rows in this order, which is why the
    // tests below can sort or clear rowList to choose what is saved.
    std::vector<const CTrap*> rows() const override { return rowList; }

    // Reads each device through the stored pointer, so every row's event must still be alive when
    // this is called.
    std::vector<QString> devices() const
    {
        std::vector<QString> names;
        for (const CTrap* event : rowList) names.push_back(event->device);
        return names;
    }

    std::vector<const CTrap*> rowList;
    std::vector<bool> insertLive;
    std::vector<bool> trimLive;
    std::vector<QString> removedDevices;
};

// Fixture with a document that has a FakeView attached and no log open yet. Tests that need the
// active log call openActiveLog, the others work on the cache and the view alone.
class AlertDocTest : public test::LogTestBase {
protected:
    void SetUp() override
    {
        // The base comes first because the document is built on its m_config. The wait object must
        // exist before the document, whose constructor takes it.
        LogTestBase::SetUp();
        m_wait = std::make_unique<CWaitEvent>();
        m_doc = std::make_unique<CAlertDoc>(m_config, *m_wait);
        m_doc->setView(&m_view);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the document goes before the wait object it was built with, and
        // both go before the base cleans up. A test that has already reset m_doc does no harm,
        // since resetting an empty pointer does nothing.
        m_doc.reset();
        m_wait.reset();
        LogTestBase::TearDown();
    }

    // Puts the event on the heap because AddToList and AddEvent take ownership. The filter tests
    // rely on its community matching "public" and not "Public".
    std::unique_ptr<CTrap> networkEvent(const QString& device)
    {
        return std::make_unique<CTrap>(event(Clock::now(), device));
    }

    // An event with literal texts, for exact text files.
    std::unique_ptr<CTrap> textEvent(const char* dateTime, const char* device, const char* description,
                                     const char* severity, const char* address)
    {
        auto built = std::make_unique<CTrap>();
        // Points into m_config, so the definition list must outlive the event and must not be
        // empty: at(0) throws on an empty list.
        built->definition = &m_config.TrapDefs.at(0);
        built->timeStamp = Clock::now();
        built->dateTime = QString::fromUtf8(dateTime);
        built->device = QString::fromUtf8(device);
        built->description = QString::fromUtf8(description);
        built->severityText = QString::fromUtf8(severity);
        built->address = QString::fromUtf8(address);
        return built;
    }

    // Lists the cache oldest first, the reverse of m_view.devices(). After adding one, two, three
    // this gives one, two, three while the view gives three, two, one.
    std::vector<QString> cachedDevices() const
    {
        std::vector<QString> names;
        for (const auto& cached : m_doc->liveList()) names.push_back(cached->device);
        return names;
    }

    // A failed ASSERT leaves only this helper, not the calling test, which then runs on with a log
    // that is not open.
    void openActiveLog()
    {
        ASSERT_TRUE(m_doc->OnNewDocument());
        ASSERT_TRUE(m_doc->log().IsValid());
    }

    // Declared before m_doc, so it is destroyed after it: members go in reverse order, and the
    // document holds a pointer to this view.
    FakeView m_view;
    std::unique_ptr<CWaitEvent> m_wait;
    std::unique_ptr<CAlertDoc> m_doc;
};

std::vector<QString> names(std::initializer_list<const char*> texts)
{
    std::vector<QString> result;
    for (const char* text : texts) result.push_back(QString::fromLatin1(text));
    return result;
}

TEST_F(AlertDocTest, CacheLimitDropsTheOldestEventAndItsRow)
{
    // With a limit of 3 the first three adds remove nothing. The fourth makes four cached events,
    // one too many, so exactly one is dropped.
    m_config.CacheLimit = 3;
    for (const char* device : {"one", "two", "three"}) {
        EXPECT_TRUE(m_doc->AddToList(networkEvent(QString::fromLatin1(device)), true));
    }
    EXPECT_TRUE(m_view.removedDevices.empty());
    EXPECT_EQ(m_view.devices(), names({"three", "two", "one"}));

    // Taken before the add that drops this event. Later it is only compared as an address and
    // never read through, so the check holds whatever has become of the contents.
    const CTrap* oldest = m_doc->liveList().front().get();
    EXPECT_TRUE(m_doc->AddToList(networkEvent(QStringLiteral("four")), true));
    EXPECT_EQ(cachedDevices(), names({"two", "three", "four"}));
    EXPECT_EQ(m_view.removedDevices, names({"one"}));
    EXPECT_EQ(m_view.devices(), names({"four", "three", "two"})) << "the last row, not the first, went";

    // The dropped event is kept to build into; once it is taken, a new one comes.
    EXPECT_EQ(m_doc->takeSpareEvent().get(), oldest);
    // The spare was handed out by the call above, so this one has to make an event. Callers can
    // count on a usable pointer either way.
    EXPECT_NE(m_doc->takeSpareEvent(), nullptr);
}

TEST_F(AlertDocTest, CacheLimitBelowOneKeepsTheNewestEvent)
{
    // A limit of 0 acts like 1: the event just added stays and the one before it goes. Without
    // that floor an add would drop the very event it was given.
    m_config.CacheLimit = 0;
    EXPECT_TRUE(m_doc->AddToList(networkEvent(QStringLiteral("one")), true));
    // Added as not live, to show that the limit applies to loaded events as well as to arriving
    // ones.
    EXPECT_TRUE(m_doc->AddToList(networkEvent(QStringLiteral("two")), false));
    EXPECT_EQ(cachedDevices(), names({"two"}));
    EXPECT_EQ(m_view.devices(), names({"two"}));
}

TEST_F(AlertDocTest, LargeCacheTrimsInOrder)
{
    constexpr int kLimit = 10000;
    constexpr int kAdded = 25000;
    m_config.CacheLimit = kLimit;
    // Without a view AddToList has nothing to show and returns false, yet the cache must still be
    // kept within its limit.
    m_doc->setView(nullptr);
    const CTrap prototype = event(Clock::now());
    for (int i = 0; i < kAdded; ++i) {
        auto copy = std::make_unique<CTrap>(prototype);
        // The device doubles as a sequence number. After 25000 adds with a limit of 10000 the
        // cache must hold 15000 to 24999, so checking the size and both ends finds a wrong count
        // or a drop from the wrong end.
        copy->device = QString::number(i);
        EXPECT_FALSE(m_doc->AddToList(std::move(copy), true)) << "no window, nothing shown";
    }
    ASSERT_EQ(m_doc->liveList().size(), static_cast<std::size_t>(kLimit));
    EXPECT_EQ(m_doc->liveList().front()->device, QString::number(kAdded - kLimit));
    EXPECT_EQ(m_doc->liveList().back()->device, QString::number(kAdded - 1));
}

TEST_F(AlertDocTest, AddToListPassesTheLiveFlagOnAndLeavesHiddenEventsCached)
{
    m_config.ViewSelectionMethod = static_cast<int>(SelectionMethod::CommunityNames);
    m_config.ViewCommunity.names = {QStringLiteral("public")};
    EXPECT_TRUE(m_doc->AddToList(networkEvent(QStringLiteral("loaded")), false));
    // Differs from the event's community only in the case of one letter. The event is refused, so
    // community names are compared with case.
    m_config.ViewCommunity.names = {QStringLiteral("Public")};
    EXPECT_FALSE(m_doc->AddToList(networkEvent(QStringLiteral("hidden")), true));

    EXPECT_EQ(cachedDevices(), names({"loaded", "hidden"}));
    EXPECT_EQ(m_view.devices(), names({"loaded"}));
    // One insert but two trims: the hidden event never reaches InsertEvent, while TrimView still
    // gets its live flag.
    EXPECT_EQ(m_view.insertLive, std::vector<bool>({false}));
    EXPECT_EQ(m_view.trimLive, std::vector<bool>({false, true})) << "the view is trimmed after every add";
}

TEST_F(AlertDocTest, AddEventLogsThroughTheLogFilterAndShowsThroughTheViewFilter)
{
    // Each row sets the two filters separately and states the two results separately, because
    // neither may influence the other. The last two rows show that a note skips both community
    // filters and is hidden by ShowNotes alone.
    struct AddCase {
        const char* name;
        bool note;
        bool logSelects;
        bool viewSelects;
        int showNotes;
        bool expectLogged;
        bool expectShown;
    };
    static const AddCase kCases[] = {
        {"both filters pass", false, true, true, 1, true, true},
        {"refused by the log filter, still shown", false, false, true, 1, false, true},
        {"hidden by the view filter, still logged", false, true, false, 1, true, false},
        {"refused by both, still cached", false, false, false, 1, false, false},
        {"a note is logged whatever the log filter says", true, false, false, 1, true, true},
        {"a note hidden when notes are not shown", true, false, false, 0, true, false},
    };
    openActiveLog();
    // A filter that selects by community refuses everything with an empty list.
    m_config.LogSelectionMethod = static_cast<int>(SelectionMethod::CommunityNames);
    // The method stays fixed for the whole table. The loop switches a filter between pass and
    // refuse only by filling or emptying its list of names.
    m_config.ViewSelectionMethod = static_cast<int>(SelectionMethod::CommunityNames);
    for (const AddCase& c : kCases) {
        SCOPED_TRACE(c.name);
        m_config.LogCommunity.names = c.logSelects ? QStringList{QStringLiteral("public")} : QStringList{};
        m_config.ViewCommunity.names = c.viewSelects ? QStringList{QStringLiteral("public")} : QStringList{};
        m_config.ShowNotes = c.showNotes;
        auto added = c.note ? std::make_unique<CTrap>() : networkEvent(QStringLiteral("printer"));
        if (c.note) added->makeNote(NoteKind::StopLogging, Clock::now());
        // The address is noted before the move, since `added` is empty afterwards. It then
        // identifies this very event in the cache and in the view.
        const CTrap* addedEvent = added.get();
        // Counts are taken afresh for each case, as the log and the cache keep growing through the
        // loop.
        const int recordsBefore = m_doc->log().GetEventCount();
        const std::size_t cachedBefore = m_doc->liveList().size();

        // The return value tells whether the event was shown, not whether it was logged: the case
        // refused by the log filter returns true, the one hidden by the view filter returns false.
        EXPECT_EQ(m_doc->AddEvent(std::move(added)), c.expectShown);
        EXPECT_EQ(m_doc->log().GetEventCount() - recordsBefore, c.expectLogged ? 1 : 0);
        ASSERT_EQ(m_doc->liveList().size(), cachedBefore + 1);
        EXPECT_EQ(m_doc->liveList().back().get(), addedEvent);
        // FakeView puts a new row in front, so a shown event must be the first row. For a hidden
        // one the first row is still that of an earlier event.
        EXPECT_EQ(!m_view.rowList.empty() && m_view.rowList.front() == addedEvent, c.expectShown);
    }
    EXPECT_TRUE(m_presenter.boxes.empty());
}

TEST_F(AlertDocTest, FailedWriteAsksToChangeTheLogSettings)
{
    struct AnswerCase {
        int answer;
        int expectRequests;
    };
    static constexpr AnswerCase kCases[] = {{IDYES, 1}, {IDNO, 0}};
    openActiveLog();
    for (const AnswerCase& c : kCases) {
        SCOPED_TRACE(c.answer);
        // A new presenter for each answer, so the box count below starts from zero in both cases.
        test::ScriptedPresenter presenter({c.answer});
        int requests = 0;
        const auto connection = QObject::connect(m_doc.get(), &CAlertDoc::logSettingsRequested, [&] { ++requests; });
        // Longer than the largest record: the log refuses it with 102.
        auto oversize = std::make_unique<CTrap>(sizedEvent(logformat::kMaxEventRecord + 1, Clock::now()));
        oversize->definition = &m_config.TrapDefs.at(0);

        EXPECT_TRUE(m_doc->AddEvent(std::move(oversize))) << "a failed write never hides the event";
        // The slot holds a reference to `requests`, which ends with this pass of the loop. If it
        // stayed connected, the next pass would call into a variable that is gone.
        QObject::disconnect(connection);
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("Unable to write the event to the event log")));
        EXPECT_TRUE(presenter.boxes[0].text.contains(m_doc->log().GetFilePath()));
        EXPECT_EQ(presenter.boxes[0].style, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(requests, c.expectRequests);
    }
    // Neither oversize record was logged, though both events are cached. The note about the start
    // of logging is not in these counts either: it waits for WritePendingNotes, which this test
    // does not call.
    EXPECT_EQ(m_doc->log().GetEventCount(), 0);
    EXPECT_EQ(m_doc->liveList().size(), 2u);
}

// A batch whose write fails asks once, leaves none of its records in the log
// (nor in the header's count), and the next batch goes where it would have.
TEST_F(AlertDocTest, FailedBatchWriteAsksOnceAndLeavesTheLogAsBefore)
{
    openActiveLog();
    const QString file = m_doc->log().GetFilePath();
    // The whole file is kept for comparison, so a partly written record or a changed header count
    // would show up as well as a wrong event count.
    const QByteArray before = test::readFile(file);
    const int countBefore = m_doc->log().GetEventCount();
    const qint64 writtenBefore = m_doc->log().GetRecordsWritten();

    // The file may not grow beyond its size: the batch's write fails with EFBIG.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. With the signal ignored, the write that would pass the
    // limit fails with EFBIG instead, and the log can report it.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards without special rights.
    limited.rlim_cur = static_cast<rlim_t>(before.size());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // One scripted answer for a batch of three events: the question belongs to the batch, not to
    // each record.
    test::ScriptedPresenter presenter({IDNO});
    m_doc->beginArrivalBatch();
    for (const char* device : {"A", "B", "C"}) {
        // Showing does not wait for the write: each event is reported as shown even though the
        // batch it belongs to cannot be stored.
        EXPECT_TRUE(m_doc->AddEvent(networkEvent(QString::fromLatin1(device))));
    }
    // Must run while the size limit is still in force, since the batch has to be on its way to the
    // file by the end of this call. The limit covers the whole process, so it is lifted right
    // after.
    m_doc->endArrivalBatch();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("Unable to write the event to the event log")));
    EXPECT_EQ(m_doc->log().GetEventCount(), countBefore);
    // The count of written records must go back too. Otherwise the three lost records would still
    // be counted when the next batch adds its one.
    EXPECT_EQ(m_doc->log().GetRecordsWritten(), writtenBefore);
    EXPECT_EQ(test::readFile(file), before);
    EXPECT_EQ(m_doc->liveList().size(), 3u) << "the events are still shown";

    m_doc->beginArrivalBatch();
    m_doc->AddEvent(networkEvent(QStringLiteral("D")));
    m_doc->endArrivalBatch();
    // Still the one box from the failed batch: the earlier failure does not make a later,
    // successful batch ask again.
    EXPECT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(m_doc->log().GetRecordsWritten(), writtenBefore + 1);
    CTrapLog reader;
    // Opened this way the file can be read while the document still has it open. A second document
    // that wants to write to it is refused, as SecondWriterOfTheActiveLogIsRefused shows.
    ASSERT_EQ(reader.Open(file, true), 0);
    const test::LogWalk walked = walk(reader);
    EXPECT_EQ(walked.result, 0);
    // Reading the records back proves more than the counters do: the walk ends without an error
    // and finds D directly behind what was there before A, B and C.
    ASSERT_EQ(walked.events.size(), static_cast<std::size_t>(countBefore + 1));
    EXPECT_EQ(walked.events.back().device, QStringLiteral("D"));
}

TEST_F(AlertDocTest, OpeningTheActiveLogOffersOneRoll)
{
    struct OpenCase {
        const char* name;
        // Runs after the loop has set the default directory and log number, so a case can plant a
        // file there or point the configuration elsewhere.
        std::function<void(const QString& directory, CConfig& config)> prepare;
        // Given to the questions in order. IDYES followed by IDNO means the first roll was
        // accepted and failed, and the question about that failure was declined.
        std::vector<int> answers;
        bool expectOpened;
        std::vector<const char*> expectBoxes;  // a text each box must hold, in order
        const char* expectTitle;
    };
    const auto notALog = [](const QString& directory, CConfig&) {
        test::writeFile(directory + QStringLiteral("/Event1.log"), QByteArray(100, 'x'));
    };
    const std::vector<OpenCase> cases = {
        {"a new log", [](const QString&, CConfig&) {}, {}, true, {}, "Active Log - Event1.log"},
        {"an existing log",
         [](const QString& directory, CConfig&) {
             // The temporary log is destroyed at the end of this statement, before the document
             // opens the same file for writing.
             ASSERT_EQ(CTrapLog().Create(directory + QStringLiteral("/Event1.log")), 0);
         },
         {},
         true,
         {},
         "Active Log - Event1.log"},
        {"a damaged log, roll refused", notALog, {IDNO}, false, {"Unable to open event log"}, ""},
        {"a damaged log, rolled", notALog, {IDYES}, true, {"Unable to open event log"}, "Active Log - Event2.log"},
        {"directory is a file, the roll fails and is not retried",
         [](const QString& directory, CConfig& config) {
             // An ordinary file stands where the directory should be, so neither Event1.log nor
             // the next log can be opened below it. That gives the two boxes, and the second
             // refusal ends the attempt.
             config.LogFileDirectory = directory + QStringLiteral("/plain");
             test::writeFile(config.LogFileDirectory, "not a directory");
         },
         {IDYES, IDNO},
         false,
         {"Unable to open event log", "Unable to roll to the next event log"},
         ""},
        // The file-system cause is "not found": the question is asked all the same.
        {"the active log a dangling link, rolled",
         [](const QString& directory, CConfig&) {
             // The link exists but its target lies in a directory that does not. The roll moves on
             // to Event2.log and does not try to create the missing target.
             ASSERT_TRUE(QFile::link(directory + QStringLiteral("/gone/Event1.log"),
                                     directory + QStringLiteral("/Event1.log")));
         },
         {IDYES},
         true,
         {"The file could not be located."},
         "Active Log - Event2.log"},
        {"missing directory, the user is asked",
         [](const QString& directory, CConfig& config) {
             config.LogFileDirectory = directory + QStringLiteral("/missing");
         },
         {IDYES, IDNO},
         false,
         {"All or part of the path is invalid.", "Unable to roll to the next event log"},
         ""},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir directory;
        ASSERT_TRUE(directory.isValid());
        m_config.LogFileDirectory = directory.path();
        setLogFileNumber(1);
        c.prepare(directory.path(), m_config);
        // Built only after prepare has run, so that the document starts from the configuration of
        // this case. It has no view, which opening a log does not need.
        m_doc = std::make_unique<CAlertDoc>(m_config, *m_wait);
        test::ScriptedPresenter presenter(c.answers);

        EXPECT_EQ(m_doc->OnNewDocument(), c.expectOpened);
        ASSERT_EQ(presenter.boxes.size(), c.expectBoxes.size());
        for (std::size_t i = 0; i < c.expectBoxes.size(); ++i) {
            EXPECT_TRUE(presenter.boxes[i].text.contains(QString::fromLatin1(c.expectBoxes[i])))
                << presenter.boxes[i].text.toStdString();
            EXPECT_EQ(presenter.boxes[i].style, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
        }
        EXPECT_EQ(m_doc->log().IsValid(), c.expectOpened);
        EXPECT_EQ(m_doc->title(), QString::fromLatin1(c.expectTitle));
        // Period rolling may run only behind an open log, so it must be off after each refused or
        // failed opening.
        EXPECT_EQ(m_doc->rolling().IsStarted(), c.expectOpened);
        // The document must let go of its log before the temporary directory is removed at the end
        // of this pass.
        m_doc.reset();
    }
}

TEST_F(AlertDocTest, RollAtOpenWritesLogRolledThenStartLogging)
{
    test::writeFile(path(QStringLiteral("Event1.log")), QByteArray(100, 'x'));
    test::ScriptedPresenter presenter({IDYES});
    ASSERT_TRUE(m_doc->OnNewDocument());
    // The notes from opening are held until this call. Before it neither the cache nor the new
    // file contains them.
    m_doc->WritePendingNotes();

    std::vector<QString> descriptions;
    for (const auto& cached : m_doc->liveList()) descriptions.push_back(cached->description);
    // The roll is noted before the start, and both notes go to Event2.log, the file that was
    // opened in the end.
    EXPECT_EQ(descriptions, names({"Log Rolled", "Start Logging"}));
    CTrapLog written;
    ASSERT_EQ(written.Open(path(QStringLiteral("Event2.log")), true), 0);
    EXPECT_EQ(written.GetEventCount(), 2);
    EXPECT_EQ(test::readFile(path(QStringLiteral("Event1.log"))), QByteArray(100, 'x')) << "the damaged file is kept";
}

TEST_F(AlertDocTest, PeriodRollDuringAnAddPutsLogRolledBeforeTheEvent)
{
    openActiveLog();
    // Puts Start Logging into Event1.log before the roll. That makes it the first cached event
    // below and keeps it out of the count of the new file.
    m_doc->WritePendingNotes();
    // The mode is switched after the log has been opened, so the roll can come only from the
    // AddEvent below.
    m_config.LogMode = static_cast<int>(LogMode::RollByPeriod);
    m_config.RollPeriod = static_cast<int>(RollPeriod::Day);
    std::vector<QString> titles;
    QObject::connect(m_doc.get(), &CAlertDoc::titleChanged, [&](const QString& title) { titles.push_back(title); });

    const QDateTime nextDay(QDate(2024, 5, 7), QTime(0, 0, 1, 0));
    // Set before networkEvent is called, because that stamps the event with the current clock.
    Clock::setFixed(nextDay);
    EXPECT_TRUE(m_doc->AddEvent(networkEvent(QStringLiteral("printer"))));

    ASSERT_EQ(m_doc->liveList().size(), 3u);
    EXPECT_EQ(m_doc->liveList()[0]->description, QStringLiteral("Start Logging"));
    EXPECT_EQ(m_doc->liveList()[1]->description, QStringLiteral("Log Rolled"));
    // The note is stamped one millisecond before the event that caused the roll: the event comes
    // at 00:00:01.000, the note gets 00:00:00.999. Sorted by time, the note still stands before
    // the event.
    EXPECT_EQ(m_doc->liveList()[1]->timeStamp, nextDay.addMSecs(-1));
    EXPECT_EQ(m_doc->liveList()[2]->device, QStringLiteral("printer"));
    EXPECT_EQ(titles, names({"Active Log - Event2.log"}));
    EXPECT_EQ(m_doc->log().GetFilePath(), path(QStringLiteral("Event2.log")));
    EXPECT_EQ(m_doc->log().GetEventCount(), 2) << "the note and the event, in the new file";
    EXPECT_TRUE(m_presenter.boxes.empty());
}

TEST_F(AlertDocTest, SecondWriterOfTheActiveLogIsRefused)
{
    openActiveLog();
    // Shares the configuration with m_doc and therefore aims at the same file, which m_doc still
    // holds open. The single IDNO declines the roll that is offered instead.
    CAlertDoc second(m_config, *m_wait);
    test::ScriptedPresenter presenter({IDNO});
    EXPECT_FALSE(second.OnNewDocument());
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("FS11"))) << presenter.boxes[0].text.toStdString();
}

TEST_F(AlertDocTest, PermanentWindowCannotBeClosed)
{
    test::ScriptedPresenter presenter;
    // Asked once before SetPermanent, to show that an ordinary window closes without a box and
    // that the refusal comes from the flag alone.
    EXPECT_TRUE(m_doc->CanCloseFrame());
    EXPECT_TRUE(presenter.boxes.empty());
    m_doc->SetPermanent(true);
    EXPECT_FALSE(m_doc->CanCloseFrame());
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("The active log window is permanent")));
    EXPECT_EQ(presenter.boxes[0].style, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
}

TEST_F(AlertDocTest, OpeningASavedLogThatIsNotALogIsReported)
{
    test::writeFile(path(QStringLiteral("other.log")), QByteArray("not a log"));
    test::ScriptedPresenter presenter;
    EXPECT_FALSE(m_doc->OnOpenDocument(path(QStringLiteral("other.log"))));
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("Unable to open event log file.")));
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("The file is not a valid event log.")));
}

// The active log whose chain reads as damaged at start-up: its events up to the
// damage are loaded, the damage is shown once, and nothing stored is touched;
// events go on being appended behind what was there. A header that is no log's
// is not opened at all: the roll leaves the file as it was.
TEST_F(AlertDocTest, AnActiveLogThatReadsAsDamagedKeepsItsData)
{
    m_config.LogFileDirectory = m_dir.path();
    setLogFileNumber(1);
    const QString file = path(QStringLiteral("Event1.log"));
    {
        // The block ends the life of this log, so the file is closed before its bytes are read,
        // damaged and written back.
        CTrapLog log;
        ASSERT_EQ(log.Create(file), 0);
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(log.WriteEvent(event(Clock::now(), QStringLiteral("PS"), QStringLiteral("192.0.2.7"),
                                           test::paperOutTrap(i, std::string(1000, 'p')))),
                      0);
        }
        // Ten events with 1000 bytes of text each spill into a second block. The test needs this:
        // with a single block there would be no link to damage.
        ASSERT_EQ(log.GetBlockCount(), 2);
    }
    QByteArray damaged = test::readFile(file);
    // Overwrites the first block's link to the next one with -1. The seven events in the first
    // block stay readable, the other three can no longer be reached through the chain.
    test::setLe32(damaged, logformat::blockStart(0) + logformat::kBlockNext, -1);
    test::writeFile(file, damaged);

    test::ScriptedPresenter presenter;
    m_doc->SetPermanent(true);
    openActiveLog();
    const LogReadResult read = m_doc->LoadLogEvents();
    // The result reports the damage and `read` still counts what was loaded before it, so a caller
    // gets both the error and the seven events.
    EXPECT_EQ(read.result, kLogDecodeError);
    EXPECT_EQ(read.read, 7);
    EXPECT_EQ(m_doc->liveList().size(), 7u);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("Unable to read event log.")));
    // Loading must not repair or shorten the file: the three events that cannot be reached are
    // still stored in it.
    EXPECT_EQ(test::readFile(file), damaged);

    m_doc->AddEvent(networkEvent(QStringLiteral("later")));
    const QByteArray after = test::readFile(file);
    // The header is left out of the comparison because an append may update it. Everything from
    // there to the old end must be the same, and the new record must lie beyond it.
    EXPECT_EQ(after.mid(logformat::kHeaderSize, damaged.size() - logformat::kHeaderSize),
              damaged.mid(logformat::kHeaderSize));
    EXPECT_GT(after.size(), damaged.size());
    // Closes the log before the test replaces the file's contents.
    m_doc.reset();

    const QByteArray foreign(200, 'x');
    test::writeFile(file, foreign);
    // Set back to 1 so that the new document tries the replaced file first. Event2.log can then
    // only be the outcome of the roll.
    setLogFileNumber(1);
    m_doc = std::make_unique<CAlertDoc>(m_config, *m_wait);
    test::ScriptedPresenter rollPresenter({IDYES});
    openActiveLog();
    EXPECT_EQ(m_doc->log().GetFileName(), QStringLiteral("Event2.log"));
    EXPECT_EQ(test::readFile(file), foreign);
}

class SaveAsTest : public AlertDocTest {
protected:
    void SetUp() override
    {
        AlertDocTest::SetUp();
        // Three rows whose texts contain the separators of the text formats: a comma, quotes and a
        // tab. FakeView puts each new row in front, so the saved order is the note, Annex, Lobby.
        m_doc->AddToList(
            textEvent("5/6/24 7:08:09 AM", "Lobby, 2nd floor", "Port 1 is \"out\"", "Warning", "192.0.2.7"), false);
        m_doc->AddToList(textEvent("5/6/24 7:09:00 AM", "Annex", "Tray, paper \t low", "Urgent", "192.0.2.9"), false);
        auto note = std::make_unique<CTrap>();
        note->makeNote(NoteKind::StartLogging, Clock::now());
        // Replaces the text that came from the clock by a literal one, since the saved files are
        // compared byte by byte.
        note->dateTime = QStringLiteral("5/6/24 7:10:00 AM");
        m_doc->AddToList(std::move(note), false);
    }
};

TEST_F(SaveAsTest, TextFormatsWriteTheRowsInTheirOrder)
{
    struct TextCase {
        CAlertDoc::SaveFormat format;
        const char* expected;
    };
    // Both formats end each row with CR LF and write all five columns. The note has no address, so
    // its last field is there but empty.
    static const TextCase kCases[] = {
        {CAlertDoc::SaveFormat::TabSeparated,
         "5/6/24 7:10:00 AM\tVexmon\tStart Logging\tNote\t\r\n"
         "5/6/24 7:09:00 AM\tAnnex\tTray, paper \t low\tUrgent\t192.0.2.9\r\n"
         "5/6/24 7:08:09 AM\tLobby, 2nd floor\tPort 1 is \"out\"\tWarning\t192.0.2.7\r\n"},
        {CAlertDoc::SaveFormat::CommaSeparated,
         "\"5/6/24 7:10:00 AM\",\"Vexmon\",\"Start Logging\",\"Note\",\"\"\r\n"
         "\"5/6/24 7:09:00 AM\",\"Annex\",\"Tray, paper \t low\",\"Urgent\",\"192.0.2.9\"\r\n"
         "\"5/6/24 7:08:09 AM\",\"Lobby, 2nd floor\",\"Port 1 is \"out\"\",\"Warning\",\"192.0.2.7\"\r\n"},
    };
    test::ScriptedPresenter presenter;
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        // Both formats go to the same path, so the second save must also replace the first file
        // completely.
        const QString target = path(QStringLiteral("saved.txt"));
        EXPECT_EQ(m_doc->SaveAs(target, c.format), 0);
        EXPECT_EQ(test::readFile(target), QByteArray(c.expected));
    }
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_EQ(m_wait->nesting(), 0) << "the progress dialog closes with the command";
}

TEST_F(SaveAsTest, RowsSortedByDeviceAreSavedInDeviceOrder)
{
    // Sorts only the view's rows and leaves the cache in order of arrival. The saved order
    // therefore has to come from the view.
    std::ranges::sort(m_view.rowList, {}, [](const CTrap* event) { return event->device; });
    const QString target = path(QStringLiteral("sorted.txt"));
    ASSERT_EQ(m_doc->SaveAs(target, CAlertDoc::SaveFormat::TabSeparated), 0);
    const QList<QByteArray> lines = test::readFile(target).split('\n');
    // Three rows, each closed by a line feed, split into three lines and an empty piece behind the
    // last one.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains("\tAnnex\t"));
    EXPECT_TRUE(lines[1].contains("\tLobby, 2nd floor\t"));
    EXPECT_TRUE(lines[2].contains("\tVexmon\t"));
}

TEST_F(SaveAsTest, EmptyListSavesAnEmptyFile)
{
    // Clears only the rows, while the three events of SetUp stay cached. An empty file thus shows
    // that Save As writes what the view lists, not what the cache holds.
    m_view.rowList.clear();
    const QString target = path(QStringLiteral("empty.txt"));
    // The target starts with contents, so that a save which writes no row must still empty the
    // file.
    test::writeFile(target, "old contents");
    EXPECT_EQ(m_doc->SaveAs(target, CAlertDoc::SaveFormat::TabSeparated), 0);
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(test::readFile(target).isEmpty());
}

TEST_F(SaveAsTest, EventLogFormatKeepsEventsAndNotes)
{
    // Removes the rows of SetUp but not their cached events, which keep places 0 to 2 of the live
    // list. That is why the event added next is found at index 3 below.
    m_view.rowList.clear();
    m_doc->AddToList(networkEvent(QStringLiteral("first")), true);
    auto note = std::make_unique<CTrap>();
    note->makeNote(NoteKind::LogRolled, Clock::now());
    m_doc->AddToList(std::move(note), true);
    m_doc->AddToList(networkEvent(QStringLiteral("third")), true);

    const QString target = path(QStringLiteral("copy.log"));
    ASSERT_EQ(m_doc->SaveAs(target, CAlertDoc::SaveFormat::EventLog), 0);
    CTrapLog copy;
    ASSERT_EQ(copy.Open(target, true), 0);
    const test::LogWalk walked = walk(copy);
    ASSERT_EQ(walked.result, 0);
    ASSERT_EQ(walked.events.size(), 3u);
    EXPECT_EQ(walked.events[0].device, QStringLiteral("third")) << "rows newest first";
    EXPECT_EQ(walked.events[1].description, QStringLiteral("Log Rolled"));
    EXPECT_EQ(walked.events[1].note, 1);
    EXPECT_EQ(walked.events[2].device, QStringLiteral("first"));
    EXPECT_EQ(walked.events[2].description, m_doc->liveList().at(3)->description);
}

TEST_F(SaveAsTest, TargetThatCannotBeCreatedIsReported)
{
    test::writeFile(path(QStringLiteral("plain")), "not a directory");
    // Uses an ordinary file as a directory, so the target cannot be created in any format and the
    // failure comes before the first row is written.
    const QString target = path(QStringLiteral("plain/saved"));
    for (const auto format : {CAlertDoc::SaveFormat::EventLog, CAlertDoc::SaveFormat::TabSeparated,
                              CAlertDoc::SaveFormat::CommaSeparated}) {
        SCOPED_TRACE(static_cast<int>(format));
        test::ScriptedPresenter presenter;
        EXPECT_EQ(m_doc->SaveAs(target, format), kFileBadPath);
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("Unable to create save file.")));
        EXPECT_TRUE(presenter.boxes[0].text.contains(target));
        EXPECT_EQ(presenter.boxes[0].style, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    }
}

TEST_F(SaveAsTest, SavingOverTheActiveLogIsRefusedAndLeavesItIntact)
{
    openActiveLog();
    m_doc->WritePendingNotes();
    const QString active = m_doc->log().GetFilePath();
    const QByteArray before = test::readFile(active);
    for (const auto format : {CAlertDoc::SaveFormat::EventLog, CAlertDoc::SaveFormat::TabSeparated,
                              CAlertDoc::SaveFormat::CommaSeparated}) {
        SCOPED_TRACE(static_cast<int>(format));
        test::ScriptedPresenter presenter;
        EXPECT_EQ(m_doc->SaveAs(active, format), kFileSharingViolation);
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("Unable to create save file.")));
        // The refusal has to come before the target is opened for writing. Opening it first would
        // already have cut the active log to nothing.
        EXPECT_EQ(test::readFile(active), before);
    }
    EXPECT_TRUE(m_doc->AddEvent(networkEvent(QStringLiteral("after"))));
    // The two records are the Start Logging note written before the saves and the event added
    // after them.
    EXPECT_EQ(m_doc->log().GetEventCount(), 2) << "the active log goes on";
}

TEST_F(SaveAsTest, FullDiskWhileWritingTextIsReported)
{
    // On Linux this device can be opened but answers each write with "no space left". The save
    // therefore passes the creation step and fails later, with a different message from that of a
    // target that cannot be created.
    if (!QFileInfo::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    test::ScriptedPresenter presenter;
    EXPECT_EQ(m_doc->SaveAs(QStringLiteral("/dev/full"), CAlertDoc::SaveFormat::CommaSeparated), kFileDiskFull);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("Unable to save the information to the file.")));
}

class SaveAsManyRowsTest : public AlertDocTest {
protected:
    void SetUp() override
    {
        AlertDocTest::SetUp();
        for (int i = 0; i < kRows; ++i) {
            // The row number serves as the device name, so the rows run from 249 at the top to 0
            // at the bottom and a lost or misplaced row can be recognised.
            m_doc->AddToList(textEvent("t", std::to_string(i).c_str(), "d", "s", "a"), false);
        }
    }
    static constexpr int kRows = 250;
};

TEST_F(SaveAsManyRowsTest, CancelStopsAtTheNextPump)
{
    // Queued, so the cancel does not run here but when the save first lets the event loop run.
    QMetaObject::invokeMethod(
        m_wait.get(), [this] { m_wait->cancel(); }, Qt::QueuedConnection);
    const QString target = path(QStringLiteral("cancelled.txt"));
    // Cancelling is not an error: the result is 0, no rollback takes place, and the row already
    // written stays in the file.
    EXPECT_EQ(m_doc->SaveAs(target, CAlertDoc::SaveFormat::TabSeparated), 0);
    EXPECT_EQ(test::readFile(target).count('\n'), 1) << "the first pump comes with the first row";
}

TEST_F(SaveAsManyRowsTest, EventsArrivingDuringTheSaveDoNotChangeWhatIsSaved)
{
    // While the progress dialog pumps, arriving events push every saved row's event
    // out of the cache.
    m_config.CacheLimit = 1;
    // Changing the limit above drops nothing by itself. This queued add, which runs inside the
    // save, applies the limit of 1 and drops all 250 older events at once, so the save must not
    // read them through the view's pointers afterwards.
    QMetaObject::invokeMethod(
        m_wait.get(), [this] { m_doc->AddToList(textEvent("t", "late", "d", "s", "a"), true); }, Qt::QueuedConnection);
    const QString target = path(QStringLiteral("during.txt"));
    EXPECT_EQ(m_doc->SaveAs(target, CAlertDoc::SaveFormat::TabSeparated), 0);
    const QList<QByteArray> lines = test::readFile(target).split('\n');
    ASSERT_EQ(lines.size(), kRows + 1);
    // Splitting at the line feed leaves the carriage return on each line. Row 249 was added last
    // and so comes first, row 0 comes last, and "late" is not among the saved rows.
    EXPECT_EQ(lines.first(), QByteArray("t\t249\td\ts\ta\r"));
    EXPECT_EQ(lines[kRows - 1], QByteArray("t\t0\td\ts\ta\r"));
    // Shows that the queued add really ran during the save. Without this check the test would also
    // pass if nothing had arrived.
    EXPECT_EQ(cachedDevices(), names({"late"}));
}

}  // namespace
}  // namespace vexmon
