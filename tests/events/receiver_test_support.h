// Shared by the receiver's tests: the engine running, settings in a temporary
// folder, and a small trapdef.ini loaded into a settings object.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "base/clock.h"
#include "base/core_application.h"
#include "base/settings_store.h"
#include "config/config.h"
#include "definitions/definition_test_support.h"
#include "snmp/snmpapi.h"

namespace vexmon::test {

// The forms differ between sections: a quoted and a bare display, "trapoid" and "trap oid",
// severity in lower case, in capitals and left out. The section named by an OID pairs words with
// numbers.
inline constexpr char kFixtureTrapDef[] = R"ini(; Definitions of the receiver's tests.
[Paper Out]
category = Printer
trapoid = 1.3.6.1.4.1.32473.0.12
severity = warning
display = "Port %1 is %2: %3 (%4)"
field.1 = port

[Link Down]
category = Network
trap oid = 1.3.6.1.6.3.1.1.5.3
severity = URGENT
display = Interface %1 down

[Cold Start]
category = Network
trapoid = 1.3.6.1.6.3.1.1.5.1
display = Agent restarted (%0), %1

[1.3.6.1.4.1.32473.1.2]
Online = 1
Offline = 2
)ini";

class ReceiverTestBase : public ::testing::Test {
protected:
    // A failed ASSERT here ends the setup, and the test body is then skipped.
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(m_dir.isValid());
        setSettingsFile(m_dir.filePath(QStringLiteral("settings.ini")));
        const QString trapDef = m_dir.filePath(QStringLiteral("trapdef.ini"));
        QFile file(trapDef);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kFixtureTrapDef);
        // QFile buffers its writes, so the file is closed before load() opens it by path;
        // otherwise the loader could find it empty or cut short.
        file.close();
        ASSERT_TRUE(m_config.TrapDefs.load(trapDef, m_config.TrapEnums));
        ASSERT_NE(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_FAILURE);
    }
    void TearDown() override
    {
        SnmpCleanup();
        // These settings live outside the fixture, so a test's change to them would otherwise
        // carry over into the next test.
        SnmpSetUdpSettings(SnmpUdpSettings{});
        Clock::setFixed(QDateTime());
        setSettingsFile(QString());
    }

    // Deletes the folder when the fixture is destroyed, which comes after TearDown has dropped the
    // settings path.
    QTemporaryDir m_dir;
    RecordingPresenter m_presenter;
    CConfig m_config;
};

}  // namespace vexmon::test
