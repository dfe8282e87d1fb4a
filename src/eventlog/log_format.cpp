/*
 * Translates between the log's stored bytes and its values, and turns POSIX error numbers into
 * file causes. Headers, notes and events are built with put16, put32 and putTime and read back
 * with get16, get32 and getTime; the callers move the bytes to and from the file. Both
 * decodeRecord and recordLength rest on checkRecord, so they accept the same records. A decoded
 * record points into the caller's bytes and is good only as long as they stay unchanged.
 */
#include "eventlog/log_format.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/clock.h"
#include "base/string_table.h"
#include "events/trap.h"

namespace vexmon {

int fileCauseFromErrno(int error)
{
    switch (error) {
    case 0: return 0;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kFileBadPath;
    case EMFILE:
    case ENFILE: return kFileTooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kFileAccessDenied;
    case EBADF: return kFileInvalidHandle;
    case EBUSY: return kFileBusy;
    case ESPIPE:
    case EOVERFLOW: return kFileBadSeek;
    case EIO: return kFileHardIo;
    case EWOULDBLOCK: return kFileSharingViolation;
    case ENOLCK:
    case EDEADLK: return kFileLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kFileDiskFull;
    // An unlisted number must still come out as a failure, not as 0.
    default: return kFileGeneric;
    }
}

int fileCauseOfOpen(int error, const QString& path)
{
    // Open reports ENOENT for a missing file and for a missing folder alike, so the folder is
    // looked up afterwards. The error comes in as a parameter because that lookup may change
    // errno.
    if (error == ENOENT && !QFileInfo(path).absoluteDir().exists()) return kFileBadPath;
    return fileCauseFromErrno(error);
}

namespace logformat {

void put16(char* at, quint16 value)
{
    // Low byte first: 1558 is 0x0616 and is stored as 16 06.
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

void put32(char* at, qint32 value)
{
    // Shifted as unsigned bits, so that -1, the mark for "none", is stored as four FF bytes and
    // get32 gives -1 again.
    const auto bits = static_cast<quint32>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

quint16 get16(const char* at)
{
    // Where char is signed, a byte from 0x80 up would widen to a negative number and set the high
    // bits; the cast to quint8 prevents that.
    return static_cast<quint16>(static_cast<quint8>(at[0]) | (static_cast<quint8>(at[1]) << 8));
}

qint32 get32(const char* at)
{
    quint32 bits = 0;
    // Widened to quint32 before the shift, as a top byte from 0x80 up would otherwise be shifted
    // into the sign bit of an int.
    for (int i = 0; i < 4; ++i) bits |= static_cast<quint32>(static_cast<quint8>(at[i])) << (8 * i);
    return static_cast<qint32>(bits);
}

// No zone is stored and getTime takes the words as local time, so the caller has to pass a local
// time. A null time is stored with month 0, which checkRecord later refuses.
void putTime(char* at, const QDateTime& time)
{
    const QDate date = time.date();
    const QTime ofDay = time.time();
    // One calendar conversion for the three parts, not one each.
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    // Qt counts Monday as 1 and Sunday as 7; the remainder by 7 makes Sunday 0 and leaves the
    // other days alone.
    const std::array<int, 8> words{year,         month,          date.dayOfWeek() % 7, day,
                                   ofDay.hour(), ofDay.minute(), ofDay.second(),       ofDay.msec()};
    for (std::size_t i = 0; i < words.size(); ++i) put16(at + 2 * i, static_cast<quint16>(words[i]));
}

QDateTime getTime(const char* at)
{
    const QDate date(get16(at), get16(at + 2), get16(at + 6));
    const QTime ofDay(get16(at + 8), get16(at + 10), get16(at + 12), get16(at + 14));
    return Clock::fromLocal(date, ofDay);
}

namespace {

const QByteArray& magic()
{
    // Loaded at the first call and kept. The string needs at least kMagicLength characters,
    // because the header functions take that many bytes from it unchecked.
    static const QByteArray text = loadString(kStrLogMagic).toLatin1().left(kMagicLength);
    return text;
}

// A stored time that names no calendar date or time of day marks a damaged record.
bool isPossibleTime(const char* at)
{
    return QDate::isValid(get16(at), get16(at + 2), get16(at + 6)) &&
           QTime::isValid(get16(at + 8), get16(at + 10), get16(at + 12), get16(at + 14));
}

}  // namespace

HeaderBytes encodeHeader(const LogHeader& header)
{
    // The fields fill the array without a gap: 10 for the magic, 2 for the version, 16 for the
    // time and six numbers of 4 make 52.
    HeaderBytes bytes{};
    std::memcpy(bytes.data(), magic().constData(), kMagicLength);
    put16(bytes.data() + kHeaderVersion, kVersion);
    putTime(bytes.data() + kHeaderCreated, header.created);
    put32(bytes.data() + kHeaderLastRecord, header.lastRecord);
    put32(bytes.data() + kHeaderEndOffset, header.endOffset);
    put32(bytes.data() + kHeaderFirstBlock, header.firstBlock);
    put32(bytes.data() + kHeaderCurrentBlock, header.currentBlock);
    put32(bytes.data() + kHeaderBlockCount, header.blockCount);
    put32(bytes.data() + kHeaderRecordCount, header.recordCount);
    return bytes;
}

int decodeHeader(const char* bytes, int length, LogHeader& header)
{
    // The length is tested first, since the comparison and the fields below read up to byte 52. A
    // refused header leaves `header` untouched.
    if (length < kHeaderSize || std::memcmp(bytes, magic().constData(), kMagicLength) != 0) return kLogNotALog;
    if (get16(bytes + kHeaderVersion) != kVersion) return kLogBadVersion;
    header.created = getTime(bytes + kHeaderCreated);
    header.lastRecord = get32(bytes + kHeaderLastRecord);
    header.endOffset = get32(bytes + kHeaderEndOffset);
    header.firstBlock = get32(bytes + kHeaderFirstBlock);
    header.currentBlock = get32(bytes + kHeaderCurrentBlock);
    header.blockCount = get32(bytes + kHeaderBlockCount);
    header.recordCount = get32(bytes + kHeaderRecordCount);
    return 0;
}

BlockHeaderBytes encodeBlockHeader(const BlockHeader& header)
{
    BlockHeaderBytes bytes{};
    put32(bytes.data() + kBlockPrevious, header.previous);
    put32(bytes.data() + kBlockNext, header.next);
    putTime(bytes.data() + kBlockTime, header.time);
    return bytes;
}

BlockHeader decodeBlockHeader(const char* bytes)
{
    return {get32(bytes + kBlockPrevious), get32(bytes + kBlockNext), getTime(bytes + kBlockTime)};
}

EndMarkerBytes endMarker()
{
    // The marker is a bare type word with no length or time. checkRecord refuses it, so a reader
    // has to recognise the type itself before it decodes.
    EndMarkerBytes bytes{};
    put16(bytes.data(), static_cast<quint16>(LogRecordType::EndOfBlock));
    return bytes;
}

NoteBytes encodeNote(LogRecordType type, const QDateTime& time)
{
    NoteBytes bytes{};
    put16(bytes.data(), static_cast<quint16>(type));
    putTime(bytes.data() + 2, time);
    return bytes;
}

std::optional<NoteKind> noteKindOfType(quint16 type)
{
    // Any stored word may be cast, as the enum's underlying type is quint16; unknown values end in
    // the default.
    switch (static_cast<LogRecordType>(type)) {
    case LogRecordType::StartLogging: return NoteKind::StartLogging;
    case LogRecordType::StopLogging: return NoteKind::StopLogging;
    case LogRecordType::LogRolled: return NoteKind::LogRolled;
    default: return std::nullopt;
    }
}

int encodeEvent(const QByteArray& name, const QByteArray& address, const QByteArray& message, const QDateTime& time,
                char* out)
{
    // A name of 6, an address of 11 and a message of 40 bytes give 83: the name starts at 22, the
    // address length at 28, the address at 30, the message at 41 and the trailing length at 81.
    const qsizetype length = name.size() + address.size() + message.size() + kMinEventRecord;
    // Tested before anything is written to `out`. The limits of name and address are not tested
    // here: the caller has to keep to kMaxDeviceName and kMaxAddressText, or checkRecord will
    // refuse the record.
    if (length > kMaxEventRecord) return 0;
    char* at = out;
    put16(at, static_cast<quint16>(LogRecordType::Event));
    put16(at + kEventLength, static_cast<quint16>(length));
    putTime(at + kEventTime, time);
    put16(at + kEventNameLength, static_cast<quint16>(name.size()));
    at += kEventName;
    std::memcpy(at, name.constData(), static_cast<std::size_t>(name.size()));
    at += name.size();
    put16(at, static_cast<quint16>(address.size()));
    at += 2;
    std::memcpy(at, address.constData(), static_cast<std::size_t>(address.size()));
    at += address.size();
    std::memcpy(at, message.constData(), static_cast<std::size_t>(message.size()));
    // The length once more at the end; checkRecord wants both copies to agree, so a record whose
    // tail was never written is normally found out.
    put16(out + length - 2, static_cast<quint16>(length));
    return static_cast<int>(length);
}

namespace {

// decodeRecord without the time, which costs a conversion that counting records does not need.
int checkRecord(const char* bytes, int got, RecordView& record)
{
    if (got < 2) return kLogDecodeError;
    // Cleared first and filled only after the checks, so a refused record shows at most its type
    // and no pointers from an earlier call.
    record = RecordView{};
    record.type = get16(bytes);
    if (noteKindOfType(record.type)) {
        if (got < kNoteRecordSize || !isPossibleTime(bytes + 2)) return kLogDecodeError;
        record.length = kNoteRecordSize;
        return 0;
    }
    if (got < 4) return kLogDecodeError;
    const int length = std::min<int>(get16(bytes + kEventLength), kMaxEventRecord);
    // Shorter than stated: the record crosses the block's end or the file's.
    if (length < kMinEventRecord || length > got) return kLogDecodeError;
    // By now length is at least 26 and at most got, so the trailing word lies inside the bytes.
    if (get16(bytes + length - 2) != length || record.type != static_cast<quint16>(LogRecordType::Event)) {
        return kLogDecodeError;
    }
    const int nameLength = get16(bytes + kEventNameLength);
    // The sum also keeps the address length, read next, in front of the trailing word.
    if (nameLength > kMaxDeviceName || kMinEventRecord + nameLength > length) return kLogDecodeError;
    const char* address = bytes + kEventName + nameLength;
    const int addressLength = get16(address);
    if (addressLength > kMaxAddressText || kMinEventRecord + nameLength + addressLength > length) {
        return kLogDecodeError;
    }
    if (!isPossibleTime(bytes + kEventTime)) return kLogDecodeError;
    record.length = length;
    record.name = bytes + kEventName;
    record.nameLength = nameLength;
    record.address = address + 2;
    record.addressLength = addressLength;
    record.message = address + 2 + addressLength;
    // The message has no length of its own and takes what remains: 83 - 26 - 6 - 11 = 40. The
    // check on the address keeps this from going below 0.
    record.messageLength = length - kMinEventRecord - nameLength - addressLength;
    return 0;
}

}  // namespace

int decodeRecord(const char* bytes, int got, RecordView& record)
{
    if (const int result = checkRecord(bytes, got, record); result != 0) return result;
    // A note's time follows its type directly; an event has its length word in between.
    record.time = getTime(bytes + (noteKindOfType(record.type) ? 2 : kEventTime));
    return 0;
}

int recordLength(const char* bytes, int got)
{
    RecordView record;
    // No valid record is shorter than 18 bytes, so 0 cannot be mistaken for a length.
    return checkRecord(bytes, got, record) == 0 ? record.length : 0;
}

QString RepeatedText::text(const char* bytes, int length)
{
    // The sizes are compared first, so memcmp stays within the kept bytes. Only one text is kept:
    // fields that alternate need an object each, or every call converts again.
    if (!m_made || length != m_bytes.size() ||
        std::memcmp(bytes, m_bytes.constData(), static_cast<std::size_t>(length)) != 0) {
        m_made = true;
        // A copy of its own, since the caller may reuse the buffer the field points into.
        m_bytes = QByteArray(bytes, length);
        m_text = QString::fromUtf8(bytes, length);
    }
    return m_text;
}

QByteArray cutUtf8(const QString& text, int limit)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit) return bytes;
    // bytes[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back to the lead byte. The bytes 61 C3 A9 with
    // limit 2 end at 1 and keep only 61. The limit must not be negative.
    qsizetype end = limit;
    while (end > 0 && (static_cast<quint8>(bytes[end]) & 0xC0) == 0x80) --end;
    bytes.truncate(end);
    return bytes;
}

}  // namespace logformat

}  // namespace vexmon
