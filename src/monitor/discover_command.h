// `vexmon discover [--target ADDRESS] [--multicast] [--ipx] [--bindery]`: one
// discovery run as the settings say, or the query of one server, printed as
// one tab-separated line per print server found: address, name, product
// number, product type, reply format version (over IPX the general
// information's format), hardware address, serial number, port count and the
// status summary on one line.
//
//   return runDiscover(DiscoverRequest{target, multicast}, stdout);
//
// Over IPX the settings' tunnel ("Access"/"IpxTunnel" and the rest) carries
// the SAP queries to its peers and the remote-utility connections; the
// bindery is read through the NetWare access layer.
#pragma once

#include <QString>

#include <cstdio>

namespace vexmon {

class CIpPNIC;
class CNWPNIC;

struct DiscoverRequest {
    // Only that server is asked: a dotted IPv4 address, or over IPX its
    // network number and node ("NET-NODE").
    QString target;
    bool multicast = false;
    bool ipx = false;      // SAP discovery, whatever the settings say
    bool bindery = false;  // the NetWare bindery, whatever the settings say
};

// 0 when the run took place (also when nothing answered, or when the settings
// turn discovery off: that is said on standard error); 1 when it could not run
// (its message has gone to the error box, standard error when headless).
int runDiscover(const DiscoverRequest& request, std::FILE* out);

// One server's line, without the line end. The summary's lines (line ends
// inside the general status too) are joined by "; "; every other tab or
// control character inside the server's texts becomes a space.
QString discoveredLine(const CIpPNIC& record);
QString discoveredLine(const CNWPNIC& record);

// "NET-NODE" as --target takes it over IPX: up to 8 and 12 hexadecimal digits.
bool isIpxTargetText(const QString& text);

}  // namespace vexmon
