/*
 * Judges from three environment variables alone whether windows can be shown, contacting no
 * display.
 */
#include "ui/display_mode.h"

#include <QtGlobal>

namespace vexmon::ui {

bool displayAvailable()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace vexmon::ui
