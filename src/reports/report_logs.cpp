/*
 * Turns lists of files and folders into a set of open logs, where the same index in logs and paths
 * names a log and its path. Duplicates are found by canonical path, while a log is opened under
 * the path as given. openLog tells for each file whether it was opened, passed over or the user
 * gave up; in the last case openReportLogs replaces the result with an empty one, which destroys
 * the logs opened so far.
 */
#include "reports/report_logs.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "base/error_box.h"
#include "base/string_table.h"
#include "eventlog/trap_log.h"

namespace vexmon {

namespace {

// One name for one file however its path is spelled: links and "." or ".."
// resolved; a path that does not resolve keeps its cleaned absolute form.
QString canonicalPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

enum class OpenChoice { Opened, Skipped, GaveUp };

OpenChoice openLog(const QString& path, ReportLogs& out)
{
    auto log = std::make_unique<CTrapLog>();
    if (const int result = log->Open(path, true); result != 0) {
        // A log that has vanished since it was chosen is passed over without a question.
        if (result == kFileNotFound) {
            out.missing.append(path);
            return OpenChoice::Skipped;
        }
        const int answer = ShowErrorBox(kStrReportOpenLogError, ErrorCategory::Program, static_cast<unsigned>(result),
                                        ErrorCategory::FileSystem, path, MB_YESNO | MB_ICONQUESTION);
        return answer == IDNO ? OpenChoice::GaveUp : OpenChoice::Skipped;
    }
    out.logs.push_back(std::move(log));
    out.paths.append(path);
    return OpenChoice::Opened;
}

}  // namespace

// Defined here, where CTrapLog is complete: the header only declares it, and a unique_ptr cannot
// destroy an incomplete type.
ReportLogs::ReportLogs() = default;
ReportLogs::~ReportLogs() = default;
ReportLogs::ReportLogs(ReportLogs&&) noexcept = default;
ReportLogs& ReportLogs::operator=(ReportLogs&&) noexcept = default;

// The pointers are borrowed and last only as long as the logs they point to.
std::vector<CTrapLog*> ReportLogs::pointers() const
{
    std::vector<CTrapLog*> list;
    for (const std::unique_ptr<CTrapLog>& log : logs) list.push_back(log.get());
    return list;
}

bool openReportLogs(const QStringList& files, const QStringList& dirs, ReportLogs& out)
{
    out = ReportLogs();
    // Listed files that no folder has led to yet; seen keeps every path handled, also after it is
    // removed from here.
    QSet<QString> fromFiles;
    QSet<QString> seen;
    for (const QString& file : files) {
        if (file.isEmpty()) continue;
        const QString canonical = canonicalPath(file);
        if (seen.contains(canonical)) continue;
        // Noted before the opening, so a file that fails to open is not tried again when it is
        // listed twice.
        seen.insert(canonical);
        fromFiles.insert(canonical);
        if (openLog(file, out) == OpenChoice::GaveUp) {
            out = ReportLogs();
            return false;
        }
    }
    for (const QString& dir : dirs) {
        if (dir.isEmpty()) continue;
        const QDir folder(dir);
        // A folder that does not exist gives an empty list and adds nothing. The pattern ignores
        // case, so "A.LOG" matches too.
        for (const QString& name : folder.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
            const QString path = folder.filePath(name);
            const QString canonical = canonicalPath(path);
            if (fromFiles.contains(canonical)) {
                const QString question = loadString(kStrDuplicateInBothLists).replace(QLatin1String("%s"), path);
                if (ShowMessageText(question, MB_YESNO | MB_ICONQUESTION) == IDNO) {
                    out = ReportLogs();
                    return false;
                }
                fromFiles.remove(canonical);  // asked once; another folder's copy is passed over
                continue;
            }
            if (seen.contains(canonical)) continue;
            seen.insert(canonical);
            if (openLog(path, out) == OpenChoice::GaveUp) {
                out = ReportLogs();
                return false;
            }
        }
    }
    return true;
}

}  // namespace vexmon
