// Finding another program's top-level window on an X11 display and bringing it
// forward, as the management utility command does before starting a second copy.
#pragma once

#include <QString>
#include <QStringList>

namespace vexmon {

// Looks for a top-level window titled titles[0], else titles[1], and so on, else one
// whose window class (either part of WM_CLASS) is windowClass; empty entries are
// passed over. The first found is mapped, raised and activated. Returns false when
// none is found or the display is not an X11 one (Wayland, offscreen).
bool raiseRunningWindow(const QStringList& titles, const QString& windowClass);

}  // namespace vexmon
