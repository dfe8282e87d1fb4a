// Load generator: sends one pre-encoded SNMPv1 trap ("Paper Out" of the sample
// definitions) over loopback UDP at a set rate for a set time, paced against
// the clock so that a slow moment is caught up, not lost.
//
//   vexmon_trap_load --port 10162 --rate 50000 --seconds 10 [--snmp-version 3] [--specific N]
//   vexmon_trap_load --write-v3-users FILE
//
// Version 3 sends the same event as an SNMPv3 authPriv trap (SHA-256, AES-128);
// --write-v3-users writes the users file its receiver needs (mode 600) and exits.
// --specific gives the v1 trap another specific number (1 to 127): 12, which the
// sample definitions do not define, makes every trap an unknown one.
//
// Prints "sent N" on success. Loopback only: the destination is 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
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
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "typical_trap.h"
#include "v3_trap.h"

namespace {

using Clock = std::chrono::steady_clock;

// The typical trap's specific number is the INTEGER after its agent address (one
// octet); 1 makes it the sample definitions' "Paper Out", so every trap becomes an event.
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
    bool v3 = false;
    std::uint8_t specific = kPaperOut;
};

[[noreturn]] void usage()
{
    std::fputs("usage: vexmon_trap_load --port N --rate TRAPS_PER_SECOND --seconds S [--snmp-version 1|3] "
               "[--specific 1-127]\n"
               "       vexmon_trap_load --write-v3-users FILE\n",
               stderr);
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
        } else if (name == "--snmp-version" && (value == 1 || value == 3)) {
            options.v3 = value == 3;
        } else if (name == "--specific" && value >= 1 && value <= 127) {
            options.specific = static_cast<std::uint8_t>(value);
        } else {
            usage();
        }
    }
    if (argc % 2 == 0 || options.port == 0 || options.rate <= 0 || options.seconds <= 0) usage();
    return options;
}

// The users file the monitor reads for the SNMPv3 load: owner-only, as it demands.
int writeV3Users(const char* path)
{
    const std::string text = bench::usersFileText();
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    if (!written) std::perror(path);
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::string_view(argv[1]) == "--write-v3-users") return writeV3Users(argv[2]);
    const Options options = parse(argc, argv);

    // Room for the v3 trap; the v1 trap is the first 146 octets.
    static smiBYTE trap[SNMP_MAX_MESSAGE];
    std::size_t trapLength = sizeof bench::kTypicalTrap;
    if (!options.v3) {
        std::memcpy(trap, bench::kTypicalTrap, trapLength);
        trap[kSpecificTrapOffset] = options.specific;
    } else {
        const smiOCTETS v3 = bench::makeV3Trap(trap);
        if (v3.len == 0) {
            std::fputs("vexmon_trap_load: the SNMPv3 trap could not be made\n", stderr);
            return 1;
        }
        // The engine may have encoded into a part of the buffer other than its start.
        std::memmove(trap, v3.ptr, v3.len);
        trapLength = v3.len;
    }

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

    iovec vector{trap, trapLength};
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
