// The retry of a system call that a signal interrupted, for every descriptor
// the program reads or writes (sockets, serial ports, log files).
//
//   const ssize_t n = snmp::retryOnEintr([&] { return ::read(fd, buffer, size); });
#pragma once

#include <cerrno>

namespace snmp {

template <typename Call>
auto retryOnEintr(Call call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

}  // namespace snmp
