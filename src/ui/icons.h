// The program's pictures, drawn as SVG in data/icons and built into the
// program as Qt resources (":/icons/..."). Each QIcon holds the picture
// rendered at the usual sizes, so it stays sharp at 16 and 32 pixels.
//
//   item->setIcon(severityIcon(event.severity));
//   tray->setIcon(trayStateIcon(TrayIconId::Urgent));
#pragma once

#include <QIcon>
#include <QString>

#include "ui/tray_icon.h"

namespace vexmon {

// By severity code (2012 Urgent .. 2015 Debug, 2030 Note); any other code gives a null icon.
QIcon severityIcon(int severity);
QIcon trayStateIcon(TrayIconId id);
QIcon programIcon();
// A toolbar command's picture: the desktop theme's icon of the freedesktop name
// where the command has one and the theme draws it, else our own; null for a
// command without a picture.
QIcon commandIcon(int command);

// The resource path of a picture, for tools that render it (":/icons/urgent.svg").
QString iconResourcePath(const QString& name);

}  // namespace vexmon
