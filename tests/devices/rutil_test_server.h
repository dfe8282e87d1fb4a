// Loopback IPX nodes for the remote-utility tests, and a print server's
// remote-utility side on one of them: it accepts SPX connections on socket
// 0x400B and answers each request with the next reply of its script.
//
//   const std::uint16_t port = freeTunnelPort();
//   snmp::setIpxTunnelConfig(snmp::test::ipxTestConfig(kHostNode, port));
//   RutilTestServer server(kServerNode, port, {reply});
//   connection.Open(server.address(), target);
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "snmp/ipx_socket.h"
#include "snmp/ipx_test_nodes.h"
#include "snmp/spx_connection.h"
#include "snmp/udp_socket.h"

namespace vexmon::test {

using Ipv4 = std::array<std::uint8_t, 4>;

// Addresses no other test of the project uses.
inline constexpr Ipv4 kHostNode{127, 42, 0, 1};
inline constexpr Ipv4 kServerNode{127, 42, 0, 2};
inline constexpr Ipv4 kSilentNode{127, 42, 0, 3};

// A UDP port free on every one of the addresses a moment ago.
inline std::uint16_t freeTunnelPort(const std::vector<Ipv4>& addresses = {kHostNode, kServerNode, kSilentNode})
{
    // The first address picks the port and the others must accept the same one. If one refuses,
    // the sockets of this attempt close and another port is tried; after 20 attempts without
    // success the result is 0.
    for (int tries = 0; tries < 20; ++tries) {
        snmp::Socket probe = snmp::openUdpSocket();
        if (snmp::bindSocket(probe, {addresses.front(), 0}) != 0) continue;
        const std::uint16_t port = snmp::localPort(probe.get());
        // Keeps the sockets bound until the attempt ends. They close on return, so the caller can
        // bind the port itself.
        std::vector<snmp::Socket> held;
        bool freeEverywhere = true;
        for (std::size_t i = 1; i < addresses.size(); ++i) {
            held.push_back(snmp::openUdpSocket());
            freeEverywhere = freeEverywhere && snmp::bindSocket(held.back(), {addresses[i], port}) == 0;
        }
        if (freeEverywhere) return port;
    }
    return 0;
}

// The constructor opens the node and starts one thread, which accepts connections, records
// requests and sends replies. The test's own thread reads requests() and connections() meanwhile,
// so the first is guarded by a mutex and the second is atomic.
class RutilTestServer {
public:
    // A reply of nullopt: the request is taken and never answered.
    using Script = std::vector<std::optional<std::vector<std::uint8_t>>>;

    RutilTestServer(const Ipv4& node, std::uint16_t port, Script script, bool listen = true)
        : m_node(node), m_script(script.begin(), script.end())
    {
        m_tunnel = snmp::test::openIpxTestNode(node, port);
        if (!m_tunnel) return;
        // An early return leaves ready() false and starts no thread. With listen false the node is
        // open and ready() is true, yet nothing accepts connections.
        if (listen && m_listener.listen(snmp::kIpxSocketRutil, m_tunnel) != snmp::IpxStatus::Ok) return;
        m_ready = true;
        if (listen) m_thread = std::thread([this] { serve(); });
    }
    RutilTestServer(const RutilTestServer&) = delete;
    RutilTestServer& operator=(const RutilTestServer&) = delete;
    ~RutilTestServer()
    {
        // The flag has to be set before the join: serve() looks at it once per pass and would
        // otherwise never return.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }

    bool ready() const { return m_ready; }
    snmp::IpxAddress address() const
    {
        return {snmp::test::kTestNetwork, snmp::ipxNodeOfIpv4(m_node), snmp::kIpxSocketRutil};
    }
    std::vector<std::vector<std::uint8_t>> requests() const
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }
    int connections() const { return m_connections; }

private:
    void serve()
    {
        using namespace std::chrono_literals;
        std::vector<snmp::SpxConnection> open;
        while (!m_stop) {
            snmp::SpxConnection accepted;
            // The wait paces the loop. It also delays the look at the open connections and at
            // m_stop while nobody new connects, so it is kept short.
            if (m_listener.waitReadable(10ms) && m_listener.accept(accepted) == snmp::IpxStatus::Ok) {
                ++m_connections;
                open.push_back(std::move(accepted));
            }
            for (snmp::SpxConnection& connection : open) {
                std::array<std::uint8_t, snmp::kSpxMaxData> buffer{};
                std::size_t length = 0;
                while (connection.receive(buffer, length) == snmp::IpxStatus::Ok) answer(connection, buffer, length);
            }
        }
    }

    // All connections draw on one script, in the order their requests are read. With {A, nullopt,
    // B} the first request gets A, the second gets silence, the third gets B, and a fourth is
    // recorded but not answered.
    void answer(snmp::SpxConnection& connection, const std::array<std::uint8_t, snmp::kSpxMaxData>& buffer,
                std::size_t length)
    {
        std::optional<std::vector<std::uint8_t>> reply;
        {
            // The request is recorded before the reply goes out, so a test that has the reply
            // finds its request in requests(). The lock is released before send().
            const std::lock_guard lock(m_mutex);
            m_requests.emplace_back(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
            if (m_script.empty()) return;
            reply = m_script.front();
            m_script.pop_front();
        }
        if (reply) connection.send(*reply);
    }

    Ipv4 m_node;
    std::shared_ptr<snmp::IpxTunnel> m_tunnel;
    snmp::SpxListener m_listener;
    std::deque<std::optional<std::vector<std::uint8_t>>> m_script;
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::uint8_t>> m_requests;
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stop{false};
    // Written only in the constructor, before the thread starts, so it needs no atomic.
    bool m_ready = false;
    std::thread m_thread;
};

}  // namespace vexmon::test
