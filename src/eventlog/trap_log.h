// One event log file: a 52-byte header and a chain of 8-Kbyte blocks of records.
// Each record costs one positioned write and one header write, so a log killed at
// any moment still reads back every record whose header write completed. Within
// a batch (BeginBatch to EndBatch) the blocks it changes are kept in memory and
// written together at its end, each once, however often the batch went round a
// small log; a block change outside a batch is written the same way, so that no
// write leaves a block in the chain while it is written over.
//
//   CTrapLog log;
//   log.SetRetention(&config, &rolling);        // the active log: policies and rolls apply
//   if (int r = log.OpenActiveLog(config); r != 0) ...question 2503...
//   log.WriteEvent(event);
//   log.BeginBatch(); ...WriteEvent for each event of an arrival batch...; log.EndBatch();
//
//   CTrapLog saved;                              // any log, for reading
//   if (saved.Open(path, true) == 0)
//       const LogReadResult read = readLogEvents(saved, decoder, session, kWholeLog, take);   // log_reader.h
#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <deque>
#include <optional>

#include "eventlog/log_file.h"
#include "eventlog/log_format.h"
#include "eventlog/pending_blocks.h"
#include "events/trap.h"
#include "snmp/snmpapi.h"

namespace vexmon {

class CConfig;
class CTrapMsg;

// A record's place: block index and offset in that block's data area; block -1
// once there are no more records. blocksWalked counts the chain links a reader
// followed from the first block, so that a chain that loops ends with 105;
// recordsBefore counts the records in front of this one, which at the walk's end
// must add up to the header's record count. linkMended: the walk read past a
// wrong back link (CTrapLog::ReadEvent), which its reader reports at the end.
struct LogPosition {
    qint32 block = -1;
    qint32 offset = -1;
    qint32 blocksWalked = 0;
    qint32 recordsBefore = 0;
    bool linkMended = false;

    // Where a walk goes once it found that the chain or the count does not add
    // up: reading there gives 105.
    static LogPosition broken() { return {kBrokenBlock, 0, 0, 0}; }

    bool isEnd() const { return block == -1; }
    friend bool operator==(const LogPosition& a, const LogPosition& b)
    {
        return a.block == b.block && a.offset == b.offset;
    }

private:
    static constexpr qint32 kBrokenBlock = -2;
};

// The owner of the active log: the log hands it the rolls that the period and
// roll-by-size policies decide, and the notes that mark them.
class LogRollHandler {
public:
    virtual ~LogRollHandler() = default;
    // Rolls the active log to the next numbered file (this CTrapLog is reopened
    // on it). 0 or the failure of the last attempt.
    virtual int RollActiveLog() = 0;
    // Writes the notes still due; time is that of the record that caused the roll.
    virtual void WritePendingNotes(const std::optional<QDateTime>& time) = 0;
};

// Makes a stored record an event again: a note from its type and time, an event
// by decoding its stored message on the receiver's path. The walk of a log and
// the salvage of a damaged one both read through it. A message that no longer
// decodes gives the decoder's code.
class StoredRecordReader {
public:
    int decode(const logformat::RecordView& record, CTrap& event, CTrapMsg& decoder, HSNMP_SESSION session,
               EventDetail detail = EventDetail::Shown);

private:
    // The last device name and address read, given again while they repeat.
    logformat::RepeatedText m_names;
    logformat::RepeatedText m_addresses;
};

class CTrapLog {
public:
    CTrapLog();
    ~CTrapLog();
    CTrapLog(const CTrapLog&) = delete;
    CTrapLog& operator=(const CTrapLog&) = delete;

    // Makes this the active log: the policies of the settings decide block reuse
    // and rolls, which go to the handler. Without it (a Save As copy) the log only
    // appends blocks and never rolls.
    void SetRetention(const CConfig* config, LogRollHandler* handler);

