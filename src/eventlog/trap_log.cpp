#include "eventlog/trap_log.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <climits>

#include "base/clock.h"
#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "config/config.h"
#include "eventlog/log_rolling.h"
#include "events/trap.h"
#include "events/trap_msg.h"

namespace vexmon {

using namespace logformat;

namespace {

constexpr char kLogFileNumberKey[] = "Logging/LogFileNumber";
constexpr int kDefaultLogFileNumber = 1;
// Reset Log Number waits here for the next roll; the number in use stays until then.
constexpr char kLogNumberResetKey[] = "Logging/LogNumberReset";
constexpr int kSecondsPerDay = 86400;

std::optional<LogRecordType> noteTypeOf(const QString& description)
{
    if (description == loadString(kStrNoteStartLogging)) return LogRecordType::StartLogging;
    if (description == loadString(kStrNoteStopLogging)) return LogRecordType::StopLogging;
    if (description == loadString(kStrNoteLogRolled)) return LogRecordType::LogRolled;
    return std::nullopt;
}

// The event's time with its own milliseconds, which the log stores.
QDateTime eventTime(const CTrap& event)
{
    const int stamped = event.timeStamp.time().msec();
    if (event.milliseconds < 0 || event.milliseconds > 999 || event.milliseconds == stamped) return event.timeStamp;
    return event.timeStamp.addMSecs(event.milliseconds - stamped);
}

}  // namespace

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
    if (const int result = LogFile::open(path, LogFile::Mode::Create, m_file); result != 0) return result;
    return Initialize();
}

int CTrapLog::Open(const QString& path, bool readOnly)
{
    Close();
    resetFields();
    m_path = path;
    m_readOnly = readOnly;
    m_window = LogReadWindow();
    const LogFile::Mode mode = readOnly ? LogFile::Mode::ReadOnly : LogFile::Mode::ReadWrite;
    if (const int result = LogFile::open(path, mode, m_file); result != 0) return result;
    const int result = readHeader();
    if (result != 0) {
        // Nothing can be done with a file that is not a log: let go of it (and of its lock).
        m_file.close();
        resetFields();
    }
    return result;
}

int CTrapLog::OpenActiveLog(const CConfig& config)
{
    const auto store = openSettingsStore();
    // A number below the series' first (an earlier reset wrote 0) opens the first file.
    const int number =
        std::max(kDefaultLogFileNumber, readInt(*store, QLatin1String(kLogFileNumberKey), kDefaultLogFileNumber));
    const QString path = NumberedLogPath(config, number);
    const int result = Open(path, false);
    // An empty file is one whose creation was cut short before its first write.
    if (result == kFileNotFound || (result == kLogNotALog && QFileInfo(path).size() == 0)) return Create(path);
    return result;
}

int CTrapLog::Initialize()
{
    if (!m_file.isOpen()) return kFileInvalidHandle;
    if (m_readOnly) return kFileAccessDenied;
    m_valid = false;
    forgetPending();  // changes to the contents being emptied
    const QDateTime now = Clock::now();
    m_firstBlock = 0;
    m_lastRecord = -1;
    m_endOffset = 0;
    m_currentBlock = 0;
    m_blockCount = 1;
    m_created = now;
    m_recordCount = 0;
    // The header of the empty log and its block's header go in one write to the
    // file's first sector, before the file is cut behind them: a log killed at
    // any point reads as it was or as empty, never as a file without a header.
    const LogHeader header = currentHeader();
    std::array<char, kHeaderSize + kBlockHeaderSize> start{};
    const HeaderBytes headerBytes = encodeHeader(header);
    const BlockHeaderBytes blockBytes = encodeBlockHeader({-1, -1, now});
    std::copy(headerBytes.begin(), headerBytes.end(), start.begin());
    std::copy(blockBytes.begin(), blockBytes.end(), start.begin() + kHeaderSize);
    if (const int result = m_file.writeAt(0, start.data(), static_cast<int>(start.size())); result != 0) return result;
    m_fileHeader = header;
    if (const int result = m_file.truncate(static_cast<qint64>(start.size())); result != 0) return result;
    m_valid = true;
    return 0;
}

