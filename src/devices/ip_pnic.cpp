/*
 * Holds one print server's data, filled from a discovery reply, and can fetch that reply itself
 * from a known address. Query sends an empty-handed request, waits through the window's message
 * pump and passes the first fitting datagram to FillFromReply. That method checks the format
 * number before parseReply picks the matching field offsets. Fields are read through
 * receivedField, so a short datagram leaves texts empty or counts low instead of being read past
 * its end.
 */
#include "devices/ip_pnic.h"

#include <QElapsedTimer>

#include <algorithm>

#include "base/error_box.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "devices/discovery_protocol.h"
#include "devices/discovery_socket.h"
#include "devices/network_environment.h"
#include "snmp/window_messages.h"

namespace vexmon {
namespace {

// The event code of the "ready to send" notice, as FD_WRITE of an asynchronous select.
constexpr std::intptr_t kReadyToSendEvent = 2;
constexpr int kIpAddressLength = 15;

// Dotted text of a 4-octet address field; empty unless all four arrived.
void copyAddress(std::span<char> field, std::span<const std::uint8_t> datagram, int offset)
{
    const auto octets = receivedField(datagram, offset, 4);
    if (octets.size() < 4) {
        copyText(field, QString());
        return;
    }
    copyText(field, QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]));
}

}  // namespace

CIpPNIC::CIpPNIC(CWaitEvent& waitWindow, const DiscoveryOptions& options)
    : m_waitWindow(&waitWindow), m_port(options.port), m_timeoutMs(options.timeoutMs)
{
    // The slots point into this object's own fields, so text written to a field later is seen
    // through its slot without setting it again.
    m_slots[kSlotName] = Name.data();
    m_slots[kSlotIpAddress] = IpAddress.data();
    m_slots[kSlotSubnetMask] = SubnetMask.data();
    m_slots[kSlotGateway] = Gateway.data();
}

void CIpPNIC::SetIpAddress(const QString& address)
{
    // The text is not checked here. Query compares it with the sender's dotted text character by
    // character, so it must be spelled the same way.
    copyText(IpAddress, address.left(kIpAddressLength));
}

bool CIpPNIC::FillFromReply(std::span<const std::uint8_t> datagram)
{
    HasResponded = 1;
    // This is read before the format check, so a refused reply still leaves its hardware address
    // in the record. Octets 0, 26, 43, 12, 13, 14 become 00:1A:2B:0C:0D:0E; an incomplete field
    // leaves the earlier text alone.
    const auto hardware = receivedField(datagram, reply::kHardwareAddress, reply::kHardwareAddressSize);
    if (hardware.size() == reply::kHardwareAddressSize) {
        copyText(HardwareAddress, QStringLiteral("%1:%2:%3:%4:%5:%6")
                                      .arg(hardware[0], 2, 16, QLatin1Char('0'))
                                      .arg(hardware[1], 2, 16, QLatin1Char('0'))
                                      .arg(hardware[2], 2, 16, QLatin1Char('0'))
                                      .arg(hardware[3], 2, 16, QLatin1Char('0'))
                                      .arg(hardware[4], 2, 16, QLatin1Char('0'))
                                      .arg(hardware[5], 2, 16, QLatin1Char('0'))
                                      .toUpper());
    }
    // A datagram too short to hold the format number counts as format 0 and is refused like an
    // unknown one.
    ReplyVersion = datagram.size() > static_cast<std::size_t>(reply::kVersion) ? datagram[reply::kVersion] : 0;
    if (ReplyVersion < 1 || ReplyVersion > 3) {
        ShowErrorBox(kStrReplyTooNew, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                     MB_OK | MB_ICONWARNING);
        HasResponded = 0;
        return false;
    }
    parseReply(datagram);
    return true;
}