    // Creates or truncates the file, locked against other writers, and initialises it.
    int Create(const QString& path);
    // Read-only: shared with everybody. Otherwise locked against other writers
    // (a second writer gets kFileSharingViolation). Then reads and checks the header.
    int Open(const QString& path, bool readOnly);
    // "Event" + "LogFileNumber" + ".log" in the log directory; created when missing.
    int OpenActiveLog(const CConfig& config);
    // Empties the log in place.
    int Initialize();
    int Close();
    int Flush();

    // Appends an event; a note event is written as its note record, other notes
    // are skipped. 0 without writing when the log is not valid.
    int WriteEvent(const CTrap& event);
    // Appends a note of type StartLogging, StopLogging or LogRolled, at the given
    // time or now.
    int WriteNote(LogRecordType type, const std::optional<QDateTime>& time = std::nullopt);
    // Appends a record as another log stored it (a salvage's copy), octet for
    // octet; kLogDecodeError for bytes that are no whole event or note record.
    int WriteStoredRecord(const char* bytes, int length);

    // From BeginBatch on, the records and block changes go to memory, and EndBatch
    // writes the blocks they changed, then the header; the file then holds what an
    // unbatched log would. A roll, Flush and Close first write what is kept, and so
    // does a batch that has changed kMostPendingBlocks blocks. Until the last header
    // write a reader, or a log killed meanwhile, sees the log as it was before the
    // batch or (while a batch that went round the whole log is written) the part of
    // it that a reused block leaves. EndBatch returns 0 or the failure of a write;
    // the records of a failed batch are not in the log.
    void BeginBatch();
    int EndBatch();

    LogPosition GetFirstPosition() const;
    LogPosition GetLastPosition() const;
    // Reads the record at the position into the event and moves the position on.
    // Stored messages are decoded on the given engine session (the receiver's).
    // A whole record whose message no longer decodes (its definition is gone, its
    // octets are no trap) gives the decoder's code with the position moved past
    // it, so that a reader can skip it. Damage (isLogDamage: a record or chain
    // that fails its checks, a file failure) leaves the position as it was.
    // Loading a log goes through readLogEvents (log_reader.h).
    int ReadEvent(LogPosition& position, CTrap& event, CTrapMsg& decoder, HSNMP_SESSION session,
                  EventDetail detail = EventDetail::Shown);

    // Closes the log for good and creates the next file of the numbered series,
    // asking question 2624 when that file exists (the file just closed is passed over).
    int RollLog(const CConfig& config);
    // Reset Log Number: the next roll starts the series again at Event1.log. The
    // number in use stays until then, so that a restart reopens the same log.
    static void ResetLogNumber();

    // The file offset for a record of the given length placed at recordTime: the
    // period check, then the current block or the block the policy chooses. -1
    // when no place was found.
    int ReserveSpace(int length, const QDateTime& recordTime, qint64& place);
    // Takes the oldest block out of the chain and its records out of the count.
    int DropOldestBlock();

    // A batch changing this many blocks (1 Mbyte) writes them before it goes on.
    static constexpr std::size_t kMostPendingBlocks = 128;

    int GetEventCount() const { return m_recordCount; }
    // Records written by this object, notes included, across rolls and reopens:
    // also those that a reused block no longer holds.
    qint64 GetRecordsWritten() const { return m_recordsWritten; }
    bool IsValid() const { return m_valid; }
    bool IsReadOnly() const { return m_readOnly; }
    QString GetFileName() const;
    QString GetFilePath() const { return m_path; }

    qint32 GetBlockCount() const { return m_blockCount; }
    qint32 GetFirstBlock() const { return m_firstBlock; }
    qint32 GetCurrentBlock() const { return m_currentBlock; }

    // The file of number n of the numbered series in the log directory.
    static QString NumberedLogPath(const CConfig& config, int number);

private:
    enum class BlockChoice { Append, Reuse, Roll };
    // One read at a record: the record and the word behind it.
    using RecordBytes = std::array<char, logformat::kMaxEventRecord + logformat::kEndMarkerSize>;

    // Records in a block a batch holds: how many, where the last starts and where they end.
    struct BlockRecords {
        qint32 count = 0;
        qint32 last = -1;
        qint32 end = 0;
    };