int CTrapLog::Close()
{
    const int kept = writePending();
    m_valid = false;
    const int closed = m_file.close();
    return kept != 0 ? kept : closed;
}

int CTrapLog::Flush()
{
    if (!m_file.isOpen()) return 0;
    if (const int result = writePending(); result != 0) return result;
    return m_file.flush();
}

void CTrapLog::BeginBatch()
{
    m_batching = true;
}

int CTrapLog::EndBatch()
{
    m_batching = false;
    return writePending();
}

LogHeader CTrapLog::currentHeader() const
{
    return {m_created, m_lastRecord, m_endOffset, m_firstBlock, m_currentBlock, m_blockCount, m_recordCount};
}

void CTrapLog::takeChainState(const LogHeader& header)
{
    m_lastRecord = header.lastRecord;
    m_endOffset = header.endOffset;
    m_firstBlock = header.firstBlock;
    m_currentBlock = header.currentBlock;
    m_blockCount = header.blockCount;
    m_recordCount = header.recordCount;
}

int CTrapLog::writeHeader()
{
    return deferring() ? 0 : writeFileHeader(currentHeader());
}

int CTrapLog::writeFileHeader(const LogHeader& header)
{
    const HeaderBytes bytes = encodeHeader(header);
    if (const int result = m_file.writeAt(0, bytes.data(), kHeaderSize); result != 0) return result;
    m_fileHeader = header;
    return 0;
}

int CTrapLog::writeAt(qint64 offset, const char* bytes, int length)
{
    return deferring() ? m_pending.writeAt(m_file, offset, bytes, length) : m_file.writeAt(offset, bytes, length);
}

void CTrapLog::forgetPending()
{
    m_pending.clear();
    m_newChain.clear();
    m_droppedFileRecords = 0;
    m_fileCurrentDropped = false;
    m_pendingRecords = 0;
}

void CTrapLog::noteDropped(qint32 block, qint32 records)
{
    if (!m_newChain.empty() && m_newChain.front() == block) {
        m_newChain.pop_front();
    } else if (block == m_fileHeader.currentBlock) {
        m_fileCurrentDropped = true;
    } else {
        m_droppedFileRecords += records;
    }
}

// The file keeps the log as its last header describes it until the header that
// counts the batch is written: every write in between leaves a chain that reads
// to its end. When the batch failed, the log goes back to what the file has.
int CTrapLog::writePending()
{
    if (m_pending.empty()) return 0;
    const int result = m_fileCurrentDropped ? writeWrappedBatch() : writeBatch();
    if (result == 0) {
        m_recordsWritten += m_pendingRecords;
    } else {
        takeChainState(m_fileHeader);
    }
    forgetPending();
    return result;
}

int CTrapLog::writePendingBlocks(qint32 except)
{
    for (const qint32 block : m_pending.blocks()) {
        if (block == except) continue;
        if (const int result = m_pending.writeOut(m_file, block); result != 0) return result;
    }
    return 0;
}

// The file's current block stays in the chain. The blocks the batch reused leave
// the file's chain first; then every block is written (the new ones are outside
// the chain, the current block's records lie behind its last counted one), and
// the header takes them in.
int CTrapLog::writeBatch()
{
    if (m_firstBlock != m_fileHeader.firstBlock) {
        LogHeader shortened = m_fileHeader;
        shortened.firstBlock = m_firstBlock;
        shortened.recordCount = m_fileHeader.recordCount - m_droppedFileRecords;
        if (const int result = writeFileHeader(shortened); result != 0) return result;
    }
    if (const int result = writePendingBlocks(); result != 0) return result;
    return writeFileHeader(currentHeader());
}

