// vexmon-sim: print servers without hardware. Runs virtual print servers on
// loopback addresses that answer the discovery protocol (and the query of a
// single server), and sends the print-server traps of the sample trapdef.ini
// to a monitor. Options make servers answer late, twice, cut short, garbled or
// in spite of the silence list, so tests reach the cases real networks rarely
// show. With --ipx each server is also a node of the IPX tunnel (the engine's
// IPX layer): it answers SNMP GET on IPX socket 0x900F, SAP queries on 0x0452
// and the remote utility over SPX on 0x400B, and can send its traps to a
// monitor's node. Standard C++ and POSIX only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "discovery_replies.h"
#include "ipx_side.h"
#include "sim_agent.h"
#include "sim_options.h"
#include "snmp/unique_fd.h"

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// Written by the signal handler and read by the loop in run; volatile sig_atomic_t is a type that
// a handler may portably write.
volatile std::sig_atomic_t g_stop = 0;

extern "C" void onSignal(int)
{
    g_stop = 1;
}

// Binds a non-blocking datagram socket. On failure it fills error and returns a descriptor that is
// not valid, which is what callers test. Non-blocking matters to receive, which reads until
// nothing is left and would otherwise hang on the last call.
snmp::UniqueFd udpSocket(in_addr local, int port, std::string& error)
{
    snmp::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        error = std::string("socket: ") + std::strerror(errno);
        return fd;
    }
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr = local;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
        error = "bind " + dotted(local) + ":" + std::to_string(port) + ": " + std::strerror(errno);
        fd.reset();
    }
    return fd;
}

// Needed for --port 0, where the system picks the port at bind and only the socket can tell which
// one it was.
int boundPort(int fd)
{
    sockaddr_in at{};
    socklen_t length = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    return ntohs(at.sin_port);
}

// A datagram waiting for its time. It holds its own octets, but the socket is a borrowed
// descriptor that stays open as long as the Simulator's m_sockets.
struct Pending {
    int socket;
    sockaddr_in to;
    Bytes octets;
};

