#include "eventlog/log_settings_actions.h"

#include <QFileInfo>

#include "base/error_box.h"
#include "base/string_table.h"
#include "config/config.h"
#include "eventlog/alert_doc.h"

namespace vexmon {

bool isUsableLogDirectory(const QString& directory)
{
    const QFileInfo info(directory);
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
    config.LogFileDirectory = directory;
    config.save();
    const int result = active.RollActiveLog();
    if (result != 0 && directory != previous) {
        ShowErrorBox(kStrRollKeptOldDirectory, ErrorCategory::Program, static_cast<unsigned>(result),
                     ErrorCategory::FileSystem, directory, MB_OK | MB_ICONWARNING);
        config.LogFileDirectory = previous;
        config.save();
        active.RollActiveLog();
    }
    active.WritePendingNotes();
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
