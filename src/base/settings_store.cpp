#include "base/settings_store.h"

#include "base/string_table.h"

#include <cstdint>
#include <limits>

namespace vexmon {
namespace {

QString& explicitFile()
{
    static QString path;
    return path;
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
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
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
