// Shared by the event log's tests: a receiver's definitions and an engine session
// to rebuild stored events, real trap messages to store, a walk over a whole log,
// and byte-level access to log files.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/settings_store.h"
#include "eventlog/log_file.h"
#include "eventlog/log_reader.h"
#include "eventlog/log_rolling.h"
#include "eventlog/trap_log.h"
#include "events/receiver_test_support.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "snmp/engine_test_support.h"
#include "snmp/window_messages.h"

namespace vexmon::test {

namespace ber = snmp::test;

// A "Paper Out" trap (definition of the receiver's fixture) naming the port; the
// padding makes messages of chosen sizes.
inline QByteArray paperOutTrap(int port, const std::string& padding = "Tray 2")
{
    const auto own = [](smiUINT32 arc, const ber::Bytes& value) {
        return ber::binding({1, 3, 6, 1, 4, 1, 32473, 1, arc}, value);
    };
    const ber::Bytes bytes =
        ber::message(ber::v1TrapPdu(6, 12, ber::bindings({own(1, ber::integer(port)), own(3, ber::octets(padding))})));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A trap that no definition of the receiver's fixture matches: enterprise
// 1.3.6.1.4.1.32473, specific 99, a number and the text "Bin 4".
inline QByteArray undefinedTrap(std::int64_t number)
{
    const ber::Bytes bytes = ber::message(
        ber::v1TrapPdu(6, 99,
                       ber::bindings({ber::binding({1, 3, 6, 1, 4, 1, 32473, 7, 1}, ber::integer(number)),
                                      ber::binding({1, 3, 6, 1, 4, 1, 32473, 7, 2}, ber::octets("Bin 4"))})));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// What a walk over a log gave: the events in order, how it ended and, for a
// load, how many records it skipped.
struct LogWalk {
    std::vector<CTrap> events;
    int result = 0;
    int skipped = 0;
};

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline qint32 le32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<quint32>(static_cast<quint8>(bytes[at + i])) << (8 * i);
    return static_cast<qint32>(value);
}

inline quint16 le16(const QByteArray& bytes, qsizetype at)
{
    return static_cast<quint16>(static_cast<quint8>(bytes[at]) | (static_cast<quint8>(bytes[at + 1]) << 8));
}

inline void setLe32(QByteArray& bytes, qsizetype at, qint32 value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((static_cast<quint32>(value) >> (8 * i)) & 0xFF);
}

inline void setLe16(QByteArray& bytes, qsizetype at, quint16 value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

class LogTestBase : public ReceiverTestBase {
protected:
    void SetUp() override
    {
        ReceiverTestBase::SetUp();
        m_session = SnmpOpen(nullptr, snmp::kSessionMessage);
        ASSERT_NE(m_session, SNMPAPI_FAILURE);
        m_config.LogFileDirectory = m_dir.path();
        Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123)));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A network event built the way the receiver builds it.
    CTrap event(const QDateTime& time, const QString& device = QStringLiteral("Print Server 7"),
                const QString& address = QStringLiteral("192.0.2.7"), const QByteArray& message = paperOutTrap(3))
    {
        CTrap built;
        CTrapMsg decoder(m_config);
        EXPECT_EQ(decoder.decodeStoredMessage(m_session, address, message), 0);
        EXPECT_EQ(built.fill(decoder, time, device, &message), 0);
        return built;
    }

    // An event of exactly `length` bytes in the log; its message is not a trap.
    static CTrap sizedEvent(int length, const QDateTime& time)
    {
        CTrap built;
        built.timeStamp = time;
        built.milliseconds = time.time().msec();
        built.severity = kStrSeverityWarning;
        built.rawMessage = QByteArray(length - logformat::kMinEventRecord, '\x5A');
        return built;
    }

    // The log as dump and the windows load it.
    LogWalk load(CTrapLog& log)
    {
        LogWalk loaded;
        CTrapMsg decoder(m_config);
        const LogReadResult read =
            readLogEvents(log, decoder, m_session, kWholeLog, [&loaded](std::unique_ptr<CTrap> event) {
                loaded.events.push_back(std::move(*event));
                return true;
            });
        EXPECT_EQ(read.read, static_cast<int>(loaded.events.size()));
        loaded.result = read.result;
        loaded.skipped = read.skipped;
        return loaded;
    }

    // Every record from the first position on, up to the first failure; a walk
    // that would not end fails. Damage leaves the position where it was; a
    // message that no longer decodes moves it on.
    LogWalk walk(CTrapLog& log)
    {
        constexpr int kMostSteps = 200000;
        LogWalk walked;
        CTrapMsg decoder(m_config);
        LogPosition position = log.GetFirstPosition();
        for (int step = 0; !position.isEnd(); ++step) {
            if (step == kMostSteps) {
                ADD_FAILURE() << "the walk does not end";
                break;
            }
            CTrap read;
            const LogPosition before = position;
            walked.result = log.ReadEvent(position, read, decoder, m_session);
            if (walked.result != 0) {
                if (isLogDamage(walked.result)) {
                    EXPECT_EQ(position, before) << "a failed read moved the position";
                } else {
                    EXPECT_NE(position, before) << "a record that did not decode was not passed";
                }
                break;
            }
            walked.events.push_back(std::move(read));
        }
        return walked;
    }

    void setLogFileNumber(int number)
    {
        openSettingsStore()->setValue(QStringLiteral("Logging/LogFileNumber"), number);
    }
    int logFileNumber() const { return readInt(*openSettingsStore(), QStringLiteral("Logging/LogFileNumber"), 1); }

    HSNMP_SESSION m_session = 0;
};

// The document's part: notes go to the log like arriving events.
class NoteWritingDocument final : public ActiveLogDocument {
public:
    explicit NoteWritingDocument(CTrapLog& log) : m_log(log) {}
    void AddNoteEvent(std::unique_ptr<CTrap> note) override
    {
        results.push_back(m_log.WriteEvent(*note));
        notes.push_back(std::move(note));
    }
    void ActiveLogRenamed(const QString& fileName) override { titles.push_back(fileName); }

