#include "eventlog/trap_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "base/clock.h"
#include "config/config.h"
#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "eventlog/log_rolling.h"
#include "events/trap.h"
#include "events/trap_msg.h"

namespace vexmon {

using namespace logformat;

namespace {

constexpr char kLogFileNumberKey[] = "Logging/LogFileNumber";
constexpr int kDefaultLogFileNumber = 1;
constexpr int kSecondsPerDay = 86400;

using HeaderBytes = std::array<char, kHeaderSize>;
using BlockHeaderBytes = std::array<char, kBlockHeaderSize>;

void put16(char* at, quint16 value)
{
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

void put32(char* at, qint32 value)
{
    const auto bits = static_cast<quint32>(value);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

quint16 get16(const char* at)
{
    return static_cast<quint16>(static_cast<quint8>(at[0]) | (static_cast<quint8>(at[1]) << 8));
}

qint32 get32(const char* at)
{
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<quint32>(static_cast<quint8>(at[i])) << (8 * i);
    return static_cast<qint32>(bits);
}

// SYSTEMTIME: year, month, day of week (0 = Sunday), day, hour, minute, second, milliseconds.
void putTime(char* at, const QDateTime& time)
{
    const QDate date = time.date();
    const QTime ofDay = time.time();
    const std::array<int, 8> words{date.year(),   date.month(),   date.dayOfWeek() % 7, date.day(),
                                   ofDay.hour(),  ofDay.minute(), ofDay.second(),       ofDay.msec()};
    for (std::size_t i = 0; i < words.size(); ++i) put16(at + 2 * i, static_cast<quint16>(words[i]));
}

// A stored time as the local time it names; an impossible one gives an invalid
// date-time (the day of week is not read back).
QDateTime getTime(const char* at)
{
    const QDate date(get16(at), get16(at + 2), get16(at + 6));
    const QTime ofDay(get16(at + 8), get16(at + 10), get16(at + 12), get16(at + 14));
    return Clock::fromLocal(date, ofDay);
}

const QByteArray& magic()
{
    static const QByteArray text = loadString(kStrLogMagic).toLatin1().left(kMagicLength);
    return text;
}

// The UTF-8 form of a text cut to at most `limit` bytes without splitting a character.
QByteArray cutUtf8(const QString& text, int limit)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit) return bytes;
    qsizetype end = limit;
    while (end > 0 && (static_cast<quint8>(bytes[end]) & 0xC0) == 0x80) --end;
    bytes.truncate(end);
    return bytes;
}

std::optional<LogRecordType> noteTypeOf(const QString& description)
{
    if (description == loadString(kStrNoteStartLogging)) return LogRecordType::StartLogging;
    if (description == loadString(kStrNoteStopLogging)) return LogRecordType::StopLogging;
    if (description == loadString(kStrNoteLogRolled)) return LogRecordType::LogRolled;
    return std::nullopt;
}

std::optional<NoteKind> noteKindOf(quint16 type)
{
    switch (static_cast<LogRecordType>(type)) {
    case LogRecordType::StartLogging: return NoteKind::StartLogging;
    case LogRecordType::StopLogging: return NoteKind::StopLogging;
    case LogRecordType::LogRolled: return NoteKind::LogRolled;
    default: return std::nullopt;
    }
}

// The text of a record's UTF-8 field. A log's events come from a few devices, so
// the last text is kept and given again while the field's octets repeat.
class RepeatedText {
public:
    QString text(const char* bytes, int length)
    {
        if (!m_made || length != m_bytes.size() ||
            std::memcmp(bytes, m_bytes.constData(), static_cast<std::size_t>(length)) != 0) {
            m_made = true;
            m_bytes = QByteArray(bytes, length);
            m_text = QString::fromUtf8(bytes, length);
        }
        return m_text;
    }

private:
    bool m_made = false;
    QByteArray m_bytes;
    QString m_text;
};

// The event's time with its own milliseconds, which the log stores.
QDateTime eventTime(const CTrap& event)
{
    const int stamped = event.timeStamp.time().msec();
    if (event.milliseconds < 0 || event.milliseconds > 999 || event.milliseconds == stamped) return event.timeStamp;
    return event.timeStamp.addMSecs(event.milliseconds - stamped);
}

}  // namespace

// The log's file: positioned transfers on a descriptor, failures as causes.
class CTrapLog::File {
public:
    ~File()
    {
        // A close failure has nobody to go to here; Close() reports it.
        if (m_fd >= 0) ::close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Read-only opens share with everybody; a writer takes the advisory lock
    // first, so that a second writer is refused before it can change anything.
    static int open(const QString& path, bool readOnly, bool create, std::unique_ptr<File>& out)
    {
        const QByteArray name = QFile::encodeName(path);
        const int flags = (readOnly ? O_RDONLY : (O_RDWR | (create ? O_CREAT : 0))) | O_CLOEXEC;
        int fd = -1;
        do {
            fd = ::open(name.constData(), flags, 0644);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) return fileCauseOfOpen(errno, path);
        std::unique_ptr<File> file(new File(fd, readOnly));
        if (!readOnly) {
            int locked = -1;
            do {
                locked = ::flock(fd, LOCK_EX | LOCK_NB);
            } while (locked != 0 && errno == EINTR);
            if (locked != 0) return errno == EWOULDBLOCK ? kFileSharingViolation : fileCauseFromErrno(errno);
        }
        out = std::move(file);
        return 0;
    }

    // Reads up to `length` bytes; `got` is less only at the end of the file.
    int readAt(qint64 offset, char* buffer, int length, int& got)
    {
        if (m_readOnly && length <= kWindowBytes) return readThroughWindow(offset, buffer, length, got);
        return readDirect(offset, buffer, length, got);
    }
    int readDirect(qint64 offset, char* buffer, int length, int& got)
    {
        got = 0;
        while (got < length) {
            const ssize_t n = ::pread(m_fd, buffer + got, static_cast<size_t>(length - got), offset + got);
            if (n < 0) {
                if (errno == EINTR) continue;
                return fileCauseFromErrno(errno);
            }
            if (n == 0) break;
            got += static_cast<int>(n);
        }
        return 0;
    }

    int readExact(qint64 offset, char* buffer, int length)
    {
        int got = 0;
        if (const int result = readAt(offset, buffer, length, got); result != 0) return result;
        return got == length ? 0 : kFileEndOfFile;
    }

    int writeAt(qint64 offset, const char* buffer, int length)
    {
        int done = 0;
        while (done < length) {
            const ssize_t n = ::pwrite(m_fd, buffer + done, static_cast<size_t>(length - done), offset + done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return fileCauseFromErrno(errno);
            }
            if (n == 0) return kFileDiskFull;
            done += static_cast<int>(n);
        }
        return 0;
    }

    int truncate() { return ::ftruncate(m_fd, 0) == 0 ? 0 : fileCauseFromErrno(errno); }
    int flush() { return ::fsync(m_fd) == 0 ? 0 : fileCauseFromErrno(errno); }

    int size(qint64& bytes)
    {
        struct stat info {};
        if (::fstat(m_fd, &info) != 0) return fileCauseFromErrno(errno);
        bytes = info.st_size;
        return 0;
    }

    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        // Not retried on EINTR: the descriptor is gone either way on Linux.
        if (::close(fd) != 0 && errno != EINTR) return fileCauseFromErrno(errno);
        return 0;
    }

private:
    // A saved log is walked record by record, each read a little behind the one
    // before: a system call per record would cost about as much as decoding it.
    // Reads of a read-only log are therefore served from a window read ahead.
    // Nothing writes through a read-only descriptor; a change another writer makes
    // meanwhile is seen once the walk leaves the window, as a walk of a changing
    // file sees its blocks at different times anyway.
    static constexpr int kWindowBytes = 16384;

