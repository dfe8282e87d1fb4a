// Shared by the tests that start the desktop program: a settings file in a
// folder of its own (the log there; no sound, tray icon or discovery; any
// lines a test adds), the data folder of the sources, and traps on loopback.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "base/data_files.h"
#include "base/settings_store.h"
#include "snmp/loopback_peer.h"
#include "ui/desktop_app.h"

namespace vexmon::test {

class DesktopTestBase : public ::testing::Test {
protected:
    void SetUp() override { useSettings(); }
    void TearDown() override
    {
        setSettingsFile(QString());
        setDataDirectory(QString());
    }

    // Writes the settings file with `extra` lines behind the common ones and points the program at it.
    void useSettings(const QByteArray& extra = {})
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = m_dir.filePath(QStringLiteral("settings.ini"));
        QFile file(m_settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Logging]\nLogFileDirectory=" + m_dir.path().toUtf8() +
                   "\n[Preferences]\nSoundSeverity=0\nSystemTray=0\nDiscoveryMode=2\n" + extra);
        file.close();
        setSettingsFile(m_settings);
        setDataDirectory(QStringLiteral(VEXMON_SOURCE_DATA_DIR));
    }

    // The trap port at a free loopback port.
    static TransportOverrides loopback() { return {snmp::test::freePort(), QStringLiteral("127.0.0.1")}; }

    QTemporaryDir m_dir;
    QString m_settings;
};

}  // namespace vexmon::test
