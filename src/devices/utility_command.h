// What "Manage Device" runs for a device address: by default the device's own
// web page in the desktop's browser; with "Preferences"/"UtilityCommand" set,
// that program with its arguments, "%a" in them replaced by the address. The
// command is split into arguments first and the address substituted into them
// afterwards, so that an address never reaches a shell or splits an argument.
//
//   const DeviceUtilityLaunch launch = deviceUtilityLaunch(setting, event.address);
//   if (launch.kind == DeviceUtilityLaunch::Browser) QDesktopServices::openUrl(QUrl(launch.url));
//   else if (launch.kind == DeviceUtilityLaunch::Program) QProcess::startDetached(launch.program, launch.arguments);
#pragma once

#include <QString>
#include <QStringList>

namespace vexmon {

// The settings key of the utility command.
inline constexpr char kUtilityCommandKey[] = "Preferences/UtilityCommand";

struct DeviceUtilityLaunch {
    enum Kind {
        NotAnAddress,  // the address is not an IPv4 or IPv6 address: nothing to open
        NoProgram,     // the command names no program first (only quotes, or "%a" in its place)
        Browser,       // open url
        Program,       // start program with arguments
    };
    Kind kind = NotAnAddress;
    QString url;  // "http://ADDRESS/", an IPv6 address in brackets
    QString program;
    QStringList arguments;
};

// True for an IPv4 address in dotted form or an IPv6 address in its text forms,
// with an optional "%zone" of letters, digits, '.', '_' and '-'.
bool isHostAddress(const QString& text);

// The launch for the address: Browser for an empty command, Program otherwise.
// In the command, "%a" stands for the address and "%%" for one '%'; arguments
// are separated by blanks and may be quoted with double quotes.
DeviceUtilityLaunch deviceUtilityLaunch(const QString& command, const QString& address);

}  // namespace vexmon
