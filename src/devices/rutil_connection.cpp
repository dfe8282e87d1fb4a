/*
 * Exchanges requests and replies with a print server over SPX, next to an SNMP session that reads
 * single strings. Open starts the session, connects and waits for the server's acknowledgement;
 * Transact then sends one request and waits for its reply. The waits pump the target's window
 * until a message, a cancellation or a deadline ends them. Close ends only the SPX side, so
 * getOctetString, which needs just the session, still works after it.
 */
#include "devices/rutil_connection.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <string>

#include "snmp/snmp_varbind.h"
#include "snmp/window_messages.h"

namespace vexmon {
namespace {

using Clock = std::chrono::steady_clock;

// The longest printer name asked for over SNMP.
constexpr std::size_t kLongestSnmpText = 255;

// Cut toward zero, and negative once the deadline has passed: 0.4 ms left gives 0, which the loops
// below treat as expired.
int millisecondsLeft(Clock::time_point deadline)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

}  // namespace

int ipxErrorNumber(snmp::IpxStatus status)
{
    using snmp::IpxStatus;
    // There is no default, so a compiler that warns about unhandled enumerators points out a
    // status added later. The EIO at the end serves a value outside the list.
    switch (status) {
    case IpxStatus::Ok: return 0;
    // As a socket of the IPX family is refused where the system has none.
    case IpxStatus::NotConfigured: return EAFNOSUPPORT;
    case IpxStatus::TunnelUnavailable: return ENETDOWN;
    case IpxStatus::SocketInUse: return EADDRINUSE;
    case IpxStatus::NoFreeSocket: return EADDRNOTAVAIL;
    case IpxStatus::NotOpen: return ENOTCONN;
    case IpxStatus::Unreachable: return EHOSTUNREACH;
    case IpxStatus::NoPeers: return ENETUNREACH;
    case IpxStatus::TooLarge: return EMSGSIZE;
    case IpxStatus::SendFailed: return EIO;
    case IpxStatus::NothingWaiting: return EWOULDBLOCK;
    case IpxStatus::Refused: return ECONNREFUSED;
    case IpxStatus::TimedOut: return ETIMEDOUT;
    case IpxStatus::Closed: return ECONNRESET;
    }
    return EIO;
}

// kRutilOk means only that the wait ended without cancellation or timeout, so callers look at the
// connection again themselves. m_window must have been set by Open.
int CRutilConnection::pump(std::uint32_t message, int timeLimitMs)
{
    const std::uint32_t result = m_window->pumpMessages(message, timeLimitMs);
    if (result == snmp::SessionWindow::kWaitCancelled) return kRutilCancelled;
    if (result == snmp::SessionWindow::kWaitTimedOut) return kRutilTimedOut;
    return kRutilOk;
}

int CRutilConnection::Open(const snmp::IpxAddress& address, snmp::SnmpTarget& target)
{
    Close();
    if (const int result = m_session.open(target); result != snmp::kSnmpOk) return result;
    // Only pointers are kept, so the target and its window must outlive their use here.
    m_target = &target;
    m_window = target.window;

    // Failures from here on close the SPX side before returning. The session and m_target stay, so
    // SNMP reads remain possible when SPX does not connect.
    const auto failed = [this](int result) {
        Close();
        return result;
    };
    if (const auto status = m_spx.connect(address, std::chrono::milliseconds(kConnectWaitMs));
        status != snmp::IpxStatus::Ok) {
        return failed(ipxErrorNumber(status));
    }
    if (!m_spx.watch(*m_window, snmp::kIpxReadyMessage)) return failed(ipxErrorNumber(snmp::IpxStatus::NotOpen));
    // Open only once the server acknowledged: a refusal or silence fails.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectWaitMs);
    for (;;) {
        // The state is looked at before the first wait, so a connection already acknowledged needs
        // no message.
        switch (m_spx.state()) {
        case snmp::SpxState::Open: m_connected = true; return kRutilOk;
        case snmp::SpxState::Connecting: break;
        default: {
            // Read before failed closes the connection. A timeout found by the SPX layer gets the
            // same code as this loop's own deadline, not ETIMEDOUT.
            const snmp::IpxStatus why = m_spx.failure();
            return failed(why == snmp::IpxStatus::TimedOut ? kRutilTimedOut : ipxErrorNumber(why));
        }
        }
        const int left = millisecondsLeft(deadline);
        if (left <= 0) return failed(kRutilTimedOut);
        // A timed-out wait does not return here: the loop checks the state once more, so an
        // acknowledgement at the last moment still counts.
        if (const int waited = pump(snmp::kIpxReadyMessage, left); waited == kRutilCancelled) return failed(waited);
    }
}

int CRutilConnection::Transact(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                               std::size_t& received)
{
    received = 0;
    // m_connected is set only by a completed Open, which also guarantees a window for the waits
    // below.
    if (!m_connected) return kRutilFailed;
    // A pause before each request, as the servers' firmware expects; the user may cancel it.
    if (pump(0, kSettleMs) == kRutilCancelled) return kRutilCancelled;
    if (const auto status = m_spx.send(request); status != snmp::IpxStatus::Ok) return ipxErrorNumber(status);

    // The clock starts after the send, so the pause before it takes nothing from the reply's time.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    for (;;) {
        const snmp::IpxStatus status = m_spx.receive(reply, received);
        if (status == snmp::IpxStatus::Ok) return kRutilOk;
        // Keeps received at 0 for every result but kRutilOk.
        received = 0;
        // A reply too large for the buffer, or the end of the connection.
        if (status != snmp::IpxStatus::NothingWaiting) return kRutilFailed;
        const int left = millisecondsLeft(deadline);
        // Silence gives kRutilFailed here, where Open answers kRutilTimedOut.
        if (left <= 0) return kRutilFailed;
        if (pump(snmp::kIpxReadyMessage, left) == kRutilCancelled) return kRutilCancelled;
    }
}

int CRutilConnection::Close()
{
    // Open calls Close before its first connect, so these two calls also run when nothing is
    // watched or connected.
    m_spx.unwatch();
    m_spx.close();
    m_connected = false;
    return kRutilOk;
}

// Every failure gives an empty array, and so does an empty string on the server; callers cannot
// tell the two apart.
QByteArray CRutilConnection::getOctetString(const char* oid, const QByteArray& community)
{
    if (!m_session.isOpen() || m_target == nullptr) return {};
    snmp::SnmpVarBind binding;
    if (!binding.setName(oid)) return {};
    // A request takes its community from the target: the server's own, for this request only.
    const std::string read = m_target->readCommunity;
    const std::string write = m_target->writeCommunity;
    m_target->setCommunities(community.toStdString(), write);
    int errorStatus = 0;
    int errorIndex = 0;
    const int result = m_session.get(std::span(&binding, 1), errorStatus, errorIndex);
    // Put back before the result is examined, so that no early return below leaves the target with
    // the borrowed community.
    m_target->setCommunities(read, write);
    if (result != snmp::kSnmpOk || binding.syntax() != SNMP_SYNTAX_OCTETS) return {};
    std::array<smiBYTE, kLongestSnmpText> text{};
    // The length goes in as the buffer's capacity and is read back as the text's length: for a
    // 12-octet name, 12 of the 255 octets are copied out.
    smiOCTETS octets{static_cast<smiUINT32>(text.size()), text.data()};
    if (binding.getOctets(octets) != snmp::kSnmpOk) return {};
    return QByteArray(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(octets.len));
}

}  // namespace vexmon
