// The SNMPv3 users given to the engine at start and after the users file was
// edited: the file read (refused when others may read it), this engine's ID
// and boots taken from the settings. With no users file nothing changes: the
// settings are not touched and SNMPv3 stays refused as before.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace vexmon {

struct UsmSetup {
    QString path;          // the users file
    int users = 0;         // users the engine took
    QStringList messages;  // what the user is told (the file refused, entries left out)
};

// countBoot: a start, which counts engineBoots up; an edit keeps the boots of this run.
UsmSetup applyUsmUsers(QSettings& store, const std::optional<QString>& override, bool countBoot);

}  // namespace vexmon