    int writeRecord(const char* bytes, int length, const QDateTime& recordTime);
    // While a batch runs, writes go to its blocks in memory; otherwise to the file.
    bool deferring() const { return m_batching && m_valid; }
    int writeAt(qint64 offset, const char* bytes, int length);
    // Writes what the batch changed, then the header.
    int writePending();
    int writeBatch();
    int writeWrappedBatch();
    // Writes every block the batch holds but `except`.
    int writePendingBlocks(qint32 except = -1);
    static BlockRecords walkRecords(const char* data, int length);
    BlockRecords pendingRecords(qint32 block) const;
    void forgetPending();
    // A block left the chain during a batch: from the new part of the chain or from the file's.
    void noteDropped(qint32 block, qint32 records);
    // Whether a record of the length fits before the current block's end marker.
    bool fitsInCurrentBlock(int length) const;
    // Writes the current block's end marker, behind what a batch kept.
    int endCurrentBlock();
    // Chooses the next block, takes it into the chain or rolls, and says where the record goes.
    int changeBlock(int length, const QDateTime& recordTime, qint64& place);
    logformat::LogHeader currentHeader() const;
    // The header's chain state (all but the creation time) becomes the log's.
    void takeChainState(const logformat::LogHeader& header);
    // The header of the log as it is (none while a batch defers it), or a given one.
    int writeHeader();
    int writeFileHeader(const logformat::LogHeader& header);
    int readHeader();
    int readAt(qint64 offset, char* buffer, int length, int& got);
    int readBlockHeader(qint32 block, logformat::BlockHeader& header);
    // Writes the header's fields from `from` up to `to`, leaving the others as the file has them.
    int writeBlockHeader(qint32 block, const logformat::BlockHeader& header, int from = 0,
                         int to = logformat::kBlockHeaderSize);
    int readRecordAt(const LogPosition& position, RecordBytes& bytes, int& got, logformat::RecordView& record);
    int nextPosition(const LogPosition& position, const logformat::RecordView& record, const RecordBytes& bytes,
                     int got, LogPosition& next);
    // Whether a walk that left `block` for `successor`, whose back link names
    // another block, may read on: see nextPosition.
    int backLinkMendable(qint32 block, qint32 successor, const logformat::BlockHeader& entered,
                         const QDateTime& lastTime, bool& mendable);
    int linkBlock(qint32 block);
    int checkPeriod(const QDateTime& recordTime);
    int chooseNextBlock(BlockChoice& choice);
    int closeForRoll();
    void resetFields();

    LogFile m_file;
    LogReadWindow m_window;  // read-only logs only
    QString m_path;
    bool m_readOnly = false;
    bool m_valid = false;

    qint32 m_recordCount = 0;
    QDateTime m_created;
    qint32 m_lastRecord = -1;
    qint32 m_endOffset = -1;
    qint32 m_firstBlock = -1;
    qint32 m_currentBlock = -1;
    qint32 m_blockCount = -1;

    qint64 m_recordsWritten = 0;
    bool m_batching = false;
    // The batch: the blocks it changed, the header as the file has it, the blocks
    // it took into the chain (oldest first), and what it dropped of the file's chain.
    PendingBlocks m_pending;
    logformat::LogHeader m_fileHeader;
    std::deque<qint32> m_newChain;
    qint32 m_droppedFileRecords = 0;  // its current block's aside
    bool m_fileCurrentDropped = false;
    qint64 m_pendingRecords = 0;
    // Events come from a few devices: their texts are encoded once while they repeat.
    logformat::RepeatedUtf8 m_deviceBytes{logformat::CutUtf8{logformat::kMaxDeviceName}};
    logformat::RepeatedUtf8 m_addressBytes{logformat::CutUtf8{logformat::kMaxAddressText}};

    const CConfig* m_config = nullptr;
    LogRollHandler* m_rollHandler = nullptr;

    StoredRecordReader m_records;
};

}  // namespace vexmon
