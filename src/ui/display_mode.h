#pragma once

namespace vexmon::ui {

// True when a windowing system can be reached: a display server named in the
// environment, or a Qt platform plugin chosen explicitly (offscreen included).
bool displayAvailable();

}  // namespace vexmon::ui
