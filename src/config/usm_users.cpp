/*
 * Reads, checks and rewrites the text file of SNMPv3 users, and keeps the engine's ID and boot
 * count in the settings store. Data goes from file lines to UsmUserEntry texts, which
 * buildUsmUsers turns into typed snmp::UsmUser values, or into a problem text for an entry it
 * leaves out. Reading and writing find their fields through the same key table, so both agree on
 * the spelling. Since the entries stay plain text until building, a malformed protocol or key
 * becomes a reported problem instead of a failed read.
 */
#include "config/usm_users.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <cerrno>

#include "base/settings_store.h"
#include "snmp/unique_fd.h"

namespace vexmon {
namespace {

// Paired by index with kAuthProtocols, so a new name and its protocol must go in at the same
// position: "SHA-256" stands at index 4, as Sha256 does.
constexpr std::array kAuthNames{"", "MD5", "SHA", "SHA-224", "SHA-256", "SHA-384", "SHA-512"};
constexpr std::array kAuthProtocols{snmp::UsmAuthProtocol::None,   snmp::UsmAuthProtocol::Md5,
                                    snmp::UsmAuthProtocol::Sha1,   snmp::UsmAuthProtocol::Sha224,
                                    snmp::UsmAuthProtocol::Sha256, snmp::UsmAuthProtocol::Sha384,
                                    snmp::UsmAuthProtocol::Sha512};
// Paired by index with kPrivProtocols; the "-C" names select the Reeder variants.
constexpr std::array kPrivNames{"", "DES", "AES", "AES-192", "AES-256", "AES-192-C", "AES-256-C"};
constexpr std::array kPrivProtocols{snmp::UsmPrivProtocol::None,        snmp::UsmPrivProtocol::Des,
                                    snmp::UsmPrivProtocol::Aes128,      snmp::UsmPrivProtocol::Aes192,
                                    snmp::UsmPrivProtocol::Aes256,      snmp::UsmPrivProtocol::Aes192Reeder,
                                    snmp::UsmPrivProtocol::Aes256Reeder};
// Execute bits are not in the mask: mode 0640 is refused for its group read bit, while 0711
// passes.
constexpr mode_t kOthersMayTouch = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
constexpr int kEngineBootsLimit = 2147483647;  // RFC 3414: the boots stop there

// Must keep the order of the fields array in fieldOf, which is indexed by the position found here.
// It is also the order in which the writer puts out a section's keys.
const char* const kKeyNames[] = {"EngineId",     "AuthProtocol",   "AuthPassphrase", "AuthKey",
                                 "PrivProtocol", "PrivPassphrase", "PrivKey"};

// The pointer returned leads into the entry passed in, so it lasts no longer than that entry.
// Unknown keys give nullptr, which the reader uses to skip them; the writer passes names from
// kKeyNames only and so needs no check.
QString* fieldOf(UsmUserEntry& entry, const QString& key)
{
    QString* const fields[] = {&entry.engineId,     &entry.authProtocol,   &entry.authPassphrase, &entry.authKey,
                               &entry.privProtocol, &entry.privPassphrase, &entry.privKey};
    for (std::size_t i = 0; i < std::size(kKeyNames); ++i) {
        if (key.compare(QLatin1String(kKeyNames[i]), Qt::CaseInsensitive) == 0) return fields[i];
    }
    return nullptr;
}

// Hexadecimal octets, blanks and colons between them allowed; nullopt when not hexadecimal.
std::optional<snmp::UsmOctets> hexOctets(QString text)
{
    // Separators go first, so "80:00:1F" becomes "80001F" and then three octets. The "0x" prefix
    // is taken off once, at the front; a second one further on fails the match below.
    text.remove(QRegularExpression(QStringLiteral("[\\s:]")));
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) text = text.mid(2);
    // Digits must come in pairs, so "ABC" is refused. Empty text matches and gives zero octets,
    // which lets an entry omit a key or engine ID. The check has to come before fromHex, which
    // skips invalid characters instead of failing.
    static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})*$"));
    if (!hex.match(text).hasMatch()) return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    return snmp::UsmOctets(bytes.begin(), bytes.end());
}

// Matches without regard to case or outer blanks and returns the protocol at the name's index. An
// unknown name gives nullopt, which is distinct from the None protocol.
template <typename Protocols, typename Names>
std::optional<typename Protocols::value_type> protocolOf(const QString& text, const Protocols& protocols,
                                                         const Names& names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text.trimmed().compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return protocols[i];
    }
    return std::nullopt;
}

QStringList namesOf(const auto& names)
{
    QStringList list;
    for (const char* name : names) list.append(QLatin1String(name));
    return list;
}

}  // namespace