    std::vector<std::unique_ptr<CTrap>> notes;
    std::vector<int> results;
    std::vector<QString> titles;

private:
    CTrapLog& m_log;
};

// The active log with its policies and rolls, in a directory of its own.
class ActiveLogTestBase : public LogTestBase {
protected:
    void SetUp() override
    {
        LogTestBase::SetUp();
        m_log.SetRetention(&m_config, &m_rolling);
        setLogFileNumber(1);
    }
    void TearDown() override
    {
        m_log.Close();
        LogTestBase::TearDown();
    }

    // A fresh directory for the series, the number back at 1.
    void useDirectory(const QString& name)
    {
        m_config.LogFileDirectory = path(name);
        ASSERT_TRUE(QDir().mkpath(m_config.LogFileDirectory));
        setLogFileNumber(1);
    }

    // Seven of these fill a block.
    CTrap bigEvent(const QDateTime& time, int port = 1)
    {
        return event(time, QStringLiteral("Print Server 7"), QStringLiteral("192.0.2.7"),
                     paperOutTrap(port, std::string(1000, 'p')));
    }

    // Writes events of the given time until the log leaves its current block (or file).
    void writeUntilBlockChange(const QDateTime& time)
    {
        const qint32 block = m_log.GetCurrentBlock();
        const QString file = m_log.GetFilePath();
        for (int i = 0; i < 20 && m_log.GetCurrentBlock() == block && m_log.GetFilePath() == file; ++i) {
            ASSERT_EQ(m_log.WriteEvent(bigEvent(time)), 0);
        }
        ASSERT_TRUE(m_log.GetCurrentBlock() != block || m_log.GetFilePath() != file);
    }

    static QDateTime day(int year, int month, int dayOfMonth, int hour = 12, int minute = 0, int second = 0, int ms = 0)
    {
        return QDateTime(QDate(year, month, dayOfMonth), QTime(hour, minute, second, ms));
    }

    CTrapLog m_log;
    NoteWritingDocument m_document{m_log};
    ActiveLogRolling m_rolling{m_log, m_config, m_document};
};

// Every step the log files make on the disk while it lives, and the files as a
// crash after any step, or in the middle of a write, leaves them.
class DiskRecorder final : public LogFile::DiskObserver {
public:
    // The system writes whole sectors of this size or none: a write torn by a crash
    // leaves some of its sectors.
    static constexpr qint64 kSectorBytes = 512;

    struct Step {
        enum class Kind { Opened, Written, Truncated } kind;
        QString path;
        qint64 offset = 0;  // of a write; the length a truncation leaves
        QByteArray bytes;
    };
    // The files by path; a file not there does not exist.
    using Files = QMap<QString, QByteArray>;

    DiskRecorder() { LogFile::observeDisk(this); }
    ~DiskRecorder() override { LogFile::observeDisk(nullptr); }
    DiskRecorder(const DiskRecorder&) = delete;
    DiskRecorder& operator=(const DiskRecorder&) = delete;

    void opened(const QString& path) override { steps.push_back({Step::Kind::Opened, path, 0, {}}); }
    void written(const QString& path, qint64 offset, const char* bytes, int length) override
    {
        steps.push_back({Step::Kind::Written, path, offset, QByteArray(bytes, length)});
    }
    void truncated(const QString& path, qint64 length) override
    {
        steps.push_back({Step::Kind::Truncated, path, length, {}});
    }

    // The step done on the files; of a write only the bytes from `from` to `to` of it.
    static void apply(const Step& step, Files& files, qint64 from = 0, qint64 to = -1)
    {
        QByteArray& file = files[step.path];  // opening makes a missing file
        switch (step.kind) {
        case Step::Kind::Opened: break;
        case Step::Kind::Truncated: file.resize(step.offset, '\0'); break;
        case Step::Kind::Written: {
            const qint64 end = to < 0 ? step.bytes.size() : to;
            if (file.size() < step.offset + end) file.resize(step.offset + end, '\0');
            file.replace(step.offset + from, end - from, step.bytes.mid(from, end - from));
            break;
        }
        }
    }

    // The parts of a write that a crash may leave, each as (from, to) within it: the
    // first sectors it covers, or the last ones. None for a write inside one sector.
    static std::vector<std::pair<qint64, qint64>> tornParts(const Step& step)
    {
        std::vector<std::pair<qint64, qint64>> parts;
        if (step.kind != Step::Kind::Written || step.bytes.isEmpty()) return parts;
        const qint64 length = step.bytes.size();
        const qint64 first = step.offset / kSectorBytes;
        const qint64 last = (step.offset + length - 1) / kSectorBytes;
        for (qint64 sector = first + 1; sector <= last; ++sector) {
            const qint64 cut = sector * kSectorBytes - step.offset;
            parts.emplace_back(0, cut);
            parts.emplace_back(cut, length);
        }
        return parts;
    }

    std::vector<Step> steps;
};

}  // namespace vexmon::test
