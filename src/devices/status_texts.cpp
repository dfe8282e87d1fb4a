/*
 * Puts port states into words, for one port or as a summary of a whole server. StatusSummary calls
 * PortStatusText for each port, which joins a state text and a condition text, both looked up by
 * identifier in portStatusString.
 */
#include "devices/status_texts.h"

namespace vexmon {

QString portStatusString(int id)
{
    switch (id) {
    case kStrPortStateReady: return QStringLiteral("Ready");
    case kStrPortStateNotReady: return QStringLiteral("Not ready");
    case kStrPortConditionOffline: return QStringLiteral("Off line");
    case kStrPortConditionUnknown: return QStringLiteral("Unknown condition");
    case kStrPortConditionPaperOut: return QStringLiteral("Paper out");
    case kStrPortConditionPaperJam: return QStringLiteral("Paper jam");
    case kStrPortConditionDoorOpen: return QStringLiteral("Door open");
    case kStrPortConditionPrinterError: return QStringLiteral("Printer error");
    default: return {};
    }
}

namespace {

constexpr std::uint8_t kStateClassReady = 2;
constexpr std::uint8_t kConditionNone = 1;

// The condition's text; empty for condition 1.
QString conditionText(std::uint8_t condition)
{
    switch (condition) {
    case kConditionNone: return {};
    case 2: return portStatusString(kStrPortConditionOffline);
    case 3: return portStatusString(kStrPortConditionPaperOut);
    case 4: return portStatusString(kStrPortConditionPaperJam);
    case 5: return portStatusString(kStrPortConditionDoorOpen);
    case 6: return portStatusString(kStrPortConditionPrinterError);
    // Takes in 0 and everything above 6, such as the 15 that rutilPortStatus gives for a state it
    // does not know.
    default: return portStatusString(kStrPortConditionUnknown);
    }
}

}  // namespace

QString PortStatusText(PortStatusPair pair, PortTextForm form)
{
    // State classes other than 2, including 0, read as not ready.
    QString text = portStatusString(pair.stateClass == kStateClassReady ? kStrPortStateReady : kStrPortStateNotReady);
    if (pair.condition == kConditionNone) return text;
    const QString condition = conditionText(pair.condition);
    // The forms differ in the separator: class 2 with condition 3 is "Ready, Paper out" for Ip and
    // "Ready: Paper out" for the remote utility.
    if (form == PortTextForm::Ip) return text + QStringLiteral(", ") + condition;
    if (!condition.isEmpty()) text += QStringLiteral(": ") + condition;
    return text;
}

QString StatusSummary(std::span<const PortStatusPair> ports, const QString& generalStatus)
{
    QString summary;
    // Printers are numbered by their place in the span, from 1. Each port line ends in a line
    // break and the general status line does not, so an empty span gives that single line.
    int number = 1;
    for (const PortStatusPair& pair : ports) {
        summary += QStringLiteral("Printer %1: ").arg(number++) + PortStatusText(pair, PortTextForm::RemoteUtility) +
                   QLatin1Char('\n');
    }
    return summary + QStringLiteral("General Status: ") + generalStatus.left(kGeneralStatusLength);
}

}  // namespace vexmon
