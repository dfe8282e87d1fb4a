// The ports of a device in a filter's port set: port p is bit p-1, and only the
// ports 1 to the device's port count (at most 32, the width of the set) count.
//
//   for (int port : portsIn(device.LogPorts, device.PortCount)) ...
//   device.ViewPorts = withPort(device.ViewPorts, 7, false);
#pragma once

#include <vector>

#include "definitions/device_list.h"

namespace vexmon {

inline constexpr int kMostPorts = 32;

// The bits of ports 1 to portCount; none for a count of 0 or less, all 32 from 32 on.
PortSet portMask(int portCount);
// The set with port p (1 to 32) on or off; any other number changes nothing.
PortSet withPort(PortSet set, int port, bool on);
// The device's ports that the set holds, in ascending order.
std::vector<int> portsIn(PortSet set, int portCount);

}  // namespace vexmon
