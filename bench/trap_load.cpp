// Load generator: sends one pre-encoded SNMPv1 trap ("Paper Out" of the sample
// definitions) over loopback UDP at a set rate for a set time, paced against
// the clock so that a slow moment is caught up, not lost.
//
//   vexmon_trap_load --port 10162 --rate 50000 --seconds 10
//
// Prints "sent N" on success. Loopback only: the destination is 127.0.0.1.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "typical_trap.h"

namespace {

using Clock = std::chrono::steady_clock;

// The typical trap's specific number is the INTEGER after its agent address;
// 1 makes it the sample definitions' "Paper Out", so every trap becomes an event.
constexpr std::size_t kSpecificTrapOffset = 38;
constexpr std::uint8_t kPaperOut = 1;
// Datagrams handed to the kernel per call at most.
constexpr std::size_t kBurst = 64;
// Longest pause between sends, so that a high rate stays smooth.
constexpr auto kTick = std::chrono::microseconds(200);

struct Options {
    std::uint16_t port = 0;
    double rate = 0;
    double seconds = 0;
};

[[noreturn]] void usage()
{
    std::fputs("usage: vexmon_trap_load --port N --rate TRAPS_PER_SECOND --seconds S\n", stderr);
    std::exit(2);
}

Options parse(int argc, char* argv[])
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        const double value = std::strtod(argv[i + 1], nullptr);
        if (name == "--port") {
            options.port = static_cast<std::uint16_t>(value);
        } else if (name == "--rate") {
            options.rate = value;
        } else if (name == "--seconds") {
            options.seconds = value;
        } else {
            usage();
        }
    }
    if (argc % 2 == 0 || options.port == 0 || options.rate <= 0 || options.seconds <= 0) usage();
    return options;
}

}  // namespace

int main(int argc, char* argv[])
{
    const Options options = parse(argc, argv);

    std::array<std::uint8_t, sizeof bench::kTypicalTrap> trap{};
    std::memcpy(trap.data(), bench::kTypicalTrap, trap.size());
    trap[kSpecificTrapOffset] = kPaperOut;

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("socket");
        return 1;
    }
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(options.port);
    destination.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&destination), sizeof destination) != 0) {
        std::perror("connect");
        ::close(fd);
        return 1;
    }

    iovec vector{trap.data(), trap.size()};
    std::vector<mmsghdr> messages(kBurst);
    for (mmsghdr& message : messages) {
        message = {};
        message.msg_hdr.msg_iov = &vector;
        message.msg_hdr.msg_iovlen = 1;
    }

    const auto total = static_cast<std::uint64_t>(options.rate * options.seconds);
    std::uint64_t sent = 0;
    std::uint64_t failed = 0;
    const Clock::time_point start = Clock::now();
    while (sent + failed < total) {
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        const auto due = std::min<std::uint64_t>(static_cast<std::uint64_t>(elapsed.count() * options.rate), total);
        if (due <= sent + failed) {
            std::this_thread::sleep_for(kTick);
            continue;
        }
        const auto count = static_cast<unsigned>(std::min<std::uint64_t>(due - sent - failed, kBurst));
        const int done = ::sendmmsg(fd, messages.data(), count, 0);
        if (done > 0) {
            sent += static_cast<std::uint64_t>(done);
        } else {
            // ECONNREFUSED after a port is seen closed, or a full buffer: counted, not retried.
            ++failed;
        }
    }
    const std::chrono::duration<double> took = Clock::now() - start;
    ::close(fd);
    std::printf("sent %llu failed %llu in %.3f s (%.0f traps/s)\n", static_cast<unsigned long long>(sent),
                static_cast<unsigned long long>(failed), took.count(), static_cast<double>(sent) / took.count());
    return 0;
}
