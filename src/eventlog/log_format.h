// The event log file's layout and result codes, shared by the log, its readers
// and the tests that pin the format. Everything on disk is little-endian.
//
//   offset 0      file header, 52 bytes ("KVRTrapLog", version 3, chain state)
//   offset 52     block 0: 24-byte block header, then 8116 bytes of records
//   n * 8192      block n: 24-byte block header, then 8168 bytes of records
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <optional>

#include "base/repeated_encoding.h"
#include "snmp/smi.h"

namespace vexmon {

enum class NoteKind : int;

// The first word of every record in a block's data area.
enum class LogRecordType : quint16 {
    Event = 0,
    StartLogging = 1,
    StopLogging = 2,
    EndOfBlock = 3,
    LogRolled = 4,
};

namespace logformat {

inline constexpr int kMagicLength = 10;  // "KVRTrapLog", string kStrLogMagic, no terminating zero
inline constexpr quint16 kVersion = 3;
inline constexpr int kHeaderSize = 52;
inline constexpr int kBlockSize = 8192;
inline constexpr int kBlockHeaderSize = 24;
inline constexpr int kSystemTimeSize = 16;

inline constexpr int kMaxEventRecord = 1558;
inline constexpr int kMinEventRecord = 26;  // type, length, time, two text lengths, trailing length
inline constexpr int kNoteRecordSize = 18;  // type and time
inline constexpr int kEndMarkerSize = 2;
inline constexpr int kMaxDeviceName = 64;
// The longest IPv6 text (INET6_ADDRSTRLEN less its terminator); a record with the
// longest name, address and message still fits kMaxEventRecord.
inline constexpr int kMaxAddressText = 45;
static_assert(kMinEventRecord + kMaxDeviceName + kMaxAddressText + SNMP_MAX_MESSAGE <= kMaxEventRecord);

// Field offsets of the file header.
inline constexpr int kHeaderVersion = 10;
inline constexpr int kHeaderCreated = 12;
inline constexpr int kHeaderLastRecord = 28;
inline constexpr int kHeaderEndOffset = 32;
inline constexpr int kHeaderFirstBlock = 36;
inline constexpr int kHeaderCurrentBlock = 40;
inline constexpr int kHeaderBlockCount = 44;
inline constexpr int kHeaderRecordCount = 48;

// Field offsets of a block header.
inline constexpr int kBlockPrevious = 0;
inline constexpr int kBlockNext = 4;
inline constexpr int kBlockTime = 8;

// Field offsets of an event record.
inline constexpr int kEventLength = 2;
inline constexpr int kEventTime = 4;
inline constexpr int kEventNameLength = 20;
inline constexpr int kEventName = 22;

// Sizes are counted in Kbytes of whole blocks by the size policies.
inline constexpr int kBlockKbytes = kBlockSize / 1024;

constexpr qint64 blockStart(qint32 block)
{
    return block == 0 ? kHeaderSize : qint64{block} * kBlockSize;
}
constexpr qint64 dataStart(qint32 block)
{
    return blockStart(block) + kBlockHeaderSize;
}
constexpr qint32 capacity(qint32 block)
{
    return static_cast<qint32>((qint64{block} + 1) * kBlockSize - dataStart(block));
}
// The block a file offset past the file header lies in, and a block's length with its header.
constexpr qint32 blockOf(qint64 offset)
{
    return static_cast<qint32>(offset / kBlockSize);
}
constexpr int blockLength(qint32 block)
{
    return kBlockHeaderSize + capacity(block);
}

}  // namespace logformat

// Results of the log's operations: 0, a file-system cause 1..14, or one of the log's own.
enum FileCause : int {
    kFileGeneric = 1,
    kFileNotFound = 2,
    kFileBadPath = 3,
    kFileTooManyOpen = 4,
    kFileAccessDenied = 5,
    kFileInvalidHandle = 6,
    kFileBusy = 7,
    kFileDirectoryFull = 8,
    kFileBadSeek = 9,
    kFileHardIo = 10,
    kFileSharingViolation = 11,
    kFileLockViolation = 12,
    kFileDiskFull = 13,
    kFileEndOfFile = 14,
};

enum LogResult : int {
    kLogFull = 101,         // no place for the record
    kLogEncodeError = 102,  // record longer than 1558 bytes
    kLogNotALog = 103,      // no magic, or a header that cannot describe this file
    kLogBadVersion = 104,   // version word other than 3
    kLogDecodeError = 105,  // a record, or the chain leading to it, failed its checks
};

// Results that end a read of a log: the file's causes and the log's own codes. Any
// other failure of a read is the decoding of one stored message.
constexpr bool isLogDamage(int result)
{
    return (result >= kFileGeneric && result <= kFileEndOfFile) || (result >= kLogFull && result <= kLogDecodeError);
}

// The file-system cause of a POSIX error number.
int fileCauseFromErrno(int error);
// The cause of a failed open of path: as above, except that a missing folder is a bad
// path (3) rather than a missing file (2), which the error box passes over in silence.
int fileCauseOfOpen(int error, const QString& path);

namespace logformat {

// The byte codec of headers and records. Every number read here is taken as
// stored; the readers check it before any arithmetic on it.
void put16(char* at, quint16 value);
void put32(char* at, qint32 value);
quint16 get16(const char* at);
qint32 get32(const char* at);
// A SYSTEMTIME: year, month, day of week (0 = Sunday), day, hour, minute, second, milliseconds.
void putTime(char* at, const QDateTime& time);
// The local time a stored SYSTEMTIME names; an impossible one gives an invalid
// date-time (the day of week is not read back).
QDateTime getTime(const char* at);

// The file header's chain state.
struct LogHeader {
    QDateTime created;
    qint32 lastRecord = -1;  // offset of the newest record in the current block; -1: none there
    qint32 endOffset = -1;   // where the next record goes in the current block
    qint32 firstBlock = -1;
    qint32 currentBlock = -1;
    qint32 blockCount = -1;
    qint32 recordCount = 0;
};
using HeaderBytes = std::array<char, kHeaderSize>;
HeaderBytes encodeHeader(const LogHeader& header);
// 0, kLogNotALog (too short, another magic) or kLogBadVersion; the chain state is
// not checked here.
int decodeHeader(const char* bytes, int length, LogHeader& header);

struct BlockHeader {
    qint32 previous = -1;
    qint32 next = -1;
    QDateTime time;  // when the block was started or closed
};
using BlockHeaderBytes = std::array<char, kBlockHeaderSize>;
BlockHeaderBytes encodeBlockHeader(const BlockHeader& header);
BlockHeader decodeBlockHeader(const char* bytes);

using EndMarkerBytes = std::array<char, kEndMarkerSize>;
EndMarkerBytes endMarker();
using NoteBytes = std::array<char, kNoteRecordSize>;
NoteBytes encodeNote(LogRecordType type, const QDateTime& time);
// The note kind of a record type, none for an event or a marker.
std::optional<NoteKind> noteKindOfType(quint16 type);
// An event record into `out` (room for kMaxEventRecord bytes); its length, or 0
// when it would be longer than kMaxEventRecord.
int encodeEvent(const QByteArray& name, const QByteArray& address, const QByteArray& message, const QDateTime& time,
                char* out);

// One record as it lies in `got` bytes read at its start: the fields point into them.
struct RecordView {
    quint16 type = 0;
    int length = 0;
    QDateTime time;
    const char* name = nullptr;
    int nameLength = 0;
    const char* address = nullptr;
    int addressLength = 0;
    const char* message = nullptr;
    int messageLength = 0;
};
// 0, or kLogDecodeError when the bytes hold no whole note or event record: an
// unknown type, lengths that disagree or exceed their limits, a record cut short,
// a time that names no date or time of day.
int decodeRecord(const char* bytes, int got, RecordView& record);
// The length of the note or event record at bytes, checked as decodeRecord
// checks it; 0 when the bytes hold no whole record.
int recordLength(const char* bytes, int got);

// The text of a record's UTF-8 field. A log's events come from a few devices, so
// the last text is kept and given again while the field's octets repeat.
class RepeatedText {
public:
    QString text(const char* bytes, int length);

private:
    bool m_made = false;
    QByteArray m_bytes;
    QString m_text;
};

// The UTF-8 form of a text cut to at most `limit` bytes without splitting a character.
QByteArray cutUtf8(const QString& text, int limit);

// cutUtf8 as an encoding of RepeatedEncoding: a record's field, kept while its text repeats.
struct CutUtf8 {
    int limit;
    void operator()(const QString& text, QByteArray& bytes) const { bytes = cutUtf8(text, limit); }
};
using RepeatedUtf8 = RepeatedEncoding<CutUtf8>;

}  // namespace logformat

}  // namespace vexmon