// The batch went round the whole log and reused the file's current block too. That
// block alone stays in the file's chain while the others are written; then a chain
// of the new blocks without it, while it is written; then the whole chain.
int CTrapLog::writeWrappedBatch()
{
    const qint32 reused = m_fileHeader.currentBlock;
    const auto at = std::find(m_newChain.begin(), m_newChain.end(), reused);
    const std::size_t count = m_newChain.size();
    if (at == m_newChain.end() || count < 2 || m_newChain.front() != m_firstBlock ||
        m_newChain.back() != m_currentBlock) {
        // Only a block change that failed half-way leaves the chain otherwise: its
        // records are still written rather than lost.
        if (const int result = writePendingBlocks(); result != 0) return result;
        return writeFileHeader(currentHeader());
    }
    LogHeader alone = m_fileHeader;
    alone.firstBlock = reused;
    alone.recordCount = m_fileHeader.recordCount - m_droppedFileRecords;
    if (const int result = writeFileHeader(alone); result != 0) return result;
    if (const int result = writePendingBlocks(reused); result != 0) return result;

    LogHeader without = currentHeader();
    const auto position = static_cast<std::size_t>(at - m_newChain.begin());
    if (position + 1 < count) {
        // The chain starts behind the reused block.
        qint32 before = 0;
        for (std::size_t i = 0; i <= position; ++i) before += pendingRecords(m_newChain[i]).count;
        without.firstBlock = m_newChain[position + 1];
        without.recordCount = m_recordCount - before;
    } else {
        // The reused block is the newest: the chain ends at the block before it.
        const qint32 last = m_newChain[count - 2];
        qint32 records = 0;
        for (std::size_t i = 0; i + 1 < count; ++i) records += pendingRecords(m_newChain[i]).count;
        const BlockRecords closed = pendingRecords(last);
        without.currentBlock = last;
        without.lastRecord = closed.last;
        without.endOffset = closed.end;
        without.recordCount = records;
    }
    if (const int result = writeFileHeader(without); result != 0) return result;
    if (const int result = m_pending.writeOut(m_file, reused); result != 0) return result;
    return writeFileHeader(currentHeader());
}

// Every step moves forward inside the data; anything that is not a whole event
// or note ends the walk like the end-of-block marker.
CTrapLog::BlockRecords CTrapLog::walkRecords(const char* data, int length)
{
    BlockRecords records;
    int offset = 0;
    while (const int recordSize = recordLength(data + offset, length - offset)) {
        ++records.count;
        records.last = offset;
        offset += recordSize;
    }
    records.end = offset;
    return records;
}

CTrapLog::BlockRecords CTrapLog::pendingRecords(qint32 block) const
{
    return walkRecords(m_pending.bytes(block) + kBlockHeaderSize, capacity(block));
}

// The header is outside input: besides the magic and version, its chain state
// must be possible and its blocks must all be in the file, each number checked
// before any arithmetic on it. A file that lost the tail of its newest record
// still opens; the reader meets the cut as damage.
int CTrapLog::readHeader()
{
    HeaderBytes bytes{};
    int got = 0;
    if (const int result = m_file.readAt(0, bytes.data(), kHeaderSize, got); result != 0) return result;
    LogHeader header;
    if (const int result = decodeHeader(bytes.data(), got, header); result != 0) return result;
    qint64 fileSize = 0;
    if (const int result = m_file.size(fileSize); result != 0) return result;

    const qint32 blockCount = header.blockCount;
    const auto inChain = [blockCount](qint32 block) { return block >= 0 && block < blockCount; };
    // The most records the blocks could hold, notes all.
    const qint64 mostRecords = qint64{blockCount} * (kBlockSize / kNoteRecordSize);
    const bool consistent =
        blockCount >= 1 && inChain(header.firstBlock) && inChain(header.currentBlock) &&
        fileSize >= blockStart(blockCount - 1) + kBlockHeaderSize && header.recordCount >= 0 &&
        header.recordCount <= mostRecords && header.endOffset >= 0 &&
        header.endOffset <= capacity(header.currentBlock) &&
        (header.lastRecord == -1 ? header.endOffset == 0
                                 : header.lastRecord >= 0 && header.lastRecord <= header.endOffset - kNoteRecordSize);
    if (!consistent) return kLogNotALog;

    m_created = header.created;
    takeChainState(header);
    m_fileHeader = header;
    m_valid = true;
    return 0;
}

