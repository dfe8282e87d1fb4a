/*
 * Checks which path is chosen for a shipped data file and for the user's own copy of one. The
 * search order is tested with real probe files, placed beside the test program and in the shared
 * directory next to it, which ProbeFiles removes again. The data directory is a setting of the
 * whole process, so each test that sets it clears it at its end. Both tests make their own
 * QCoreApplication, because the program's directory is asked from it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/data_files.h"
#include "base/user_data_home.h"

namespace vexmon {
namespace {

// Files made for one test beside the test program, removed afterwards.
class ProbeFiles {
public:
    ~ProbeFiles()
    {
        // Files go first, because rmdir removes only empty directories.
        for (const QString& path : m_paths) QFile::remove(path);
        for (const QString& dir : m_dirs) QDir().rmdir(dir);
    }
    void make(const QString& dir, const QString& name)
    {
        // Walks up to the first directory that exists. If neither share nor share/vexmon is there,
        // share/vexmon is noted and then share; a directory that was there before is never noted,
        // so it is never removed.
        for (QString missing = dir; !QDir(missing).exists(); missing = QFileInfo(missing).path())
            m_dirs.append(missing);  // deepest first, as they must be removed
        QDir().mkpath(dir);
        QFile file(QDir(dir).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        m_paths.append(file.fileName());
    }

private:
    QStringList m_paths;
    QStringList m_dirs;
};

TEST(DataFilesTest, SearchOrder)
{
    int argc = 1;
    char name[] = "vexmon_events_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString sharedDir = QDir::cleanPath(programDir + "/../share/vexmon");
    // The process id keeps the probe apart from real data files and from another run at the same
    // time.
    const QString probe = QStringLiteral("vexmon-probe-%1.ini").arg(QCoreApplication::applicationPid());
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());

    struct Case {
        const char* label;
        bool inProgramDir;
        bool inSharedDir;
        bool dataDirSet;
        QString expected;
    };
    const Case cases[] = {
        {"nowhere: the program directory's path", false, false, false, QDir(programDir).filePath(probe)},
        {"installed data directory", false, true, false, QDir(sharedDir).filePath(probe)},
        {"program directory first", true, true, false, QDir(programDir).filePath(probe)},
        {"--data-dir only, even without the file", true, true, true, QDir(chosen.path()).filePath(probe)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Destroyed at the end of each pass, so a row never finds the files of the row before.
        ProbeFiles files;
        if (c.inProgramDir) files.make(programDir, probe);
        if (c.inSharedDir) files.make(sharedDir, probe);
        setDataDirectory(c.dataDirSet ? chosen.path() : QString());
        EXPECT_EQ(findDataFile(probe), c.expected);
    }
    setDataDirectory(QString());
}

// The user's own copy lives in the user's data folder, never beside the shipped
// file; --data-dir keeps one folder for both.
TEST(DataFilesTest, UserFileIsInTheUsersDataFolderUnlessADataDirectoryIsSet)
{
    int argc = 1;
    char name[] = "vexmon_base_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Declared after the temporary directory, so it ends before that directory is removed.
    const test::UserDataHome userHome(home.path());

    const QString userFile = userDataFile(QStringLiteral("trapdef.ini"));
    EXPECT_TRUE(userFile.startsWith(home.path() + u'/')) << userFile.toStdString();
    EXPECT_TRUE(userFile.endsWith(QStringLiteral("/trapdef.ini")));
    // Without a data directory the user's copy and the shipped file must have different paths, or
    // saving one would overwrite the other.
    EXPECT_NE(userFile, findDataFile(QStringLiteral("trapdef.ini")));

    QTemporaryDir chosen;
    setDataDirectory(chosen.path());
    EXPECT_EQ(userDataFile(QStringLiteral("trapdef.ini")), findDataFile(QStringLiteral("trapdef.ini")));
    setDataDirectory(QString());
}

}  // namespace
}  // namespace vexmon
