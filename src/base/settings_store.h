// Where the settings live: the user's native store under the company and
// application keys, or an INI file named on the command line (--settings FILE)
// or in the environment (VEXMON_SETTINGS), for tests and portable use. Such a
// file is plain INI: its "[General]" section holds the keys "General/...".
//
//   setSettingsFile(options.settingsFile);   // once, from main
//   auto store = openSettingsStore();
//   store->value("General/Log", 0);
#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace vexmon {

inline constexpr char kApplicationKey[] = "Vexmon";
inline constexpr char kSettingsEnvironment[] = "VEXMON_SETTINGS";
// The "Protocol" preference that listens (and discovers) on IPX rather than UDP.
inline constexpr int kProtocolIpx = 1;

// An INI file to use instead of the native store; an empty path goes back to
// VEXMON_SETTINGS, and without it to the native store.
void setSettingsFile(const QString& path);

// The INI file in use, or an empty string for the native store.
QString settingsFile();

// A fresh handle on the store. Handles on the same store within the process see
// each other's changes at once.
std::unique_ptr<QSettings> openSettingsStore();

// An integer value as the registry keeps it (32 bits, so 4294967295 reads as -1).
// A missing value, or one that is not a number, gives the default.
int readInt(const QSettings& store, const QString& key, int defaultValue);

}  // namespace vexmon