int CTrapLog::readAt(qint64 offset, char* buffer, int length, int& got)
{
    if (m_readOnly) return m_window.readAt(m_file, offset, buffer, length, got);
    return deferring() ? m_pending.readAt(m_file, offset, buffer, length, got)
                       : m_file.readAt(offset, buffer, length, got);
}

int CTrapLog::readBlockHeader(qint32 block, BlockHeader& header)
{
    BlockHeaderBytes bytes{};
    int got = 0;
    if (const int result = readAt(blockStart(block), bytes.data(), kBlockHeaderSize, got); result != 0) return result;
    if (got < kBlockHeaderSize) return kFileEndOfFile;
    header = decodeBlockHeader(bytes.data());
    return 0;
}

static_assert(kBlockPrevious < kBlockNext && kBlockNext < kBlockTime, "a header is written in parts by field order");

int CTrapLog::writeBlockHeader(qint32 block, const BlockHeader& header, int from, int to)
{
    const BlockHeaderBytes bytes = encodeBlockHeader(header);
    return writeAt(blockStart(block) + from, bytes.data() + from, to - from);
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

    // A record without a time could not be read back in order; it is not encoded.
    if (!event.timeStamp.isValid()) return kLogEncodeError;
    const QDateTime time = eventTime(event);
    std::array<char, kMaxEventRecord> record{};
    const int length = encodeEvent(m_deviceBytes.bytes(event.device), m_addressBytes.bytes(event.address),
                                   event.rawMessage, time, record.data());
    if (length == 0) return kLogEncodeError;
    return writeRecord(record.data(), length, time);
}

int CTrapLog::WriteNote(LogRecordType type, const std::optional<QDateTime>& time)
{
    if (!m_valid) return 0;
    if (!noteKindOfType(static_cast<quint16>(type))) return kLogEncodeError;
    const QDateTime noteTime = time ? *time : Clock::now();
    const NoteBytes record = encodeNote(type, noteTime);
    return writeRecord(record.data(), kNoteRecordSize, noteTime);
}

int CTrapLog::WriteStoredRecord(const char* bytes, int length)
{
    if (!m_valid) return 0;
    RecordView record;
    if (decodeRecord(bytes, length, record) != 0 || record.length != length) return kLogDecodeError;
    return writeRecord(bytes, length, record.time);
}

int CTrapLog::writeRecord(const char* bytes, int length, const QDateTime& recordTime)
{
    if (m_readOnly) return kFileAccessDenied;
    if (deferring() && m_pending.size() >= kMostPendingBlocks) {
        if (const int result = writePending(); result != 0) return result;
    }
    qint64 place = -1;
    if (const int result = ReserveSpace(length, recordTime, place); result != 0) return result;
    if (place < 0) return kLogFull;
    if (const int result = writeAt(place, bytes, length); result != 0) return result;
    m_lastRecord = m_endOffset;
    m_endOffset += length;
    ++m_recordCount;
    if (deferring()) {
        ++m_pendingRecords;
        return 0;
    }
    ++m_recordsWritten;
    return writeHeader();
}

int CTrapLog::checkPeriod(const QDateTime& recordTime)
{
    if (m_config == nullptr || m_rollHandler == nullptr ||
        m_config->LogMode != static_cast<int>(LogMode::RollByPeriod)) {
        return 0;
    }
    if (!periodRollDue(m_created.date(), Clock::now().date(), static_cast<RollPeriod>(m_config->RollPeriod))) return 0;
    if (const int result = writePending(); result != 0) return result;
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
        BlockHeader oldest;
        if (const int result = readBlockHeader(m_firstBlock, oldest); result != 0) return result;
        const QDateTime& closed = oldest.time;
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
    case LogMode::RollByPeriod: return 0;
    }
    return 0;
}

