// Feeds arbitrary files to the log reader the way `vexmon dump` and the log
// windows read them: opened read-only, then walked from the first record to the
// end. The open either succeeds or gives a file cause or the log's own code; the
// walk ends at the log's end or with damage, hands on only well-formed events
// and leaves the file as it was.
#include <QByteArray>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/scripted_presenter.h"
#include "base/string_table.h"
#include "config/config.h"
#include "definitions/trapdef.h"
#include "eventlog/log_format.h"
#include "eventlog/log_reader.h"
#include "eventlog/trap_log.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "fuzz_log_receiver.h"
#include "fuzz_support.h"
#include "snmp/snmpapi.h"

namespace vexmon::fuzz {

namespace {

bool isOpenResult(int result)
{
    return (result >= kFileGeneric && result <= kFileEndOfFile) || result == kLogNotALog || result == kLogBadVersion ||
           result == kLogDecodeError;
}

bool isKnownSeverity(qint32 severity)
{
    return severity == SeverityUrgent || severity == SeverityWarning || severity == SeverityInformational ||
           severity == SeverityDebug;
}

void checkEvent(const CTrap& event, const CConfig& config)
{
    require(event.timeStamp.isValid(), "an event has a valid time");
    require(event.milliseconds >= 0 && event.milliseconds <= 999, "milliseconds lie in 0..999");
    require(!event.dateTime.isEmpty(), "an event has its date-time text");
    require(!event.severityText.isEmpty(), "an event has its severity text");
    if (event.note == 1) {
        require(event.definition == nullptr, "a note has no definition");
        require(event.severity == kStrSeverityNote, "a note has the note severity");
        require(!event.description.isEmpty(), "a note read from a log is one of the known kinds");
        require(event.rawMessage.isEmpty(), "a note has no message");
        return;
    }
    require(event.note == 0, "note is 0 or 1");
    require(event.definition != nullptr, "an event has its definition");
    require(config.TrapDefs.findByTrapOid(event.definition->trapOid) != nullptr,
            "the definition is one of the loaded ones");
    require(isKnownSeverity(event.severity), "an event has a definition's severity");
    require(!event.rawMessage.isEmpty() && event.rawMessage.size() <= SNMP_MAX_MESSAGE,
            "the stored message is 1..1408 octets");
    require(event.device.size() <= logformat::kMaxDeviceName, "the device name fits its field");
    require(event.address.size() <= logformat::kMaxAddressText, "the address fits its field");
}

}  // namespace

}  // namespace vexmon::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vexmon;
    using namespace vexmon::fuzz;
    Receiver& fixture = receiver();
    const QByteArray bytes = inputBytes(data, size);
    const QString path = writeInput(QStringLiteral("fuzzed.log"), bytes);

    test::ScriptedPresenter quiet;
    {
        CTrapLog log;
        if (const int opened = log.Open(path, true); opened != 0) {
            require(isOpenResult(opened), "a failed open gives a file cause or 103..105");
        } else {
            CTrapMsg decoder(fixture.config);
            const LogReadResult read =
                readLogEvents(log, decoder, fixture.session, kWholeLog, [&](std::unique_ptr<CTrap> event) {
                    checkEvent(*event, fixture.config);
                    return true;
                });
            require(read.result == 0 || read.result == kLogNotALog || read.result == kLogBadVersion ||
                        read.result == kLogDecodeError,
                    "a walk ends at the log's end or with 103..105");
            // A note is the shortest record: no walk hands out more records than fit the file.
            require(read.read + read.skipped <= static_cast<int>(size / logformat::kNoteRecordSize),
                    "no record is read twice");
            reportLogRead(read, path);
            const std::size_t expectedBoxes = (read.result != 0 ? 1 : 0) + (read.skipped > 0 ? 1 : 0);
            require(quiet.boxes.size() == expectedBoxes, "damage and skipped records are reported once each");
        }
    }
    QFile after(path);
    require(after.open(QIODevice::ReadOnly) && after.readAll() == bytes, "a read-only open leaves the file as it was");
    return 0;
}
