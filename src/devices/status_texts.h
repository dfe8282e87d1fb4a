// The texts a print server's status octets stand for: one text per printer
// port from its two status octets, and the summary of a whole server.
//
//   PortStatusText({2, 3}, PortTextForm::Ip)            // "Ready, Paper out"
//   StatusSummary({{2, 1}, {1, 4}}, "All ports ready")  // "Printer 1: Ready\nPrinter 2: ...General Status: ..."
#pragma once

#include <QString>

#include <cstdint>
#include <span>

namespace vexmon {

// A port's two status octets as the server sends them.
struct PortStatusPair {
    std::uint8_t stateClass = 0;  // 2 selects the first text, anything else the second
    std::uint8_t condition = 0;   // 1 means no condition; 2 to 6 name one; others are unknown
};

// The discovery record writes "state, condition"; the remote-utility records
// write "state: condition" and leave the separator out before an empty condition.
enum class PortTextForm { Ip, RemoteUtility };

// The numbers of the port texts; the words are ours to choose.
enum PortStatusTextId : int {
    kStrPortStateReady = 4516,
    kStrPortStateNotReady = 4517,
    kStrPortConditionOffline = 4519,
    kStrPortConditionUnknown = 4520,
    kStrPortConditionPaperOut = 4587,
    kStrPortConditionPaperJam = 4588,
    kStrPortConditionDoorOpen = 4589,
    kStrPortConditionPrinterError = 4590,
};

QString portStatusString(int id);

// The port's text; with condition 1 the state's text alone.
QString PortStatusText(PortStatusPair pair, PortTextForm form);

// The general status is taken up to its first 80 characters.
inline constexpr int kGeneralStatusLength = 80;

// "Printer i: " and the port's remote-utility text on a line for each port,
// then "General Status: " and the general status.
QString StatusSummary(std::span<const PortStatusPair> ports, const QString& generalStatus);

}  // namespace vexmon