int CTrapLog::ReserveSpace(int length, const QDateTime& recordTime, qint64& place)
{
    place = -1;
    if (!m_valid || !m_file.isOpen()) return kFileInvalidHandle;
    if (const int result = checkPeriod(recordTime); result != 0) return result;
    if (!m_valid) return kLogFull;

    if ((m_blockCount == 1 && m_lastRecord == -1) || fitsInCurrentBlock(length)) {
        place = dataStart(m_currentBlock) + m_endOffset;
        return 0;
    }

    if (deferring()) {
        if (const int result = endCurrentBlock(); result != 0) return result;
        return changeBlock(length, recordTime, place);
    }
    // Outside a batch the block change is written as a batch's is: its writes
    // in place would name a reused block in the chain while it is written over.
    m_batching = true;
    int result = endCurrentBlock();
    if (result == 0) result = changeBlock(length, recordTime, place);
    m_batching = false;
    const int written = writePending();
    return result != 0 ? result : written;
}

bool CTrapLog::fitsInCurrentBlock(int length) const
{
    return capacity(m_currentBlock) - (m_endOffset + kEndMarkerSize) >= length;
}

int CTrapLog::endCurrentBlock()
{
    const EndMarkerBytes marker = endMarker();
    return writeAt(dataStart(m_currentBlock) + m_endOffset, marker.data(), kEndMarkerSize);
}

