// The event log file's layout and result codes, shared by the log, its readers
// and the tests that pin the format. Everything on disk is little-endian.
//
//   offset 0      file header, 52 bytes ("KVRTrapLog", version 3, chain state)
//   offset 52     block 0: 24-byte block header, then 8116 bytes of records
//   n * 8192      block n: 24-byte block header, then 8168 bytes of records
#pragma once

#include <QString>

#include <QtGlobal>

#include <cstdint>

namespace vexmon {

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
inline constexpr int kMaxAddressText = 32;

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

constexpr qint64 blockStart(qint32 block) { return block == 0 ? kHeaderSize : qint64{block} * kBlockSize; }
constexpr qint64 dataStart(qint32 block) { return blockStart(block) + kBlockHeaderSize; }
constexpr qint32 capacity(qint32 block)
{
    return static_cast<qint32>((qint64{block} + 1) * kBlockSize - dataStart(block));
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
    kFileRemoveCurrentDir = 7,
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

// The file-system cause of a POSIX error number.
int fileCauseFromErrno(int error);
// The cause of a failed open of path: as above, except that a missing folder is a bad
// path (3) rather than a missing file (2), which the error box passes over in silence.
int fileCauseOfOpen(int error, const QString& path);

}  // namespace vexmon