// One thread does everything: open binds the sockets and fills the server list, then run waits in
// poll, reads requests and sends what is due. Answers are not sent where a request is read; they
// go through m_pending, so late and prompt ones take the same path. open must have succeeded
// before run, which uses the sockets and takes numbers modulo the count of servers.
class Simulator {
public:
    explicit Simulator(Options options) : m_options(std::move(options)) {}
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool open(std::string& error)
    {
        m_segment = udpSocket(m_options.segment, m_options.port, error);
        if (!m_segment.valid()) return false;
        // The segment is bound first because its port may have been picked by the system; each
        // server then binds that same port at its own address, so that one discovery port reaches
        // them all.
        const int port = boundPort(m_segment.get());
        if (m_options.group) {
            ip_mreq membership{};
            membership.imr_multiaddr = *m_options.group;
            membership.imr_interface = address("", "127.0.0.1");
            if (::setsockopt(m_segment.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0) {
                error = std::string("joining the multicast group: ") + std::strerror(errno);
                return false;
            }
        }
        // A wrong server number in one of these lists ends the program here as a usage error, not
        // in parseOptions.
        const auto in = [&](const std::string& option, const std::string& list) {
            return chosen(option, list, m_options.servers);
        };
        const auto late = in("--late", m_options.late), twice = in("--twice", m_options.twice),
                   cut = in("--short", m_options.cut), garbled = in("--garbled", m_options.garbled),
                   ignore = in("--ignore-silence", m_options.ignoreSilence),
                   rutilError = in("--rutil-error", m_options.rutilError),
                   unknownModel = in("--unknown-model", m_options.unknownModel),
                   rprinter = in("--rprinter", m_options.rprinter);
        for (int n = 1; n <= m_options.servers; ++n) {
            Server server;
            server.number = n;
            server.address.s_addr = htonl(ntohl(m_options.first.s_addr) + static_cast<std::uint32_t>(n - 1));
            // The last two octets carry the server number, so each server has its own address:
            // server 3 ends in 00 03.
            const std::uint8_t mac[6] = {
                0x02, 0x00, 0x5E, 0x10, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
            std::copy(std::begin(mac), std::end(mac), server.mac);
            // The lists are dealt out in turn and start again at their end: with formats 1,2,3
            // server 4 gets (4 - 1) % 3 = 0, format 1 again.
            server.version = m_options.versions[static_cast<std::size_t>(n - 1) % m_options.versions.size()];
            server.vendor = m_options.vendors[static_cast<std::size_t>(n - 1) % m_options.vendors.size()];
            server.late = late.count(n) != 0;
            server.twice = twice.count(n) != 0;
            server.cut = cut.count(n) != 0;
            server.garbled = garbled.count(n) != 0;
            server.ignoreSilence = ignore.count(n) != 0;
            server.rutilFormat =
                m_options.rutilFormats[static_cast<std::size_t>(n - 1) % m_options.rutilFormats.size()];
            server.rutilError = rutilError.count(n) != 0;
            server.unknownModel = unknownModel.count(n) != 0;
            server.rprinter = rprinter.count(n) != 0;
            m_sockets.push_back(udpSocket(server.address, port, error));
            if (!m_sockets.back().valid()) return false;
            // Server keeps only the number of the descriptor; m_sockets owns it and closes it.
            server.socket = m_sockets.back().get();
            m_servers.push_back(server);
        }
        // Every socket is bound before the ready line.
        if (m_options.ipx.on && (!openIpxNodes(error) || !m_ipx.open(m_servers, m_ipxNodes, m_options, error)))
            return false;
        std::printf("vexmon-sim: %d print servers at %s-%s, discovery port %d\n", m_options.servers,
                    dotted(m_servers.front().address).c_str(), dotted(m_servers.back().address).c_str(), port);
        if (m_options.ipx.on) {
            std::printf("vexmon-sim: IPX nodes %s to %s, tunnel port %d\n",
                        snmp::ipxText(m_ipxNodes.front().tunnel->nodeAddress()).c_str(),
                        snmp::ipxText(m_ipxNodes.back().tunnel->nodeAddress()).c_str(), m_options.ipx.port);
        }
        // Output to a pipe is buffered in full, so without the flush a script waiting for the
        // ready line would not see it while the simulator runs.
        std::fflush(stdout);
        return true;
    }

    void run()
    {
        const auto started = Clock::now();
        auto nextTrap = started;
        long trapsSent = 0;
        // A rate of 2 gives half a second. parseOptions has made sure that the rate is above 0.
        const auto trapInterval =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / m_options.trapRate));
        while (g_stop == 0) {
            const auto now = Clock::now();
            // The map is ordered by due time, so the first entry is the earliest and the loop can
            // stop at one still to come. Entries with equal times keep the order in which they
            // were added.
            while (!m_pending.empty() && m_pending.begin()->first <= now) {
                send(m_pending.begin()->second);
                m_pending.erase(m_pending.begin());
            }
            // A negative count, the default, means no end; a count of 0 sends none.
            const bool trapping = (m_options.trapTo || m_options.ipx.trapTo) &&
                                  (m_options.trapCount < 0 || trapsSent < m_options.trapCount);
            // Hundredths of a second, the unit of SNMP TimeTicks: 2.5 seconds after the start give
            // 250.
            const auto uptime = static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count() / 10);
            if (trapping && nextTrap <= now) {
                // Traps go round the servers: with three of them the indexes run 0, 1, 2, 0.
                // m_ipxNodes has the same order, so one index finds a server and its node.
                const std::size_t index = static_cast<std::size_t>(trapsSent) % m_servers.size();
                const Server& from = m_servers[index];
                const Bytes trap = buildTrap(from, trapsSent, uptime);
                // The IPX target wins when both are given. In the other branch trapTo must be set,
                // since trapping needs at least one of the two.
                if (m_options.ipx.trapTo) {
                    sendIpxTrap(m_ipxNodes[index], *m_options.ipx.trapTo, trap, m_options.verbose);
                } else {
                    send({from.socket, *m_options.trapTo, trap});
                }
                ++trapsSent;
                // Counted on from the planned time, not from now, so a delay does not lower the
                // average rate: overdue traps follow one another until the schedule is caught up.
                // The continue returns to the top each time, so due answers and a stop signal are
                // still seen between them.
                nextTrap += trapInterval;
                continue;
            }
            // One second at most, so a signal that arrives after g_stop was tested but before poll
            // starts is still noticed soon.
            auto wake = now + std::chrono::seconds(1);
            if (!m_pending.empty()) wake = std::min(wake, m_pending.begin()->first);
            if (trapping) wake = std::min(wake, nextTrap);
            // Rounded down, so the wait does not run past the due time. With less than a
            // millisecond left, poll gets 0 and the loop turns until the moment comes.
            const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
            // The order fixes the indexes used below: the segment at 0, the servers from 1, then
            // the nodes, and last what m_ipx adds. With 3 servers these are 1 to 3 and 4 to 6. A
            // new descriptor put in between would shift them.
            std::vector<pollfd> fds{{m_segment.get(), POLLIN, 0}};
            for (const Server& server : m_servers) fds.push_back({server.socket, POLLIN, 0});
            for (const IpxNode& node : m_ipxNodes) fds.push_back({node.agent.noticeFd(), POLLIN, 0});
            m_ipx.addPollFds(fds);
            // Zero is a timeout, and a negative result can be a signal that broke the wait; both
            // go back to the top, where g_stop and the due times are looked at again.
            if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(waitMs, 0))) <= 0) continue;
            m_ipx.service();
            if ((fds[0].revents & POLLIN) != 0) receive(m_segment.get(), nullptr);
            for (std::size_t i = 0; i < m_servers.size(); ++i) {
                if ((fds[i + 1].revents & POLLIN) != 0) receive(m_servers[i].socket, &m_servers[i]);
            }
            for (std::size_t i = 0; i < m_ipxNodes.size(); ++i) {
                if ((fds[1 + m_servers.size() + i].revents & POLLIN) != 0)
                    answerIpxGets(m_servers[i], m_ipxNodes[i], m_options, uptime);
            }
        }
    }

