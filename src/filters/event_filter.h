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

// A stored value other than 1 or 2 behaves as NoFiltering.
SelectionMethod selectionMethodFromValue(int value);

// The filter's selection method and community list.
SelectionMethod selectionMethodOf(const CConfig& config, FilterKind kind);
const CCommunityNames& communityNamesOf(const CConfig& config, FilterKind kind);

bool PassesLogFilter(const CConfig& config, const CTrap& event);
bool PassesViewFilter(const CConfig& config, const CTrap& event);
bool PassesReportFilter(const CConfig& config, const CTrap& event);

}  // namespace vexmon
