/*
 * Carries out the log settings page's operations on the active log and reports their failures. A
 * roll into another directory goes through up to three stages: the new directory, then the
 * previous one, then reopening the file that was active. The settings are changed before each roll
 * because the log builds its next file name from them.
 */
#include "eventlog/log_settings_actions.h"

#include <QFileInfo>

#include "base/error_box.h"
#include "base/string_table.h"
#include "config/config.h"
#include "eventlog/alert_doc.h"

namespace vexmon {

namespace {

// A roll that found no next file has closed the active log: the file it
// closed is opened again, so that arriving traps are still logged.
void keepPreviousLog(CAlertDoc& active, const QString& previousLog, int rollResult)
{
    // Opened for writing. If this fails too, the box shows the reopening failure and the roll's
    // own result is not shown here.
    if (const int result = active.log().Open(previousLog, false); result != 0) {
        ShowErrorBox(kStrOpenLogFileError, ErrorCategory::Program, static_cast<unsigned>(result),
                     ErrorCategory::FileSystem, previousLog, MB_OK | MB_ICONWARNING);
        return;
    }
    ShowErrorBox(kStrRollKeptPreviousLog, ErrorCategory::Program, static_cast<unsigned>(rollResult),
                 ErrorCategory::FileSystem, previousLog, MB_OK | MB_ICONWARNING);
}

}  // namespace

bool isUsableLogDirectory(const QString& directory)
{
    const QFileInfo info(directory);
    // Creating a file in a directory takes search (execute) permission on Unix as well as write
    // permission.
    return !directory.isEmpty() && info.isDir() && info.isWritable() && info.isExecutable();
}

bool checkLogDirectory(const QString& directory)
{
    if (isUsableLogDirectory(directory)) return true;
    ShowErrorBox(kStrLogDirectoryUnusable, ErrorCategory::Program, 0, ErrorCategory::None, directory,
                 MB_OK | MB_ICONWARNING);
    return false;
}

int rollToDirectory(CAlertDoc& active, CConfig& config, const QString& directory)
{
    const QString previous = config.LogFileDirectory;
    // Taken before the roll, since a roll that gets as far as creating a file replaces the log's
    // path.
    const QString previousLog = active.log().GetFilePath();
    config.LogFileDirectory = directory;
    config.save();
    const int result = active.RollActiveLog();
    int lastResult = result;
    // With an unchanged directory a second roll would only repeat the first, so that case goes
    // straight to reopening the old log.
    if (result != 0 && directory != previous) {
        ShowErrorBox(kStrRollKeptOldDirectory, ErrorCategory::Program, static_cast<unsigned>(result),
                     ErrorCategory::FileSystem, directory, MB_OK | MB_ICONWARNING);
        config.LogFileDirectory = previous;
        config.save();
        lastResult = active.RollActiveLog();
    }
    if (lastResult != 0) keepPreviousLog(active, previousLog, lastResult);
    active.WritePendingNotes();
    // The first result is returned even if the fallback roll succeeded, so the caller can tell
    // that the chosen directory was not taken.
    return result;
}

int deleteEventsInLog(CAlertDoc& active)
{
    const int result = active.log().Initialize();
    if (result != 0) {
        ShowErrorBox(kStrDeleteEventsFailed, ErrorCategory::Program, static_cast<unsigned>(result),
                     ErrorCategory::FileSystem, active.log().GetFilePath(), MB_OK | MB_ICONWARNING);
    }
    return result;
}

}  // namespace vexmon