private:
    // Every server becomes a node of the tunnel at its own address.
    bool openIpxNodes(std::string& error)
    {
        m_ipxNodes.resize(m_servers.size());
        for (std::size_t i = 0; i < m_servers.size(); ++i) {
            if (!openIpxNode(m_servers[i], m_options.ipx, m_ipxNodes[i], error)) return false;
        }
        return true;
    }

    // A request at the segment reaches every server; one at a server's own
    // address only that server.
    void receive(int fd, const Server* only)
    {
        std::uint8_t request[1024];
        // Reads all that has arrived, until recvfrom fails because the queue is empty. length is
        // set anew each round, as recvfrom overwrites it.
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t got = ::recvfrom(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (got < 0) return;
            const auto size = static_cast<std::size_t>(got);
            // Six octets is the least that lets the signature, the fourth octet and the two-octet
            // count be read. Anything else is dropped without an answer, and the loop goes on to
            // the next datagram.
            if (size < 6 || std::memcmp(request, kRequestSignature, 3) != 0 || request[3] != 0x01) continue;
            // Answers go to loopback askers only, whatever the segment hears.
            if (!isLoopback(from.sin_addr)) continue;
            if (m_options.verbose)
                std::fprintf(stderr, "vexmon-sim: request from %s:%d naming %u servers\n",
                             dotted(from.sin_addr).c_str(), ntohs(from.sin_port),
                             request[4] | (unsigned{request[5]} << 8));
            for (const Server& server : m_servers) {
                // Compares addresses, not contents: only points into m_servers, which does not
                // change once open is done.
                if (only != nullptr && only != &server) continue;
                if (!server.ignoreSilence && silenced(server, request, size)) continue;
                answer(server, from);
            }
        }
    }

    void answer(const Server& server, const sockaddr_in& to)
    {
        const Bytes reply = buildReply(server, m_options);
        // A server that is not late is due at once, and the next round of run sends its answer. A
        // late one waits in the map without holding up the others.
        const auto when = Clock::now() + std::chrono::milliseconds(server.late ? m_options.delayMs : 0);
        // Both copies of a double answer have the same due time and leave one after the other.
        // They go out from the server's own socket, so the asker sees that server's address as the
        // sender even when the request came in at the segment.
        for (int copy = 0; copy < (server.twice ? 2 : 1); ++copy)
            m_pending.emplace(when, Pending{server.socket, to, reply});
    }

    void send(const Pending& pending)
    {
        // Not tried again when it fails; the error is told only with --verbose, and the simulator
        // runs on.
        const ssize_t sent = ::sendto(pending.socket, pending.octets.data(), pending.octets.size(), 0,
                                      reinterpret_cast<const sockaddr*>(&pending.to), sizeof pending.to);
        if (m_options.verbose)
            std::fprintf(stderr, "vexmon-sim: %zu octets to %s:%d%s\n", pending.octets.size(),
                         dotted(pending.to.sin_addr).c_str(), ntohs(pending.to.sin_port),
                         sent < 0 ? (std::string(": ") + std::strerror(errno)).c_str() : "");
    }

    Options m_options;
    snmp::UniqueFd m_segment;
    std::vector<snmp::UniqueFd> m_sockets;  // the servers' own, in their order
    std::vector<Server> m_servers;
    std::vector<IpxNode> m_ipxNodes;  // with --ipx, one per server in the same order
    std::multimap<Clock::time_point, Pending> m_pending;
    IpxSide m_ipx;
};

}  // namespace
}  // namespace sim

int main(int argc, char* argv[])
{
    const sim::Options options = sim::parseOptions(argc, argv);
    struct sigaction action {};
    action.sa_handler = sim::onSignal;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // The handlers are in place before the sockets open, so a signal during open is not lost: run
    // then finds g_stop set and returns at once.
    sim::Simulator simulator(options);
    std::string error;
    if (!simulator.open(error)) {
        std::fprintf(stderr, "vexmon-sim: %s\n", error.c_str());
        return sim::kExitFailure;
    }
    simulator.run();
    return 0;
}
