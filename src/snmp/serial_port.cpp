#include "snmp/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "snmp/udp_socket.h"

namespace snmp::detail {
namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline)
{
    // Rounded up, so that a wait never ends before its deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the port to become ready for events; false on a time-out or failure
// (failed then tells which).
bool waitFor(int port, short events, int timeoutMs, bool& failed)
{
    pollfd watch{port, events, 0};
    const int ready = retryOnEintr([&] { return ::poll(&watch, 1, timeoutMs); });
    failed = ready < 0 || (ready > 0 && (watch.revents & (POLLERR | POLLNVAL)) != 0);
    return ready > 0 && !failed;
}

SerialPorts*& currentPorts()
{
    static SerialPorts* ports = nullptr;
    return ports;
}

SerialTimings& currentTimings()
{
    static SerialTimings timings;
    return timings;
}

}  // namespace

int PosixSerialPorts::open(const char* path)
{
    // Non-blocking, so that a device waiting for a carrier cannot hold the open;
    // every read and write below waits through poll() instead.
    Socket port(::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!port.valid()) return -1;
    struct stat status {};
    if (::fstat(port.get(), &status) != 0 || !S_ISCHR(status.st_mode) || ::isatty(port.get()) == 0) return -1;
    // Not shared: a second opener, of this program or another, is refused.
    if (::flock(port.get(), LOCK_EX | LOCK_NB) != 0) return -1;
    ::ioctl(port.get(), TIOCEXCL);
    return port.release();
}

bool PosixSerialPorts::configure(int port)
{
    termios line{};
    if (::tcgetattr(port, &line) != 0) return false;
    ::cfmakeraw(&line);
    ::cfsetispeed(&line, B57600);
    ::cfsetospeed(&line, B57600);
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | HUPCL);
    line.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (::tcsetattr(port, TCSANOW, &line) != 0) return false;
    // DTR stays low, as the device expects; a line without modem control has none to lower.
    const int dtr = TIOCM_DTR;
    ::ioctl(port, TIOCMBIC, &dtr);
    return true;
}

bool PosixSerialPorts::setBreak(int port, bool on)
{
    return ::ioctl(port, on ? TIOCSBRK : TIOCCBRK) == 0;
}

bool PosixSerialPorts::breaksReceived(int port, std::uint32_t& count)
{
    serial_icounter_struct counters{};
    if (::ioctl(port, TIOCGICOUNT, &counters) != 0) return false;
    count = static_cast<std::uint32_t>(counters.brk);
    return true;
}

bool PosixSerialPorts::discardInput(int port)
{
    return ::tcflush(port, TCIFLUSH) == 0;
}

std::ptrdiff_t PosixSerialPorts::read(int port, std::uint8_t* buffer, std::size_t size, const SerialTimings& timings)
{
    const Clock::time_point total =
        Clock::now() +
        std::chrono::milliseconds(timings.readTotalMs + timings.readPerOctetMs * static_cast<std::int64_t>(size));
    std::size_t got = 0;
    while (got < size) {
        // The interval limit runs from the last octet, once one has come.
        const int wait =
            got == 0 ? millisecondsUntil(total) : std::min(millisecondsUntil(total), timings.readIntervalMs);
        bool failed = false;
        if (!waitFor(port, POLLIN, wait, failed)) {
            if (failed) return -1;
            break;
        }
        const ssize_t n = retryOnEintr([&] { return ::read(port, buffer + got, size - got); });
        if (n < 0 && errno != EAGAIN) return -1;
        if (n == 0) return -1;  // the other end hung up
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t PosixSerialPorts::write(int port, const std::uint8_t* data, std::size_t size,
                                       const SerialTimings& timings)
{
    const Clock::time_point total =
        Clock::now() +
        std::chrono::milliseconds(timings.writeTotalMs + timings.writePerOctetMs * static_cast<std::int64_t>(size));
    std::size_t put = 0;
    while (put < size) {
        bool failed = false;
        if (!waitFor(port, POLLOUT, millisecondsUntil(total), failed)) {
            if (failed) return -1;
            break;
        }
        const ssize_t n = retryOnEintr([&] { return ::write(port, data + put, size - put); });
        if (n < 0 && errno != EAGAIN) return -1;
        if (n > 0) put += static_cast<std::size_t>(n);
    }
    return static_cast<std::ptrdiff_t>(put);
}

bool PosixSerialPorts::close(int port)
{
    return ::close(port) == 0;
}

void PosixSerialPorts::sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

SerialPorts& serialPorts()
{
    static PosixSerialPorts system;
    SerialPorts* chosen = currentPorts();
    return chosen != nullptr ? *chosen : system;
}

void setSerialPorts(SerialPorts* ports)
{
    currentPorts() = ports;
}

const SerialTimings& serialTimings()
{
    return currentTimings();
}

void setSerialTimings(const SerialTimings& timings)
{
    currentTimings() = timings;
}

}  // namespace snmp::detail
