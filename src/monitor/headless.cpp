/*
 * Runs the trap monitor as a terminal process, with standard output in place of the event window.
 * Events handed to HeadlessView are printed through EventLinePrinter and kept as row pointers.
 * Lines collect in the stdio buffer until the arrival path announces the end of a batch, while
 * status and counters go to standard error. runHeadless fixes the order: signals, monitor, buffer
 * and view before the start, closing before the last flush and the counters.
 */
#include "monitor/headless.h"

#include <QCoreApplication>
#include <QStringEncoder>

#include <algorithm>
#include <memory>

#include "base/settings_store.h"
#include "config/config.h"
#include "events/trap.h"
#include "monitor/monitor.h"
#include "monitor/termination_signals.h"
#include "monitor/unknown_traps.h"
#include "snmp/snmpapi.h"

namespace vexmon {

namespace {

constexpr std::size_t kOutputBuffer = 64 * 1024;

// The text as UTF-8 at the end of line, its tabs and line breaks made spaces
// (in UTF-8 their bytes stand for nothing else).
void appendOneLine(QStringView text, QByteArray& line)
{
    // requiredSpace gives an upper bound, so the line grows by that much, the encoder writes
    // straight into it, and the last resize cuts off the unused rest. The replacement begins at
    // the new text, so tabs already in the line stay.
    QStringEncoder encoder(QStringEncoder::Utf8);
    const qsizetype start = line.size();
    line.resize(start + encoder.requiredSpace(text.size()));
    char* const first = line.data() + start;
    char* const end = encoder.appendToBuffer(first, text);
    std::replace_if(
        first, end, [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    line.resize(end - line.data());
}

// A queue smaller than asked drops bursts that a larger one would have held, and only the
// system's administrator can raise the limit.
void reportSmallReceiveQueue(int granted, std::FILE* err)
{
    // A grant of 0 passes in silence. For 212992 bytes granted against 1048576 asked, the message
    // says 208 KiB and 1024 KiB, while the sysctl line keeps the full byte count.
    const int asked = SnmpGetUdpSettings().trapReceiveBuffer;
    if (granted == 0 || granted >= asked) return;
    std::fprintf(err,
                 "vexmon: the system grants the trap socket a receive queue of %d KiB, less than the %d KiB asked; "
                 "a burst of traps may be dropped. To allow it:\n  sudo sysctl -w net.core.rmem_max=%d\n",
                 granted / 1024, asked / 1024, asked);
}

// The IPX branch returns early, so the receive queue is checked for UDP only. A socket that did
// not open is reported here, but does not end the monitor.
void reportStart(Monitor& monitor, std::FILE* err)
{
    const TransportOptions& transport = monitor.transport();
    if (monitor.config().Protocol == kProtocolIpx) {
        const QByteArray node = monitor.network().GetLocalIpxAddress().toLocal8Bit();
        if (monitor.isReceiving()) {
            std::fprintf(err, "vexmon: listening for traps on IPX %s socket 9010 (tunnel port %u)\n", node.constData(),
                         unsigned{transport.ipx.port});
        } else {
            std::fprintf(err, "vexmon: not receiving traps: IPX socket 9010 could not be opened. The IPX tunnel needs\n"
                              "Access/IpxTunnel=1, a free Access/IpxTunnelPort and an Access/IpxTunnelAddress of this "
                              "machine.\n");
        }
        std::fflush(err);
        return;
    }
    const QByteArray where =
        (transport.listenAddress + QStringLiteral(" UDP port ") + QString::number(transport.trapPort)).toLocal8Bit();
    if (monitor.isReceiving()) {
        std::fprintf(err, "vexmon: listening for traps on %s\n", where.constData());
        reportSmallReceiveQueue(monitor.receiver().receiveQueue(), err);
    } else {
        std::fprintf(err,
                     "vexmon: not receiving traps: %s could not be opened. It is in use, or below 1024 without "
                     "the privilege to bind it.\n"
                     "Choose a free high port with --trap-port N, or allow low ports with\n"
                     "  sudo setcap cap_net_bind_service=+ep %s\n",
                     where.constData(), QCoreApplication::applicationFilePath().toLocal8Bit().constData());
    }
    std::fflush(err);
}

// Called after closeForExit. Shutdown closes the receiver and detaches the document from the
// arrival path but destroys neither, so the counts can still be read and include what the closing
// itself delivered.
void reportCounters(Monitor& monitor, std::FILE* err)
{
    const ReceiverCounters& r = monitor.receiver().counters();
    const ArrivalCounters& a = monitor.arrival().counters();
    CAlertDoc* document = monitor.activeDocument();
    const qint64 logged = document != nullptr ? document->log().GetRecordsWritten() : 0;
    // In the order of the funnel: what the kernel threw away never became a datagram.
    std::fprintf(err,
                 "vexmon: dropped by the system %llu, datagrams %llu, refused %llu, unusable %llu, undefined %llu, "
                 "built %llu; delivered %llu, shown %llu, dropped without a log %llu; log records written %lld; "
                 "held back by the storm guard %llu\n",
                 static_cast<unsigned long long>(r.droppedBySystem), static_cast<unsigned long long>(r.datagrams),
                 static_cast<unsigned long long>(r.refused), static_cast<unsigned long long>(r.unusable),
                 static_cast<unsigned long long>(r.undefined), static_cast<unsigned long long>(r.built),
                 static_cast<unsigned long long>(a.delivered), static_cast<unsigned long long>(a.shown),
                 static_cast<unsigned long long>(a.droppedNoLog), static_cast<long long>(logged),
                 static_cast<unsigned long long>(a.suppressed));
    // With SNMPv3 users set up the line appears even for zero refusals; without them it appears
    // only when something was refused.
    if (r.refusedBySecurity != 0 || monitor.usmUsers() != 0) {
        std::fprintf(err, "vexmon: refused by SNMPv3 security %llu (%s)\n",
                     static_cast<unsigned long long>(r.refusedBySecurity),
                     securityCausesText(r, true).toUtf8().constData());
    }
    std::fflush(err);
}

}  // namespace

HeadlessView::HeadlessView(const CConfig& config, std::FILE* out) : m_config(config), m_out(out), m_printer(out) {}

void EventLinePrinter::OneLineUtf8::operator()(const QString& text, QByteArray& bytes) const
{
    appendOneLine(text, bytes);
}

// Each column has its own encoder in m_texts, matched by index, so a repeat is noticed within its
// column. The order of the pointers below is the order of the printed columns: indexes 0 to 3 end
// in a tab, 4 in the newline.
void EventLinePrinter::print(const CTrap& event)
{
    const std::array<const QString*, kTexts> texts{&event.dateTime, &event.device, &event.description,
                                                   &event.severityText, &event.address};
    m_line.clear();  // keeps the room of earlier lines
    for (std::size_t i = 0; i < kTexts; ++i) {
        const QByteArray& bytes = m_texts[i].bytes(*texts[i]);
        m_line.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        m_line.push_back(i + 1 < kTexts ? '\t' : '\n');
    }
    std::fwrite(m_line.data(), 1, m_line.size(), m_out);
}

void printUnknownTrapLine(const UnknownTrap& trap, std::FILE* out)
{
    const QByteArray line = (QStringLiteral("vexmon: ") + unknownTrapLine(trap)).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), out);
    std::fputc('\n', out);
    std::fflush(out);
}

// Stores the event's address, not a copy, so the row has to go before the event is destroyed.
// Removing a row does not take back its printed line.
void HeadlessView::InsertEvent(const CTrap& event, bool)
{
    m_printer.print(event);
    m_rows.push_back(&event);
}

void HeadlessView::removeOldestEvent(const CTrap& event)
{
    // The rows are some of the document's events in the same order: its oldest
    // is the first row or none.
    if (!m_rows.empty() && m_rows.front() == &event) m_rows.pop_front();
}

void HeadlessView::removeEvent(const CTrap& event)
{
    const auto found = std::find(m_rows.begin(), m_rows.end(), &event);
    if (found != m_rows.end()) m_rows.erase(found);
}

void HeadlessView::TrimView(bool)
{
    // A negative limit counts as 0, which empties the list; cast unchanged it would become a huge
    // number and nothing would be trimmed. With a limit of 3 and five rows, the two oldest go.
    const auto limit = static_cast<std::size_t>(std::max(0, m_config.EventLimit));
    while (m_rows.size() > limit) m_rows.pop_front();
}

std::vector<const CTrap*> HeadlessView::rows() const
{
    return {m_rows.begin(), m_rows.end()};
}

void HeadlessView::flush()
{
    std::fflush(m_out);
}

int runHeadless(const TransportOverrides& overrides, bool printUnknown)
{
    // First: a signal during the start is then kept until the loop runs, and a
    // second one during the close cannot cut it short.
    const TerminationSignals termination([] { QCoreApplication::quit(); });
    Monitor monitor(overrides);
    // The lines of a batch go out together: the view flushes at each batch's end.
    // The buffer is given: glibc ignores the size asked without one.
    static char outputBuffer[kOutputBuffer];
    // Has to come before anything is written to stdout. The array is static because stdout still
    // uses it after this function returns, up to the flush at process exit.
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    HeadlessView view(monitor.config(), stdout);
    // On failure closeForExit is skipped: the Monitor destructor still shuts the network down, but
    // settings are not saved and no stop note is written.
    if (!monitor.start(&view)) return 1;
    view.flush();
    reportStart(monitor, stderr);
    QObject::connect(&monitor.arrival(), &ArrivalPath::batchDelivered, [&view] { view.flush(); });
    if (printUnknown || readInt(*openSettingsStore(), QString::fromLatin1(kPrintUnknownTrapsKey), 0) != 0) {
        QObject::connect(&monitor.arrival().unknownTraps(), &UnknownTrapInbox::recorded,
                         [](const UnknownTrap& trap) { printUnknownTrapLine(trap, stderr); });
    }

    const int status = QCoreApplication::exec();
    // Closing delivers traps still waiting, which can print more lines. The flush and the counters
    // follow it, or they would miss those last events.
    monitor.closeForExit();
    view.flush();
    reportCounters(monitor, stderr);
    return status;
}

}  // namespace vexmon
