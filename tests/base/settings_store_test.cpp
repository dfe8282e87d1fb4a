// The settings store: an INI file named for the run is plain INI to its users
// ("[General]" is the section "General"), keeps every kind of value the program
// stores, and moves a file of an earlier version to the plain form on saving;
// the native store keeps its own format.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "base/settings_store.h"

namespace vexmon {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qunsetenv(kSettingsEnvironment);
    }
    void TearDown() override { setSettingsFile(QString()); }

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    void writeText(const QString& file, const QByteArray& text) const
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    static QByteArray readText(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // A store on the file as the program opens it.
    static std::unique_ptr<QSettings> open(const QString& file)
    {
        setSettingsFile(file);
        return openSettingsStore();
    }

    // The file as a later run reads it: a copy, so that nothing cached in this
    // process answers for the file.
    std::unique_ptr<QSettings> reopenCopy(const QString& file) const
    {
        const QString copy = file + QStringLiteral(".copy");
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(file, copy));
        return open(copy);
    }

    static int sectionCount(const QByteArray& text, const QByteArray& header)
    {
        int count = 0;
        for (const QByteArray& line : text.split('\n')) count += line.trimmed() == header ? 1 : 0;
        return count;
    }

    QTemporaryDir m_dir;
};

TEST_F(SettingsStoreTest, GeneralSectionOfAFileIsTheGeneralGroupAndIsSavedOnce)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<std::pair<const char*, int>> values;
    };
    const std::vector<Case> cases{
        {"a plain [General] section",
         "[General]\nViewSelectionMethod=1\nMultipleInstance=1\n[Logging]\nLogMode=2\n",
         {{"General/ViewSelectionMethod", 1}, {"General/MultipleInstance", 1}, {"Logging/LogMode", 2}}},
        {"an earlier version's [%General]",
         "[Logging]\nLogMode=2\n\n[%General]\nViewSelectionMethod=2\n",
         {{"General/ViewSelectionMethod", 2}, {"Logging/LogMode", 2}}},
        {"both, as an earlier version left a user's file: the later section wins",
         "[General]\r\nViewSelectionMethod=1\r\nLog=5\r\n\r\n[%General]\r\nViewSelectionMethod=2\r\n",
         {{"General/ViewSelectionMethod", 2}, {"General/Log", 5}}},
        {"keys before any section, which [General] overrides",
         "Log=3\nReportSelectionMethod=7\n[General]\nReportSelectionMethod=1\n",
         {{"General/Log", 3}, {"General/ReportSelectionMethod", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("settings.ini");
        QFile::remove(file);
        writeText(file, c.text);
        {
            const auto store = open(file);
            for (const auto& [key, value] : c.values)
                EXPECT_EQ(readInt(*store, QString::fromLatin1(key), -1), value) << key;
            store->setValue(QStringLiteral("General/LogSelectionMethod"), 4);
        }

        const QByteArray saved = readText(file);
        EXPECT_EQ(sectionCount(saved, "[General]"), 1) << saved.constData();
        EXPECT_EQ(sectionCount(saved, "[%General]"), 0) << saved.constData();
        const auto again = reopenCopy(file);
        for (const auto& [key, value] : c.values)
            EXPECT_EQ(readInt(*again, QString::fromLatin1(key), -1), value) << key;
        EXPECT_EQ(readInt(*again, QStringLiteral("General/LogSelectionMethod"), -1), 4);
        EXPECT_FALSE(again->contains(QStringLiteral("LogSelectionMethod")));
    }
}

// What the program stores: numbers, texts with the INI format's special
// characters, the window's bar state as bytes, sections with spaces; and a
// section emptied by a list's save.
TEST_F(SettingsStoreTest, EveryKindOfValueSurvivesTheFile)
{
    const QByteArray barState("\x00\xff\n[General]\\=;\"", 16);
    const std::vector<std::pair<const char*, QVariant>> values{
        {"General/WorkbookMode", 1},
        {"General/SecBarState", barState},
        {"General/wp.left", -1},
        {"Logging/LogFileDirectory", QStringLiteral(" /srv/vexmon, \"logs\"; a=b ")},
        {"Management Utility/ManagementUtilDirectory", QStringLiteral("/opt/Mirandol/mirandol")},
        {"Devices/DevName0", QStringLiteral("Büro 2")},
    };
    const QString file = path("settings.ini");
    {
        const auto store = open(file);
        for (const auto& [key, value] : values) store->setValue(QString::fromLatin1(key), value);
        store->setValue(QStringLiteral("ViewCommunity/Name0"), QStringLiteral("public"));
        store->remove(QStringLiteral("ViewCommunity"));
    }
    const auto again = reopenCopy(file);
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        EXPECT_EQ(again->value(QString::fromLatin1(key)).toString(), value.toString());
    }
    EXPECT_EQ(again->value(QStringLiteral("General/SecBarState")).toByteArray(), barState);
    EXPECT_FALSE(again->contains(QStringLiteral("ViewCommunity/Name0")));
    EXPECT_EQ(sectionCount(readText(file), "[General]"), 1);
}

// The native store is Qt's own file, written and read by Qt alone: its
// "General" group keeps working as before.
TEST_F(SettingsStoreTest, NativeStoreKeepsTheGeneralGroup)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    setSettingsFile(QString());
    QString file;
    {
        const auto store = openSettingsStore();
        ASSERT_EQ(store->format(), QSettings::NativeFormat);
        file = store->fileName();
        EXPECT_TRUE(file.startsWith(m_dir.path())) << file.toStdString();
        store->setValue(QStringLiteral("General/ViewSelectionMethod"), 1);
        store->setValue(QStringLiteral("Logging/LogMode"), 2);
    }
    const QString copy = path("native-copy.conf");
    ASSERT_TRUE(QFile::copy(file, copy));
    const QSettings again(copy, QSettings::NativeFormat);
    EXPECT_EQ(readInt(again, QStringLiteral("General/ViewSelectionMethod"), -1), 1);
    EXPECT_EQ(readInt(again, QStringLiteral("Logging/LogMode"), -1), 2);
}

}  // namespace
}  // namespace vexmon
