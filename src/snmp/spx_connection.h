// A minimal SPX on the IPX tunnel: a connection is requested and acknowledged,
// data travels as sequenced packets that the peer acknowledges and the sender
// sends again until it does, and either side ends it with a hard close.
//
//   snmp::SpxConnection connection;
//   connection.connect(server);                  // server.socket: e.g. kIpxSocketRutil
//   connection.watch(window, kSpxMessage);       // completion notice, then one per message
//   ...on the notice...
//   if (connection.state() == snmp::SpxState::Open) connection.send(request);
//   ...on a notice...
//   std::size_t length = 0;
//   if (connection.receive(buffer, length) == snmp::IpxStatus::Ok) ...buffer.first(length)...
//   connection.close();
//
//   snmp::SpxListener listener;                  // the serving side
//   listener.listen(snmp::kIpxSocketRutil);
//   snmp::SpxConnection accepted;
//   if (listener.accept(accepted) == snmp::IpxStatus::Ok) ...
//
// A connection counts as open only once the peer has acknowledged the request;
// a request to a node without a listener on that socket is refused, one that
// no one answers times out. Messages keep their boundaries and arrive once and
// in order; when a packet is not acknowledged after the tunnel's retries the
// connection fails (TimedOut) and sends nothing more. A packet for a
// connection that no longer exists is answered with the end of the connection.
//
// The notice descriptor is readable while the owner has something to learn: a
// message waiting, or a state it has not yet read through state().
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "snmp/ipx_address.h"
#include "snmp/ipx_socket.h"
#include "snmp/notification_target.h"

namespace snmp {

inline constexpr std::size_t kSpxHeaderSize = 12;  // after the IPX header
inline constexpr std::size_t kSpxMaxData = kIpxMaxData - kSpxHeaderSize;

enum class SpxState {
    Idle,        // never connected, or handed on
    Connecting,  // request sent, no acknowledgement yet
    Open,
    Closed,  // closed by this side or the peer
    Failed,  // refused or timed out; failure() tells which
};

class SpxConnection {
public:
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{5000};

    SpxConnection();
    SpxConnection(SpxConnection&& other) noexcept;
    SpxConnection& operator=(SpxConnection&& other) noexcept;
    SpxConnection(const SpxConnection&) = delete;
    SpxConnection& operator=(const SpxConnection&) = delete;
    // A hard close of a connection still open.
    ~SpxConnection();

    // Sends the connection request from a free socket of the tunnel (null: the
    // process's) and returns at once; the completion notice follows. Ok when
    // the request went out.
    IpxStatus connect(const IpxAddress& to, std::chrono::milliseconds timeout = kDefaultConnectTimeout,
                      std::shared_ptr<IpxTunnel> tunnel = nullptr);
    // Waits up to `bound` for the connect to complete: Ok when open, else
    // Refused, TimedOut or Closed (TimedOut also when `bound` passed first).
    IpxStatus waitConnected(std::chrono::milliseconds bound);

    // Reading the state counts as reading its notice.
    SpxState state() const;
    // Why the connection is Failed or Closed (Refused, TimedOut, Closed); Ok otherwise.
    IpxStatus failure() const;
    IpxAddress localAddress() const;
    IpxAddress remoteAddress() const;

    int noticeFd() const;
    bool watch(NotificationTarget& target, std::uint32_t message);
    void unwatch();

    // Queues one message (at most kSpxMaxData octets) to be sent in sequence.
    // NotOpen before the connection is open; the failure once it has failed.
    IpxStatus send(std::span<const std::uint8_t> data);
    // True when everything sent has been acknowledged.
    bool allAcknowledged() const;
    // The next message in order, without waiting: Ok, NothingWaiting, TooLarge
    // (the message is dropped; length tells its size), or, with nothing left to
    // read, the reason the connection ended.
    IpxStatus receive(std::span<std::uint8_t> buffer, std::size_t& length);
    bool waitReadable(std::chrono::milliseconds bound) const;

    // Hard close: the peer is told once, without waiting for an answer; what was
    // not yet acknowledged is dropped.
    void close();

    class Record;
    // For the listener: takes over an accepted connection.
    explicit SpxConnection(std::shared_ptr<IpxTunnel> tunnel, std::shared_ptr<Record> record);

private:
    std::shared_ptr<IpxTunnel> m_tunnel;
    std::shared_ptr<Record> m_record;
};

// Accepts SPX connections on one IPX socket number of a node.
class SpxListener : private IpxBinding {
public:
    IpxStatus listen(std::uint16_t socketNumber, std::shared_ptr<IpxTunnel> tunnel = nullptr);
    using IpxBinding::close;
    using IpxBinding::isOpen;
    using IpxBinding::localAddress;
    // A notice while an acknowledged connection waits to be accepted.
    using IpxBinding::noticeFd;
    using IpxBinding::unwatch;
    using IpxBinding::waitReadable;
    using IpxBinding::watch;
    // The oldest connection not yet accepted: Ok or NothingWaiting.
    IpxStatus accept(SpxConnection& connection);
};

}  // namespace snmp