// Cuts at the last "#", so "a#b#2" gives "a#b". A "#" in first place is kept, because cutting
// there would leave no name.
QString UsmUserEntry::userName() const
{
    const qsizetype mark = section.lastIndexOf(u'#');
    return mark > 0 ? section.left(mark) : section;
}

QString usmUsersFilePath(const QSettings& store, const std::optional<QString>& override)
{
    // An override that is present but empty counts as none given.
    if (override && !override->isEmpty()) return *override;
    const QString stored = store.value(QStringLiteral("Access/UsmUsersFile")).toString();
    if (!stored.isEmpty()) return stored;
    return QFileInfo(store.fileName()).absoluteDir().filePath(QLatin1String(kUsmUsersFileName));
}

UsmUsersRead readUsmUsersFile(const QString& path)
{
    UsmUsersRead read;
    const QByteArray name = QFile::encodeName(path);
    // Checked on the file opened, so that what is checked is what is read.
    snmp::UniqueFd fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // errno must be read before another call can change it. Only ENOENT means that there is no
    // file; a refused permission, for example, is Unreadable.
    if (!fd.valid()) {
        read.status = errno == ENOENT ? UsmFileStatus::Missing : UsmFileStatus::Unreadable;
        return read;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        read.status = UsmFileStatus::NotRegular;
        return read;
    }
    if ((status.st_mode & kOthersMayTouch) != 0) {
        read.status = UsmFileStatus::Unsafe;
        return read;
    }
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        read.status = UsmFileStatus::Unreadable;
        return read;
    }
    fd.release();  // the file closes it now
    const QString text = QString::fromUtf8(file.readAll());
    // Stays null until the first section header, so keys before it are dropped. Later headers move
    // it to the entry just added, which also keeps it valid when the list reallocates.
    UsmUserEntry* current = nullptr;
    for (const QString& rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = &read.entries.emplace_back();
            current->section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (current == nullptr || equals < 0) continue;
        // Only the first "=" separates, so a passphrase may contain more of them. When a key is
        // repeated within a section, the last value wins.
        if (QString* field = fieldOf(*current, line.left(equals).trimmed())) *field = line.mid(equals + 1).trimmed();
    }
    read.status = UsmFileStatus::Read;
    return read;
}

bool writeUsmUsersFile(const QString& path, const QList<UsmUserEntry>& entries)
{
    QByteArray text;
    for (const UsmUserEntry& entry : entries) {
        text += '[' + entry.section.toUtf8() + "]\n";
        // fieldOf needs an entry it may modify, hence a copy of the const one.
        UsmUserEntry copy = entry;
        for (const char* key : kKeyNames) {
            const QString* value = fieldOf(copy, QLatin1String(key));
            // Empty fields are left out; the reader leaves an absent key's field empty, so they
            // come back the same.
            if (!value->isEmpty()) text += QByteArray(key) + '=' + value->toUtf8() + '\n';
        }
        text += '\n';
    }
    // A new file only its owner may read, put in place of the old one at once.
    const QByteArray target = QFile::encodeName(path);
    // Beside the target, and so in the same directory, where rename can replace the old file in
    // one step. A leftover from an interrupted write is unlinked first, since O_EXCL would fail on
    // it.
    const QByteArray temporary = target + ".new";
    ::unlink(temporary.constData());
    snmp::UniqueFd fd(::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!fd.valid()) return false;
    // The mode given to open is reduced by the umask; this sets exactly 0600, which the permission
    // check in readUsmUsersFile accepts.
    bool ok = ::fchmod(fd.get(), S_IRUSR | S_IWUSR) == 0;
    // write may take fewer bytes than offered, so the loop goes on from done. A result of 0 or -1
    // ends it as a failure.
    for (qsizetype done = 0; ok && done < text.size();) {
        const ssize_t written =
            ::write(fd.get(), text.constData() + done, static_cast<std::size_t>(text.size() - done));
        ok = written > 0;
        if (ok) done += written;
    }
    // The calls stand left of "&& ok" so that they run even after a failed write, while an earlier
    // failure is kept. Data is synced and the descriptor closed before the rename, so the old file
    // is replaced only by a complete one.
    ok = ::fsync(fd.get()) == 0 && ok;
    ok = fd.close() == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok) ::unlink(temporary.constData());
    text.fill('\0');
    return ok;
}

QStringList usmAuthProtocolNames()
{
    return namesOf(kAuthNames);
}

QStringList usmPrivProtocolNames()
{
    return namesOf(kPrivNames);
}

