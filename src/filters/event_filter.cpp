#include "filters/event_filter.h"

#include "definitions/trapdef.h"
#include "events/trap.h"

namespace vexmon {
namespace {

constexpr qint64 kSecondsPerDay = 86400;

// Wall-clock seconds of a local time. The stored filter times carry no
// milliseconds, so an event 500 ms past the end time still counts as "at" it.
qint64 wallClockSeconds(const QDateTime& time)
{
    return time.date().toJulianDay() * kSecondsPerDay + time.time().msecsSinceStartOfDay() / 1000;
}

// Both bounds are inclusive: only a time strictly outside a bound in use fails.
// An invalid bound time bounds nothing (its day number would overflow).
bool insideTimeWindow(const CConfig::TimeWindow& window, const QDateTime& time)
{
    const qint64 t = wallClockSeconds(time);
    if (window.FirstEvent == 0 && window.StartTime.isValid() && t < wallClockSeconds(window.StartTime)) {
        return false;
    }
    return !(window.LastEvent == 0 && window.EndTime.isValid() && t > wallClockSeconds(window.EndTime));
}

// The device criterion.
bool passesDeviceSelection(const CConfig& config, FilterKind kind, const CTrap& event)
{
    switch (selectionMethodOf(config, kind)) {
    case SelectionMethod::CommunityNames:
        return communityNamesOf(config, kind).names.contains(event.community, Qt::CaseSensitive);
    case SelectionMethod::DeviceAddress:
        return (config.Devices.*filterMembers(kind).isSelected)(event.address, event.portSet);
    case SelectionMethod::NoFiltering: break;
    }
    return true;
}

// A network event without a definition cannot be built by the receiver; should one
// arrive anyway it is selected by no filter rather than dereferenced.
bool definitionFlag(const CTrap& event, qint32 CTrapDef::*flag)
{
    return event.definition != nullptr && event.definition->*flag != 0;
}

}  // namespace

SelectionMethod selectionMethodFromValue(int value)
{
    switch (value) {
    case static_cast<int>(SelectionMethod::CommunityNames): return SelectionMethod::CommunityNames;
    case static_cast<int>(SelectionMethod::DeviceAddress): return SelectionMethod::DeviceAddress;
    default: return SelectionMethod::NoFiltering;
    }
}

SelectionMethod selectionMethodOf(const CConfig& config, FilterKind kind)
{
    return selectionMethodFromValue(config.*filterMembers(kind).selectionMethod);
}

const CCommunityNames& communityNamesOf(const CConfig& config, FilterKind kind)
{
    return config.*filterMembers(kind).communities;
}

bool PassesLogFilter(const CConfig& config, const CTrap& event)
{
    if (event.note != 0) {
        return true;
    }
    if (!passesDeviceSelection(config, FilterKind::Log, event)) {
        return false;
    }
    return definitionFlag(event, filterMembers(FilterKind::Log).flag);
}

bool PassesViewFilter(const CConfig& config, const CTrap& event)
{
    if (!insideTimeWindow(config.View, event.timeStamp)) {
        return false;
    }
    if (event.note != 0) {
        return config.ShowNotes != 0;
    }
    if (!passesDeviceSelection(config, FilterKind::View, event)) {
        return false;
    }
    return definitionFlag(event, filterMembers(FilterKind::View).flag);
}

bool PassesReportFilter(const CConfig& config, const CTrap& event)
{
    if (event.note != 0) {
        return false;
    }
    if (!insideTimeWindow(config.Report, event.timeStamp)) {
        return false;
    }
    if (!passesDeviceSelection(config, FilterKind::Report, event)) {
        return false;
    }
    return definitionFlag(event, filterMembers(FilterKind::Report).flag);
}

}  // namespace vexmon
