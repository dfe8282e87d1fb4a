#include "base/settings_store.h"

#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QList>
#include <QTemporaryDir>

#include <cstdint>
#include <limits>

#include "base/string_table.h"

namespace vexmon {
namespace {

// Qt's INI format keeps keys outside any group in "[General]" and writes the
// group "General" as "[%General]". To a user a settings file is plain INI, where
// "[General]" is the section "General": the file is read and written with Qt's
// INI codec, and only that section's header is translated on the way.
constexpr char kPlainGeneralHeader[] = "[General]";
constexpr char kQtGeneralHeader[] = "[%General]";
constexpr char kGeneralGroup[] = "General/";
constexpr char kCodecFileName[] = "settings.ini";

QString& explicitFile()
{
    static QString path;
    return path;
}

// The text with every section header line `from` replaced by `to`.
QByteArray renameSection(const QByteArray& text, QByteArrayView from, QByteArrayView to)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        if (line.trimmed() == from) line = to.toByteArray();
    }
    return lines.join('\n');
}

// Qt's codec works on files only, so it gets a private copy. A file that still
// holds "[%General]" from an earlier version reads as well; where both sections
// give a key, the later section in the file wins, as Qt reads repeated sections.
bool readSettingsFile(QIODevice& device, QSettings::SettingsMap& map)
{
    const QTemporaryDir dir;
    if (!dir.isValid()) return false;
    const QString path = dir.filePath(QLatin1String(kCodecFileName));
    {
        QFile copy(path);
        if (!copy.open(QIODevice::WriteOnly) ||
            copy.write(renameSection(device.readAll(), kPlainGeneralHeader, kQtGeneralHeader)) < 0)
            return false;
    }
    const QSettings codec(path, QSettings::IniFormat);
    if (codec.status() != QSettings::NoError) return false;
    const QStringList keys = codec.allKeys();
    for (const QString& key : keys) {
        if (key.contains(u'/')) map.insert(key, codec.value(key));
    }
    // Keys before the first section header are in no section: "General" takes
    // them, unless its own section gives the same key.
    for (const QString& key : keys) {
        const QString general = QLatin1String(kGeneralGroup) + key;
        if (!key.contains(u'/') && !map.contains(general)) map.insert(general, codec.value(key));
    }
    return true;
}

bool writeSettingsFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    if (map.isEmpty()) return true;
    const QTemporaryDir dir;
    if (!dir.isValid()) return false;
    const QString path = dir.filePath(QLatin1String(kCodecFileName));
    {
        QSettings codec(path, QSettings::IniFormat);
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry) codec.setValue(entry.key(), entry.value());
        codec.sync();
        if (codec.status() != QSettings::NoError) return false;
    }
    QFile written(path);
    if (!written.open(QIODevice::ReadOnly)) return false;
    return device.write(renameSection(written.readAll(), kQtGeneralHeader, kPlainGeneralHeader)) >= 0;
}

QSettings::Format settingsFileFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), readSettingsFile, writeSettingsFile);
    return format;
}

}  // namespace

void setSettingsFile(const QString& path)
{
    explicitFile() = path;
}

QString settingsFile()
{
    if (!explicitFile().isEmpty()) {
        return explicitFile();
    }
    return qEnvironmentVariable(kSettingsEnvironment);
}

std::unique_ptr<QSettings> openSettingsStore()
{
    const QString file = settingsFile();
    if (!file.isEmpty()) {
        return std::make_unique<QSettings>(file, settingsFileFormat());
    }
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, loadString(kStrCompanyKey),
                                       QString::fromLatin1(kApplicationKey));
}

int readInt(const QSettings& store, const QString& key, int defaultValue)
{
    const QVariant value = store.value(key);
    if (!value.isValid()) {
        return defaultValue;
    }
    bool ok = false;
    const qlonglong number = value.toString().trimmed().toLongLong(&ok);
    if (!ok || number < std::numeric_limits<std::int32_t>::min() ||
        number > static_cast<qlonglong>(std::numeric_limits<std::uint32_t>::max())) {
        return defaultValue;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
}

}  // namespace vexmon
