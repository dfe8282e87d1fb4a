/*
 * Moves the program's settings between a QSettings store and the members of CConfig, and starts
 * the loading of the definition files. Small helpers read and write numbers, indexed lists and
 * time windows under "section/value" keys, so loadSettings and save must use the same names for
 * the same members. A full load reads the settings first, then the trap definitions and their
 * flags, then the report definitions. Values that would not be usable are corrected after reading,
 * and unreadable filter times are collected on the way and reported together at the end.
 */
#include "config/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>

#include "base/clock.h"
#include "base/data_files.h"
#include "base/date_time_forms.h"
#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"

namespace vexmon {
namespace {

// A missing community value reads as this marker, which ends the list.
const QString kEndOfList = QStringLiteral(".:@END-OF-LIST@:.");

// Each of these names a whole section that saving deletes and writes anew, so nothing else may be
// kept under it.
const QString kLogCommunity = QStringLiteral("LogCommunity");
const QString kViewCommunity = QStringLiteral("ViewCommunity");
const QString kReportCommunity = QStringLiteral("ReportCommunity");
const QString kReportFiles = QStringLiteral("ReportFiles");
const QString kReportDirs = QStringLiteral("ReportDirs");

// QSettings takes the slash as its group separator: "View" and "CacheLimit" give
// "View/CacheLimit", the value CacheLimit in the group View.
QString key(const char* section, const char* value)
{
    return QString::fromLatin1(section) + QLatin1Char('/') + QString::fromLatin1(value);
}

void readField(const QSettings& store, const char* section, const char* value, int& field, int defaultValue)
{
    field = readInt(store, key(section, value), defaultValue);
}

void writeField(QSettings& store, const char* section, const char* value, int field)
{
    store.setValue(key(section, value), field);
}

// Values "0", "1", ... up to the first that is missing or empty.
QStringList loadIndexedList(const QSettings& store, const QString& section)
{
    QStringList list;
    for (int i = 0;; ++i) {
        const QString entry = store.value(section + QLatin1Char('/') + QString::number(i)).toString();
        // A gap ends the list: with "0" and "2" stored but no "1", only the first entry is read.
        if (entry.isEmpty()) {
            return list;
        }
        list.append(entry);
    }
}

// The list should hold no empty entry, because loading stops at the first one and would drop those
// after it.
void saveIndexedList(QSettings& store, const QString& section, const QStringList& list)
{
    // Without the removal a shorter list would keep the old tail: saving one entry over three
    // would leave "1" and "2" to be read back.
    store.remove(section);
    for (int i = 0; i < list.size(); ++i) {
        store.setValue(section + QLatin1Char('/') + QString::number(i), list[i]);
    }
}

// Empty or missing means the time of the load. A text that no form reads
// leaves its bound open, as "First event" or "Last event" would, and is added
// to unreadable ("[View] EndTime = ..."); the page then offers the load time.
void readTimeWindow(const QSettings& store, const char* section, CConfig::TimeWindow& window, const QDateTime& now,
                    QStringList& unreadable)
{
    // Both flags are read before the times, because an unreadable time overrides its flag.
    // FirstEvent 0 with StartTime "abc" ends as FirstEvent 1 and StartTime now; in the reverse
    // order the stored 0 would come back.
    readField(store, section, "FirstEvent", window.FirstEvent, 1);
    readField(store, section, "LastEvent", window.LastEvent, 1);
    const auto readTime = [&](const char* value, int& openBound) {
        const QString text = store.value(key(section, value)).toString();
        if (text.isEmpty()) return now;
        const QDateTime time = CConfig::parseDateTimeText(text);
        if (time.isValid()) return time;
        openBound = 1;
        unreadable.append(QStringLiteral("[%1] %2 = %3").arg(QLatin1String(section), QLatin1String(value), text));
        return now;
    };
    window.StartTime = readTime("StartTime", window.FirstEvent);
    window.EndTime = readTime("EndTime", window.LastEvent);
}

// An invalid time is written as empty text, which the next load replaces with its own time.
void writeTimeWindow(QSettings& store, const char* section, const CConfig::TimeWindow& window)
{
    writeField(store, section, "FirstEvent", window.FirstEvent);
    writeField(store, section, "LastEvent", window.LastEvent);
    store.setValue(key(section, "StartTime"), CConfig::dateTimeText(window.StartTime));
    store.setValue(key(section, "EndTime"), CConfig::dateTimeText(window.EndTime));
}

// Writing and reading share this form. It stops at whole seconds, so a saved time loses its
// milliseconds.
constexpr char kIsoDateTimeFormat[] = "yyyy-MM-ddTHH:mm:ss";

}  // namespace

void CCommunityNames::load(const QSettings& store, const QString& section)
{
    names.clear();
    for (int i = 0;; ++i) {
        // The marker as default tells a missing value from an empty one, which a plain toString()
        // would not. A name equal to the marker would end the list too.
        QString name = store.value(section + QStringLiteral("/Name") + QString::number(i), kEndOfList).toString();
        if (name == kEndOfList) {
            return;
        }
        names.append(std::move(name));
    }
}

void CCommunityNames::save(QSettings& store, const QString& section) const
{
    // Names left from a longer list would otherwise follow the new ones at the next load.
    store.remove(section);
    for (int i = 0; i < names.size(); ++i) {
        store.setValue(section + QStringLiteral("/Name") + QString::number(i), names[i]);
    }
}

QString defaultLogDirectory()
{
    // The program's directory can be asked for only once the application object exists; a CConfig
    // built before that gets the per-user folder.
    if (QCoreApplication::instance() != nullptr) {
        const QString programDirectory = QCoreApplication::applicationDirPath();
        if (QFileInfo(programDirectory).isWritable()) {
            return programDirectory;
        }
    }
    // The per-user folder is ours: made here, so that the first start can create its log.
    const QString userDirectory = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(userDirectory);
    return userDirectory;
}

CConfig::CConfig() : LogFileDirectory(defaultLogDirectory()) {}

std::optional<int> parseInRange(const QString& text, SettingRange range)
{
    bool ok = false;
    // The conversion fails for empty text, for trailing letters and for numbers too large for an
    // int. With the range 64 to 32000, " 64 " gives 64, while "63" and "64k" give nothing.
    const int value = text.trimmed().toInt(&ok);
    if (!ok || !range.contains(value)) return std::nullopt;
    return value;
}

QString CConfig::dateTimeText(const QDateTime& time)
{
    return time.isValid() ? time.toLocalTime().toString(QLatin1String(kIsoDateTimeFormat)) : QString();
}

QDateTime CConfig::parseDateTimeText(const QString& text)
{
    // The fixed form is tried first because it reads the same under every locale; the two locale
    // forms are tried only when it fails.
    QDateTime time = QDateTime::fromString(text, QLatin1String(kIsoDateTimeFormat));
    const QLocale locale;
    if (!time.isValid()) time = locale.toDateTime(text, longDateTimeFormat(locale));
    if (!time.isValid()) time = readEventListDateTime(text, locale, Clock::now().date());
    return time.isValid() ? time.toLocalTime() : QDateTime();
}

int CConfig::load()
{
    const auto store = openSettingsStore();
    return load(*store, findDataFile(loadString(kStrTrapDefFile)), findDataFile(loadString(kStrReportDefFile)),
                userDataFile(loadString(kStrTrapDefFile)));
}

int CConfig::load(QSettings& store, const QString& trapDefPath, const QString& reportDefPath,
                  const QString& userTrapDefPath)
{
    // The settings come first, so they are in place even when a definition file fails and the
    // result is 0.
    loadSettings(store);
    if (!TrapDefs.load(trapDefPath, userTrapDefPath, TrapEnums)) {
        return 0;
    }
    // The flags belong to the loaded definitions, so they can be read only after TrapDefs.load has
    // succeeded.
    TrapDefs.loadFlags(store);
    return ReportDefs.load(reportDefPath) ? 1 : 0;
}

void CConfig::loadSettings(const QSettings& store)
{
    // One moment serves both time windows, so all bounds without a stored time agree exactly.
    const QDateTime now = Clock::now();

    // The defaults given here repeat the member initialisers in the class; a changed default has
    // to be changed in both places.
    readField(store, "Preferences", "SoundSeverity", SoundSeverity, 1);
    readField(store, "Preferences", "ForegroundSeverity", ForegroundSeverity, 0);
    readField(store, "Preferences", "SystemTray", SystemTray, 1);
    readField(store, "Preferences", "DiscoveryMode", DiscoveryMode, 0);
    readField(store, "Preferences", "ResolveFQDN", ResolveFQDN, 0);
    readField(store, "Preferences", "Protocol", Protocol, 0);
    readField(store, "Access", "AcceptV2c", AcceptV2c, 0);

    readField(store, "Logging", "LogMode", LogMode, 1);
    readField(store, "Logging", "OverwriteSize", OverwriteSize, 128);
    readField(store, "Logging", "OverwriteDays", OverwriteDays, 30);
    readField(store, "Logging", "RollPeriod", RollPeriod, 2);
    readField(store, "Logging", "LogRollSize", LogRollSize, 128);
    // The default directory is worked out even when the store names one, so this call may create
    // the per-user folder either way.
    LogFileDirectory = store.value(key("Logging", "LogFileDirectory"), defaultLogDirectory()).toString();
    readField(store, "Logging", "LoadEventLog", LoadEventLog, 1);

    QStringList unreadableTimes;
    readTimeWindow(store, "View", View, now, unreadableTimes);
    readField(store, "View", "CacheLimit", CacheLimit, 10000);
    readField(store, "View", "EventLimit", EventLimit, 500);
    readField(store, "View", "ShowNotes", ShowNotes, 1);

    ReportFiles = loadIndexedList(store, kReportFiles);
    ReportDirs = loadIndexedList(store, kReportDirs);

    readTimeWindow(store, "Report", Report, now, unreadableTimes);
    readField(store, "Report", "ReportSelection", ReportSelection, 0);

    readField(store, "General", "LogSelectionMethod", LogSelectionMethod, 0);
    readField(store, "General", "ViewSelectionMethod", ViewSelectionMethod, 0);
    readField(store, "General", "ReportSelectionMethod", ReportSelectionMethod, 0);

    LogCommunity.load(store, kLogCommunity);
    ViewCommunity.load(store, kViewCommunity);
    ReportCommunity.load(store, kReportCommunity);

    Devices.Load(store);
    readField(store, "Traps", "CategorySelection", CategorySelection, 0);

    // Only a limit of 0 or less is replaced, by 1000; a stored 500 stays 500, although the pages
    // accept nothing below 1000.
    if (CacheLimit <= 0) CacheLimit = kCacheLimitRange.low;
    // Clamping takes the nearest end: a LogMode of 7 becomes 3 and one of -1 becomes 0.
    LogMode = kLogModeRange.clamp(LogMode);
    RollPeriod = kRollPeriodRange.clamp(RollPeriod);
    CategorySelection = std::max(0, CategorySelection);

    // The box comes last, when every member already has its final value. Two bad times in View and
    // one in Report give one box with three lines.
    if (!unreadableTimes.isEmpty()) {
        ShowMessageText(loadString(kStrUnreadableFilterTimes).arg(unreadableTimes.join(u'\n')), MB_OK | MB_ICONWARNING);
    }
}

void CConfig::save() const
{
    const auto store = openSettingsStore();
    save(*store);
}

// Mirrors loadSettings key by key; a value added to one must be added to the other, or it is lost
// at the next start. Modified is left as it was.
void CConfig::save(QSettings& store) const
{
    writeField(store, "Preferences", "SoundSeverity", SoundSeverity);
    writeField(store, "Preferences", "ForegroundSeverity", ForegroundSeverity);
    writeField(store, "Preferences", "SystemTray", SystemTray);
    writeField(store, "Preferences", "DiscoveryMode", DiscoveryMode);
    writeField(store, "Preferences", "ResolveFQDN", ResolveFQDN);
    writeField(store, "Preferences", "Protocol", Protocol);
    writeField(store, "Access", "AcceptV2c", AcceptV2c);

    writeField(store, "Logging", "LogMode", LogMode);
    writeField(store, "Logging", "OverwriteSize", OverwriteSize);
    writeField(store, "Logging", "OverwriteDays", OverwriteDays);
    writeField(store, "Logging", "RollPeriod", RollPeriod);
    writeField(store, "Logging", "LogRollSize", LogRollSize);
    store.setValue(key("Logging", "LogFileDirectory"), LogFileDirectory);
    writeField(store, "Logging", "LoadEventLog", LoadEventLog);

    writeTimeWindow(store, "View", View);
    writeField(store, "View", "CacheLimit", CacheLimit);
    writeField(store, "View", "EventLimit", EventLimit);
    writeField(store, "View", "ShowNotes", ShowNotes);

    saveIndexedList(store, kReportFiles, ReportFiles);
    saveIndexedList(store, kReportDirs, ReportDirs);

    writeTimeWindow(store, "Report", Report);
    writeField(store, "Report", "ReportSelection", ReportSelection);

    writeField(store, "General", "LogSelectionMethod", LogSelectionMethod);
    writeField(store, "General", "ViewSelectionMethod", ViewSelectionMethod);
    writeField(store, "General", "ReportSelectionMethod", ReportSelectionMethod);

    LogCommunity.save(store, kLogCommunity);
    ViewCommunity.save(store, kViewCommunity);
    ReportCommunity.save(store, kReportCommunity);

    Devices.Save(store);
    writeField(store, "Traps", "CategorySelection", CategorySelection);
    // These flags are read back by load(), not by loadSettings(), since they need the definitions
    // in place.
    TrapDefs.saveFlags(store);
}

}  // namespace vexmon
