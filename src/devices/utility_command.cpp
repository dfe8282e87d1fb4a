/*
 * Decides what opening a device should run, without starting anything itself. The address is
 * checked first, since a URL or argument is built only from text that parses as a numeric address.
 * The command is then split, its first part tested as the program, and the address put into each
 * remaining part on its own.
 */
#include "devices/utility_command.h"

#include <arpa/inet.h>

#include <QProcess>
#include <QUrl>

#include <algorithm>

namespace vexmon {

namespace {

bool isZoneCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' ||
           c == u'-';
}

// Works in one pass from left to right and never rescans what it has added, so a '%' inside the
// address stays as it is. "%%a" gives "%a": the pair becomes one '%' and the scan goes on at 'a'.
// A '%' before another character, or at the end, is kept.
QString substituted(const QString& argument, const QString& address)
{
    QString result;
    result.reserve(argument.size());
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] == u'%' && i + 1 < argument.size()) {
            if (argument[i + 1] == u'a') {
                result += address;
                ++i;
                continue;
            }
            if (argument[i + 1] == u'%') {
                result += u'%';
                ++i;
                continue;
            }
        }
        result += argument[i];
    }
    return result;
}

}  // namespace

bool isHostAddress(const QString& text)
{
    const qsizetype zone = text.indexOf(u'%');
    const QString host = zone < 0 ? text : text.left(zone);
    if (zone >= 0) {
        const QStringView zoneName = QStringView(text).mid(zone + 1);
        if (zoneName.isEmpty() || !std::all_of(zoneName.begin(), zoneName.end(), isZoneCharacter)) return false;
    }
    const QByteArray bytes = host.toLatin1();
    if (bytes.isEmpty() || bytes.size() != host.size()) return false;
    unsigned char buffer[16];
    if (zone < 0 && inet_pton(AF_INET, bytes.constData(), buffer) == 1) return true;
    return inet_pton(AF_INET6, bytes.constData(), buffer) == 1;
}

DeviceUtilityLaunch deviceUtilityLaunch(const QString& command, const QString& address)
{
    DeviceUtilityLaunch launch;
    if (!isHostAddress(address)) return launch;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address);
    url.setPath(QStringLiteral("/"));
    launch.url = url.toString(QUrl::FullyEncoded);
    if (command.trimmed().isEmpty()) {
        launch.kind = DeviceUtilityLaunch::Browser;
        return launch;
    }
    QStringList parts = QProcess::splitCommand(command);
    // The program is named by the command alone, never by the device's address.
    if (parts.isEmpty() || parts.front().isEmpty() || parts.front().contains(QLatin1String("%a"))) {
        launch.kind = DeviceUtilityLaunch::NoProgram;
        return launch;
    }
    launch.kind = DeviceUtilityLaunch::Program;
    // Taking the program out of the list leaves only arguments for the loop below.
    launch.program = substituted(parts.takeFirst(), address);
    for (const QString& part : parts) launch.arguments.append(substituted(part, address));
    return launch;
}

}  // namespace vexmon
