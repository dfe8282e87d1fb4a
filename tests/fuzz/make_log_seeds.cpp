// Writes the seed logs of fuzz_read_log: logs of one, two and three blocks with
// notes and events, written through the log itself from traps made of the
// decoder's seeds and the sample trapdef.ini, at a fixed time so that the bytes stay the same.
//
//   make_log_seeds OUTPUT_FOLDER
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <vector>

#include "base/clock.h"
#include "base/scripted_presenter.h"
#include "config/config.h"
#include "eventlog/log_format.h"
#include "eventlog/trap_log.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "fuzz_support.h"
#include "snmp/snmpapi.h"
#include "snmp/window_messages.h"

namespace vexmon::fuzz {

namespace {

QByteArray decoderSeed(const char* name)
{
    QFile file(QStringLiteral(VEXMON_FUZZ_SEED_DIR "/fuzz_decode_msg/") + QLatin1String(name));
    require(file.open(QIODevice::ReadOnly), "a decoder seed can be read");
    return file.readAll();
}

// The decoder's v1 traps with the trap number changed, so that each names a
// definition of the sample trapdef.ini: generic traps 0..5 and the print
// server's specific traps 1..5.
std::vector<QByteArray> seedTraps()
{
    constexpr qsizetype kGenericTrapByte = 0x21;
    constexpr qsizetype kSpecificTrapByte = 0x24;
    std::vector<QByteArray> traps;
    const QByteArray generic = decoderSeed("v1_linkdown_trap.bin");
    const QByteArray enterprise = decoderSeed("v1_enterprise_trap.bin");
    for (char number = 0; number <= 5; ++number) {
        traps.push_back(generic);
        traps.back()[kGenericTrapByte] = number;
    }
    for (char number = 1; number <= 5; ++number) {
        traps.push_back(enterprise);
        traps.back()[kSpecificTrapByte] = number;
    }
    return traps;
}

// One log: a start note, `events` events cycling through the traps, a stop note.
void writeLog(const QString& path, int events, CConfig& config, HSNMP_SESSION session,
              const std::vector<QByteArray>& traps)
{
    CTrapLog log;
    require(log.Create(path) == 0, "the seed log is created");
    QDateTime time(QDate(2024, 5, 6), QTime(7, 8, 9, 123));
    require(log.WriteNote(LogRecordType::StartLogging, time) == 0, "the start note is written");
    CTrapMsg decoder(config);
    for (int i = 0; i < events; ++i) {
        time = time.addMSecs(1500);
        const QByteArray& message = traps[static_cast<std::size_t>(i) % traps.size()];
        require(decoder.decodeStoredMessage(session, QStringLiteral("192.0.2.7"), message) == 0, "a seed trap decodes");
        CTrap event;
        require(event.fill(decoder, time, QStringLiteral("Print Server %1").arg(i % 3), &message) == 0,
                "a seed trap has its definition");
        require(log.WriteEvent(event) == 0, "an event is written");
    }
    require(log.WriteNote(LogRecordType::StopLogging, time.addSecs(1)) == 0, "the stop note is written");
    require(log.Close() == 0, "the seed log is closed");
}

}  // namespace

}  // namespace vexmon::fuzz

int main(int argc, char** argv)
{
    using namespace vexmon;
    using namespace vexmon::fuzz;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_log_seeds OUTPUT_FOLDER\n");
        return 2;
    }
    scratchDir();
    // The header and block times come from the clock.
    Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123)));
    const test::ScriptedPresenter quiet;
    CConfig config;
    require(config.TrapDefs.load(QStringLiteral(VEXMON_SOURCE_DATA_DIR "/trapdef.ini"), config.TrapEnums),
            "the sample trapdef.ini loads");
    require(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) != SNMPAPI_FAILURE, "the engine starts");
    const HSNMP_SESSION session = SnmpOpen(nullptr, snmp::kSessionMessage);
    require(session != SNMPAPI_FAILURE, "a session opens");

    const std::vector<QByteArray> traps = seedTraps();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // About 58 events of these traps fill a block.
    writeLog(out.filePath(QStringLiteral("one_block.log")), 4, config, session, traps);
    writeLog(out.filePath(QStringLiteral("two_blocks.log")), 100, config, session, traps);
    writeLog(out.filePath(QStringLiteral("three_blocks.log")), 150, config, session, traps);
    SnmpClose(session);
    SnmpCleanup();
    return 0;
}
