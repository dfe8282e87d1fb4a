// Inside the IPX tunnel: the bound sockets, the SPX connections and the reader
// thread that sorts packets to them. Everything here is guarded by the
// tunnel's one mutex; the owners' objects (IpxSocket, SpxConnection,
// SpxListener) reach it through their shared tunnel.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "snmp/ipx_socket.h"
#include "snmp/spx_connection.h"
#include "snmp/udp_socket.h"

namespace snmp {

using IpxClock = std::chrono::steady_clock;

// An eventfd readable exactly while its holder has something for its owner.
class IpxNotice {
public:
    IpxNotice();
    int fd() const { return m_fd.get(); }
    bool valid() const { return m_fd.valid(); }
    void set(bool wanted);

    // The owner's watch, touched only on the owner's thread.
    bool watch(NotificationTarget& target, std::uint32_t message);
    void unwatch();
    // After the owner read: lets the target announce the descriptor again.
    void afterRead() const;

private:
    UniqueFd m_fd;
    bool m_signalled = false;
    NotificationTarget* m_target = nullptr;
};

struct IpxPacket {
    IpxAddress sender;
    std::uint8_t packetType = 0;
    std::vector<std::uint8_t> data;
};

// One bound IPX socket number.
class IpxEndpoint {
public:
    using Kind = IpxEndpointKind;
    // Packets or connections held for an owner that does not read.
    static constexpr std::size_t kQueueLimit = 512;
    static constexpr std::size_t kBacklogLimit = 16;

    IpxEndpoint(Kind endpointKind, std::uint16_t socketNumber) : kind(endpointKind), number(socketNumber) {}

    const Kind kind;
    const std::uint16_t number;
    IpxNotice notice;
    std::deque<IpxPacket> queue;                                 // Datagram
    std::deque<std::shared_ptr<SpxConnection::Record>> backlog;  // SpxListener
    bool bound = true;
};

// One SPX connection, from the request to its end.
class SpxConnection::Record {
public:
    struct Outgoing {
        std::uint16_t sequence = 0;
        std::vector<std::uint8_t> data;
        IpxClock::time_point sentAt;
        int resends = 0;
    };

    SpxState state = SpxState::Idle;
    SpxState reportedState = SpxState::Idle;  // as the owner last read it
    IpxStatus failure = IpxStatus::Ok;
    std::uint16_t localId = 0;
    std::uint16_t remoteId = 0;
    IpxAddress local;
    IpxAddress remote;
    std::shared_ptr<IpxSocket::Endpoint> clientEndpoint;  // the connecting side's own socket

    IpxClock::time_point connectDeadline;
    IpxClock::time_point nextRequest;

    std::uint16_t nextSequence = 0;                 // of the next message queued
    std::uint16_t expected = 0;                     // the next sequence number to deliver
    std::deque<std::vector<std::uint8_t>> pending;  // waiting for room in the window
    std::deque<Outgoing> unacknowledged;
    std::map<std::uint16_t, std::vector<std::uint8_t>> early;  // arrived ahead of `expected`
    std::deque<std::vector<std::uint8_t>> delivered;

    IpxNotice notice;

    bool noticeWanted() const { return !delivered.empty() || state != reportedState; }
};

class IpxTunnel::Impl {
public:
    // Packets in flight per connection, and ahead of the next expected one.
    static constexpr std::uint16_t kSpxWindow = 8;
    static constexpr std::size_t kSpxDeliveredLimit = 4096;

    Impl(const IpxTunnelConfig& config, Socket udp);
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl();

    // Starts the reader; false when the wake descriptor cannot be made.
    bool start();

    const IpxTunnelConfig& config() const { return m_config; }
    IpxAddress nodeAddress() const { return m_node; }
    std::uint64_t dropped() const { return m_dropped.load(); }

    std::mutex& mutex() { return m_mutex; }

    // With the mutex held: binds a socket number (0: a free one).
    IpxStatus bind(IpxSocket::Endpoint::Kind kind, std::uint16_t number,
                   std::shared_ptr<IpxSocket::Endpoint>& endpoint);
    // Also refuses the connections a listener had not accepted.
    void unbind(IpxSocket::Endpoint& endpoint);
    // One IPX packet from a socket of this node; the broadcast node goes to the peers.
    IpxStatus sendPacket(std::uint16_t fromSocket, const IpxAddress& to, std::uint8_t packetType,
                         std::span<const std::uint8_t> data);

    // SPX, with the mutex held.
    IpxStatus spxConnect(const std::shared_ptr<SpxConnection::Record>& record, const IpxAddress& to,
                         std::chrono::milliseconds timeout);
    IpxStatus spxSend(SpxConnection::Record& record, std::span<const std::uint8_t> data);
    void spxClose(SpxConnection::Record& record);
    // Ends connections waiting in a listener's backlog as it closes.
    void spxCloseBacklog(IpxSocket::Endpoint& listener);

private:
    struct SpxHeader {
        std::uint8_t control = 0;
        std::uint8_t datastream = 0;
        std::uint16_t sourceId = 0;
        std::uint16_t destinationId = 0;
        std::uint16_t sequence = 0;
        std::uint16_t acknowledge = 0;
        std::uint16_t allocation = 0;
    };

    void run();
    void wake();
    void readDatagrams();
    void handleDatagram(std::span<const std::uint8_t> datagram, const Ipv4Endpoint& sender);
    void handleSpx(const IpxAddress& source, const IpxAddress& destination, std::span<const std::uint8_t> packet);
    void spxAccept(IpxSocket::Endpoint& listener, const IpxAddress& source, std::uint16_t localSocket,
                   const SpxHeader& header);
    void spxDeliver(SpxConnection::Record& record, const SpxHeader& header, std::span<const std::uint8_t> data);
    void spxTimers(IpxClock::time_point now);
    IpxClock::duration spxNextWait(IpxClock::time_point now) const;

    IpxStatus sendSpx(std::uint16_t fromSocket, const IpxAddress& to, const SpxHeader& header,
                      std::span<const std::uint8_t> data = {});
    void sendSpxRequest(SpxConnection::Record& record);
    void sendSpxAck(const SpxConnection::Record& record);
    void sendSpxData(const SpxConnection::Record& record, const SpxConnection::Record::Outgoing& packet);
    void sendSpxEnd(std::uint16_t fromSocket, const IpxAddress& to, std::uint16_t sourceId,
                    std::uint16_t destinationId);
    void spxFlush(SpxConnection::Record& record);
    void spxFinish(SpxConnection::Record& record, SpxState state, IpxStatus failure);
    std::uint16_t spxNewId();
    std::uint16_t spxAllocation(const SpxConnection::Record& record) const;
    int sendToNode(const IpxNode& node, std::span<const std::uint8_t> packet);

    const IpxTunnelConfig m_config;
    const IpxAddress m_node;
    Socket m_udp;
    IpxNotice m_wake;
    std::mutex m_mutex;
    std::map<std::uint16_t, std::shared_ptr<IpxSocket::Endpoint>> m_endpoints;
    std::map<std::uint16_t, std::shared_ptr<SpxConnection::Record>> m_connections;
    std::uint16_t m_nextFreeSocket = IpxSocket::kFirstFreeSocket;
    std::uint16_t m_nextConnectionId = 1;
    std::atomic<std::uint64_t> m_dropped{0};
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
};

}  // namespace snmp
