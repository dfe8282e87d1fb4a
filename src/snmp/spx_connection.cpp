// SPX on the tunnel: the connection records' protocol (run by the tunnel's
// reader and by the owners' calls, under the tunnel's mutex) and the owners'
// connection and listener objects.
#include "snmp/spx_connection.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "snmp/big_endian.h"
#include "snmp/ipx_tunnel_impl.h"

namespace snmp {
namespace {

// Control bits, combined per packet: a connection request carries 0x80 | 0x40 = 0xC0, data carries
// 0x40 | 0x10 = 0x50. A packet with the system bit uses up no sequence number, and spxDeliver
// never queues its data.
constexpr std::uint8_t kSpxSystem = 0x80;
constexpr std::uint8_t kSpxSendAck = 0x40;
constexpr std::uint8_t kSpxEndOfMessage = 0x10;
constexpr std::uint8_t kSpxEndOfConnection = 0xFE;  // datastream type
// Stands as the destination id of a request, when the peer's own id is not known yet; spxNewId
// therefore never hands it out.
constexpr std::uint16_t kSpxNewConnection = 0xFFFF;

// Sequence numbers wrap at 16 bits.
bool sequenceBefore(std::uint16_t a, std::uint16_t b)
{
    // The signed difference decides: 0xFFFE is before 0x0001, because 0xFFFE - 0x0001 = 0xFFFD,
    // which is -3. This holds only for numbers less than 32768 apart, far more than a window
    // should ever span.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b)) < 0;
}

bool sameEndpoint(const IpxAddress& a, const IpxAddress& b)
{
    return a.node == b.node && a.socket == b.socket;
}

}  // namespace

// ---- The protocol ------------------------------------------------------------------------

std::uint16_t IpxTunnel::Impl::spxNewId()
{
    // Id 0 is skipped because refusals use it as the source id of a connection that does not
    // exist. Ids still in the map are skipped so that an incoming destination id names one record.
    for (;;) {
        const std::uint16_t id = m_nextConnectionId++;
        if (id != 0 && id != kSpxNewConnection && !m_connections.contains(id)) return id;
    }
}

std::uint16_t IpxTunnel::Impl::spxAllocation(const SpxConnection::Record& record) const
{
    // The last sequence number the peer may send, counting the expected one as the first of the
    // window. With a window of 4 and 10 expected, that is 13; the cast lets it wrap like the
    // sequence numbers.
    return static_cast<std::uint16_t>(record.expected + kSpxWindow - 1);
}

IpxStatus IpxTunnel::Impl::sendSpx(std::uint16_t fromSocket, const IpxAddress& to, const SpxHeader& header,
                                   std::span<const std::uint8_t> data)
{
    std::vector<std::uint8_t> octets;
    octets.reserve(kSpxHeaderSize + data.size());
    // The order of these fields is the wire format and must match the offsets read in handleSpx:
    // two single octets, then five big-endian pairs at 2, 4, 6, 8 and 10.
    octets.push_back(header.control);
    octets.push_back(header.datastream);
    appendBe16(octets, header.sourceId);
    appendBe16(octets, header.destinationId);
    appendBe16(octets, header.sequence);
    appendBe16(octets, header.acknowledge);
    appendBe16(octets, header.allocation);
    octets.insert(octets.end(), data.begin(), data.end());
    return sendPacket(fromSocket, to, kIpxPacketTypeSpx, octets);
}

void IpxTunnel::Impl::sendSpxRequest(SpxConnection::Record& record)
{
    SpxHeader header;
    header.control = kSpxSystem | kSpxSendAck;
    header.sourceId = record.localId;
    header.destinationId = kSpxNewConnection;
    header.allocation = spxAllocation(record);
    sendSpx(record.local.socket, record.remote, header);
    // spxTimers repeats the request from this time on, until the connection opens, is refused or
    // reaches connectDeadline.
    record.nextRequest = IpxClock::now() + m_config.spxRetransmit;
}

void IpxTunnel::Impl::sendSpxAck(const SpxConnection::Record& record)
{
    SpxHeader header;
    header.control = kSpxSystem;
    header.sourceId = record.localId;
    header.destinationId = record.remoteId;
    // An acknowledgement takes no number of its own. It shows the oldest packet still outstanding
    // or, with none, the number the next data packet will get.
    header.sequence = record.unacknowledged.empty() ? record.nextSequence : record.unacknowledged.front().sequence;
    header.acknowledge = record.expected;
    header.allocation = spxAllocation(record);
    sendSpx(record.local.socket, record.remote, header);
}

void IpxTunnel::Impl::sendSpxData(const SpxConnection::Record& record, const SpxConnection::Record::Outgoing& packet)
{
    // The header is built anew for each resend, so an old packet keeps its sequence number but
    // carries the current acknowledgement and allocation. Each packet is a whole message, as
    // spxSend takes no more than kSpxMaxData.
    SpxHeader header;
    header.control = kSpxSendAck | kSpxEndOfMessage;
    header.sourceId = record.localId;
    header.destinationId = record.remoteId;
    header.sequence = packet.sequence;
    header.acknowledge = record.expected;
    header.allocation = spxAllocation(record);
    sendSpx(record.local.socket, record.remote, header, packet.data);
}

// Takes ids instead of a record because refusals have none. It is not repeated here: if it is
// lost, the peer's next packet finds no connection and handleSpx answers with another one.
void IpxTunnel::Impl::sendSpxEnd(std::uint16_t fromSocket, const IpxAddress& to, std::uint16_t sourceId,
                                 std::uint16_t destinationId)
{
    SpxHeader header;
    header.control = kSpxSystem;
    header.datastream = kSpxEndOfConnection;
    header.sourceId = sourceId;
    header.destinationId = destinationId;
    sendSpx(fromSocket, to, header);
}

void IpxTunnel::Impl::spxFinish(SpxConnection::Record& record, SpxState state, IpxStatus failure)
{
    record.state = state;
    record.failure = failure;
    // Messages in delivered stay, so that the owner can still receive what arrived before the end;
    // only unsent, unacknowledged and out-of-order data is dropped.
    record.pending.clear();
    record.unacknowledged.clear();
    record.early.clear();
    const auto found = m_connections.find(record.localId);
    // The erase may drop the map's reference while the record is still used below, so the caller
    // or an owner must hold another. The identity check keeps a different record with the same id
    // in place.
    if (found != m_connections.end() && found->second.get() == &record) m_connections.erase(found);
    // Only connections made by spxConnect have an endpoint of their own to give back. Accepted
    // ones share the listener's socket, which must stay bound.
    if (record.clientEndpoint) unbind(*record.clientEndpoint);
    record.notice.set(record.noticeWanted());
}

void IpxTunnel::Impl::spxFlush(SpxConnection::Record& record)
{
    const IpxClock::time_point now = IpxClock::now();
    while (!record.pending.empty() && record.unacknowledged.size() < kSpxWindow) {
        // A message gets its number only when it enters the window, so pending messages go out in
        // the order they were queued and without gaps.
        SpxConnection::Record::Outgoing packet{record.nextSequence++, std::move(record.pending.front()), now, 0};
        record.pending.pop_front();
        sendSpxData(record, packet);
        record.unacknowledged.push_back(std::move(packet));
    }
}

IpxStatus IpxTunnel::Impl::spxConnect(const std::shared_ptr<SpxConnection::Record>& record, const IpxAddress& to,
                                      std::chrono::milliseconds timeout)
{
    if (!ipv4OfIpxNode(to.node)) return IpxStatus::Unreachable;
    const IpxStatus bound = bind(IpxSocket::Endpoint::Kind::SpxClient, 0, record->clientEndpoint);
    if (bound != IpxStatus::Ok) return bound;
    record->local = m_node;
    record->local.socket = record->clientEndpoint->number;
    record->remote = to;
    record->localId = spxNewId();
    record->state = SpxState::Connecting;
    record->reportedState = SpxState::Connecting;
    record->connectDeadline = IpxClock::now() + timeout;
    // Entered under localId because the peer's answer carries that id as its destination, and
    // handleSpx looks it up there.
    m_connections.emplace(record->localId, record);
    sendSpxRequest(*record);
    wake();
    return IpxStatus::Ok;
}

IpxStatus IpxTunnel::Impl::spxSend(SpxConnection::Record& record, std::span<const std::uint8_t> data)
{
    if (record.state == SpxState::Failed || record.state == SpxState::Closed) return record.failure;
    if (record.state != SpxState::Open) return IpxStatus::NotOpen;
    if (data.size() > kSpxMaxData) return IpxStatus::TooLarge;
    // Ok means queued, not received: with a full window the message waits here until spxDeliver
    // sees an acknowledgement and flushes. allAcknowledged() tells when everything has arrived.
    record.pending.emplace_back(data.begin(), data.end());
    spxFlush(record);
    wake();
    return IpxStatus::Ok;
}

void IpxTunnel::Impl::spxClose(SpxConnection::Record& record)
{
    // Only an open connection knows the peer's id and has an end to announce. Closing discards
    // data that is still pending or unacknowledged, so an owner that needs it delivered waits for
    // allAcknowledged() first.
    if (record.state == SpxState::Open) sendSpxEnd(record.local.socket, record.remote, record.localId, record.remoteId);
    if (record.state == SpxState::Open || record.state == SpxState::Connecting) {
        spxFinish(record, SpxState::Closed, IpxStatus::Closed);
    }
    // The owner ended the connection itself, so the final state counts as already reported.
    record.reportedState = record.state;
    record.notice.set(record.noticeWanted());
}

void IpxTunnel::Impl::spxCloseBacklog(IpxSocket::Endpoint& listener)
{
    // These connections are open in the eyes of their peers although nobody accepted them, so each
    // peer is told of the end.
    for (const auto& record : listener.backlog) spxClose(*record);
    listener.backlog.clear();
}

void IpxTunnel::Impl::spxAccept(IpxSocket::Endpoint& listener, const IpxAddress& source, std::uint16_t localSocket,
                                const SpxHeader& header)
{
    // A request sent again because our acknowledgement was lost.
    for (const auto& [id, record] : m_connections) {
        // The peer's source id is part of the match, so a new connection from the same node and
        // socket is not taken for a repeated request.
        if (sameEndpoint(record->remote, source) && record->remoteId == header.sourceId &&
            record->local.socket == localSocket) {
            sendSpxAck(*record);
            return;
        }
    }
    if (listener.backlog.size() >= IpxSocket::Endpoint::kBacklogLimit) {
        // The end packet is addressed to the id the peer chose, so it reaches the peer's
        // connecting record, which then fails as refused instead of waiting for its deadline.
        sendSpxEnd(localSocket, source, 0, header.sourceId);
        return;
    }
    auto record = std::make_shared<SpxConnection::Record>();
    record->localId = spxNewId();
    record->remoteId = header.sourceId;
    record->local = m_node;
    record->local.socket = localSocket;
    record->remote = source;
    // Open at once: the acknowledgement below completes the connection, and the peer learns our id
    // from its source field. Data may thus arrive and be stored before the owner calls accept.
    record->state = SpxState::Open;
    record->reportedState = SpxState::Open;
    m_connections.emplace(record->localId, record);
    listener.backlog.push_back(record);
    sendSpxAck(*record);
    listener.notice.set(true);
}

void IpxTunnel::Impl::handleSpx(const IpxAddress& source, const IpxAddress& destination,
                                std::span<const std::uint8_t> packet)
{
    // The caller must have checked that the packet holds both headers; subspan does not check.
    const std::span spx = packet.subspan(kIpxHeaderSize, kSpxHeaderSize);
    SpxHeader header;
    header.control = spx[0];
    header.datastream = spx[1];
    header.sourceId = readBe16(spx, 2);
    header.destinationId = readBe16(spx, 4);
    header.sequence = readBe16(spx, 6);
    header.acknowledge = readBe16(spx, 8);
    header.allocation = readBe16(spx, 10);
    const std::span data = packet.subspan(kIpxHeaderSize + kSpxHeaderSize);
    // Connections are made and answered only between two nodes, never by broadcast.
    if (destination.node == kIpxBroadcastNode) {
        ++m_dropped;
        return;
    }
    const bool end = header.datastream == kSpxEndOfConnection;

    if (header.destinationId == kSpxNewConnection) {
        // A proper request is a system packet and not an end. Anything else sent to the
        // new-connection id is counted and dropped without an answer.
        if ((header.control & kSpxSystem) == 0 || end) {
            ++m_dropped;
            return;
        }
        const auto found = m_endpoints.find(destination.socket);
        if (found != m_endpoints.end() && found->second->kind == IpxSocket::Endpoint::Kind::SpxListener) {
            spxAccept(*found->second, source, destination.socket, header);
        } else {
            sendSpxEnd(destination.socket, source, 0, header.sourceId);
        }
        return;
    }

    const auto found = m_connections.find(header.destinationId);
    // The id alone is not enough: the packet must also come from the connection's peer and to its
    // local socket, or a stray packet could disturb someone else's connection.
    if (found == m_connections.end() || !sameEndpoint(found->second->remote, source) ||
        found->second->local.socket != destination.socket) {
        // Tells a peer that still believes in the connection that it is gone.
        if (!end) sendSpxEnd(destination.socket, source, header.destinationId, header.sourceId);
        return;
    }
    spxDeliver(*found->second, header, data);
}

void IpxTunnel::Impl::spxDeliver(SpxConnection::Record& record, const SpxHeader& header,
                                 std::span<const std::uint8_t> data)
{
    const bool end = header.datastream == kSpxEndOfConnection;
    if (record.state == SpxState::Connecting) {
        if (end) {
            spxFinish(record, SpxState::Failed, IpxStatus::Refused);
            return;
        }
        // The acknowledgement, or (when that was lost) the peer's first data.
        record.remoteId = header.sourceId;
        record.state = SpxState::Open;
    }
    // The id is checked after the step above, which has just taken it from a first answer. On an
    // open connection a different source id is ignored.
    if (record.state != SpxState::Open || header.sourceId != record.remoteId) return;
    if (end) {
        spxFinish(record, SpxState::Closed, IpxStatus::Closed);
        return;
    }

    // Worked out before the loop removes packets. The acknowledgement names the next number the
    // peer wants: with 5, 6 and 7 outstanding, 7 removes 5 and 6 and leaves 7 with its retries
    // renewed.
    const bool progress =
        !record.unacknowledged.empty() && sequenceBefore(record.unacknowledged.front().sequence, header.acknowledge);
    while (!record.unacknowledged.empty() &&
           sequenceBefore(record.unacknowledged.front().sequence, header.acknowledge)) {
        record.unacknowledged.pop_front();
    }
    if (progress) {
        // The peer is alive: what is still outstanding gets its full set of retries.
        for (auto& outgoing : record.unacknowledged) outgoing.resends = 0;
    }
    // Removed packets have made room in the window, so waiting messages can go out now.
    spxFlush(record);

    if ((header.control & kSpxSystem) == 0) {
        const std::uint16_t sequence = header.sequence;
        if (sequence == record.expected) {
            // When the owner reads too slowly, the packet is not stored and expected stays put.
            // The acknowledgement below then asks for the same number again, and the peer's resend
            // gets another chance.
            if (record.delivered.size() < kSpxDeliveredLimit) {
                record.delivered.emplace_back(data.begin(), data.end());
                ++record.expected;
                // Takes over the packets that came ahead of the gap just filled. With 10 expected
                // and 11 and 12 held early, the arrival of 10 delivers all three in order and
                // leaves 13 expected.
                for (auto next = record.early.find(record.expected); next != record.early.end();
                     next = record.early.find(record.expected)) {
                    record.delivered.push_back(std::move(next->second));
                    record.early.erase(next);
                    ++record.expected;
                }
            }
        } else if (sequenceBefore(record.expected, sequence) &&
                   sequenceBefore(sequence, static_cast<std::uint16_t>(record.expected + kSpxWindow))) {
            // Holds a packet from inside the window until the gap before it closes. try_emplace
            // keeps the first copy when the same number comes twice.
            record.early.try_emplace(sequence, data.begin(), data.end());
        }
        // Duplicates are acknowledged again: the first acknowledgement may have been lost.
        sendSpxAck(record);
    }
    record.notice.set(record.noticeWanted());
}

void IpxTunnel::Impl::spxTimers(IpxClock::time_point now)
{
    // spxFinish erases from m_connections, which would break a loop over the map itself. The
    // copied pointers also keep each record alive until its turn is over.
    std::vector<std::shared_ptr<SpxConnection::Record>> records;
    for (const auto& [id, record] : m_connections) records.push_back(record);
    for (const auto& record : records) {
        if (record->state == SpxState::Connecting) {
            if (now >= record->connectDeadline) {
                spxFinish(*record, SpxState::Failed, IpxStatus::TimedOut);
            } else if (now >= record->nextRequest) {
                sendSpxRequest(*record);
            }
            continue;
        }
        for (auto& outgoing : record->unacknowledged) {
            if (now < outgoing.sentAt + m_config.spxRetransmit) continue;
            // With 3 retries a packet is sent four times in all, and the connection fails one
            // retransmit interval after the last.
            if (outgoing.resends >= m_config.spxRetries) {
                spxFinish(*record, SpxState::Failed, IpxStatus::TimedOut);
                // spxFinish has just cleared the list this loop walks, so it must not go on.
                break;
            }
            ++outgoing.resends;
            outgoing.sentAt = now;
            sendSpxData(*record, outgoing);
        }
    }
}

// Has to cover the same times that spxTimers acts on, or a resend would come late. The result is
// zero or negative when something is already due, and duration::max() when no timer runs.
IpxClock::duration IpxTunnel::Impl::spxNextWait(IpxClock::time_point now) const
{
    IpxClock::time_point next = IpxClock::time_point::max();
    for (const auto& [id, record] : m_connections) {
        if (record->state == SpxState::Connecting) {
            next = std::min({next, record->connectDeadline, record->nextRequest});
        }
        for (const auto& outgoing : record->unacknowledged) {
            next = std::min(next, outgoing.sentAt + m_config.spxRetransmit);
        }
    }
    return next == IpxClock::time_point::max() ? IpxClock::duration::max() : next - now;
}

// ---- Connections -------------------------------------------------------------------------

SpxConnection::SpxConnection() = default;

SpxConnection::SpxConnection(std::shared_ptr<IpxTunnel> tunnel, std::shared_ptr<Record> record)
    : m_tunnel(std::move(tunnel)), m_record(std::move(record))
{
}

SpxConnection::SpxConnection(SpxConnection&& other) noexcept
    : m_tunnel(std::move(other.m_tunnel)), m_record(std::move(other.m_record))
{
}

SpxConnection& SpxConnection::operator=(SpxConnection&& other) noexcept
{
    if (this != &other) {
        // Ends the connection held so far, so that its peer is told and its record leaves the
        // tunnel.
        close();
        m_tunnel = std::move(other.m_tunnel);
        m_record = std::move(other.m_record);
    }
    return *this;
}

SpxConnection::~SpxConnection()
{
    close();
}

IpxStatus SpxConnection::connect(const IpxAddress& to, std::chrono::milliseconds timeout,
                                 std::shared_ptr<IpxTunnel> tunnel)
{
    close();
    IpxStatus status = IpxStatus::Ok;
    if (!tunnel) tunnel = processIpxTunnel(status);
    if (!tunnel) return status;
    auto record = std::make_shared<Record>();
    if (!record->notice.valid()) return IpxStatus::NoFreeSocket;
    {
        IpxTunnel::Impl& impl = tunnel->impl();
        const std::lock_guard lock(impl.mutex());
        status = impl.spxConnect(record, to, timeout);
    }
    if (status != IpxStatus::Ok) return status;
    // Taken over only after success, so a failed connect leaves the object idle. Ok means that the
    // request is under way; waitConnected() or the notice tells how it ends.
    m_tunnel = std::move(tunnel);
    m_record = std::move(record);
    return IpxStatus::Ok;
}

IpxStatus SpxConnection::waitConnected(std::chrono::milliseconds bound)
{
    // Fixed once, so that a notice which leaves the state at Connecting does not extend the wait.
    const IpxClock::time_point deadline = IpxClock::now() + bound;
    for (;;) {
        const SpxState current = state();
        if (current == SpxState::Open) return IpxStatus::Ok;
        if (current != SpxState::Connecting) return m_record ? failure() : IpxStatus::NotOpen;
        // Rounded up: 0.4 ms left becomes a wait of 1 ms, where rounding down would report a
        // timeout too early. A timeout of this wait leaves the attempt itself running.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - IpxClock::now());
        if (left.count() <= 0) return IpxStatus::TimedOut;
        waitNotice(noticeFd(), left);
    }
}

SpxState SpxConnection::state() const
{
    if (!m_record) return SpxState::Idle;
    SpxState current = SpxState::Idle;
    {
        const std::lock_guard lock(m_tunnel->impl().mutex());
        current = m_record->state;
        // Although const, a query marks the state as seen by the owner, and the notice is then set
        // again to match.
        m_record->reportedState = current;
        m_record->notice.set(m_record->noticeWanted());
    }
    m_record->notice.afterRead();
    return current;
}

IpxStatus SpxConnection::failure() const
{
    if (!m_record) return IpxStatus::Ok;
    const std::lock_guard lock(m_tunnel->impl().mutex());
    return m_record->failure;
}

IpxAddress SpxConnection::localAddress() const
{
    // Read without the lock: spxConnect and spxAccept fill in the address before the owner gets
    // the record, and the protocol code above does not change it later.
    return m_record ? m_record->local : IpxAddress{};
}

IpxAddress SpxConnection::remoteAddress() const
{
    return m_record ? m_record->remote : IpxAddress{};
}

int SpxConnection::noticeFd() const
{
    return m_record ? m_record->notice.fd() : -1;
}

bool SpxConnection::watch(NotificationTarget& target, std::uint32_t message)
{
    return m_record && m_record->notice.watch(target, message);
}

void SpxConnection::unwatch()
{
    if (m_record) m_record->notice.unwatch();
}

IpxStatus SpxConnection::send(std::span<const std::uint8_t> data)
{
    if (!m_record) return IpxStatus::NotOpen;
    IpxTunnel::Impl& impl = m_tunnel->impl();
    const std::lock_guard lock(impl.mutex());
    return impl.spxSend(*m_record, data);
}

bool SpxConnection::allAcknowledged() const
{
    if (!m_record) return true;
    const std::lock_guard lock(m_tunnel->impl().mutex());
    return m_record->pending.empty() && m_record->unacknowledged.empty();
}

IpxStatus SpxConnection::receive(std::span<std::uint8_t> buffer, std::size_t& length)
{
    if (!m_record) return IpxStatus::NotOpen;
    IpxStatus status = IpxStatus::NothingWaiting;
    {
        const std::lock_guard lock(m_tunnel->impl().mutex());
        Record& record = *m_record;
        // Stored messages come before the final status, so an owner reads everything that arrived
        // before it learns of the end.
        if (!record.delivered.empty()) {
            const std::vector<std::uint8_t>& message = record.delivered.front();
            length = message.size();
            if (message.size() <= buffer.size()) {
                std::copy(message.begin(), message.end(), buffer.begin());
                status = IpxStatus::Ok;
            } else {
                status = IpxStatus::TooLarge;
            }
            // The message goes even when the buffer was too small: length tells its size, but a
            // second call returns the next message. It is removed after the copy because message
            // refers to it.
            record.delivered.pop_front();
        } else if (record.state == SpxState::Failed || record.state == SpxState::Closed) {
            status = record.failure;
        }
        record.notice.set(record.noticeWanted());
    }
    m_record->notice.afterRead();
    return status;
}

bool SpxConnection::waitReadable(std::chrono::milliseconds bound) const
{
    return waitNotice(noticeFd(), bound);
}

void SpxConnection::close()
{
    if (!m_record) return;
    m_record->notice.unwatch();
    {
        IpxTunnel::Impl& impl = m_tunnel->impl();
        const std::lock_guard lock(impl.mutex());
        impl.spxClose(*m_record);
    }
    // The lock has been released by now. This may be the last reference to the tunnel, and its
    // mutex must not be destroyed while locked.
    m_record.reset();
    m_tunnel.reset();
}

// ---- Listeners ---------------------------------------------------------------------------

IpxStatus SpxListener::listen(std::uint16_t socketNumber, std::shared_ptr<IpxTunnel> tunnel)
{
    return bind(IpxEndpointKind::SpxListener, socketNumber, std::move(tunnel));
}

IpxStatus SpxListener::accept(SpxConnection& connection)
{
    if (!m_endpoint) return IpxStatus::NotOpen;
    std::shared_ptr<SpxConnection::Record> record;
    {
        const std::lock_guard lock(m_tunnel->impl().mutex());
        auto& backlog = m_endpoint->backlog;
        if (!backlog.empty()) {
            record = std::move(backlog.front());
            backlog.pop_front();
        }
        // Stays set while more connections wait, so an owner that accepts one per notice does not
        // miss the others.
        m_endpoint->notice.set(!backlog.empty());
    }
    m_endpoint->notice.afterRead();
    if (!record) return IpxStatus::NothingWaiting;
    // Outside the lock, because the assignment closes whatever connection held before, and close()
    // takes a tunnel's mutex itself.
    connection = SpxConnection(m_tunnel, std::move(record));
    return IpxStatus::Ok;
}

}  // namespace snmp
