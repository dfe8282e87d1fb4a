/*
 * Binds IPX socket numbers on a node's tunnel and moves datagrams between the caller and the queue
 * of the bound number. A binding shares ownership of its tunnel and its endpoint. The two pointers
 * are set and cleared together, so a non-null endpoint means there is a tunnel to lock. The
 * tunnel's reader thread fills the queue under the tunnel's mutex, so sending, receiving, binding
 * and unbinding take that mutex too. Until open succeeds, send, broadcast and receive return
 * NotOpen.
 */
#include "snmp/ipx_socket.h"

#include <algorithm>
#include <utility>

#include "snmp/ipx_tunnel_impl.h"

namespace snmp {

IpxBinding::IpxBinding() = default;

IpxBinding::IpxBinding(IpxBinding&& other) noexcept
    : m_tunnel(std::move(other.m_tunnel)), m_endpoint(std::move(other.m_endpoint))
{
}

IpxBinding& IpxBinding::operator=(IpxBinding&& other) noexcept
{
    if (this != &other) {
        // The number held so far must be unbound first, or its endpoint would stay in the old
        // tunnel's table and keep the number in use.
        close();
        m_tunnel = std::move(other.m_tunnel);
        m_endpoint = std::move(other.m_endpoint);
    }
    return *this;
}

IpxBinding::~IpxBinding()
{
    close();
}

IpxStatus IpxBinding::bind(IpxEndpointKind kind, std::uint16_t socketNumber, std::shared_ptr<IpxTunnel> tunnel)
{
    // Giving up the old number first lets the same number be bound again, and means that a failed
    // bind leaves the binding closed.
    close();
    IpxStatus status = IpxStatus::Ok;
    if (!tunnel) tunnel = processIpxTunnel(status);
    if (!tunnel) return status;
    IpxTunnel::Impl& impl = tunnel->impl();
    const std::lock_guard lock(impl.mutex());
    status = impl.bind(kind, socketNumber, m_endpoint);
    // impl.bind sets m_endpoint only when it returns Ok, so the tunnel is kept in just that case.
    if (status == IpxStatus::Ok) m_tunnel = std::move(tunnel);
    return status;
}

void IpxBinding::close()
{
    if (!m_endpoint) return;
    // Stops notices first: the descriptor closes with the endpoint.
    m_endpoint->notice.unwatch();
    {
        const std::lock_guard lock(m_tunnel->impl().mutex());
        m_tunnel->impl().unbind(*m_endpoint);
    }
    m_endpoint.reset();
    // Done outside the lock: if this is the last reference, the tunnel's destructor takes the same
    // mutex and joins the reader.
    m_tunnel.reset();
}

bool IpxBinding::isOpen() const
{
    return m_endpoint != nullptr;
}

IpxAddress IpxBinding::localAddress() const
{
    if (!m_endpoint) return {};
    IpxAddress address = m_tunnel->nodeAddress();
    address.socket = m_endpoint->number;
    return address;
}

int IpxBinding::noticeFd() const
{
    return m_endpoint ? m_endpoint->notice.fd() : -1;
}

bool IpxBinding::watch(NotificationTarget& target, std::uint32_t message)
{
    return m_endpoint && m_endpoint->notice.watch(target, message);
}

void IpxBinding::unwatch()
{
    if (m_endpoint) m_endpoint->notice.unwatch();
}

bool IpxBinding::waitReadable(std::chrono::milliseconds bound) const
{
    return waitNotice(noticeFd(), bound);
}

IpxStatus IpxSocket::open(std::uint16_t socketNumber, std::shared_ptr<IpxTunnel> tunnel)
{
    return bind(IpxEndpointKind::Datagram, socketNumber, std::move(tunnel));
}

IpxStatus IpxSocket::send(const IpxAddress& to, std::span<const std::uint8_t> data, std::uint8_t packetType)
{
    if (!m_endpoint) return IpxStatus::NotOpen;
    IpxTunnel::Impl& impl = m_tunnel->impl();
    const std::lock_guard lock(impl.mutex());
    return impl.sendPacket(m_endpoint->number, to, packetType, data);
}

IpxStatus IpxSocket::broadcast(std::uint16_t socketNumber, std::span<const std::uint8_t> data, std::uint8_t packetType)
{
    // The network stays zero here; sendPacket replaces it with the node's own.
    IpxAddress to;
    to.node = kIpxBroadcastNode;
    to.socket = socketNumber;
    return send(to, data, packetType);
}

IpxStatus IpxSocket::receive(std::span<std::uint8_t> buffer, Received& got)
{
    if (!m_endpoint) return IpxStatus::NotOpen;
    IpxStatus status = IpxStatus::NothingWaiting;
    {
        const std::lock_guard lock(m_tunnel->impl().mutex());
        std::deque<IpxPacket>& queue = m_endpoint->queue;
        if (!queue.empty()) {
            const IpxPacket& packet = queue.front();
            got.length = packet.data.size();
            got.sender = packet.sender;
            got.packetType = packet.packetType;
            if (packet.data.size() <= buffer.size()) {
                std::copy(packet.data.begin(), packet.data.end(), buffer.begin());
                status = IpxStatus::Ok;
            } else {
                status = IpxStatus::TooLarge;
            }
            queue.pop_front();
        }
        // Set under the queue's lock, or a packet queued in between could have its notice cleared.
        m_endpoint->notice.set(!queue.empty());
    }
    m_endpoint->notice.afterRead();
    return status;
}

}  // namespace snmp
