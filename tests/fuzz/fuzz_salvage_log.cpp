// Feeds arbitrary files to the salvage of `vexmon dump --salvage`: every block
// found at its place, its records handed on whatever the file header says. Every
// record handed on is a whole record the log's reader parses; no more records
// come out than fit the file; the file is left as it was; and the records,
// copied into a new log as `--into` copies them, read back from it soundly, each
// one.
#include <QByteArray>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/scripted_presenter.h"
#include "eventlog/log_format.h"
#include "eventlog/log_reader.h"
#include "eventlog/log_salvage.h"
#include "eventlog/trap_log.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "fuzz_log_receiver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vexmon;
    using namespace vexmon::fuzz;
    Receiver& fixture = receiver();
    const QByteArray bytes = inputBytes(data, size);
    const QString path = writeInput(QStringLiteral("fuzzed.log"), bytes);
    const QString copyPath = scratchDir().filePath(QStringLiteral("salvaged.log"));
    QFile::remove(copyPath);

    test::ScriptedPresenter quiet;
    CTrapLog copy;
    require(copy.Create(copyPath) == 0, "the copy can be made");
    copy.BeginBatch();
    const LogSalvageResult salvaged =
        salvageLogRecords(path, [&](const char* record, const logformat::RecordView& view) {
            logformat::RecordView again;
            require(logformat::decodeRecord(record, view.length, again) == 0 && again.length == view.length &&
                        again.type == view.type && again.time == view.time,
                    "a salvaged record is a whole record the reader parses");
            require(copy.WriteStoredRecord(record, view.length) == 0, "a salvaged record is copied");
            return true;
        });
    require(salvaged.result == 0, "a readable file is salvaged to its end");
    require(salvaged.records <= static_cast<int>(size / logformat::kNoteRecordSize), "no record is handed on twice");
    require(salvaged.blocks <= static_cast<int>(size / logformat::kBlockHeaderSize), "blocks are found in the file");
    require(copy.EndBatch() == 0 && copy.Close() == 0, "the copy is written");

    CTrapLog reader;
    require(reader.Open(copyPath, true) == 0, "the copy opens");
    CTrapMsg decoder(fixture.config);
    const LogReadResult read =
        readLogEvents(reader, decoder, fixture.session, kWholeLog, [](std::unique_ptr<CTrap>) { return true; });
    require(read.result == 0, "the copy reads without damage");
    require(read.read + read.skipped == salvaged.records, "the copy holds every salvaged record");

    QFile after(path);
    require(after.open(QIODevice::ReadOnly) && after.readAll() == bytes, "the salvage leaves the file as it was");
    return 0;
}