// Checks only that protocol names are known and that the ID and keys are hexadecimal. Lengths and
// combinations, such as privacy without authentication, are not checked here.
UsmUsersBuilt buildUsmUsers(const QList<UsmUserEntry>& entries)
{
    UsmUsersBuilt built;
    for (const UsmUserEntry& entry : entries) {
        const QString where = QStringLiteral("[%1]").arg(entry.section);
        const auto auth = protocolOf(entry.authProtocol, kAuthProtocols, kAuthNames);
        const auto priv = protocolOf(entry.privProtocol, kPrivProtocols, kPrivNames);
        const auto engineId = hexOctets(entry.engineId);
        const auto authKey = hexOctets(entry.authKey);
        const auto privKey = hexOctets(entry.privKey);
        QString problem;
        // Only the first cause found is reported for an entry, so a second mistake shows up once
        // the first is corrected.
        if (!auth) {
            problem = QStringLiteral("AuthProtocol must be one of %1").arg(usmAuthProtocolNames().mid(1).join(u' '));
        } else if (!priv) {
            problem = QStringLiteral("PrivProtocol must be one of %1").arg(usmPrivProtocolNames().mid(1).join(u' '));
        } else if (!engineId) {
            problem = QStringLiteral("EngineId is not hexadecimal");
        } else if (!authKey || !privKey) {
            problem = QStringLiteral("AuthKey and PrivKey must be hexadecimal");
        }
        if (!problem.isEmpty()) {
            built.problems.append(where + u' ' + problem);
            continue;
        }
        snmp::UsmUser user;
        user.name = entry.userName().toStdString();
        user.engineId = *engineId;
        user.authProtocol = *auth;
        user.authPassphrase = entry.authPassphrase.toStdString();
        user.authKey = *authKey;
        user.privProtocol = *priv;
        user.privPassphrase = entry.privPassphrase.toStdString();
        user.privKey = *privKey;
        // Both lists grow together, so sections[i] names the origin of users[i] even after entries
        // were skipped.
        built.users.push_back(std::move(user));
        built.sections.append(entry.section);
    }
    return built;
}

QString usmUserProblemText(snmp::UsmUserProblem problem)
{
    using snmp::UsmUserProblem;
    switch (problem) {
    case UsmUserProblem::None: return {};
    case UsmUserProblem::BadName: return QStringLiteral("the user name must have 1 to 32 octets");
    case UsmUserProblem::MissingSecret:
        return QStringLiteral("a protocol without its passphrase or key (give both keys or both passphrases)");
    case UsmUserProblem::PassphraseTooShort: return QStringLiteral("a passphrase needs at least 8 characters");
    case UsmUserProblem::WrongKeyLength: return QStringLiteral("a key has the wrong length for its protocol");
    case UsmUserProblem::PrivacyWithoutAuth: return QStringLiteral("privacy needs an authentication protocol");
    case UsmUserProblem::PrivacyUnavailable:
        return QStringLiteral("the privacy protocol is not available here (DES needs OpenSSL's legacy provider)");
    case UsmUserProblem::EngineIdInvalid: return QStringLiteral("an engine ID must have 5 to 32 octets");
    }
    // Reached only by a value outside the enumerators; with no default case, the compiler can warn
    // when a new one is not handled.
    return {};
}

snmp::UsmOctets takeEngineId(QSettings& store)
{
    const QString key = QStringLiteral("Access/EngineId");
    // A missing, non-hexadecimal or wrongly sized value fails this test and is overwritten below
    // by a new ID.
    if (const auto stored = hexOctets(store.value(key).toString());
        stored && stored->size() >= 5 && stored->size() <= 32) {
        return *stored;
    }
    const snmp::UsmOctets made = snmp::usmMakeEngineId();
    store.setValue(
        key, QString::fromLatin1(
                 QByteArray(reinterpret_cast<const char*>(made.data()), static_cast<qsizetype>(made.size())).toHex()));
    return made;
}

std::uint32_t countEngineBoot(QSettings& store)
{
    const QString key = QStringLiteral("Access/EngineBoots");
    const int previous = readInt(store, key, 0);
    // The limit is tested before adding, because one more would overflow int. A previous 0 gives
    // 1, 2147483646 gives 2147483647, and from there the count stays. A negative value also goes
    // to the limit rather than starting over at low numbers.
    const int boots = previous < 0 || previous >= kEngineBootsLimit ? kEngineBootsLimit : previous + 1;
    store.setValue(key, boots);
    // Written out before the count is returned, so that a later crash does not make the next start
    // use the same number again.
    store.sync();
    return static_cast<std::uint32_t>(boots);
}

}  // namespace vexmon