void CIpPNIC::parseReply(std::span<const std::uint8_t> datagram)
{
    // Formats 1 and 2 share one set of offsets; format 3 has its own. Fields read without the
    // layout lie at the same place in all three.
    const reply::Layout& layout = ReplyVersion == 3 ? reply::kLayout3 : reply::kLayout12;
    copyAddress(IpAddress, datagram, layout.ipAddress);
    copyAddress(SubnetMask, datagram, layout.subnetMask);
    copyAddress(Gateway, datagram, layout.gateway);

    if (ReplyVersion == 3) {
        copyText(SerialNumber, receivedField(datagram, reply::kSerialNumber, reply::kSerialNumberSize));
    } else if (const auto id = receivedField(datagram, reply::kIdentifier, reply::kIdentifierSize); id.size() == 3) {
        // Three octets, highest first: 1, 2, 3 give 65536 + 512 + 3 = 66051, stored as decimal
        // text.
        const std::uint32_t number = (std::uint32_t{id[0]} << 16) | (std::uint32_t{id[1]} << 8) | id[2];
        copyText(SerialNumber, QString::number(number));
    }

    copyText(Name, receivedField(datagram, layout.name, reply::kNameSize));
    copyText(ProductType, receivedField(datagram, reply::kProductType, reply::kProductTypeSize));
    copyText(ProductNumber, receivedField(datagram, reply::kProductNumber, reply::kProductNumberSize));
    copyText(DateCode, receivedField(datagram, reply::kDateCode, reply::kDateCodeSize));
    copyText(GeneralStatus, receivedField(datagram, layout.generalStatus, reply::kGeneralStatusSize));

    // The keys are the first and the last octet of the address field as received.
    const auto address = receivedField(datagram, layout.ipAddress, 4);
    readAccessText(AccessText1, datagram, layout.accessText1, address.empty() ? 0 : address.front());
    readAccessText(AccessText2, datagram, layout.accessText2, address.size() < 4 ? 0 : address.back());

    // Only whole port entries that arrived and fit the record count.
    const auto count = receivedField(datagram, layout.portCount, 1);
    const std::size_t announced = count.empty() ? 0 : count.front();
    const std::size_t carried =
        receivedField(datagram, layout.ports, kMostPorts * reply::kPortEntrySize).size() / reply::kPortEntrySize;
    // If 8 ports are announced but the datagram ends in the middle of the third entry, carried is
    // 2 and so is PortCount. Entries beyond PortCount are not cleared, so readers must stop at it.
    PortCount = static_cast<std::int32_t>(std::min({announced, carried, static_cast<std::size_t>(kMostPorts)}));
    for (std::size_t i = 0; i < static_cast<std::size_t>(PortCount); ++i) {
        const auto entry =
            receivedField(datagram, layout.ports + static_cast<int>(i) * reply::kPortEntrySize, reply::kPortEntrySize);
        // The division above counted whole entries only, so both state octets are present. The
        // status text is worked out from them, not received.
        PortStates[i] = {entry[0], entry[1]};
        copyText(PortNames[i], entry.subspan(2, reply::kPortNameSize));
        copyText(PortStatus[i], PortStatusText(PortStates[i], PortTextForm::Ip));
    }
}

int CIpPNIC::Query(std::vector<std::uint8_t>* rawReply)
{
    HasResponded = 0;
    UdpSocket socket;
    if (OpenUdpSocket(socket, m_waitWindow, 0) != 0) return kQuerySocketFailed;
    // The wait expects the socket's "ready to send" notice, which a Linux
    // socket never posts by itself: post it once.
    m_waitWindow->postMessage(snmp::kSocketReadyMessage, static_cast<std::uintptr_t>(socket.Descriptor()),
                              kReadyToSendEvent);
    // Only a cancel matters here; after a time-out the request is sent all the same. Early returns
    // need no close, because the socket's destructor does it.
    if (m_waitWindow->PumpMessages(snmp::kSocketReadyMessage, m_timeoutMs) == CWaitEvent::kWaitCancelled)
        return kQueryCancelled;

    const QString address = fieldText(IpAddress);
    const std::vector<std::uint8_t> request = buildDiscoveryRequest({});
    if (SendDiscovery(socket, address, m_port, request.data(), static_cast<int>(request.size())) != 0)
        return kQueryNoAnswer;

    // One deadline for the whole wait: foreign datagrams do not extend it.
    QElapsedTimer clock;
    clock.start();
    std::array<std::uint8_t, kReplyBufferLength> buffer{};
    for (;;) {
        QString sender;
        // Reading comes before waiting, so a reply that has already arrived is taken at once.
        const int length = ReceiveFrom(socket, sender, buffer.data(), static_cast<int>(buffer.size()));
        if (length >= 0) {
            const std::span datagram(buffer.data(), static_cast<std::size_t>(length));
            if (sender == address && isDiscoveryReply(datagram)) {
                // Closing first ends the ready notices before FillFromReply, which may show a
                // warning box.
                CloseUdpSocket(socket);
                if (rawReply != nullptr) rawReply->assign(datagram.begin(), datagram.end());
                // The result stays kQueryFound even if the format is refused; HasResponded tells
                // the two cases apart.
                FillFromReply(datagram);
                return kQueryFound;
            }
            continue;
        }
        // With a time-out of 3000 and 1200 ms gone, the next wait gets 1800.
        const qint64 left = m_timeoutMs - clock.elapsed();
        if (left <= 0) return kQueryNoAnswer;
        const std::uint32_t result = m_waitWindow->PumpMessages(snmp::kSocketReadyMessage, static_cast<int>(left));
        if (result == CWaitEvent::kWaitCancelled) return kQueryCancelled;
        if (result == CWaitEvent::kWaitTimedOut) return kQueryNoAnswer;
    }
}

}  // namespace vexmon
