#include "eventlog/log_salvage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "base/error_box.h"
#include "base/string_table.h"
#include "eventlog/log_file.h"
#include "eventlog/trap_log.h"

namespace vexmon {

using namespace logformat;

namespace {

// How far a record may lie behind the newest one before it in the same block
// and still be of the block's present use: a note is stored to the second.
constexpr qint64 kNoteRounding = 1000;

struct FoundRecord {
    int offset = 0;  // in the block's data area
    RecordView record;
};

// The records of one block (its header and data area, `length` octets of them),
// as salvageLogRecords describes them. A block whose own header names a successor
// was closed when the log moved on: its records run to its end-of-block marker.
// Any other block may be the newest, taken anew over an earlier use.
void walkBlock(qint32 block, const char* bytes, int length, qint32 blocksInFile, std::vector<FoundRecord>& records)
{
    records.clear();
    if (length <= kBlockHeaderSize) return;
    const qint32 next = decodeBlockHeader(bytes).next;
    const bool closed = next >= 0 && next < blocksInFile && next != block;
    const char* data = bytes + kBlockHeaderSize;
    const int dataLength = length - kBlockHeaderSize;
    int offset = 0;
    while (offset + kEndMarkerSize <= dataLength &&
           get16(data + offset) != static_cast<quint16>(LogRecordType::EndOfBlock)) {
        RecordView record;
        if (decodeRecord(data + offset, dataLength - offset, record) != 0) break;
        records.push_back({offset, record});
        offset += record.length;
    }
    if (closed) return;
    QDateTime newest;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const QDateTime& time = records[i].record.time;
        if (newest.isValid() && time.msecsTo(newest) > kNoteRounding) {
            records.resize(i);
            return;
        }
        if (!newest.isValid() || time > newest) newest = time;
    }
}

struct FoundBlock {
    qint32 block = 0;
    QDateTime first;  // of its first record
};

}  // namespace

LogSalvageResult salvageLogRecords(const QString& path, const SalvageSink& take)
{
    LogSalvageResult salvaged;
    LogFile file;
    if (const int result = LogFile::open(path, LogFile::Mode::ReadOnly, file); result != 0) {
        salvaged.result = result;
        return salvaged;
    }
    qint64 size = 0;
    if (const int result = file.size(size); result != 0) {
        salvaged.result = result;
        return salvaged;
    }

    // The blocks the file reaches into, the last perhaps cut short.
    const auto blocksInFile = static_cast<qint32>(std::min<qint64>((size - 1) / kBlockSize + 1, INT32_MAX));
    std::array<char, kBlockSize> bytes{};
    std::vector<FoundRecord> records;
    // Reads a block and walks its records; false when the file failed.
    const auto readBlock = [&](qint32 block) {
        int got = 0;
        if (const int result = file.readAt(blockStart(block), bytes.data(), blockLength(block), got); result != 0) {
            salvaged.result = result;
            return false;
        }
        walkBlock(block, bytes.data(), got, blocksInFile, records);
        return true;
    };

    std::vector<FoundBlock> found;
    for (qint32 block = 0; blockStart(block) + kBlockHeaderSize < size; ++block) {
        if (!readBlock(block)) return salvaged;
        if (!records.empty()) found.push_back({block, records.front().record.time});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundBlock& a, const FoundBlock& b) { return a.first < b.first; });

    for (const FoundBlock& block : found) {
        if (!readBlock(block.block)) return salvaged;
        ++salvaged.blocks;
        for (const FoundRecord& kept : records) {
            ++salvaged.records;
            if (!take(bytes.data() + kBlockHeaderSize + kept.offset, kept.record)) return salvaged;
        }
    }
    return salvaged;
}

LogSalvageResult salvageLogInto(const QString& path, const QString& into)
{
    CTrapLog copy;
    int written = copy.Create(into);
    LogSalvageResult salvaged;
    if (written == 0) {
        copy.BeginBatch();
        salvaged = salvageLogRecords(path, [&](const char* bytes, const logformat::RecordView& record) {
            written = copy.WriteStoredRecord(bytes, record.length);
            return written == 0;
        });
        const int ended = copy.EndBatch();
        if (written == 0) written = ended;
        const int closed = copy.Close();
        if (written == 0) written = closed;
    }
    if (salvaged.result == 0 && written == 0) return salvaged;
    copy.Close();
    if (written != 0) {
        ShowErrorBox(kStrSaveFileWriteError, ErrorCategory::Program, static_cast<unsigned>(written),
                     ErrorCategory::FileSystem, into, MB_OK | MB_ICONWARNING);
    }
    if (salvaged.result != 0) {
        ShowErrorBox(kStrOpenLogFileError, ErrorCategory::Program, static_cast<unsigned>(salvaged.result),
                     ErrorCategory::FileSystem, path, MB_OK | MB_ICONWARNING);
    }
    // A half-written copy is no salvage; the damaged file was never touched.
    QFile::remove(into);
    if (salvaged.result == 0) salvaged.result = written;
    return salvaged;
}

QString salvagedLogPath(const QString& path)
{
    const QFileInfo log(path);
    const QString stem = log.dir().filePath(log.completeBaseName() + QStringLiteral("-salvaged"));
    QString candidate = stem + QStringLiteral(".log");
    for (int number = 2; QFileInfo::exists(candidate); ++number) {
        candidate = stem + QStringLiteral("-%1.log").arg(number);
    }
    return candidate;
}

QString offerLogSalvage(const QString& path)
{
    CTrapLog probe;
    const int opened = probe.Open(path, true);
    probe.Close();
    if (opened != kLogNotALog && opened != kLogBadVersion && opened != kLogDecodeError) return {};
    const QString into = salvagedLogPath(path);
    const QString question =
        loadString(kStrSalvageLogQuestion).arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(into));
    if (ShowMessageText(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return {};
    const LogSalvageResult salvaged = salvageLogInto(path, into);
    if (salvaged.result != 0) return {};
    if (salvaged.records == 0) {
        QFile::remove(into);
        ShowMessageText(loadString(kStrNothingSalvaged).arg(QDir::toNativeSeparators(path)), MB_OK | MB_ICONWARNING);
        return {};
    }
    ShowMessageText(
        loadString(kStrLogSalvaged)
            .arg(QString::number(salvaged.records), QString::number(salvaged.blocks), QDir::toNativeSeparators(into)),
        MB_OK | MB_ICONINFORMATION);
    return into;
}

}  // namespace vexmon
