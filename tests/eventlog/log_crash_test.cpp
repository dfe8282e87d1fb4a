// A log killed at any step it makes on the disk: after every write, truncation and
// open of a scenario, and in the middle of every write of several sectors, the
// files must read without an error, hold every record that the operation under
// way leaves in place and nothing but records of before or after it, and take
// the next record of a restarted monitor.
#include <QDir>
#include <QFileInfo>

#include <functional>
#include <optional>
#include <vector>

#include "eventlog/log_test_support.h"

namespace vexmon {
namespace {

using test::DiskRecorder;
using test::readFile;
using test::writeFile;

// A record as the tests tell records apart: its time and whether it is a note.
QString recordKey(const CTrap& event)
{
    return QString::number(event.timeStamp.toMSecsSinceEpoch()) + u' ' + QString::number(event.note);
}

using Records = QStringList;
// The records of each log file, by path.
using RecordsByFile = QMap<QString, Records>;

class LogCrashTest : public test::ActiveLogTestBase {
protected:
    enum class Operation { Batch, OneByOne, DeleteEvents, Stop };

    struct Scenario {
        const char* name;
        LogMode mode;
        int sizeKbytes;  // of the overwrite or roll policy
        int before;      // events written before the recording
        Operation operation;
        int events;  // of a batch, or written one by one (each its own operation)
    };

    // The log's records by the walk that loads every log; its result is 0 when it read to the end.
    int readRecords(const QString& file, Records& records)
    {
        CTrapLog reader;
        if (const int result = reader.Open(file, true); result != 0) return result;
        CTrapMsg decoder(m_config);
        return readLogEvents(
                   reader, decoder, m_session, kWholeLog,
                   [&records](std::unique_ptr<CTrap> event) {
                       records.append(recordKey(*event));
                       return true;
                   },
                   EventDetail::Counted)
            .result;
    }

    RecordsByFile recordsOfDirectory()
    {
        RecordsByFile records;
        const QDir directory(m_config.LogFileDirectory);
        for (const QString& name : directory.entryList({QStringLiteral("*.log")})) {
            const QString file = directory.filePath(name);
            EXPECT_EQ(readRecords(file, records[file]), 0) << name.toStdString();
        }
        return records;
    }

    QDateTime eventTime(int index) const { return day(2024, 5, 6, 8, index / 60, index % 60); }

    // The file, crashed, as a reader and a restarted monitor find it. It must read
    // without an error, keep every record that `before` and `after` share and
    // hold no other record than theirs, in time order; the monitor then appends.
    void checkCrashedFile(const QString& original, const QByteArray& bytes, const Records& before, const Records& after)
    {
        const QString name = QFileInfo(original).fileName();
        SCOPED_TRACE(name.toStdString());
        const QString crashed = QDir(m_crashedDirectory).filePath(name);
        writeFile(crashed, bytes);
        Records read;
        const int opened = readRecords(crashed, read);
        // An open that made the file and was killed before its first write leaves it empty.
        ASSERT_EQ(opened, bytes.isEmpty() ? kLogNotALog : 0);
        for (const QString& kept : before) {
            if (after.contains(kept)) {
                ASSERT_TRUE(read.contains(kept)) << kept.toStdString() << " is lost";
            }
        }
        for (const QString& found : read) {
            ASSERT_TRUE(before.contains(found) || after.contains(found)) << found.toStdString() << " is foreign";
        }
        Records sorted = read;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(read, sorted) << "records out of order";

        // A restarted monitor opens the same file as its active log and writes behind
        // what is there; an empty file it makes anew.
        CTrapLog restarted;
        if (bytes.isEmpty()) {
            bool numbered = false;
            setLogFileNumber(name.mid(5, name.size() - 9).toInt(&numbered));
            ASSERT_TRUE(numbered);
            CConfig restartConfig;
            restartConfig.LogFileDirectory = m_crashedDirectory;
            ASSERT_EQ(restarted.OpenActiveLog(restartConfig), 0);
        } else {
            ASSERT_EQ(restarted.Open(crashed, false), 0);
        }
        ASSERT_EQ(restarted.WriteEvent(m_nextEvent), 0);
        ASSERT_EQ(restarted.Close(), 0);
        Records readAgain;
        ASSERT_EQ(readRecords(crashed, readAgain), 0);
        read.append(recordKey(m_nextEvent));
        ASSERT_EQ(readAgain, read);
    }

    void checkCrashedFiles(const DiskRecorder::Files& files, const RecordsByFile& before, const RecordsByFile& after)
    {
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            checkCrashedFile(file.key(), file.value(), before.value(file.key()), after.value(file.key()));
            if (::testing::Test::HasFatalFailure()) return;
        }
        // A file the crash left unmade held no record that was to stay.
        for (auto file = before.cbegin(); file != before.cend(); ++file) {
            if (!files.contains(file.key())) {
                ASSERT_TRUE(file.value().isEmpty()) << file.key().toStdString();
            }
        }
    }

