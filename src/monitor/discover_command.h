// `vexmon discover [--target ADDRESS] [--multicast]`: one discovery run as the
// settings say, or the query of one server, printed as one tab-separated line
// per print server found: address, name, product number, product type, reply
// format version, hardware address, serial number, port count and the status
// summary on one line.
//
//   return runDiscover(DiscoverRequest{target, multicast}, stdout);
#pragma once

#include <QString>

#include <cstdio>

namespace vexmon {

class CIpPNIC;

struct DiscoverRequest {
    QString target;  // a dotted IPv4 address: only that server is asked
    bool multicast = false;
};

// 0 when the run took place (also when nothing answered, or when the settings
// turn discovery off: that is said on standard error); 1 when it could not run
// (its message has gone to the error box, standard error when headless).
int runDiscover(const DiscoverRequest& request, std::FILE* out);

// One server's line, without the line end. The summary's lines (line ends
// inside the general status too) are joined by "; "; every other tab or
// control character inside the server's texts becomes a space.
QString discoveredLine(const CIpPNIC& record);

}  // namespace vexmon
