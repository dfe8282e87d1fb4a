/*
 * Converts between port numbers counted from 1 and the bits of a 32-bit set.
 */
#include "definitions/port_set.h"

namespace vexmon {

PortSet portMask(int portCount)
{
    if (portCount <= 0) return 0;
    // Handled apart because shifting a 32-bit value by 32 is undefined; below that, 3 ports give 8
    // - 1 = 7.
    if (portCount >= kMostPorts) return kAllPorts;
    return (PortSet{1} << portCount) - 1;
}

PortSet withPort(PortSet set, int port, bool on)
{
    if (port < 1 || port > kMostPorts) return set;
    const PortSet bit = PortSet{1} << (port - 1);
    return on ? (set | bit) : (set & ~bit);
}

std::vector<int> portsIn(PortSet set, int portCount)
{
    std::vector<int> ports;
    const PortSet held = set & portMask(portCount);
    for (int port = 1; port <= kMostPorts; ++port) {
        if ((held & (PortSet{1} << (port - 1))) != 0) ports.push_back(port);
    }
    return ports;
}

}  // namespace vexmon
