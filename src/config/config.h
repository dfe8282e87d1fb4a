// The one settings object: preferences, log policy, the three filters, the
// report wizard's last choices, and the loaded definitions and device list.
// Read once at start-up, edited in place by the dialogs, written back as a whole.
//
//   CConfig config;
//   if (!config.load()) return 1;                  // definition files failed
//   config.View.FirstEvent = 0; config.Modified = true;
//   if (config.Modified) config.save();
#pragma once

#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

#include "definitions/device_list.h"
#include "definitions/reportdef.h"
#include "definitions/trapdef.h"
#include "definitions/trapenum.h"

namespace vexmon {

// The values the settings pages accept for a number.
struct SettingRange {
    int low;
    int high;

    constexpr bool contains(int value) const { return value >= low && value <= high; }
    constexpr int clamp(int value) const { return value < low ? low : (value > high ? high : value); }
};

inline constexpr SettingRange kOverwriteDaysRange{1, 10000};
inline constexpr SettingRange kLogSizeRange{64, 32000};  // Kbytes
inline constexpr SettingRange kEventLimitRange{10, 5000};
inline constexpr SettingRange kCacheLimitRange{1000, 100000};
inline constexpr SettingRange kLogModeRange{0, 3};
inline constexpr SettingRange kRollPeriodRange{0, 2};
inline constexpr int kLogSizeStep = 64;

// Log sizes go up to the next whole step: 65 gives 128, 128 stays 128.
constexpr int roundUpLogSize(int kbytes)
{
    return (kbytes + kLogSizeStep - 1) / kLogSizeStep * kLogSizeStep;
}

// A typed whole number (blanks around it allowed) inside the range; empty otherwise.
std::optional<int> parseInRange(const QString& text, SettingRange range);

// A filter's trap community names, in their own section as "Name0", "Name1", ...
class CCommunityNames {
public:
    // Reads up to the first missing value (an empty value is a name).
    void load(const QSettings& store, const QString& section);
    // Deletes the section, then writes the names from index 0.
    void save(QSettings& store, const QString& section) const;

    QStringList names;
};

class CConfig {
public:
    // A filter's time window; FirstEvent / LastEvent 1 means no lower / upper bound.
    struct TimeWindow {
        int FirstEvent = 1;
        int LastEvent = 1;
        QDateTime StartTime;
        QDateTime EndTime;
    };

    CConfig();

    // Reads the settings from the store in use, then trapdef.ini with the user's
    // own trapdef.ini over it and, only if that gave definitions, rptdef.ini.
    // Returns 1 when both files gave definitions.
    int load();
    int load(QSettings& store, const QString& trapDefPath, const QString& reportDefPath,
             const QString& userTrapDefPath = QString());
    // Everything but the definition files (the flags of the definitions excepted).
    // A filter time that cannot be read leaves that bound open and is told in
    // one warning that names each such value.
    // Values no page could have written are brought into the pages' ranges: a
    // "CacheLimit" of 0 or less, "LogMode" and "RollPeriod" outside their
    // choices, a negative "CategorySelection".
    void loadSettings(const QSettings& store);

    // Writes every value back, the lists, the devices and the definition flags.
    void save() const;
    void save(QSettings& store) const;

    // The date-time text form of the settings: ISO 8601 local time without a zone
    // ("2024-03-05T14:07:09"), the same whatever the user's locale. Reading also
    // takes the earlier form, the user's default locale's long form without a
    // zone, and the event list's date and time ("3/5/24 2:07:09 PM"), which a
    // user may copy from the list. Invalid when none of them reads the text.
    static QString dateTimeText(const QDateTime& time);
    static QDateTime parseDateTimeText(const QString& text);

    // "Preferences"
    int SoundSeverity = 1;
    int ForegroundSeverity = 0;
    int SystemTray = 1;
    int DiscoveryMode = 0;
    int ResolveFQDN = 0;
    int Protocol = 0;

    // "Access": 1 receives SNMPv2c traps and informs (acknowledging the informs);
    // 0 refuses them as malformed messages.
    int AcceptV2c = 0;

    // "Logging"
    int LogMode = 1;
    int OverwriteSize = 128;
    int OverwriteDays = 30;
    int RollPeriod = 2;
    int LogRollSize = 128;
    QString LogFileDirectory;
    int LoadEventLog = 1;

    // "View"
    TimeWindow View;
    int CacheLimit = 10000;
    int EventLimit = 500;
    int ShowNotes = 1;

    // The report wizard's last choices: "ReportFiles", "ReportDirs", "Report".
    QStringList ReportFiles;
    QStringList ReportDirs;
    TimeWindow Report;
    int ReportSelection = 0;

    // "General": device selection method of each filter.
    int LogSelectionMethod = 0;
    int ViewSelectionMethod = 0;
    int ReportSelectionMethod = 0;

    CCommunityNames LogCommunity;
    CCommunityNames ViewCommunity;
    CCommunityNames ReportCommunity;

    CDeviceArray Devices;
    int CategorySelection = 0;  // "Traps"

    CTrapDefArray TrapDefs;
    CTrapEnumArray TrapEnums;
    CReportDefArray ReportDefs;

    // Set by the pages when they apply a change; decides whether a dialog saves.
    bool Modified = false;
};

// The log directory on a fresh store: the program's directory when it can be
// written, otherwise the per-user data directory.
QString defaultLogDirectory();

}  // namespace vexmon
