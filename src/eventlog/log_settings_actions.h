// What the log settings page does to the active log, apart from its widgets:
// the check of a new log directory and the three buttons' operations. Failures
// are shown through the error box.
//
//   if (!isUsableLogDirectory(field.text())) ...message 2690, the page stays...
//   rollToDirectory(*monitor.activeDocument(), config, field.text());   // Roll To Next Log File
#pragma once

#include <QString>

namespace vexmon {

class CAlertDoc;
class CConfig;

// The event log can be created there: an existing directory that we may write.
bool isUsableLogDirectory(const QString& directory);
// Shows 2690 when the directory is not usable; returns whether it is.
bool checkLogDirectory(const QString& directory);

// Roll To Next Log File: the directory goes into the settings, which are saved,
// then the active log rolls and the "Log Rolled" note is written. A roll that
// fails into a new directory brings the previous one back (2692) and rolls there;
// when no roll succeeds, the log that was active is opened again and the user
// told (2693), so that logging goes on. 0 or the first roll's failure.
int rollToDirectory(CAlertDoc& active, CConfig& config, const QString& directory);

// Delete Events In Log: the active log keeps its name and number and holds no
// records. A failure is shown (2691). 0 or the failure.
int deleteEventsInLog(CAlertDoc& active);

}  // namespace vexmon
