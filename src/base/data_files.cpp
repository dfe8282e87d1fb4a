/*
 * Resolves data file names against one process-wide directory override, which, once set, bypasses
 * the search in both lookups and is not checked for the file's existence.
 */
#include "base/data_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace vexmon {

namespace {

QString& dataDirectory()
{
    // Lives inside the function so that it is constructed at the first call, whatever the order of
    // static initialization.
    static QString directory;
    return directory;
}

}  // namespace

void setDataDirectory(const QString& directory)
{
    dataDirectory() = directory;
}

QString findDataFile(const QString& name)
{
    if (!dataDirectory().isEmpty()) return QDir(dataDirectory()).filePath(name);

    const QString programDir = QCoreApplication::applicationDirPath();
    const QStringList places = {
        programDir,
        QDir(programDir).filePath(QStringLiteral("../share/vexmon")),
        QString::fromUtf8(VEXMON_INSTALL_DATADIR),
    };
    for (const QString& place : places) {
        const QString path = QDir(place).filePath(name);
        // The first match wins, so a copy beside the program hides an installed one; a directory
        // of that name does not count.
        if (QFileInfo(path).isFile()) return QDir::cleanPath(path);
    }
    return QDir(programDir).filePath(name);
}

QString userDataFile(const QString& name)
{
    if (!dataDirectory().isEmpty()) return QDir(dataDirectory()).filePath(name);
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(name);
}

}  // namespace vexmon