    QString m_crashedDirectory;
    CTrap m_nextEvent;  // what the restarted monitor writes
};

TEST_F(LogCrashTest, ALogKilledAtAnyStepReadsWholeAndTakesTheNextRecord)
{
    // Seven events fill a block; a 16-Kbyte log has two, and 13 events leave the
    // second with room for one more.
    constexpr Scenario kScenarios[]{
        {"a batch inside a block", LogMode::OverwriteBySize, 128, 2, Operation::Batch, 3},
        {"a batch that changes blocks", LogMode::OverwriteBySize, 128, 5, Operation::Batch, 4},
        {"events one by one across a block change", LogMode::OverwriteBySize, 128, 5, Operation::OneByOne, 4},
        {"a batch that reuses the oldest block", LogMode::OverwriteBySize, 16, 13, Operation::Batch, 3},
        {"events one by one reusing the oldest block", LogMode::OverwriteBySize, 16, 13, Operation::OneByOne, 3},
        {"a batch round the whole log", LogMode::OverwriteBySize, 16, 13, Operation::Batch, 10},
        {"a batch that rolls", LogMode::RollBySize, 16, 13, Operation::Batch, 3},
        {"events one by one across a roll", LogMode::RollBySize, 16, 13, Operation::OneByOne, 3},
        {"Delete Events In Log", LogMode::OverwriteBySize, 16, 10, Operation::DeleteEvents, 0},
        {"the header rewrite of the stop", LogMode::OverwriteBySize, 128, 3, Operation::Stop, 0},
    };
    m_nextEvent = bigEvent(day(2024, 5, 7));
    int scenarioNumber = 0;
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        ++scenarioNumber;
        m_log.Close();
        useDirectory(QStringLiteral("scenario-%1").arg(scenarioNumber));
        m_crashedDirectory = path(QStringLiteral("crashed-%1").arg(scenarioNumber));
        ASSERT_TRUE(QDir().mkpath(m_crashedDirectory));
        m_config.LogMode = static_cast<int>(scenario.mode);
        m_config.OverwriteSize = scenario.sizeKbytes;
        m_config.LogRollSize = scenario.sizeKbytes;
        ASSERT_EQ(m_log.OpenActiveLog(m_config), 0);
        int index = 0;
        for (; index < scenario.before; ++index) ASSERT_EQ(m_log.WriteEvent(bigEvent(eventTime(index))), 0);

        DiskRecorder::Files files;
        const QDir directory(m_config.LogFileDirectory);
        for (const QString& name : directory.entryList({QStringLiteral("*.log")})) {
            files[directory.filePath(name)] = readFile(directory.filePath(name));
        }
        // The records at each operation's end, and how many steps had been made then.
        std::vector<RecordsByFile> records{recordsOfDirectory()};
        std::vector<std::size_t> ends{0};
        std::optional<DiskRecorder> recorder(std::in_place);
        const auto operationDone = [&] {
            ends.push_back(recorder->steps.size());
            records.push_back(recordsOfDirectory());
        };
        switch (scenario.operation) {
        case Operation::Batch:
            m_log.BeginBatch();
            for (int i = 0; i < scenario.events; ++i, ++index) {
                ASSERT_EQ(m_log.WriteEvent(bigEvent(eventTime(index))), 0);
            }
            ASSERT_EQ(m_log.EndBatch(), 0);
            operationDone();
            break;
        case Operation::OneByOne:
            for (int i = 0; i < scenario.events; ++i, ++index) {
                ASSERT_EQ(m_log.WriteEvent(bigEvent(eventTime(index))), 0);
                operationDone();
            }
            break;
        case Operation::DeleteEvents:
            ASSERT_EQ(m_log.Initialize(), 0);
            operationDone();
            break;
        case Operation::Stop:
            ASSERT_EQ(m_log.WriteNote(LogRecordType::StopLogging, eventTime(index)), 0);
            ASSERT_EQ(m_log.Close(), 0);
            operationDone();
            break;
        }
        const std::vector<DiskRecorder::Step> steps = std::move(recorder->steps);
        recorder.reset();
        ASSERT_FALSE(steps.empty());

        // After k steps the operation under way is the one whose steps end behind k.
        std::size_t operation = 0;
        for (std::size_t k = 0; k <= steps.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "after step " << k << " of " << steps.size());
            while (operation + 1 < ends.size() && ends[operation + 1] <= k) ++operation;
            const RecordsByFile& before = records[operation];
            const RecordsByFile& after = records[std::min(operation + 1, records.size() - 1)];
            checkCrashedFiles(files, before, after);
            if (HasFatalFailure()) return;
            if (k == steps.size()) break;
            for (const auto& [from, to] : DiskRecorder::tornParts(steps[k])) {
                SCOPED_TRACE(::testing::Message() << "torn: bytes " << from << " to " << to << " of a write of "
                                                  << steps[k].bytes.size() << " at " << steps[k].offset);
                DiskRecorder::Files torn = files;
                DiskRecorder::apply(steps[k], torn, from, to);
                checkCrashedFiles(torn, before, records[operation + 1]);
                if (HasFatalFailure()) return;
            }
            DiskRecorder::apply(steps[k], files);
        }
        // Replayed to the end, the steps made the files the log left.
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            EXPECT_TRUE(readFile(file.key()) == file.value()) << file.key().toStdString();
        }
    }
}

}  // namespace
}  // namespace vexmon
