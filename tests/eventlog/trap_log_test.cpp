// The log file: its bytes, where records go, what comes back, and how it takes
// damaged, foreign and cut files.
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <random>

#include "base/fifo_test_support.h"
#include "base/scripted_presenter.h"
#include "eventlog/log_format.h"
#include "eventlog/log_salvage.h"
#include "eventlog/log_test_support.h"

namespace vexmon {
namespace {

using namespace logformat;
using test::le16;
using test::le32;
using test::readFile;
using test::setLe16;
using test::setLe32;
using test::writeFile;

// Little-endian bytes of a hand-built expected file.
class Bytes {
public:
    // The characters go in without a terminating zero and without a length word, so a counted
    // string is built as u16(length) followed by text().
    Bytes& text(const char* value)
    {
        m_bytes += value;
        return *this;
    }
    Bytes& raw(const QByteArray& value)
    {
        m_bytes += value;
        return *this;
    }
    // The low 16 bits are kept, low byte first: 8116 (0x1FB4) goes in as B4 1F.
    Bytes& u16(int value)
    {
        m_bytes += static_cast<char>(value & 0xFF);
        m_bytes += static_cast<char>((value >> 8) & 0xFF);
        return *this;
    }
    // The cast to unsigned keeps the bit pattern of negative values, so -1, the link of a block
    // without a neighbour, becomes four FF bytes.
    Bytes& i32(qint32 value)
    {
        for (int i = 0; i < 4; ++i) m_bytes += static_cast<char>((static_cast<quint32>(value) >> (8 * i)) & 0xFF);
        return *this;
    }
    // Eight 16-bit words in the field order of the Windows SYSTEMTIME: the day of the week stands
    // third, before the day of the month. Monday 6 May 2024 therefore starts with 2024, 5, 1, 6.
    Bytes& time(int year, int month, int dayOfWeek, int day, int hour, int minute, int second, int ms)
    {
        return u16(year).u16(month).u16(dayOfWeek).u16(day).u16(hour).u16(minute).u16(second).u16(ms);
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class TrapLogTest : public test::LogTestBase {
protected:
    // The date is the one the base fixture stops the clock at, so the expected bytes of event
    // times and clock times share their first four words.
    QDateTime at(int hour, int minute, int second, int ms = 0) const
    {
        return QDateTime(QDate(2024, 5, 6), QTime(hour, minute, second, ms));
    }
};

// Builds the whole file by hand and compares it with what the log wrote, so a moved field shows
// even when writer and reader agree with each other. The walk afterwards checks the other
// direction, from bytes back to events.
TEST_F(TrapLogTest, WritesTheFormatByteForByte)
{
    const QString file = path(QStringLiteral("fixture.log"));
    CTrapLog log;
    ASSERT_EQ(log.Create(file), 0);  // the clock stands at Monday 2024-05-06 07:08:09.123
    // A new log already has its first block: 52 bytes of file header and 24 of block header, 76 in
    // total, and no record, so the first position is the end.
    EXPECT_EQ(readFile(file).size(), kHeaderSize + kBlockHeaderSize);
    EXPECT_TRUE(log.GetFirstPosition().isEnd());

    const QByteArray message = test::paperOutTrap(3);
    // The stop note goes through WriteEvent, the start note through WriteNote. Both become 18-byte
    // note records, but the event's 789 milliseconds are stored as 0 while WriteNote keeps its
    // 250.
    CTrap stop;
    stop.makeNote(NoteKind::StopLogging, at(7, 8, 12, 789));
    ASSERT_EQ(log.WriteNote(LogRecordType::StartLogging, at(7, 8, 10, 250)), 0);
    ASSERT_EQ(log.WriteEvent(event(at(7, 8, 11, 456))), 0);
    ASSERT_EQ(log.WriteEvent(stop), 0);

    // A name of 14 bytes, an address of 9, the message, and 26 fixed bytes: type 2, length 2, time
    // 16, name length 2, address length 2 and the length once more, 2.
    const int length = 14 + 9 + static_cast<int>(message.size()) + 26;
    Bytes expected;
    expected.text("KVRTrapLog").u16(3).time(2024, 5, 1, 6, 7, 8, 9, 123);
    // The last record starts at 18 + length, behind the start note and the event, and the data end
    // 18 bytes further on. Both offsets count from the start of the block's data, not of the file.
    // Then come first block 0, current block 0, one block and three records.
    expected.i32(18 + length).i32(18 + length + 18).i32(0).i32(0).i32(1).i32(3);
    expected.i32(-1).i32(-1).time(2024, 5, 1, 6, 7, 8, 9, 123);  // block 0 at 52
    expected.u16(1).time(2024, 5, 1, 6, 7, 8, 10, 250);          // data at 76
    expected.u16(0).u16(length).time(2024, 5, 1, 6, 7, 8, 11, 456);
    // The length is repeated behind the message; a reader that finds the two different ends with
    // kLogDecodeError, as the damage cases below show.
    expected.u16(14).text("Print Server 7").u16(9).text("192.0.2.7").raw(message).u16(length);
    expected.u16(2).time(2024, 5, 1, 6, 7, 8, 12, 0);  // a note event is kept to the second
    EXPECT_EQ(readFile(file).toHex().toStdString(), expected.bytes().toHex().toStdString());
    EXPECT_EQ(log.GetEventCount(), 3);

    const test::LogWalk walked = walk(log);
    ASSERT_EQ(walked.result, 0);
    ASSERT_EQ(walked.events.size(), 3u);
    EXPECT_EQ(walked.events[0].description, QStringLiteral("Start Logging"));
    EXPECT_EQ(walked.events[0].device, QStringLiteral("Vexmon"));
    EXPECT_EQ(walked.events[0].timeStamp, at(7, 8, 10, 250));
    // The record stores no description, severity or port: reading decodes the raw message again
    // with the receiver's definitions. An event rebuilt from the same message therefore gives the
    // values these fields must come back with.
    const CTrap original = event(at(7, 8, 11, 456));
    const CTrap& back = walked.events[1];
    EXPECT_EQ(back.timeStamp, original.timeStamp);
    EXPECT_EQ(back.milliseconds, 456);
    EXPECT_EQ(back.device, original.device);
    EXPECT_EQ(back.address, original.address);
    EXPECT_EQ(back.description, original.description);
    EXPECT_EQ(back.severity, original.severity);
    EXPECT_EQ(back.community, original.community);
    EXPECT_EQ(back.portSet, original.portSet);
    EXPECT_EQ(back.rawMessage, message);
    EXPECT_EQ(walked.events[2].description, QStringLiteral("Stop Logging"));
    EXPECT_EQ(walked.events[2].timeStamp, at(7, 8, 12));
}

// Five records of 1558 bytes take 7790 of block 0's 8116 data bytes, so the sixth does not fit and
// opens block 1. The marker, the links in both directions and the file header must then agree.
TEST_F(TrapLogTest, ChangesBlockWithMarkerAndLinks)
{
    const QString file = path(QStringLiteral("blocks.log"));
    CTrapLog log;
    ASSERT_EQ(log.Create(file), 0);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(log.WriteEvent(sizedEvent(kMaxEventRecord, at(8, 0, i))), 0);
    EXPECT_EQ(log.GetCurrentBlock(), 0);
    // The clock moves before the write that changes the block, so the closing time stored in block
    // 0 (hour 9) can be told from the creation time (hour 7).
    Clock::setFixed(at(9, 30, 0, 5));
    ASSERT_EQ(log.WriteEvent(sizedEvent(kMaxEventRecord, at(9, 30, 0))), 0);

    const QByteArray bytes = readFile(file);
    // The file ends with the last record, not with a full block: 8192 + 24 + 1558 = 9774 bytes.
    ASSERT_EQ(bytes.size(), kBlockSize + kBlockHeaderSize + kMaxEventRecord);
    EXPECT_EQ(le16(bytes, 76 + 5 * kMaxEventRecord), 3) << "end-of-block marker";
    EXPECT_EQ(le32(bytes, 52), -1);
    EXPECT_EQ(le32(bytes, 56), 1) << "block 0 links to block 1";
    // Block 0's header starts at 52 with its two links, so its time starts at 60; the hour is the
    // fifth word, 8 bytes in.
    EXPECT_EQ(le16(bytes, 60 + 8), 9) << "block 0's time is the moment it was closed";
    EXPECT_EQ(le32(bytes, kBlockSize), 0) << "block 1 at 8192 links back to block 0";
    EXPECT_EQ(le32(bytes, kBlockSize + 4), -1);
    EXPECT_EQ(le16(bytes, kBlockSize + 24), 0);
    EXPECT_EQ(le16(bytes, kBlockSize + 26), kMaxEventRecord) << "data of block 1 at 8216";
    // Offsets start again at 0 in the new block, while the record count runs over the whole log:
    // 6, not 1.
    EXPECT_EQ(le32(bytes, kHeaderLastRecord), 0);
    EXPECT_EQ(le32(bytes, kHeaderEndOffset), kMaxEventRecord);
    EXPECT_EQ(le32(bytes, kHeaderFirstBlock), 0);
    EXPECT_EQ(le32(bytes, kHeaderCurrentBlock), 1);
    EXPECT_EQ(le32(bytes, kHeaderBlockCount), 2);
    EXPECT_EQ(le32(bytes, kHeaderRecordCount), 6);
}

// A block keeps 2 bytes free behind its last record for the end-of-block marker, so a record of
// length L fits while end + L + 2 does not exceed the capacity. Block 0 shares its 8192 bytes with
// the file header and has 8116 for data, later blocks have 8168.
TEST_F(TrapLogTest, PlacesRecordsOnlyWhileTheMarkerStillFits)
{
    struct Case {
        const char* name;
        std::vector<int> before;  // lengths written first
        int length;
        qint32 block;  // where the record lands
        qint32 offset;
    };
    const std::vector<int> block0Full(5, kMaxEventRecord);  // 7790 of 8116
    // The sixth of these ten records no longer fits in block 0, so five lie in each of blocks 0
    // and 1.
    std::vector<int> block1Full(10, kMaxEventRecord);       // block 1 holds 5 of them: 7790 of 8168
    // In the note's case 5 * 1558 + 306 = 8096 bytes come first; the 18-byte note and the 2-byte
    // marker then end exactly at 8116. The cases with one byte more land at offset 0 of the next
    // block.
    const std::vector<Case> cases{
        {"block 0: end + L + 2 = 8116", block0Full, 324, 0, 7790},
        {"block 0: one byte more", block0Full, 325, 1, 0},
        {"block 1: end + L + 2 = 8168", block1Full, 376, 1, 7790},
        {"block 1: one byte more", block1Full, 377, 2, 0},
        {"a note in the last 20 bytes",
         {kMaxEventRecord, kMaxEventRecord, kMaxEventRecord, kMaxEventRecord, kMaxEventRecord, 306},
         18,
         0,
         8096},
        {"the smallest event record", {}, kMinEventRecord, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file name. The log object is local to the turn, so its writer lock
        // is gone when the next turn calls Create.
        CTrapLog log;
        ASSERT_EQ(log.Create(path(QStringLiteral("fill.log"))), 0);
        for (const int length : c.before) ASSERT_EQ(log.WriteEvent(sizedEvent(length, at(8, 0, 0))), 0);
        // A length of 18 stands for a note: an event record has at least 26 bytes, and sizedEvent
        // would work out a message size of -8.
        if (c.length == kNoteRecordSize) {
            ASSERT_EQ(log.WriteNote(LogRecordType::StopLogging), 0);
        } else {
            ASSERT_EQ(log.WriteEvent(sizedEvent(c.length, at(8, 0, 1))), 0);
        }
        // The last position is where the newest record starts, not where the data end, so it
        // equals the bytes written before it in its block.
        const LogPosition last = log.GetLastPosition();
        EXPECT_EQ(last.block, c.block);
        EXPECT_EQ(last.offset, c.offset);
        EXPECT_EQ(log.GetEventCount(), static_cast<int>(c.before.size()) + 1);
    }
}

// Names are cut to 64 bytes of UTF-8 and addresses to 45 bytes, while a record above 1558 bytes is
// refused as a whole. The stored lengths are checked in the file itself, then the walk must give
// the same cut texts.
TEST_F(TrapLogTest, CutsNamesAndAddressesAndRejectsOversizeRecords)
{
    struct Case {
        const char* name;
        QString device;
        QString address;
        int storedName;
        int storedAddress;
    };
    const QString seventy(70, u'd');
    // The longest IPv6 texts: eight full groups, and six with an IPv4 tail.
    const QString longestGroups = QStringLiteral("1111:2222:3333:4444:5555:6666:7777:8888");
    const QString longestText = QStringLiteral("ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255");
    // 63 letters and a two-byte character make 65 bytes; a cut at 64 would leave half of the
    // character, so 63 are stored. The address of eight groups has 8 * 4 digits and 7 colons, 39
    // bytes; the one with an IPv4 tail has 24 + 6 + 15 = 45 and just fits.
    const std::vector<Case> cases{
        {"70 characters of name, 50 of address", seventy, QString(50, u'9'), 64, 45},
        {"64 and 45 are kept whole", QString(64, u'n'), QString(45, u'a'), 64, 45},
        {"an IPv6 address of eight full groups", QString(64, u'n'), longestGroups, 64, 39},
        {"the longest IPv6 text", QString(64, u'n'), longestText, 64, 45},
        {"a character is not split", QString(63, u'n') + QChar(0xE9), QStringLiteral("192.0.2.7"), 63, 9},
        {"empty", QString(), QString(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("names.log"));
        CTrapLog log;
        ASSERT_EQ(log.Create(file), 0);
        ASSERT_EQ(log.WriteEvent(event(at(8, 0, 0), c.device, c.address)), 0);
        const QByteArray bytes = readFile(file);
        ASSERT_EQ(le16(bytes, 76 + kEventNameLength), c.storedName);
        EXPECT_EQ(bytes.mid(76 + kEventName, c.storedName), c.device.toUtf8().left(c.storedName));
        // The address has no fixed place: its length word follows the name, so a name of 64 bytes
        // puts that word at 76 + 22 + 64 = 162.
        EXPECT_EQ(le16(bytes, 76 + kEventName + c.storedName), c.storedAddress);
        const test::LogWalk walked = walk(log);
        ASSERT_EQ(walked.result, 0);
        ASSERT_EQ(walked.events.size(), 1u);
        EXPECT_EQ(walked.events[0].device.toUtf8(), c.device.toUtf8().left(c.storedName));
        EXPECT_EQ(walked.events[0].address.toUtf8(), c.address.toUtf8().left(c.storedAddress));
    }

    // The longest name and address beside the longest message still make a record.
    const QString largestFile = path(QStringLiteral("largest.log"));
    CTrapLog largestLog;
    ASSERT_EQ(largestLog.Create(largestFile), 0);
    // sizedEvent puts the whole requested length into the message, so the message is cut back to
    // SNMP_MAX_MESSAGE before the name and the address take up the rest.
    CTrap largest = sizedEvent(kMinEventRecord + kMaxDeviceName + kMaxAddressText + SNMP_MAX_MESSAGE, at(8, 0, 0));
    largest.rawMessage = largest.rawMessage.left(SNMP_MAX_MESSAGE);
    largest.device = QString(kMaxDeviceName, u'n');
    largest.address = longestText;
    EXPECT_EQ(largestLog.WriteEvent(largest), 0);
    const QByteArray largestBytes = readFile(largestFile);
    EXPECT_EQ(le16(largestBytes, 76 + kEventLength),
              kMinEventRecord + kMaxDeviceName + longestText.size() + static_cast<int>(SNMP_MAX_MESSAGE));
    EXPECT_EQ(largestBytes.mid(76 + kEventName + kMaxDeviceName + 2, longestText.size()), longestText.toLatin1());

    const QString file = path(QStringLiteral("oversize.log"));
    CTrapLog log;
    ASSERT_EQ(log.Create(file), 0);
    const QByteArray before = readFile(file);
    // One byte above the limit is refused before anything reaches the disk. The same log must
    // still take the next event, of exactly 1558 bytes.
    EXPECT_EQ(log.WriteEvent(sizedEvent(kMaxEventRecord + 1, at(8, 0, 0))), kLogEncodeError);
    EXPECT_EQ(readFile(file), before) << "nothing is written for a rejected event";
    EXPECT_EQ(log.GetEventCount(), 0);
    EXPECT_EQ(log.WriteEvent(sizedEvent(kMaxEventRecord, at(8, 0, 0))), 0);
}

// Writing to a log that was not opened, or was closed, is no error: the call returns 0 and does
// nothing. A caller learns from IsValid, not from the result, whether its records are kept.
TEST_F(TrapLogTest, WritesNothingWhenNotValid)
{
    CTrapLog never;
    EXPECT_EQ(never.WriteEvent(event(at(8, 0, 0))), 0);
    EXPECT_EQ(never.WriteNote(LogRecordType::StartLogging), 0);
    EXPECT_TRUE(never.GetFirstPosition().isEnd());

    const QString file = path(QStringLiteral("closed.log"));
    CTrapLog log;
    ASSERT_EQ(log.Create(file), 0);
    ASSERT_EQ(log.WriteEvent(event(at(8, 0, 0))), 0);
    ASSERT_EQ(log.Close(), 0);
    const QByteArray before = readFile(file);
    EXPECT_EQ(log.WriteEvent(event(at(8, 0, 1))), 0);
    EXPECT_EQ(log.WriteNote(LogRecordType::StopLogging), 0);
    EXPECT_FALSE(log.IsValid());
    EXPECT_EQ(readFile(file), before);
}

TEST_F(TrapLogTest, OneWriterManyReaders)
{
    const QString file = path(QStringLiteral("Event1.log"));
    CTrapLog writer;
    ASSERT_EQ(writer.Create(file), 0);
    ASSERT_EQ(writer.WriteEvent(event(at(8, 0, 0))), 0);

    CTrapLog second;
    EXPECT_EQ(second.Open(file, false), kFileSharingViolation);
    EXPECT_FALSE(second.IsValid());
    // Create empties an existing file, so the lock has to be won before the truncation; the walk
    // below shows the writer's record still in place.
    EXPECT_EQ(second.Create(file), kFileSharingViolation);
    EXPECT_EQ(walk(writer).events.size(), 1u) << "a refused writer truncated nothing";

    CTrapLog reader;
    ASSERT_EQ(reader.Open(file, true), 0);
    ASSERT_EQ(writer.WriteEvent(event(at(8, 0, 1))), 0);
    // The reader goes by what the log held when it opened, one record, although the second is
    // already in the file. A fresh open is needed to see it.
    EXPECT_EQ(walk(reader).events.size(), 1u) << "a reader keeps to the records of its open";
    CTrapLog later;
    ASSERT_EQ(later.Open(file, true), 0);
    EXPECT_EQ(walk(later).events.size(), 2u);
    // A log opened for reading answers a write with an error, unlike a log that is not open, where
    // the write returns 0.
    EXPECT_EQ(later.WriteEvent(event(at(8, 0, 2))), kFileAccessDenied);

    ASSERT_EQ(writer.Close(), 0);
    EXPECT_EQ(second.Open(file, false), 0) << "the lock goes with the writer";
}

// A read-only log is read ahead in windows of several blocks; records of varying
// size and senders that repeat and change must read back the same as through the
// writer's own descriptor, block changes and the file's end included.
TEST_F(TrapLogTest, ASavedLogReadsBackAsItsWriterReadsIt)
{
    constexpr int kEvents = 400;  // records of many sizes over about ten blocks
    const QString file = path(QStringLiteral("saved.log"));
    CTrapLog writer;
    ASSERT_EQ(writer.Create(file), 0);
    std::vector<QString> devices;
    for (int i = 0; i < kEvents; ++i) {
        // The padding changes the name from one event to the next, while an address stays for five
        // events. The longest names have 12 + 49 = 61 bytes, under the limit of 64, so they come
        // back uncut.
        devices.push_back(QStringLiteral("Printer %1 ").arg(i / 3) + QString(i % 50, u'x'));
        const QString address = QStringLiteral("192.0.2.%1").arg(i / 5);
        // The padding takes lengths from 0 to 96 in a jumping order, so records start at irregular
        // offsets.
        const QByteArray message =
            test::paperOutTrap(i % 4 + 1, std::string(static_cast<std::size_t>(i * 7 % 97), 'p'));
        ASSERT_EQ(writer.WriteEvent(event(at(8, i / 60, i % 60, i), devices.back(), address, message)), 0);
    }
    // Guards the purpose of the test: with too few blocks, the whole log could lie in one window.
    ASSERT_GE(writer.GetBlockCount(), 6);
    const test::LogWalk direct = walk(writer);
    CTrapLog reader;
    ASSERT_EQ(reader.Open(file, true), 0);
    const test::LogWalk windowed = walk(reader);
    ASSERT_EQ(direct.result, 0);
    ASSERT_EQ(windowed.result, 0);
    ASSERT_EQ(direct.events.size(), static_cast<std::size_t>(kEvents));
    ASSERT_EQ(windowed.events.size(), direct.events.size());
    for (std::size_t i = 0; i < direct.events.size(); ++i) {
        SCOPED_TRACE(i);
        const CTrap& a = direct.events[i];
        const CTrap& b = windowed.events[i];
        // Checked against the name that was written as well, since the two readings could agree on
        // the same wrong name.
        EXPECT_EQ(b.device, devices[i]);
        EXPECT_EQ(b.device, a.device);
        EXPECT_EQ(b.address, a.address);
        EXPECT_EQ(b.timeStamp, a.timeStamp);
        EXPECT_EQ(b.description, a.description);
        EXPECT_EQ(b.rawMessage, a.rawMessage);
    }
}

// First the cause number for each errno value in the table, then real failures of Open and Create.
// A failed Open leaves the log not valid, but still naming the file it was asked for.
TEST_F(TrapLogTest, MapsFileSystemFailures)
{
    struct Errno {
        int error;
        int cause;
    };
    constexpr Errno kErrors[]{{ENOENT, 2}, {ENOTDIR, 3},      {EMFILE, 4},  {EACCES, 5},  {EBADF, 6},
                              {EIO, 10},   {EWOULDBLOCK, 11}, {ENOLCK, 12}, {ENOSPC, 13}, {EEXIST, 1}};
    for (const Errno& e : kErrors) {
        SCOPED_TRACE(e.error);
        EXPECT_EQ(fileCauseFromErrno(e.error), e.cause);
    }

    writeFile(path(QStringLiteral("plain")), "x");
    const QString fifo = path(QStringLiteral("fifo.log"));
    ASSERT_TRUE(test::makeFifo(fifo));
    // A header whose last-record offset is near the largest 32-bit value, in a file of the header alone.
    writeFile(path(QStringLiteral("far.log")),
              QByteArray::fromHex("4b5652547261704c6f670300ea070c00020001000a00000000000000ffffff7f"
                                  "0000000000000000000000000100000000000000"));
    struct Open {
        const char* name;
        QString file;
        bool readOnly;
        int result;
    };
    // A missing file is told apart from a missing or unusable directory above it, and directories
    // and FIFOs are refused in both modes. In far.log the offset 0x7FFFFFFF leaves no room in 32
    // bits to add even the 2 bytes of a type word, so Open itself has to turn it down.
    const std::vector<Open> opens{
        {"missing file", path(QStringLiteral("none.log")), true, kFileNotFound},
        {"missing directory", path(QStringLiteral("none/Event1.log")), false, kFileBadPath},
        {"a file as directory", path(QStringLiteral("plain/Event1.log")), true, kFileBadPath},
        {"a directory for writing", m_dir.path(), false, kFileAccessDenied},
        {"a one-byte file", path(QStringLiteral("plain")), true, kLogNotALog},
        {"a FIFO", fifo, true, kFileAccessDenied},
        {"a FIFO for writing", fifo, false, kFileAccessDenied},
        {"a directory", m_dir.path(), true, kFileAccessDenied},
        {"last record near the largest offset", path(QStringLiteral("far.log")), true, kLogNotALog},
    };
    for (const Open& o : opens) {
        SCOPED_TRACE(o.name);
        CTrapLog log;
        // Opening a FIFO can block until its other end is opened, so the opens run through
        // withoutHanging.
        EXPECT_EQ(test::withoutHanging(o.file, [&log, &o] { return log.Open(o.file, o.readOnly); }), o.result);
        EXPECT_FALSE(log.IsValid());
        EXPECT_EQ(log.GetFilePath(), o.file);
    }
    CTrapLog log;
    EXPECT_EQ(log.Create(path(QStringLiteral("none/Event1.log"))), kFileBadPath);
    EXPECT_EQ(test::withoutHanging(fifo, [&log, &fifo] { return log.Create(fifo); }), kFileAccessDenied);
}

// A log of three blocks whose records all decode: 7 in block 0, 7 in block 1, 3 in block 2.
class DamagedLogTest : public TrapLogTest {
protected:
    // The base SetUp has to run first, since event() decodes through the session it opens. The log
    // goes out of scope at the end, so the tests can rewrite and reopen the file without meeting
    // its lock.
    void SetUp() override
    {
        TrapLogTest::SetUp();
        m_file = path(QStringLiteral("damaged.log"));
        CTrapLog log;
        ASSERT_EQ(log.Create(m_file), 0);
        // Ports 0 to 16 take one content byte each and the other fields keep their size, so the 17
        // records have the same length. record() depends on that.
        for (int i = 0; i < 17; ++i) {
            ASSERT_EQ(log.WriteEvent(event(at(8, 0, i), QStringLiteral("Print Server 7"), QStringLiteral("192.0.2.7"),
                                           test::paperOutTrap(i, std::string(1000, 'p')))),
                      0);
        }
        ASSERT_EQ(log.GetBlockCount(), 3);
        m_good = readFile(m_file);
        m_length = le16(m_good, 76 + kEventLength);
        // The expected counts of the tests rest on 7 records to a full block: 7, 14 and 17 records
        // have been read by the end of blocks 0, 1 and 2.
        ASSERT_EQ(8116 / m_length, 7);
    }

public:
    // File offset of a record: record(1, 2) is 8192 + 24 + 2 * m_length. It holds for the 17
    // records of SetUp, which have equal lengths. Public because the damage functions reach it
    // through a DamagedLogTest reference, and C++ does not give a derived test class access to
    // protected members that way.
    qsizetype record(qint32 block, int index) const { return dataStart(block) + qsizetype{index} * m_length; }

    QString m_file;
    QByteArray m_good;
    int m_length = 0;
};

// Damage in the file header is mostly caught by Open. Damage in blocks and records lets the log
// open and ends the reading with kLogDecodeError, after the records in front of it were handed
// out. A message that no longer decodes is the exception: it is skipped and the reading goes on.
TEST_F(DamagedLogTest, EndsWithACodeAndKeepsWhatWasRead)
{
    // open and read are the codes expected from Open and from the reading. The number of events
    // follows from the damaged place: record(1, 2) is the tenth record, so 9 come back before it.
    struct Case {
        const char* name;
        std::function<void(QByteArray&, const DamagedLogTest&)> damage;
        int open;
        int read;
        std::size_t events;  // read before the failure
        int skipped;         // records whose message did not decode
    };
    // A record count that the blocks could not hold is refused by Open; a count off by one shows
    // at the end of the chain, when the 17 records are already read. In the rows, kEventName + 14
    // is the address length word, right behind the 14-byte name.
    const std::vector<Case> cases{
        {"intact", [](QByteArray&, const DamagedLogTest&) {}, 0, 0, 17, 0},
        {"another magic, version 3", [](QByteArray& b, const DamagedLogTest&) { b[0] = 'k'; }, kLogNotALog, 0, 0, 0},
        {"version 2", [](QByteArray& b, const DamagedLogTest&) { setLe16(b, kHeaderVersion, 2); }, kLogBadVersion, 0, 0,
         0},
        {"shorter than a header", [](QByteArray& b, const DamagedLogTest&) { b.truncate(40); }, kLogNotALog, 0, 0, 0},
        {"empty file", [](QByteArray& b, const DamagedLogTest&) { b.clear(); }, kLogNotALog, 0, 0, 0},
        {"block count beyond the file", [](QByteArray& b, const DamagedLogTest&) { setLe32(b, kHeaderBlockCount, 50); },
         kLogNotALog, 0, 0, 0},
        {"block count 0", [](QByteArray& b, const DamagedLogTest&) { setLe32(b, kHeaderBlockCount, 0); }, kLogNotALog,
         0, 0, 0},
        {"first block outside", [](QByteArray& b, const DamagedLogTest&) { setLe32(b, kHeaderFirstBlock, 7); },
         kLogNotALog, 0, 0, 0},
        {"current block negative", [](QByteArray& b, const DamagedLogTest&) { setLe32(b, kHeaderCurrentBlock, -2); },
         kLogNotALog, 0, 0, 0},
        {"last record behind the end offset",
         [](QByteArray& b, const DamagedLogTest&) { setLe32(b, kHeaderLastRecord, 9000); }, kLogNotALog, 0, 0, 0},
        {"negative record count", [](QByteArray& b, const DamagedLogTest&) { setLe32(b, kHeaderRecordCount, -1); },
         kLogNotALog, 0, 0, 0},
        {"cut inside block 1: block 2 is gone",
         [](QByteArray& b, const DamagedLogTest&) { b.truncate(kBlockSize + 3000); }, kLogNotALog, 0, 0, 0},
        {"cut inside the current block",
         [](QByteArray& b, const DamagedLogTest& t) { b.truncate(t.record(2, 1) + 100); }, 0, kLogDecodeError, 15, 0},
        {"linked new block whose first record was never written",
         [](QByteArray& b, const DamagedLogTest&) {
             // The state between two writes: block 2 is linked and current but holds nothing, so
             // there is no last record (-1) and the data end at 0. This counts as a sound log and
             // ends with 0 after the 14 records of blocks 0 and 1.
             setLe32(b, kHeaderLastRecord, -1);
             setLe32(b, kHeaderEndOffset, 0);
             setLe32(b, kHeaderRecordCount, 14);  // the count of before the record, as the writer left it
         },
         0, 0, 14, 0},
        {"next block outside the chain",
         [](QByteArray& b, const DamagedLogTest&) { setLe32(b, blockStart(0) + kBlockNext, 9); }, 0, kLogDecodeError, 7,
         0},
        {"next block is the block itself",
         [](QByteArray& b, const DamagedLogTest&) { setLe32(b, blockStart(1) + kBlockNext, 1); }, 0, kLogDecodeError,
         14, 0},
        {"chain that loops back: block 0 has no predecessor",
         [](QByteArray& b, const DamagedLogTest&) { setLe32(b, blockStart(1) + kBlockNext, 0); }, 0, kLogDecodeError,
         14, 0},
        {"length word 25", [](QByteArray& b, const DamagedLogTest& t) { setLe16(b, t.record(0, 1) + 2, 25); }, 0,
         kLogDecodeError, 1, 0},
        {"length word above 1558 read as 1558",
         [](QByteArray& b, const DamagedLogTest& t) { setLe16(b, t.record(0, 1) + 2, 1600); }, 0, kLogDecodeError, 1,
         0},
        {"record crossing its block's end",
         [](QByteArray& b, const DamagedLogTest& t) { setLe16(b, t.record(0, 6) + 2, kMaxEventRecord); }, 0,
         kLogDecodeError, 6, 0},
        {"trailing length differs",
         [](QByteArray& b, const DamagedLogTest& t) { setLe16(b, t.record(1, 2) + t.m_length - 2, 27); }, 0,
         kLogDecodeError, 9, 0},
        {"name length 65",
         [](QByteArray& b, const DamagedLogTest& t) { setLe16(b, t.record(0, 3) + kEventNameLength, 65); }, 0,
         kLogDecodeError, 3, 0},
        {"address length 46",
         [](QByteArray& b, const DamagedLogTest& t) { setLe16(b, t.record(0, 3) + kEventName + 14, 46); }, 0,
         kLogDecodeError, 3, 0},
        {"unknown record type", [](QByteArray& b, const DamagedLogTest& t) { setLe16(b, t.record(0, 2), 5); }, 0,
         kLogDecodeError, 2, 0},
        {"time in month 13",
         [](QByteArray& b, const DamagedLogTest& t) { setLe16(b, t.record(0, 2) + kEventTime + 2, 13); }, 0,
         kLogDecodeError, 2, 0},
        {"time on 30 February",
         [](QByteArray& b, const DamagedLogTest& t) {
             // Month 2 and day 30 are each in range by themselves; the date fails as a whole,
             // after 7 + 3 = 10 records.
             setLe16(b, t.record(1, 3) + kEventTime + 2, 2);
             setLe16(b, t.record(1, 3) + kEventTime + 6, 30);
         },
         0, kLogDecodeError, 10, 0},
        {"time at hour 24",
         [](QByteArray& b, const DamagedLogTest& t) { setLe16(b, t.record(2, 0) + kEventTime + 8, 24); }, 0,
         kLogDecodeError, 14, 0},
        {"time with 1000 milliseconds",
         [](QByteArray& b, const DamagedLogTest& t) { setLe16(b, t.record(0, 5) + kEventTime + 14, 1000); }, 0,
         kLogDecodeError, 5, 0},
        {"message that is not SNMP: skipped",
         [](QByteArray& b, const DamagedLogTest& t) { b[t.record(0, 4) + kEventName + 14 + 2 + 9] = '\x01'; }, 0, 0, 16,
         1},
        {"last record near the largest 32-bit offset",
         [](QByteArray& b, const DamagedLogTest&) { setLe32(b, kHeaderLastRecord, 0x7FFFFFFF); }, kLogNotALog, 0, 0, 0},
        {"record count beyond what the blocks hold",
         [](QByteArray& b, const DamagedLogTest&) { setLe32(b, kHeaderRecordCount, 0x7FFFFFF0); }, kLogNotALog, 0, 0,
         0},
        {"record count one more than the chain holds",
         [](QByteArray& b, const DamagedLogTest&) { setLe32(b, kHeaderRecordCount, 18); }, 0, kLogDecodeError, 17, 0},
        {"record count one less than the chain holds",
         [](QByteArray& b, const DamagedLogTest&) { setLe32(b, kHeaderRecordCount, 16); }, 0, kLogDecodeError, 17, 0},
        {"a record's type word made an end-of-block marker",
         [](QByteArray& b, const DamagedLogTest& t) {
             // The marker sends the walk on to block 1 too early: 2 records from block 0, then 7
             // and 3 make 12. The links still hold, so it is the header's count of 17 that shows
             // the loss.
             setLe16(b, t.record(0, 2), static_cast<quint16>(LogRecordType::EndOfBlock));
         },
         0, kLogDecodeError, 12, 0},
        {"the current block's type word made a marker",
         [](QByteArray& b, const DamagedLogTest& t) {
             // The current block has no successor, so a marker in it leads nowhere, and the
             // reading ends after 14 + 1 records.
             setLe16(b, t.record(2, 1), static_cast<quint16>(LogRecordType::EndOfBlock));
         },
         0, kLogDecodeError, 15, 0},
        {"next link -1 too early",
         [](QByteArray& b, const DamagedLogTest&) { setLe32(b, blockStart(1) + kBlockNext, -1); }, 0, kLogDecodeError,
         14, 0},
        {"next link skips a block",
         [](QByteArray& b, const DamagedLogTest&) { setLe32(b, blockStart(0) + kBlockNext, 2); }, 0, kLogDecodeError, 7,
         0},
        {"block 1 copied over block 2",
         [](QByteArray& b, const DamagedLogTest&) {
             // The copy brings block 1's links along. Its back link names block 0 where the walk
             // arrives from block 1, so the reading stops after 14 records.
             const QByteArray block1 = b.mid(kBlockSize, kBlockSize);
             b = b.left(2 * kBlockSize) + block1;
         },
         0, kLogDecodeError, 14, 0},
        {"block 2 copied over block 1",
         [](QByteArray& b, const DamagedLogTest&) {
             // Block 2 is not full, so its copy replaces just the start of block 1 and the file
             // keeps its length. The copied back link names block 1, now the block itself, and the
             // walk coming from block 0 stops after 7.
             const QByteArray block2 = b.mid(2 * kBlockSize);
             b.replace(kBlockSize, block2.size(), block2);
         },
         0, kLogDecodeError, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = m_good;
        c.damage(bytes, *this);
        writeFile(m_file, bytes);
        // Both ways of opening must give the same outcome: a read-only log is read through a
        // window, a writer's log through its own descriptor.
        for (const bool readOnly : {true, false}) {
            CTrapLog log;
            ASSERT_EQ(log.Open(m_file, readOnly), c.open);
            if (c.open != 0) continue;
            const test::LogWalk loaded = load(log);
            EXPECT_EQ(loaded.result, c.read);
            EXPECT_EQ(loaded.events.size(), c.events);
            EXPECT_EQ(loaded.skipped, c.skipped);
        }
    }
}

// A wrong back link alone (a few damaged octets) is read past: every record comes
// back and the damage is reported once, at the end. Where more than the back link
// is wrong (a block copied over another, a forward link that skips or loops) the
// walk still ends where the chain stops holding.
TEST_F(DamagedLogTest, ReadsPastAWrongBackLinkAlone)
{
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        std::size_t events;
    };
    const auto previousOf = [](qint32 block) { return blockStart(block) + kBlockPrevious; };
    // The rows that expect 17 change one back link and leave the forward links and the records
    // whole. In the others the remaining links no longer show where a block belongs.
    const std::vector<Case> cases{
        {"block 1 names a block outside the file", [&](QByteArray& b) { setLe32(b, previousOf(1), 9); }, 17},
        {"block 1 names no block", [&](QByteArray& b) { setLe32(b, previousOf(1), -1); }, 17},
        {"block 1 names itself", [&](QByteArray& b) { setLe32(b, previousOf(1), 1); }, 17},
        {"the current block names the block before the one before it",
         [&](QByteArray& b) { setLe32(b, previousOf(2), 0); }, 17},
        {"the current block's back link all ones", [&](QByteArray& b) { setLe32(b, previousOf(2), -2); }, 17},
        {"blocks 1 and 2 both wrong: block 1 is not left soundly",
         [&](QByteArray& b) {
             // With block 1's link alone wrong, block 2 still names block 1 as the one before it.
             // Here it does not, so nothing confirms that block 1 belongs behind block 0, and just
             // block 0's 7 records come back.
             setLe32(b, previousOf(1), 9);
             setLe32(b, previousOf(2), 9);
         },
         7},
        {"block 1 copied over block 2",
         [](QByteArray& b) {
             // The copy holds block 1's 7 records a second time. They must not pass as new ones,
             // so 14 come back and not 21.
             const QByteArray block1 = b.mid(kBlockSize, kBlockSize);
             b = b.left(2 * kBlockSize) + block1;
         },
         14},
        {"block 2 copied over block 1",
         [](QByteArray& b) {
             const QByteArray block2 = b.mid(2 * kBlockSize);
             b.replace(kBlockSize, block2.size(), block2);
         },
         7},
        {"block 0 links on to block 2, which names block 1",
         [](QByteArray& b) { setLe32(b, blockStart(0) + kBlockNext, 2); }, 7},
        {"block 1 links back to block 0, which names no block",
         [](QByteArray& b) { setLe32(b, blockStart(1) + kBlockNext, 0); }, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = m_good;
        c.damage(bytes);
        writeFile(m_file, bytes);
        CTrapLog log;
        ASSERT_EQ(log.Open(m_file, true), 0);
        const test::LogWalk loaded = load(log);
        // The code is the same in the rows where the 17 records come back: a complete reading does
        // not hide the damage.
        EXPECT_EQ(loaded.result, kLogDecodeError);
        ASSERT_EQ(loaded.events.size(), c.events);
        for (std::size_t i = 0; i < loaded.events.size(); ++i) {
            // Record i was written with second i, so this also shows that no record was left out
            // or given twice.
            EXPECT_EQ(loaded.events[i].timeStamp, at(8, 0, static_cast<int>(i))) << i;
        }
        m_presenter.boxes.clear();
        reportLogRead({loaded.result, static_cast<int>(loaded.events.size()), loaded.skipped}, m_file);
        EXPECT_EQ(m_presenter.boxes.size(), 1U);
    }
}

// What a salvage hands on, each record by its time and whether it is a note.
std::vector<std::pair<QDateTime, bool>> salvagedRecords(const QString& file, LogSalvageResult& result)
{
    std::vector<std::pair<QDateTime, bool>> records;
    // The callback gets the record's raw bytes beside the decoded view. Decoding them a second
    // time checks that the pointer and the length really delimit the record; returning true lets
    // the salvage go on.
    result = salvageLogRecords(file, [&records](const char* bytes, const RecordView& record) {
        RecordView again;
        EXPECT_EQ(decodeRecord(bytes, record.length, again), 0) << "the octets handed on are the record";
        records.emplace_back(record.time, noteKindOfType(record.type).has_value());
        return true;
    });
    return records;
}

// A header damaged in any way refuses the whole log, though its blocks hold every
// record: the salvage finds them block by block, every one, in time order, and
// leaves the file as it was.
TEST_F(DamagedLogTest, SalvageFindsEveryRecordBehindADamagedHeader)
{
    // open is what a normal Open returns for the damage. The salvage has to give the same 17
    // records in each row, the intact one included, so it cannot depend on the header.
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        int open;
    };
    const std::vector<Case> cases{
        {"intact", [](QByteArray&) {}, 0},
        {"another magic", [](QByteArray& b) { b[0] = 'k'; }, kLogNotALog},
        {"version 2", [](QByteArray& b) { setLe16(b, kHeaderVersion, 2); }, kLogBadVersion},
        {"block count beyond the file", [](QByteArray& b) { setLe32(b, kHeaderBlockCount, 50); }, kLogNotALog},
        {"current block outside", [](QByteArray& b) { setLe32(b, kHeaderCurrentBlock, -7); }, kLogNotALog},
        {"the whole header zeros", [](QByteArray& b) { b.replace(0, kHeaderSize, QByteArray(kHeaderSize, '\0')); },
         kLogNotALog},
        {"the header and block 0's header all ones",
         [](QByteArray& b) {
             // 76 bytes of FF wipe out the file header and block 0's links and time; block 0's 7
             // records still have to be found behind them.
             b.replace(0, kHeaderSize + kBlockHeaderSize, QByteArray(kHeaderSize + kBlockHeaderSize, '\xFF'));
         },
         kLogNotALog},
    };
    // The times rise with i, so the comparison as lists demands the order as well as the right
    // set.
    std::vector<std::pair<QDateTime, bool>> expected;
    for (int i = 0; i < 17; ++i) expected.emplace_back(at(8, 0, i), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = m_good;
        c.damage(bytes);
        writeFile(m_file, bytes);
        CTrapLog log;
        EXPECT_EQ(log.Open(m_file, true), c.open);
        LogSalvageResult result;
        EXPECT_EQ(salvagedRecords(m_file, result), expected);
        EXPECT_EQ(result.result, 0);
        EXPECT_EQ(result.records, 17);
        EXPECT_EQ(result.blocks, 3);
        EXPECT_TRUE(readFile(m_file) == bytes) << "the salvage wrote to the file";
    }
    LogSalvageResult missing;
    salvagedRecords(path(QStringLiteral("none.log")), missing);
    EXPECT_EQ(missing.result, kFileNotFound);
}

// Opening a log damaged past opening offers its salvage: declined, nothing is made; accepted,
// a new log beside it holds every record and opens, the damaged file untouched; a file with
// no record in it (or a log that opens) is offered nothing that would make an empty log.
TEST_F(DamagedLogTest, OpeningADamagedLogOffersItsSalvage)
{
    QByteArray bytes = m_good;
    // One wrong byte of the magic is enough for Open to refuse the log, while the blocks behind it
    // stay whole.
    bytes[0] = 'k';
    writeFile(m_file, bytes);
    const QString salvaged = path(QStringLiteral("damaged-salvaged.log"));
    {
        // The question is the first box and, once accepted, the report the second. The answer No
        // must leave it at one box and no file.
        test::ScriptedPresenter declined({IDNO});
        EXPECT_TRUE(offerLogSalvage(m_file).isEmpty());
        ASSERT_EQ(declined.boxes.size(), 1U);
        EXPECT_NE(declined.boxes[0].text.indexOf(QStringLiteral("damaged-salvaged.log")), -1);
        EXPECT_FALSE(QFileInfo::exists(salvaged));
    }
    // The second turn finds the file of the first one in place. It has to take the next name, with
    // -2, and not write over the earlier salvage.
    for (const QString& expectedPath : {salvaged, path(QStringLiteral("damaged-salvaged-2.log"))}) {
        test::ScriptedPresenter accepted({IDYES, IDOK});
        EXPECT_EQ(offerLogSalvage(m_file), expectedPath);
        ASSERT_EQ(accepted.boxes.size(), 2U);
        EXPECT_TRUE(accepted.boxes[1].text.startsWith(QStringLiteral("17 records were salvaged from 3 blocks into")))
            << accepted.boxes[1].text.toStdString();
        CTrapLog copy;
        ASSERT_EQ(copy.Open(expectedPath, true), 0);
        EXPECT_EQ(walk(copy).events.size(), 17U);
    }
    EXPECT_TRUE(readFile(m_file) == bytes) << "the salvage wrote to the damaged file";

    const QString text = path(QStringLiteral("notes.log"));
    // 4096 letters hold no record. The salvage is offered all the same, and the answer Yes leads
    // to a message, an empty path and no file.
    writeFile(text, QByteArray(4096, 'x'));
    test::ScriptedPresenter nothing({IDYES, IDOK});
    EXPECT_TRUE(offerLogSalvage(text).isEmpty());
    ASSERT_EQ(nothing.boxes.size(), 2U);
    EXPECT_TRUE(nothing.boxes[1].text.startsWith(QStringLiteral("No intact record was found")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("notes-salvaged.log"))));

    writeFile(m_file, m_good);
    // No answers are scripted, because a log that opens must not lead to a box.
    test::ScriptedPresenter sound;
    EXPECT_TRUE(offerLogSalvage(m_file).isEmpty());
    EXPECT_TRUE(sound.boxes.empty());
}

// A log that went round its blocks holds them out of index order, the newest
// with records of its earlier use behind its own: the salvage gives exactly the
// records a walk of the sound log gives, in the same order.
TEST_F(TrapLogTest, SalvageOfALogThatWentRoundReadsAsItsWalk)
{
    const QString file = path(QStringLiteral("round.log"));
    CTrapLog log;
    ASSERT_EQ(log.Create(file), 0);
    // Overwrite mode with a size of 16, which here keeps the log to two blocks of 8192 bytes.
    m_config.LogMode = 1;
    m_config.OverwriteSize = 16;
    log.SetRetention(&m_config, nullptr);
    ASSERT_EQ(log.WriteNote(LogRecordType::StartLogging, at(7, 59, 0)), 0);
    // A note and 14 events fill both blocks; 6 more and a note then lie in block 0,
    // over the start of its earlier records.
    for (int i = 0; i < 20; ++i) {
        // The event with i = 14 no longer fits in block 1, so block 0 is taken again, and its
        // start note and events 0 to 6 leave the log.
        ASSERT_EQ(log.WriteEvent(event(at(8, 0, i), QStringLiteral("Print Server 7"), QStringLiteral("192.0.2.7"),
                                       test::paperOutTrap(i, std::string(1000, 'p')))),
                  0);
    }
    // Block 0 now holds six new events and this 18-byte note. Its earlier use began with an
    // 18-byte note and went on with events of the same length, so the old seventh event starts
    // exactly at the new end and is still whole. The salvage has to leave it out although it
    // decodes.
    ASSERT_EQ(log.WriteNote(LogRecordType::StopLogging, at(8, 1, 0)), 0);
    ASSERT_EQ(log.GetFirstBlock(), 1) << "the log went round";
    ASSERT_EQ(log.Close(), 0);

    CTrapLog reader;
    ASSERT_EQ(reader.Open(file, true), 0);
    const test::LogWalk walked = walk(reader);
    ASSERT_EQ(walked.result, 0);
    // The walk gives events 7 to 13 from block 1, then 14 to 19 and the stop note from block 0: 14
    // records.
    std::vector<std::pair<QDateTime, bool>> expected;
    for (const CTrap& event : walked.events) expected.emplace_back(event.timeStamp, event.note != 0);
    LogSalvageResult result;
    EXPECT_EQ(salvagedRecords(file, result), expected);
    EXPECT_EQ(result.records, static_cast<int>(expected.size()));
}

// The definitions changed after the log was written: records of a trap that lost
// its definition are skipped and counted, in every block, and the records after
// them still read; the count is shown once, with the damage that ended a walk.
TEST_F(DamagedLogTest, SkipsRecordsWhoseDefinitionIsGone)
{
    namespace ber = snmp::test;
    const ber::Bytes coldStart = ber::message(ber::v1TrapPdu(0, 0, ber::bindings({})));
    const QByteArray restart(reinterpret_cast<const char*>(coldStart.data()), static_cast<qsizetype>(coldStart.size()));
    {
        // Adds four records behind the 17 while the first definitions are still loaded, since
        // event() has to decode a message to build its event.
        CTrapLog log;
        ASSERT_EQ(log.Open(m_file, false), 0);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(log.WriteEvent(event(at(9, 0, i), QStringLiteral("PS"), QStringLiteral("192.0.2.8"), restart)),
                      0);
        ASSERT_EQ(log.WriteNote(LogRecordType::StopLogging, at(9, 1, 0)), 0);
    }
    const QString withoutPaperOut = path(QStringLiteral("changed.ini"));
    writeFile(withoutPaperOut, "[Cold Start]\ncategory = Network\ntrapoid = 1.3.6.1.6.3.1.1.5.1\ndisplay = Restart\n");
    // From here on the definitions no longer contain the Paper Out trap. Reading decodes the
    // stored messages anew, so 17 records fail although no byte of theirs changed.
    ASSERT_TRUE(m_config.TrapDefs.load(withoutPaperOut, m_config.TrapEnums));

    const QByteArray changed = readFile(m_file);
    struct Case {
        const char* name;
        qsizetype cut;  // the file's length; 0: whole
        int result;
        std::size_t events;
        int skipped;
        std::size_t boxes;
    };
    // In the whole file 3 restarts and the note are read, 17 records are skipped, and one box
    // gives that number. Cutting 4 bytes breaks the 18-byte stop note, so 3 events come back and a
    // second box reports the damage.
    const std::vector<Case> cases{
        {"whole", 0, 0, 4, 17, 1},
        {"cut inside the last record", changed.size() - 4, kLogDecodeError, 3, 17, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_file, c.cut == 0 ? changed : changed.left(c.cut));
        CTrapLog log;
        ASSERT_EQ(log.Open(m_file, true), 0);
        const test::LogWalk loaded = load(log);
        EXPECT_EQ(loaded.result, c.result);
        EXPECT_EQ(loaded.skipped, c.skipped);
        ASSERT_EQ(loaded.events.size(), c.events);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(loaded.events[i].description, QStringLiteral("Restart"));

        m_presenter.boxes.clear();
        reportLogRead({loaded.result, static_cast<int>(loaded.events.size()), loaded.skipped}, m_file);
        ASSERT_EQ(m_presenter.boxes.size(), c.boxes);
        // The box with the skipped count comes last, behind the one about the damage if there is
        // one, so back() finds it in both rows.
        EXPECT_TRUE(m_presenter.boxes.back().text.startsWith(QStringLiteral("Events skipped in ") + m_file +
                                                             QStringLiteral(" because they could not be decoded: 17.")))
            << m_presenter.boxes.back().text.toStdString();
    }
}

// Bytes changed anywhere in headers and records, and files cut anywhere: reading
// and writing under the overwrite policy (which walks the oldest block and follows
// its link) end with a result, inside the file, every time.
TEST_F(DamagedLogTest, SurvivesRandomDamage)
{
    // The fixed seed gives the same sequence in each run, so a round that fails will fail again
    // under the same number.
    std::mt19937 random(20240506);
    m_config.LogMode = 1;
    m_config.OverwriteSize = 16;  // reuse from the third block on
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QByteArray bytes = m_good;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            // Mostly where the chain and the lengths live.
            const qsizetype spot = random() % 2 == 0 ? static_cast<qsizetype>(random() % (kHeaderSize + 24))
                                                     : static_cast<qsizetype>(random() % bytes.size());
            // FF is drawn far more often than chance would give it, as it makes lengths and
            // offsets large and links negative.
            bytes[spot] = static_cast<char>(random() % 4 == 0 ? 0xFF : random() % 256);
        }
        // About one round in four also cuts the file, to a length from 0 up to one byte short of
        // the whole.
        if (random() % 4 == 0) bytes.truncate(static_cast<qsizetype>(random() % bytes.size()));
        writeFile(m_file, bytes);

        CTrapLog reader;
        // The result is left open, since the damage decides it. walk() itself fails the test if it
        // does not end or if a read that met damage moves the position.
        if (reader.Open(m_file, true) == 0) walk(reader);
        LogSalvageResult salvaged;
        salvagedRecords(m_file, salvaged);
        EXPECT_TRUE(readFile(m_file) == bytes) << "the salvage wrote to the file";
        CTrapLog writer;
        if (writer.Open(m_file, false) != 0) continue;
        writer.SetRetention(&m_config, nullptr);
        for (int i = 0; i < 30; ++i) {
            // A write may fail on the damaged chain. The walk and the size check below apply all
            // the same.
            if (writer.WriteEvent(event(at(9, 0, i))) != 0) break;
        }
        const test::LogWalk walked = walk(writer);
        // The smallest record, a note, has 18 bytes, so three blocks can give at most 3 * 8168 /
        // 18 = 1361 records. More would mean that some were read twice.
        EXPECT_LE(walked.events.size(), static_cast<std::size_t>(writer.GetBlockCount()) * 8168 / 18);
        const qsizetype blocksSize = qsizetype{writer.GetBlockCount()} * kBlockSize;
        // Writes must stay within the blocks the header counts. A file that was already longer may
        // stay so, hence the larger of the two sizes.
        EXPECT_LE(readFile(m_file).size(), std::max(bytes.size(), blocksSize));
    }
}

// A log killed while it wrote its last record: whatever byte the file ends at, the
// records before it come back, with the header of before (the header write did not
// happen) or of after (the file lost its tail).
TEST_F(TrapLogTest, ReadsBackEveryCompleteRecordOfACutFile)
{
    // The events follow a start note. After 4 of them the last event still joins block 0; after 7
    // the block is full, so the last event also brings a marker, a link and a new block header.
    struct Case {
        const char* name;
        int eventsBefore;
        qint32 lastBlock;
    };
    constexpr Case kCases[]{{"last record inside block 0", 4, 0}, {"last record opens block 1", 7, 1}};
    const std::string padding(1000, 'p');
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("cut.log"));
        QByteArray headerBefore;
        {
            CTrapLog log;
            ASSERT_EQ(log.Create(file), 0);
            ASSERT_EQ(log.WriteNote(LogRecordType::StartLogging, at(8, 0, 0)), 0);
            for (int i = 0; i < c.eventsBefore; ++i) {
                ASSERT_EQ(log.WriteEvent(event(at(8, 0, 1 + i), QStringLiteral("PS"), QStringLiteral("192.0.2.7"),
                                               test::paperOutTrap(i, padding))),
                          0);
            }
            // Kept to play a crash that comes after the record is written but before the header
            // is.
            headerBefore = readFile(file).left(kHeaderSize);
            ASSERT_EQ(log.WriteEvent(event(at(9, 0, 0), QStringLiteral("PS"), QStringLiteral("192.0.2.7"),
                                           test::paperOutTrap(99, padding))),
                      0);
            ASSERT_EQ(log.GetLastPosition().block, c.lastBlock);
        }
        const QByteArray full = readFile(file);
        const std::size_t complete = static_cast<std::size_t>(c.eventsBefore) + 1;
        // An event record ends with its own length, and the file ends with the record, so the last
        // two bytes lead back to its start.
        const qsizetype lastStart = full.size() - le16(full, full.size() - 2);
        // The first cut leaves nothing of the last record, the final one leaves the complete file.
        for (qsizetype cut = lastStart; cut <= full.size(); ++cut) {
            SCOPED_TRACE(cut - lastStart);
            const QByteArray kept = full.left(cut);
            const bool whole = cut == full.size();

            // The newer header already counts the last record. While that record is not whole, the
            // earlier ones are read and the walk then ends with kLogDecodeError.
            writeFile(file, kept);
            CTrapLog after;
            ASSERT_EQ(after.Open(file, true), 0);
            const test::LogWalk walkedAfter = walk(after);
            EXPECT_EQ(walkedAfter.events.size(), whole ? complete + 1 : complete);
            EXPECT_EQ(walkedAfter.result, whole ? 0 : kLogDecodeError);

            // Under the older header the last record does not count, however much of it lies in
            // the file: the walk ends with 0 after the earlier records, even when the file is
            // uncut or block 0 is already linked to block 1.
            writeFile(file, headerBefore + kept.mid(kHeaderSize));
            CTrapLog before;
            ASSERT_EQ(before.Open(file, false), 0);
            const test::LogWalk walkedBefore = walk(before);
            EXPECT_EQ(walkedBefore.result, 0);
            ASSERT_EQ(walkedBefore.events.size(), complete);
            // The writer goes on from the record of the header it found.
            ASSERT_EQ(before.WriteNote(LogRecordType::StopLogging, at(10, 0, 0)), 0);
            // The note went in at the end that the old header gives. That it reads back right
            // behind the earlier records shows that the remains of the unfinished write do not get
            // in the way.
            const test::LogWalk resumed = walk(before);
            EXPECT_EQ(resumed.result, 0);
            ASSERT_EQ(resumed.events.size(), complete + 1);
            EXPECT_EQ(resumed.events.back().description, QStringLiteral("Stop Logging"));
        }
    }
}

}  // namespace
}  // namespace vexmon