int CTrapLog::changeBlock(int length, const QDateTime& recordTime, qint64& place)
{
    BlockChoice choice = BlockChoice::Append;
    if (const int result = chooseNextBlock(choice); result != 0) return result;
    if (choice == BlockChoice::Roll) {
        // The file being closed keeps the records a batch wrote into it.
        if (const int result = writePending(); result != 0) return result;
        if (const int result = m_rollHandler->RollActiveLog(); result != 0) return result;
        m_rollHandler->WritePendingNotes(recordTime);
        // The record goes behind the notes at the start of the new file.
        if (!m_valid || !fitsInCurrentBlock(length)) return kLogFull;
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
    if (deferring()) m_pending.startBlock(block);
    if (const int result = writeBlockHeader(block, {m_currentBlock, -1, now}); result != 0) return result;
    // The current block keeps its predecessor: only its successor and time are written.
    if (const int result = writeBlockHeader(m_currentBlock, {-1, block, now}, kBlockNext); result != 0) return result;
    if (deferring()) m_newChain.push_back(block);
    m_lastRecord = -1;
    m_endOffset = 0;
    m_currentBlock = block;
    return 0;
}

int CTrapLog::DropOldestBlock()
{
    if (!m_file.isOpen()) return kFileInvalidHandle;
    if (m_blockCount < 2 || m_firstBlock == m_currentBlock) return kLogFull;
    // The oldest block's header and records in one read; only the `got` bytes read are looked at.
    std::array<char, kBlockSize> bytes;
    int got = 0;
    if (const int result = readAt(blockStart(m_firstBlock), bytes.data(), blockLength(m_firstBlock), got);
        result != 0) {
        return result;
    }
    if (got < kBlockHeaderSize) return kFileEndOfFile;
    const qint32 next = decodeBlockHeader(bytes.data()).next;
    // The chain is taken from the file: a successor outside it, or the block itself, is damage.
    if (next < 0 || next >= m_blockCount || next == m_firstBlock) return kLogDecodeError;

    const qint32 counted = walkRecords(bytes.data() + kBlockHeaderSize, got - kBlockHeaderSize).count;

    // The successor starts the chain; its successor and time stay as the file has them.
    if (const int result = writeBlockHeader(next, {-1, -1, QDateTime()}, kBlockPrevious, kBlockNext); result != 0) {
        return result;
    }
    m_recordCount = std::max(0, m_recordCount - counted);
    if (deferring()) noteDropped(m_firstBlock, counted);
    m_firstBlock = next;
    return 0;
}

LogPosition CTrapLog::GetFirstPosition() const
{
    if (!m_valid) return {};
    // No record: a new log, or one whose only block is still empty.
    if (m_lastRecord == -1 && (m_blockCount == 1 || m_firstBlock == m_currentBlock)) return {};
    return {m_firstBlock, 0, 0, 0};
}

LogPosition CTrapLog::GetLastPosition() const
{
    if (!m_valid) return {};
    return {m_currentBlock, m_lastRecord, 0, m_recordCount - 1};
}

int CTrapLog::ReadEvent(LogPosition& position, CTrap& event, CTrapMsg& decoder, HSNMP_SESSION session,
                        EventDetail detail)
{
    if (!m_valid || !m_file.isOpen()) return kFileInvalidHandle;
    RecordBytes bytes{};
    int got = 0;
    RecordView record;
    if (const int result = readRecordAt(position, bytes, got, record); result != 0) return result;
    LogPosition next;
    if (const int result = nextPosition(position, record, bytes, got, next); result != 0) return result;
    position = next;
    return m_records.decode(record, event, decoder, session, detail);
}

// One read takes the record and the word behind it; nothing past the block's end.
int CTrapLog::readRecordAt(const LogPosition& position, RecordBytes& bytes, int& got, RecordView& record)
{
    const qint32 block = position.block;
    if (block < 0 || block >= m_blockCount || position.offset < 0 || position.offset >= capacity(block) ||
        position.blocksWalked >= m_blockCount) {
        return kLogDecodeError;
    }
    const int wanted = std::min<int>(capacity(block) - position.offset, static_cast<int>(bytes.size()));
    if (const int result = readAt(dataStart(block) + position.offset, bytes.data(), wanted, got); result != 0) {
        return result;
    }
    return decodeRecord(bytes.data(), got, record);
}

// Where the walk goes after the record at `position`. The chain must add up: the
// walk ends only at the newest record (or at the empty block a crash left linked
// behind it), and it has then read as many records as the header counts. A
// block's successor names it as its predecessor; a wrong back link alone (a few
// damaged octets) is read past, and reported at the walk's end, when everything
// around it holds (backLinkMendable). A broken walk goes to the broken position,
// so that the records read so far still count.
int CTrapLog::nextPosition(const LogPosition& position, const RecordView& record, const RecordBytes& bytes, int got,
                           LogPosition& next)
{
    const qint32 block = position.block;
    const qint32 records = position.recordsBefore + 1;
    const auto end = [this, records](bool linkMended) {
        if (records != m_recordCount) return LogPosition::broken();
        LogPosition ended;
        ended.linkMended = linkMended;
        return ended;
    };

    // The newest record ends the walk before any marker is looked at: behind it
    // may lie a marker written for a block change that never completed.
    if (block == m_currentBlock && position.offset == m_lastRecord) {
        next = end(position.linkMended);
        return 0;
    }
    if (got < record.length + kEndMarkerSize ||
        get16(bytes.data() + record.length) != static_cast<quint16>(LogRecordType::EndOfBlock)) {
        next = position;
        next.offset = position.offset + record.length;
        next.recordsBefore = records;
        return 0;
    }
    BlockHeader left;
    if (const int result = readBlockHeader(block, left); result != 0) return result;
    const qint32 successor = left.next;
    if (successor < 0 || successor >= m_blockCount || successor == block) {
        next = LogPosition::broken();
        return 0;
    }
    BlockHeader entered;
    if (const int result = readBlockHeader(successor, entered); result != 0) return result;
    bool linkMended = position.linkMended;
    if (entered.previous != block) {
        bool mendable = false;
        if (const int result = backLinkMendable(block, successor, entered, record.time, mendable); result != 0) {
            return result;
        }
        if (!mendable) {
            next = LogPosition::broken();
            return 0;
        }
        linkMended = true;
    }
    if (successor == m_currentBlock && m_lastRecord == -1) {
        next = end(linkMended);
    } else {
        next = {successor, 0, position.blocksWalked + 1, records, linkMended};
    }
    return 0;
}

// A wrong back link is read past only when it is the one thing wrong:
// - the block it names does not lead to the successor itself (else the link that
//   led here skipped that block);
// - the link forward out of the successor is sound: it is the current block, or
//   its own successor names it (a block copied over another leaves by the copied
//   block's successor, which names the original);
// - its first record is not older than the record just read (a link that loops
//   back, or the copy of an earlier block, goes back in time). A note is stored
//   to the second, so it may lie up to a second behind an event before it.
int CTrapLog::backLinkMendable(qint32 block, qint32 successor, const BlockHeader& entered, const QDateTime& lastTime,
                               bool& mendable)
{
    constexpr qint64 kNoteRounding = 1000;
    mendable = false;
    const auto inFile = [this](qint32 index) { return index >= 0 && index < m_blockCount; };
    const qint32 named = entered.previous;
    if (inFile(named) && named != block && named != successor) {
        BlockHeader claimed;
        if (const int result = readBlockHeader(named, claimed); result != 0) return result;
        if (claimed.next == successor) return 0;
    }
    if (successor != m_currentBlock) {
        const qint32 after = entered.next;
        if (!inFile(after) || after == successor) return 0;
        BlockHeader following;
        if (const int result = readBlockHeader(after, following); result != 0) return result;
        if (following.previous != successor) return 0;
    }
    if (successor == m_currentBlock && m_lastRecord == -1) {
        mendable = true;
        return 0;
    }
    std::array<char, kEventTime + kSystemTimeSize> first{};
    int got = 0;
    if (const int result = readAt(dataStart(successor), first.data(), static_cast<int>(first.size()), got);
        result != 0) {
        return result;
    }
    if (got < static_cast<int>(first.size())) return 0;
    const bool note = noteKindOfType(get16(first.data())).has_value();
    const QDateTime time = getTime(first.data() + (note ? 2 : kEventTime));
    mendable = time.isValid() && lastTime.isValid() && time.msecsTo(lastTime) <= kNoteRounding;
    return 0;
}

int StoredRecordReader::decode(const RecordView& record, CTrap& event, CTrapMsg& decoder, HSNMP_SESSION session,
                               EventDetail detail)
{
    if (const std::optional<NoteKind> kind = noteKindOfType(record.type)) {
        event.makeNote(*kind, record.time);
        return 0;
    }
    const QString name = m_names.text(record.name, record.nameLength);
    const QString address = m_addresses.text(record.address, record.addressLength);
    const QByteArray message(record.message, record.messageLength);
    if (const int result = decoder.decodeStoredMessage(session, address, message); result != 0) return result;
    return event.fill(decoder, record.time, name, &message, detail);
}

int CTrapLog::closeForRoll()
{
    if (!m_file.isOpen()) {
        m_valid = false;
        return 0;
    }
    if (const int result = writePending(); result != 0) {
        Close();
        return result;
    }
    if (m_valid && !m_readOnly) {
        const EndMarkerBytes marker = endMarker();
        if (m_endOffset + kEndMarkerSize <= capacity(m_currentBlock)) {
            if (const int result = writeAt(dataStart(m_currentBlock) + m_endOffset, marker.data(), kEndMarkerSize);
                result != 0) {
                Close();
                return result;
            }
        }
        if (const int result = writeBlockHeader(m_currentBlock, {-1, -1, Clock::now()}, kBlockTime); result != 0) {
            return result;
        }
    }
    return Close();
}

void CTrapLog::ResetLogNumber()
{
    const auto store = openSettingsStore();
    store->setValue(QLatin1String(kLogNumberResetKey), 1);
    store->sync();
}

int CTrapLog::RollLog(const CConfig& config)
{
    const QString closed = m_path;
    if (const int result = closeForRoll(); result != 0) return result;
    const auto store = openSettingsStore();
    if (readInt(*store, QLatin1String(kLogNumberResetKey), 0) != 0) {
        store->remove(QLatin1String(kLogNumberResetKey));
        store->setValue(QLatin1String(kLogFileNumberKey), kDefaultLogFileNumber - 1);
    }
    QString path;
    for (;;) {
        const int number = readInt(*store, QLatin1String(kLogFileNumberKey), kDefaultLogFileNumber);
        // The series only moves forward; at its end there is no next name.
        if (number == INT_MAX) return kFileDirectoryFull;
        store->setValue(QLatin1String(kLogFileNumberKey), number + 1);
        store->sync();
        path = NumberedLogPath(config, number + 1);
        // After a reset the series can come round to the file just closed: never offered for truncation.
        if (path == closed) continue;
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