    File(int fd, bool readOnly) : m_fd(fd), m_readOnly(readOnly) {}

    int readThroughWindow(qint64 offset, char* buffer, int length, int& got)
    {
        if (!windowServes(offset, length)) {
            if (!m_window) m_window = std::make_unique<char[]>(kWindowBytes);
            m_windowValid = false;
            if (const int result = readDirect(offset, m_window.get(), kWindowBytes, m_windowLength); result != 0) {
                return result;
            }
            m_windowStart = offset;
            m_windowValid = true;
        }
        const qint64 skip = offset - m_windowStart;
        got = static_cast<int>(std::min<qint64>(length, m_windowLength - skip));
        std::memcpy(buffer, m_window.get() + skip, static_cast<std::size_t>(got));
        return 0;
    }

    // The window holds the whole range, or all of it there was when the window
    // was read short at the end of the file.
    bool windowServes(qint64 offset, int length) const
    {
        if (!m_windowValid || offset < m_windowStart) return false;
        const qint64 end = m_windowStart + m_windowLength;
        if (offset + length <= end) return true;
        return m_windowLength < kWindowBytes && offset <= end;
    }

    int m_fd = -1;
    bool m_readOnly = false;
    std::unique_ptr<char[]> m_window;
    bool m_windowValid = false;  // a failed read leaves the window's octets undefined
    qint64 m_windowStart = 0;
    int m_windowLength = 0;
};

CTrapLog::CTrapLog() = default;
CTrapLog::~CTrapLog() = default;

void CTrapLog::SetRetention(const CConfig* config, LogRollHandler* handler)
{
    m_config = config;
    m_rollHandler = handler;
}

void CTrapLog::resetFields()
{
    m_valid = false;
    m_recordCount = 0;
    m_created = QDateTime();
    m_lastRecord = -1;
    m_endOffset = -1;
    m_firstBlock = -1;
    m_currentBlock = -1;
    m_blockCount = -1;
}

QString CTrapLog::GetFileName() const
{
    return QFileInfo(m_path).fileName();
}

QString CTrapLog::NumberedLogPath(const CConfig& config, int number)
{
    QString directory = config.LogFileDirectory.isEmpty() ? defaultLogDirectory() : config.LogFileDirectory;
    if (!directory.endsWith(u'/')) directory += u'/';
    return directory + QStringLiteral("Event") + QString::number(number) + QStringLiteral(".log");
}

int CTrapLog::Create(const QString& path)
{
    Close();
    resetFields();
    m_path = path;
    m_readOnly = false;
    std::unique_ptr<File> file;
    if (const int result = File::open(path, false, true, file); result != 0) return result;
    m_file = std::move(file);
    return Initialize();
}

int CTrapLog::Open(const QString& path, bool readOnly)
{
    Close();
    resetFields();
    m_path = path;
    m_readOnly = readOnly;
    std::unique_ptr<File> file;
    if (const int result = File::open(path, readOnly, false, file); result != 0) return result;
    m_file = std::move(file);
    const int result = readHeader();
    if (result != 0) {
        // Nothing can be done with a file that is not a log: let go of it (and of its lock).
        m_file.reset();
        resetFields();
    }
    return result;
}

int CTrapLog::OpenActiveLog(const CConfig& config)
{
    const auto store = openSettingsStore();
    const QString path =
        NumberedLogPath(config, readInt(*store, QLatin1String(kLogFileNumberKey), kDefaultLogFileNumber));
    const int result = Open(path, false);
    return result == kFileNotFound ? Create(path) : result;
}

int CTrapLog::Initialize()
{
    if (!m_file) return kFileInvalidHandle;
    if (m_readOnly) return kFileAccessDenied;
    m_valid = false;
    if (const int result = m_file->truncate(); result != 0) return result;
    const QDateTime now = Clock::now();
    m_firstBlock = 0;
    if (const int result = writeBlockHeader(0, -1, -1, now); result != 0) return result;
    m_lastRecord = -1;
    m_endOffset = 0;
    m_currentBlock = 0;
    m_blockCount = 1;
    m_created = now;
    m_recordCount = 0;
    const int result = writeHeader();
    if (result == 0) m_valid = true;
    return result;
}

int CTrapLog::Close()
{
    m_valid = false;
    if (!m_file) return 0;
    const std::unique_ptr<File> file = std::move(m_file);
    return file->close();
}

int CTrapLog::Flush()
{
    return m_file ? m_file->flush() : 0;
}

int CTrapLog::writeHeader()
{
    HeaderBytes header{};
    std::memcpy(header.data(), magic().constData(), kMagicLength);
    put16(header.data() + kHeaderVersion, kVersion);
    putTime(header.data() + kHeaderCreated, m_created);
    put32(header.data() + kHeaderLastRecord, m_lastRecord);
    put32(header.data() + kHeaderEndOffset, m_endOffset);
    put32(header.data() + kHeaderFirstBlock, m_firstBlock);
    put32(header.data() + kHeaderCurrentBlock, m_currentBlock);
    put32(header.data() + kHeaderBlockCount, m_blockCount);
    put32(header.data() + kHeaderRecordCount, m_recordCount);
    return m_file->writeAt(0, header.data(), kHeaderSize);
}

// The header is outside input: besides the magic and version, its chain state
// must be possible and its blocks must all be in the file. A file that lost the
// tail of its newest record still opens; the reader meets the cut as damage.
int CTrapLog::readHeader()
{
    HeaderBytes header{};
    int got = 0;
    if (const int result = m_file->readAt(0, header.data(), kHeaderSize, got); result != 0) return result;
    if (got < kHeaderSize || std::memcmp(header.data(), magic().constData(), kMagicLength) != 0) return kLogNotALog;
    if (get16(header.data() + kHeaderVersion) != kVersion) return kLogBadVersion;

    const qint32 lastRecord = get32(header.data() + kHeaderLastRecord);
    const qint32 endOffset = get32(header.data() + kHeaderEndOffset);
    const qint32 firstBlock = get32(header.data() + kHeaderFirstBlock);
    const qint32 currentBlock = get32(header.data() + kHeaderCurrentBlock);
    const qint32 blockCount = get32(header.data() + kHeaderBlockCount);
    const qint32 recordCount = get32(header.data() + kHeaderRecordCount);
    qint64 fileSize = 0;
    if (const int result = m_file->size(fileSize); result != 0) return result;

    const auto inChain = [blockCount](qint32 block) { return block >= 0 && block < blockCount; };
    const bool consistent =
        blockCount >= 1 && inChain(firstBlock) && inChain(currentBlock) && recordCount >= 0 && endOffset >= 0 &&
        endOffset <= capacity(currentBlock) &&
        (lastRecord == -1 ? endOffset == 0 : lastRecord >= 0 && lastRecord + kNoteRecordSize <= endOffset) &&
        fileSize >= blockStart(blockCount - 1) + kBlockHeaderSize;
    if (!consistent) return kLogNotALog;

    m_created = getTime(header.data() + kHeaderCreated);
    m_lastRecord = lastRecord;
    m_endOffset = endOffset;
    m_firstBlock = firstBlock;
    m_currentBlock = currentBlock;
    m_blockCount = blockCount;
    m_recordCount = recordCount;
    m_valid = true;
    return 0;
}

int CTrapLog::readBlockHeader(qint32 block, qint32& previous, qint32& next, QDateTime* time)
{
    BlockHeaderBytes bytes{};
    if (const int result = m_file->readExact(blockStart(block), bytes.data(), kBlockHeaderSize); result != 0) {
        return result;
    }
    previous = get32(bytes.data() + kBlockPrevious);
    next = get32(bytes.data() + kBlockNext);
    if (time != nullptr) *time = getTime(bytes.data() + kBlockTime);
    return 0;
}

int CTrapLog::writeBlockHeader(qint32 block, qint32 previous, qint32 next, const QDateTime& time)
{
    BlockHeaderBytes bytes{};
    put32(bytes.data() + kBlockPrevious, previous);
    put32(bytes.data() + kBlockNext, next);
    putTime(bytes.data() + kBlockTime, time);
    return m_file->writeAt(blockStart(block), bytes.data(), kBlockHeaderSize);
}

int CTrapLog::WriteEvent(const CTrap& event)
{
    if (!m_valid) return 0;
    if (event.note != 0 || event.severity == kStrSeverityNote) {
        const std::optional<LogRecordType> type = noteTypeOf(event.description);
        if (!type) return 0;
        // Notes are kept to the second.
        return WriteNote(*type, event.timeStamp.addMSecs(-event.timeStamp.time().msec()));
    }

    const QByteArray name = cutUtf8(event.device, kMaxDeviceName);
    const QByteArray address = cutUtf8(event.address, kMaxAddressText);
    const qsizetype length = name.size() + address.size() + event.rawMessage.size() + kMinEventRecord;
    // A record without a time could not be read back in order; it is not encoded.
    if (length > kMaxEventRecord || !event.timeStamp.isValid()) return kLogEncodeError;

    const QDateTime time = eventTime(event);
    std::array<char, kMaxEventRecord> record{};
    char* at = record.data();
    put16(at, static_cast<quint16>(LogRecordType::Event));
    put16(at + kEventLength, static_cast<quint16>(length));
    putTime(at + kEventTime, time);
    put16(at + kEventNameLength, static_cast<quint16>(name.size()));
    at += kEventName;
    std::memcpy(at, name.constData(), static_cast<size_t>(name.size()));
    at += name.size();
    put16(at, static_cast<quint16>(address.size()));
    at += 2;
    std::memcpy(at, address.constData(), static_cast<size_t>(address.size()));
    at += address.size();
    std::memcpy(at, event.rawMessage.constData(), static_cast<size_t>(event.rawMessage.size()));
    put16(record.data() + length - 2, static_cast<quint16>(length));
    return writeRecord(record.data(), static_cast<int>(length), time);
}

int CTrapLog::WriteNote(LogRecordType type, const std::optional<QDateTime>& time)
{
    if (!m_valid) return 0;
    if (!noteKindOf(static_cast<quint16>(type))) return kLogEncodeError;
    const QDateTime noteTime = time ? *time : Clock::now();
    std::array<char, kNoteRecordSize> record{};
    put16(record.data(), static_cast<quint16>(type));
    putTime(record.data() + 2, noteTime);
    return writeRecord(record.data(), kNoteRecordSize, noteTime);
}

int CTrapLog::writeRecord(const char* bytes, int length, const QDateTime& recordTime)
{
    if (m_readOnly) return kFileAccessDenied;
    qint64 place = -1;
    if (const int result = ReserveSpace(length, recordTime, place); result != 0) return result;
    if (place < 0) return kLogFull;
    if (const int result = m_file->writeAt(place, bytes, length); result != 0) return result;
    m_lastRecord = m_endOffset;
    m_endOffset += length;
    ++m_recordCount;
    return writeHeader();
}

int CTrapLog::checkPeriod(const QDateTime& recordTime)
{
    if (m_config == nullptr || m_rollHandler == nullptr ||
        m_config->LogMode != static_cast<int>(LogMode::RollByPeriod)) {
        return 0;
    }
    if (!periodRollDue(m_created.date(), Clock::now().date(), static_cast<RollPeriod>(m_config->RollPeriod))) return 0;
    if (const int result = m_rollHandler->RollActiveLog(); result != 0) return result;
    m_rollHandler->WritePendingNotes(recordTime);
    return 0;
}

// Which block follows a full one. Reuse needs a successor to the oldest block, so
// a one-block log always appends.
int CTrapLog::chooseNextBlock(BlockChoice& choice)
{
    choice = BlockChoice::Append;
    if (m_config == nullptr) return 0;
    const qint64 kbytes = qint64{m_blockCount} * kBlockKbytes;
    const bool canReuse = m_blockCount >= 2 && m_firstBlock != m_currentBlock;
    switch (static_cast<LogMode>(m_config->LogMode)) {
    case LogMode::OverwriteByAge: {
        if (!canReuse) return 0;
        qint32 previous = 0;
        qint32 next = 0;
        QDateTime closed;
        if (const int result = readBlockHeader(m_firstBlock, previous, next, &closed); result != 0) return result;
        if (closed.isValid() && closed.secsTo(Clock::now()) / kSecondsPerDay >= m_config->OverwriteDays) {
            choice = BlockChoice::Reuse;
        }
        return 0;
    }
    case LogMode::OverwriteBySize:
        if (canReuse && kbytes >= m_config->OverwriteSize) choice = BlockChoice::Reuse;
        return 0;
    case LogMode::RollBySize:
        if (m_rollHandler != nullptr && kbytes >= m_config->LogRollSize) choice = BlockChoice::Roll;
        return 0;
    case LogMode::RollByPeriod:
        return 0;
    }
    return 0;
}

int CTrapLog::ReserveSpace(int length, const QDateTime& recordTime, qint64& place)
{
    place = -1;
    if (!m_valid || !m_file) return kFileInvalidHandle;
    if (const int result = checkPeriod(recordTime); result != 0) return result;
    if (!m_valid) return kLogFull;

    const auto fits = [this, length] { return capacity(m_currentBlock) - (m_endOffset + kEndMarkerSize) >= length; };
    if ((m_blockCount == 1 && m_lastRecord == -1) || fits()) {
        place = dataStart(m_currentBlock) + m_endOffset;
        return 0;
    }

    std::array<char, kEndMarkerSize> marker{};
    put16(marker.data(), static_cast<quint16>(LogRecordType::EndOfBlock));
    if (const int result = m_file->writeAt(dataStart(m_currentBlock) + m_endOffset, marker.data(), kEndMarkerSize);
        result != 0) {
        return result;
    }

    BlockChoice choice = BlockChoice::Append;
    if (const int result = chooseNextBlock(choice); result != 0) return result;
    if (choice == BlockChoice::Roll) {
        if (const int result = m_rollHandler->RollActiveLog(); result != 0) return result;
        m_rollHandler->WritePendingNotes(recordTime);
        // The record goes behind the notes at the start of the new file.
        if (!m_valid || !fits()) return kLogFull;
        place = dataStart(m_currentBlock) + m_endOffset;
        return 0;
    }

    qint32 block = m_blockCount;
    if (choice == BlockChoice::Reuse) {
        block = m_firstBlock;
        if (const int result = DropOldestBlock(); result != 0) return result;
    } else {
        ++m_blockCount;
    }
    const bool appended = choice == BlockChoice::Append;
    if (const int result = linkBlock(block); result != 0) {
        if (appended) --m_blockCount;
        return result;
    }
    place = dataStart(m_currentBlock) + m_endOffset;
    return writeHeader();
}

// Starts the given block behind the current one and makes it current.
int CTrapLog::linkBlock(qint32 block)
{
    const QDateTime now = Clock::now();
    if (const int result = writeBlockHeader(block, m_currentBlock, -1, now); result != 0) return result;
    qint32 previous = 0;
    qint32 next = 0;
    if (const int result = readBlockHeader(m_currentBlock, previous, next, nullptr); result != 0) return result;
    if (const int result = writeBlockHeader(m_currentBlock, previous, block, now); result != 0) return result;
    m_lastRecord = -1;
    m_endOffset = 0;
    m_currentBlock = block;
    return 0;
}

int CTrapLog::DropOldestBlock()
{
    if (!m_file) return kFileInvalidHandle;
    if (m_blockCount < 2 || m_firstBlock == m_currentBlock) return kLogFull;
    qint32 previous = 0;
    qint32 next = 0;
    if (const int result = readBlockHeader(m_firstBlock, previous, next, nullptr); result != 0) return result;
    // The chain is taken from the file: a successor outside it, or the block itself, is damage.
    if (next < 0 || next >= m_blockCount || next == m_firstBlock) return kLogDecodeError;

    std::array<char, kBlockSize> data{};
    int got = 0;
    if (const int result = m_file->readAt(dataStart(m_firstBlock), data.data(), capacity(m_firstBlock), got);
        result != 0) {
        return result;
    }
    // Every step moves forward inside what was read; anything that is not a whole
    // event or note ends the walk like the end-of-block marker.
    qint32 counted = 0;
    int offset = 0;
    while (offset + 2 <= got) {
        const quint16 type = get16(data.data() + offset);
        int length = 0;
        if (type == static_cast<quint16>(LogRecordType::Event) && offset + 4 <= got) {
            length = get16(data.data() + offset + kEventLength);
            if (length < kMinEventRecord || length > kMaxEventRecord) break;
        } else if (noteKindOf(type)) {
            length = kNoteRecordSize;
        } else {
            break;
        }
        if (offset + length > got) break;
        ++counted;
        offset += length;
    }

    qint32 nextPrevious = 0;
    qint32 nextNext = 0;
    QDateTime nextTime;
    if (const int result = readBlockHeader(next, nextPrevious, nextNext, &nextTime); result != 0) return result;
    if (const int result = writeBlockHeader(next, -1, nextNext, nextTime); result != 0) return result;
    m_recordCount = std::max(0, m_recordCount - counted);
    m_firstBlock = next;
    return 0;
}

LogPosition CTrapLog::GetFirstPosition() const
{
    if (!m_valid) return {};
    // No record: a new log, or one whose only block is still empty.
    if (m_lastRecord == -1 && (m_blockCount == 1 || m_firstBlock == m_currentBlock)) return {};
    return {m_firstBlock, 0, 0};
}

LogPosition CTrapLog::GetLastPosition() const
{
    if (!m_valid) return {};
    return {m_currentBlock, m_lastRecord, 0};
}

int CTrapLog::ReadEvent(LogPosition& position, CTrap& event, CTrapMsg& decoder, HSNMP_SESSION session)
{
    if (!m_valid || !m_file) return kFileInvalidHandle;
    const qint32 block = position.block;
    if (block < 0 || block >= m_blockCount || position.offset < 0 || position.offset >= capacity(block) ||
        position.blocksWalked >= m_blockCount) {
        return kLogDecodeError;
    }

    // One read takes the record and the word behind it; nothing past the block's end.
    std::array<char, kMaxEventRecord + kEndMarkerSize> bytes{};
    const int wanted = std::min<int>(capacity(block) - position.offset, static_cast<int>(bytes.size()));
    int got = 0;
    if (const int result = m_file->readAt(dataStart(block) + position.offset, bytes.data(), wanted, got);
        result != 0) {
        return result;
    }
    if (got < 2) return kLogDecodeError;

    const quint16 type = get16(bytes.data());
    int length = 0;
    if (const std::optional<NoteKind> kind = noteKindOf(type)) {
        if (got < kNoteRecordSize) return kLogDecodeError;
        event.makeNote(*kind, getTime(bytes.data() + 2));
        length = kNoteRecordSize;
    } else {
        if (got < 4) return kLogDecodeError;
        length = std::min<int>(get16(bytes.data() + kEventLength), kMaxEventRecord);
        // Shorter than read: the record crosses the block's end or the file's.
        if (length < kMinEventRecord || length > got) return kLogDecodeError;
        if (get16(bytes.data() + length - 2) != length || type != static_cast<quint16>(LogRecordType::Event)) {
            return kLogDecodeError;
        }
        const int nameLength = get16(bytes.data() + kEventNameLength);
        if (nameLength > kMaxDeviceName || kMinEventRecord + nameLength > length) return kLogDecodeError;
        const char* at = bytes.data() + kEventName + nameLength;
        const int addressLength = get16(at);
        if (addressLength > kMaxAddressText || kMinEventRecord + nameLength + addressLength > length) {
            return kLogDecodeError;
        }
        thread_local RepeatedText names;
        thread_local RepeatedText addresses;
        const QString name = names.text(bytes.data() + kEventName, nameLength);
        const QString address = addresses.text(at + 2, addressLength);
        const QByteArray message(at + 2 + addressLength, length - kMinEventRecord - nameLength - addressLength);
        if (const int result = decoder.decodeStoredMessage(session, address, message); result != 0) return result;
        if (const int result = event.fill(decoder, getTime(bytes.data() + kEventTime), name, &message); result != 0) {
            return result;
        }
    }

    // The newest record ends the walk before any marker is looked at: behind it
    // may lie a marker written for a block change that never completed.
    LogPosition next = position;
    if (block == m_currentBlock && position.offset == m_lastRecord) {
        next = LogPosition{};
    } else if (got >= length + kEndMarkerSize &&
               get16(bytes.data() + length) == static_cast<quint16>(LogRecordType::EndOfBlock)) {
        qint32 previous = 0;
        qint32 nextBlock = 0;
        if (const int result = readBlockHeader(block, previous, nextBlock, nullptr); result != 0) return result;
        // A link to the current block while it holds nothing is the end; any other
        // link is checked when the next record is read.
        if (nextBlock == -1 || (nextBlock == m_currentBlock && m_lastRecord == -1)) {
            next = LogPosition{};
        } else if (nextBlock == block) {
            next = LogPosition{nextBlock, 0, m_blockCount};  // a block that follows itself: no walk left
        } else {
            next = LogPosition{nextBlock, 0, position.blocksWalked + 1};
        }
    } else {
        next.offset += length;
    }
    position = next;
    return 0;
}

int CTrapLog::closeForRoll()
{
    if (!m_file) {
        m_valid = false;
        return 0;
    }
    if (m_valid && !m_readOnly) {
        std::array<char, kEndMarkerSize> marker{};
        put16(marker.data(), static_cast<quint16>(LogRecordType::EndOfBlock));
        if (m_endOffset + kEndMarkerSize <= capacity(m_currentBlock)) {
            if (const int result = m_file->writeAt(dataStart(m_currentBlock) + m_endOffset, marker.data(),
                                                   kEndMarkerSize);
                result != 0) {
                Close();
                return result;
            }
        }
        qint32 previous = 0;
        qint32 next = 0;
        if (const int result = readBlockHeader(m_currentBlock, previous, next, nullptr); result != 0) return result;
        if (const int result = writeBlockHeader(m_currentBlock, previous, next, Clock::now()); result != 0) {
            return result;
        }
    }
    return Close();
}

int CTrapLog::RollLog(const CConfig& config)
{
    if (const int result = closeForRoll(); result != 0) return result;
    const auto store = openSettingsStore();
    QString path;
    for (;;) {
        const int number = readInt(*store, QLatin1String(kLogFileNumberKey), kDefaultLogFileNumber);
        // The series only moves forward; at its end there is no next name.
        if (number == INT_MAX) return kFileDirectoryFull;
        store->setValue(QLatin1String(kLogFileNumberKey), number + 1);
        store->sync();
        path = NumberedLogPath(config, number + 1);
        if (!QFileInfo::exists(path)) break;
        // No is the default: without somebody to answer, the old events are kept.
        if (ShowErrorBox(kStrNextLogExists, ErrorCategory::Program, kFileAccessDenied, ErrorCategory::FileSystem, path,
                         MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES) {
            break;
        }
    }
    return Create(path);
}

}  // namespace vexmon
