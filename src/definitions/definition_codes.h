// Result codes of the event definition file loaders. Each code is also the number
// of the text shown for it in message 2102.
#pragma once

#include "base/string_table.h"

namespace vexmon::trapdef_code {

inline constexpr int Success = 0;
inline constexpr int EndOfKeys = kStrEndOfKeys;  // end of an enumeration section; not an error
inline constexpr int UnrecognizedKey = kStrUnrecognizedKey;
inline constexpr int EmptySection = kStrSectionEmpty;
inline constexpr int IllegalLineSyntax = kStrIllegalLineSyntax;  // an enumeration line without "="
inline constexpr int UnrecognizedSeverity = kStrUnrecognizedSeverity;
inline constexpr int MissingParameters = kStrRequiredMissing;
inline constexpr int IllegalOid = kStrIllegalOid;  // enumeration section name not digits and dots

}  // namespace vexmon::trapdef_code
