/*
 * Finds print servers over IPv4, either by calling out to a group or broadcast address or by
 * asking one address. Discover owns the socket for its whole run: it sends a request, turns
 * accepted replies into records and repeats with the list of servers already heard. The query for
 * one address leaves the socket work to the record itself and only decides whether the record is
 * kept. FindOrQuery looks through the records at hand first, so the network is used only for an
 * address not yet listed.
 */
#include "devices/ip_list_manager.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <map>

#include "base/error_box.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "devices/discovery_protocol.h"
#include "devices/discovery_socket.h"
#include "devices/network_environment.h"
#include "snmp/window_messages.h"

namespace vexmon {
namespace {

// A send that fails is tried again at once, this many times in a row.
constexpr int kSendAttempts = 20;
// Four numbers of three digits and three dots: 4 * 3 + 3 = 15.
constexpr int kLongestDottedAddress = 15;

}  // namespace

CIpListManager::CIpListManager(CWaitEvent& wait, DiscoveryOptions options) : m_wait(wait), m_options(std::move(options))
{
}

bool CIpListManager::accepted(const QString& vendorCode) const
{
    return vendorCode == loadString(kStrVendorCode) || m_options.oemCodes.contains(vendorCode);
}

int CIpListManager::Discover(int progressTextId, const QString& target)
{
    m_passes = 0;
    m_wait.SetWaitText(progressTextId);
    UdpSocket socket;
    if (OpenUdpSocket(socket, &m_wait, m_options.multicastHops) != 0) return 0;

    std::vector<ServerIdentifier> answered;
    bool heardNew = true;
    bool waited = false;
    bool cancelled = false;
    std::array<std::uint8_t, kReplyBufferLength> buffer{};
    const int quietMs = m_options.timeoutMs / 2;
    // Two passes run even in silence. If pass 1 hears two servers and pass 2 nobody, the loop ends
    // there; if pass 2 hears a third, pass 3 follows. A full identifier list also ends it, since
    // the request could not name anyone further.
    for (int pass = 1; !cancelled && (pass <= 2 || (heardNew && answered.size() < kMostIdentifiers)); ++pass) {
        heardNew = false;
        ++m_passes;
        const std::vector<std::uint8_t> request = buildDiscoveryRequest(answered);
        int failures = 0;
        while (SendDiscovery(socket, target, m_options.port, request.data(), static_cast<int>(request.size())) != 0) {
            if (++failures == kSendAttempts) {
                ShowErrorBox(kStrDiscoverySendError, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                             MB_OK | MB_ICONWARNING);
                CloseUdpSocket(socket);
                // An earlier pass that got as far as waiting counts as a discovery, and its
                // records stay in the list. Only a failure in the first pass gives 0.
                return waited ? 1 : 0;
            }
        }
        for (;;) {
            QString sender;
            const int length = ReceiveFrom(socket, sender, buffer.data(), static_cast<int>(buffer.size()));
            if (length >= 0) {
                const std::span datagram(buffer.data(), static_cast<std::size_t>(length));
                if (!isDiscoveryReply(datagram)) continue;
                const ServerIdentifier identifier = replyIdentifier(datagram);
                // A server already heard gets no second record, even if it answers again in a
                // later pass.
                if (std::find(answered.begin(), answered.end(), identifier) != answered.end()) continue;
                if (accepted(replyVendorCode(datagram))) {
                    auto record = std::make_unique<CIpPNIC>(m_wait, m_options);
                    record->FillFromReply(datagram);
                    // The record is added even when its format was refused; HasResponded is then
                    // 0, which users of the list have to test.
                    Add(std::move(record));
                }
                // A foreign server is silenced too: its answers are never wanted.
                if (answered.size() < kMostIdentifiers) {
                    answered.push_back(identifier);
                    heardNew = true;
                }
                continue;
            }
            waited = true;
            // Reached only once the socket is drained. The wait gets the full quiet time again
            // after each datagram: with a time-out of 3000, 1500 ms must pass without one.
            const std::uint32_t result = m_wait.PumpMessages(snmp::kSocketReadyMessage, quietMs);
            if (result == CWaitEvent::kWaitCancelled) {
                cancelled = true;
                break;
            }
            if (result == CWaitEvent::kWaitTimedOut) break;
        }
    }
    CloseUdpSocket(socket);
    return cancelled || !waited ? 0 : 1;
}

int CIpListManager::DiscoverMulticast()
{
    return Discover(kStrSearchMulticast, m_options.multicastGroup);
}

int CIpListManager::DiscoverBroadcast()
{
    return Discover(kStrSearchBroadcast, m_options.broadcastAddress);
}

int CIpListManager::QueryServer(const QString& address, bool keepOnFailure)
{
    auto record = std::make_unique<CIpPNIC>(m_wait, m_options);
    record->SetIpAddress(address);
    const int result = record->Query();
    if (result == kQueryFound || keepOnFailure) Add(std::move(record));
    return result;
}

int CIpListManager::FindOrQuery(const QString& text)
{
    if (const int found = FindByText(text); found >= 0) return found;
    if (!isDottedIpv4(text)) return -1;
    int result = kQueryNoAnswer;
    {
        WaitScope scope(m_wait, kStrSearchSpecific);
        result = QueryServer(text, false);
    }
    // The index relies on Add placing the new record last.
    return result == kQueryFound ? GetSize() - 1 : -1;
}

bool isDottedIpv4(const QString& text)
{
    // "1..2.3" passes this test with its three dots but fails below on the empty number.
    if (text.size() > kLongestDottedAddress || text.count(QLatin1Char('.')) != 3) return false;
    const QStringList numbers = text.split(QLatin1Char('.'));
    return std::all_of(numbers.begin(), numbers.end(), [](const QString& number) {
        if (number.isEmpty() || number.size() > 3) return false;
        // Signs, spaces and digits of other scripts are refused here, and with at most three
        // digits toInt cannot overflow.
        if (!std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) return false;
        return number.toInt() <= 255;
    });
}

}  // namespace vexmon
