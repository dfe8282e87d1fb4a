// The three event filters. Each test reads the settings object it is given (the
// program's one CConfig) and changes nothing.
//
//   if (event.note != 0 || PassesLogFilter(config, event)) log.WriteEvent(event);
//   if (PassesViewFilter(config, event)) view.InsertEvent(event, live);
//
// Notes are treated differently by each filter: always logged, shown inside the
// view's time window only by "ShowNotes", never counted by a wizard report.
#pragma once

#include "config/config.h"

namespace vexmon {

class CTrap;

// The filter a page or a test serves; the per-filter values are picked by it.
enum class FilterKind : int { Log = 0, View = 1, Report = 2 };

// How a filter selects devices, stored once per filter as an integer.
enum class SelectionMethod : int { NoFiltering = 0, CommunityNames = 1, DeviceAddress = 2 };

// Where each filter keeps its part of the settings: its selection method and community
// names in the settings object, its ports in each device, its flag in each definition.
struct FilterMembers {
    int CConfig::*selectionMethod;
    CCommunityNames CConfig::*communities;
    PortSet CDevice::*ports;
    bool (CDeviceArray::*isSelected)(const QString& address, PortSet ports) const;
    qint32 CTrapDef::*flag;
};
inline constexpr FilterMembers kFilterMembers[] = {
    {&CConfig::LogSelectionMethod, &CConfig::LogCommunity, &CDevice::LogPorts, &CDeviceArray::IsLogged,
     &CTrapDef::logFlag},
    {&CConfig::ViewSelectionMethod, &CConfig::ViewCommunity, &CDevice::DisplayPorts, &CDeviceArray::IsDisplayed,
     &CTrapDef::displayFlag},
    {&CConfig::ReportSelectionMethod, &CConfig::ReportCommunity, &CDevice::ReportPorts, &CDeviceArray::IsReported,
     &CTrapDef::reportFlag},
};
constexpr const FilterMembers& filterMembers(FilterKind kind)
{
    return kFilterMembers[static_cast<int>(kind)];
}

// A stored value other than 1 or 2 behaves as NoFiltering.
SelectionMethod selectionMethodFromValue(int value);

// The filter's selection method and community list.
SelectionMethod selectionMethodOf(const CConfig& config, FilterKind kind);
const CCommunityNames& communityNamesOf(const CConfig& config, FilterKind kind);

bool PassesLogFilter(const CConfig& config, const CTrap& event);
bool PassesViewFilter(const CConfig& config, const CTrap& event);
bool PassesReportFilter(const CConfig& config, const CTrap& event);

}  // namespace vexmon
