// The SNMPv3 users file: a file of its own beside the settings, never the
// settings themselves, because it holds secrets. One section per security name
// ("[name#2]" for a second entry of the same name, such as other keys on another
// engine); keys EngineId, AuthProtocol, AuthPassphrase or AuthKey, PrivProtocol,
// PrivPassphrase or PrivKey. Refused when it is not a regular file or when group
// or others may read or write it. Nothing read here is ever logged or shown.
//
//   const UsmUsersRead read = readUsmUsersFile(usmUsersFilePath(*store, override));
//   if (read.status == UsmFileStatus::Read) { UsmUsersBuilt built = buildUsmUsers(read.entries); ... }
#pragma once

#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "snmp/usm.h"

namespace vexmon {

inline constexpr char kUsmUsersFileName[] = "usm-users.ini";

// One section as the file has it (texts, hexadecimal keys and IDs).
struct UsmUserEntry {
    QString section;  // the security name, with a "#N" suffix for a further entry
    QString engineId;
    QString authProtocol;
    QString authPassphrase;
    QString authKey;
    QString privProtocol;
    QString privPassphrase;
    QString privKey;

    // The security name: the section without its "#N" suffix.
    QString userName() const;
    bool operator==(const UsmUserEntry&) const = default;
};

enum class UsmFileStatus { Missing, Read, NotRegular, Unsafe, Unreadable };

struct UsmUsersRead {
    UsmFileStatus status = UsmFileStatus::Missing;
    QList<UsmUserEntry> entries;
};

// The file in use: the override (--usm-users), else "Access"/"UsmUsersFile", else
// usm-users.ini in the folder of the settings file in use (or of the native store).
QString usmUsersFilePath(const QSettings& store, const std::optional<QString>& override);

UsmUsersRead readUsmUsersFile(const QString& path);
// Writes the whole file, readable by its owner only, replacing the old one at once.
bool writeUsmUsersFile(const QString& path, const QList<UsmUserEntry>& entries);

// The protocol names of the file, in the order of the choices offered.
QStringList usmAuthProtocolNames();  // "", "MD5", "SHA", "SHA-224", ...
QStringList usmPrivProtocolNames();  // "", "DES", "AES", "AES-192", ...

// The engine's users of the entries; an entry that cannot be one is left out
// and named in problems (by section and cause, never a secret).
struct UsmUsersBuilt {
    std::vector<snmp::UsmUser> users;
    QStringList sections;  // the section of each user
    QStringList problems;
};
UsmUsersBuilt buildUsmUsers(const QList<UsmUserEntry>& entries);

// Why the engine refused a user, as a text.
QString usmUserProblemText(snmp::UsmUserProblem problem);

// This engine's identity for informs ("Access"/"EngineId", made once and stored),
// and its boots ("Access"/"EngineBoots"), counted up and stored at each start.
snmp::UsmOctets takeEngineId(QSettings& store);
std::uint32_t countEngineBoot(QSettings& store);

}  // namespace vexmon
