/*
 * Loads the SNMPv3 users file and hands the engine either an empty configuration, when the file
 * was not read or has no entries, or one with the engine ID, the boot count and the users built
 * from it. Problems found while building and those the engine returns go into one list, and each
 * becomes a message. gEngineBoots carries the boot count from one call to the next.
 */
#include "monitor/usm_setup.h"

#include "config/usm_users.h"
#include "snmp/usm.h"

namespace vexmon {
namespace {

QString refusalText(UsmFileStatus status, const QString& path)
{
    switch (status) {
    case UsmFileStatus::NotRegular:
        return QStringLiteral("The SNMPv3 users file %1 is not a regular file: no SNMPv3 user is accepted.").arg(path);
    case UsmFileStatus::Unsafe:
        return QStringLiteral("The SNMPv3 users file %1 may be read or written by group or others: no SNMPv3 user is "
                              "accepted. Allow its owner only (chmod 600).")
            .arg(path);
    case UsmFileStatus::Unreadable:
        return QStringLiteral("The SNMPv3 users file %1 cannot be read: no SNMPv3 user is accepted.").arg(path);
    case UsmFileStatus::Missing:
    case UsmFileStatus::Read: break;
    }
    // An empty text tells the caller that there is nothing to report.
    return {};
}

std::uint32_t gEngineBoots = 0;  // of this run, once counted

}  // namespace

UsmSetup applyUsmUsers(QSettings& store, const std::optional<QString>& override, bool countBoot)
{
    UsmSetup setup;
    setup.path = usmUsersFilePath(store, override);
    const UsmUsersRead read = readUsmUsersFile(setup.path);
    if (read.status != UsmFileStatus::Read || read.entries.isEmpty()) {
        snmp::SnmpSetUsmConfiguration({});
        if (const QString text = refusalText(read.status, setup.path); !text.isEmpty()) setup.messages.append(text);
        return setup;
    }
    UsmUsersBuilt built = buildUsmUsers(read.entries);
    snmp::UsmConfiguration configuration;
    configuration.engineId = takeEngineId(store);
    // An edit also counts when no earlier call got this far, for example because the file had no
    // entries at the start.
    if (countBoot || gEngineBoots == 0) gEngineBoots = countEngineBoot(store);
    configuration.engineBoots = gEngineBoots;
    configuration.users = std::move(built.users);
    const std::vector<snmp::UsmUserProblem> problems = snmp::SnmpSetUsmConfiguration(std::move(configuration));
    // Read by position: problems[i] belongs to the user built from built.sections[i], so the users
    // must be handed over in the order they were built.
    for (std::size_t i = 0; i < problems.size(); ++i) {
        if (problems[i] == snmp::UsmUserProblem::None) {
            ++setup.users;
        } else {
            built.problems.append(QStringLiteral("[%1] %2").arg(built.sections[static_cast<qsizetype>(i)],
                                                                usmUserProblemText(problems[i])));
        }
    }
    for (const QString& problem : built.problems) {
        setup.messages.append(
            QStringLiteral("SNMPv3 users file %1: %2; that user is not accepted.").arg(setup.path, problem));
    }
    return setup;
}

}  // namespace vexmon
