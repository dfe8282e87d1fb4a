// The settings commands of the running program: the view sheet's change reaches
// every event window and the settings file, Cancel reaches neither, the log sheet
// asked for by a failed write opens after the batch, and removing the tray icon
// never leaves the program without a window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "base/data_files.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "eventlog/log_rolling.h"
#include "events/trap_msg.h"
#include "snmp/engine_test_support.h"
#include "snmp/loopback_peer.h"
#include "ui/alert_view.h"
#include "ui/config_date_time_page.h"
#include "ui/config_dev_page.h"
#include "ui/config_log_page.h"
#include "ui/config_prefs_dlg.h"
#include "ui/desktop_app.h"
#include "ui/desktop_test_support.h"
#include "ui/filter_sheets.h"
#include "ui/gui_application.h"
#include "ui/main_frame.h"
#include "ui/tray_icon.h"
#include "ui/wizard_report_sheet.h"

namespace vexmon {
namespace {

// Runs `act` on the view sheet once the command under test has it up.
void onViewSheet(std::function<void(CViewSheet&)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        auto* sheet = qobject_cast<CViewSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        act(*sheet);
    });
}

void untickNotes(CViewSheet& sheet)
{
    auto* dateTime = qobject_cast<CConfigDateTimePage*>(sheet.page(0));
    ASSERT_NE(dateTime, nullptr);
    dateTime->notesBox()->setChecked(false);
}

class SettingsCommandsTest : public test::DesktopTestBase {
protected:
    void SetUp() override
    {
        // No discovery; and should Preferences turn it on, it asks loopback only.
        useSettings("[Access]\nBroadcastAddress=127.0.0.1\nMulticastGroup=127.0.0.1\n");
        if (HasFatalFailure()) return;
        m_app = std::make_unique<DesktopApp>(loopback());
        ASSERT_TRUE(m_app->start());
        // The active log's "Start Logging" note, shown in its own window and in a
        // second window on the same file.
        m_second = m_app->frame()->openEventLog(m_app->monitor().activeDocument()->log().GetFilePath());
        ASSERT_NE(m_second, nullptr);
        ASSERT_EQ(m_app->frame()->activeLogView()->rowCount(), 1);
        ASSERT_EQ(m_second->rowCount(), 1);
    }
    void TearDown() override
    {
        m_app.reset();
        DesktopTestBase::TearDown();
    }

    QString storedShowNotes() const { return openSettingsStore()->value(QStringLiteral("View/ShowNotes")).toString(); }

    std::unique_ptr<DesktopApp> m_app;
    CAlertView* m_second = nullptr;
};

TEST_F(SettingsCommandsTest, ViewSheetOkRefillsEveryEventWindowAndSaves)
{
    onViewSheet([](CViewSheet& sheet) {
        untickNotes(sheet);
        sheet.button(QDialogButtonBox::Ok)->click();
    });
    m_app->frame()->onCommand(kCmdFilterSettings);

    EXPECT_EQ(m_app->monitor().config().ShowNotes, 0);
    EXPECT_EQ(storedShowNotes(), QStringLiteral("0"));
    EXPECT_EQ(m_app->frame()->activeLogView()->rowCount(), 0);
    EXPECT_EQ(m_second->rowCount(), 0);
}

// Over IP and over IPX alike (broadcast or SAP, multicast or the bindery), in
// the view sheet and in the report wizard.
TEST_F(SettingsCommandsTest, DevicePageAsksThePrintServersUnlessDiscoveryIsOff)
{
    struct Case {
        int protocol;
        int discoveryMode;
        bool refresh;
    };
    const auto check = [](CConfigDevPage& page, bool refresh) {
        page.methodButton(SelectionMethod::DeviceAddress)->click();
        EXPECT_EQ(page.refreshButton()->isEnabled(), refresh);
        EXPECT_TRUE(page.addDeviceButton()->isEnabled()) << "one named server is always asked";
    };
    for (const Case& row : {Case{0, 2, false}, Case{0, 0, true}, Case{0, 1, true}, Case{kProtocolIpx, 2, false},
                            Case{kProtocolIpx, 0, true}, Case{kProtocolIpx, 1, true}}) {
        SCOPED_TRACE(::testing::Message() << row.protocol << "/" << row.discoveryMode);
        m_app->monitor().config().Protocol = row.protocol;
        m_app->monitor().config().DiscoveryMode = row.discoveryMode;
        bool checked = false;
        onViewSheet([&](CViewSheet& sheet) {
            check(sheet.devicePage(), row.refresh);
            checked = true;
            sheet.reject();
        });
        m_app->frame()->onCommand(kCmdFilterSettings);
        EXPECT_TRUE(checked);

        bool wizardChecked = false;
        QTimer::singleShot(0, [&] {
            auto* wizard = qobject_cast<CWizardReportSheet*>(QApplication::activeModalWidget());
            ASSERT_NE(wizard, nullptr);
            check(wizard->devicePage(), row.refresh);
            wizardChecked = true;
            wizard->reject();
        });
        m_app->frame()->onCommand(kCmdReportWizard);
        EXPECT_TRUE(wizardChecked);
    }
    m_app->monitor().config().Protocol = 0;
}

// Refresh List that cannot ask anyone says why, as `vexmon discover` does.
TEST_F(SettingsCommandsTest, RefreshListOverIpxWithoutTheTunnelSaysSo)
{
    m_app->monitor().config().Protocol = kProtocolIpx;
    m_app->monitor().config().DiscoveryMode = 0;
    const DeviceSources sources = deviceSources(m_app->monitor());
    ASSERT_TRUE(sources.refresh);
    test::ScriptedPresenter presenter;
    EXPECT_TRUE(sources.refresh().empty());
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].text, QStringLiteral("Cannot initialize IPX on the network;"));
    m_app->monitor().config().Protocol = 0;
}

TEST_F(SettingsCommandsTest, ViewSheetCancelChangesNothing)
{
    onViewSheet([](CViewSheet& sheet) {
        untickNotes(sheet);
        sheet.reject();
    });
    m_app->frame()->onCommand(kCmdFilterSettings);

    EXPECT_EQ(m_app->monitor().config().ShowNotes, 1);
    EXPECT_NE(storedShowNotes(), QStringLiteral("0"));
    EXPECT_EQ(m_app->frame()->activeLogView()->rowCount(), 1);
}

TEST_F(SettingsCommandsTest, LogSheetAfterAFailedWriteOpensOnceTheBatchIsIn)
{
    int opened = 0;
    const auto countAndClose = [&opened] {
        QTimer::singleShot(0, [&opened] {
            auto* sheet = qobject_cast<CLogSheet*>(QApplication::activeModalWidget());
            if (sheet == nullptr) return;
            ++opened;
            sheet->reject();
        });
    };
    CAlertDoc& active = *m_app->monitor().activeDocument();
    // Two failed writes in one batch ask twice; neither opens the sheet inside the batch.
    emit active.logSettingsRequested();
    emit active.logSettingsRequested();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    countAndClose();
    QCoreApplication::processEvents();
    countAndClose();
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1) << "one sheet at a time";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SettingsCommandsTest, RemovingTheTrayIconShowsAHiddenWindow)
{
    CMainFrame& frame = *m_app->frame();
    applyTrayPreference(frame, true);
    EXPECT_TRUE(frame.trayIcon()->isEnabled());
    frame.hide();
    applyTrayPreference(frame, false);
    EXPECT_FALSE(frame.trayIcon()->isEnabled());
    EXPECT_TRUE(frame.isVisible());
}

TEST_F(SettingsCommandsTest, LogSheetAndPreferencesSaveWhatTheyChanged)
{
    QTimer::singleShot(0, [] {
        auto* sheet = qobject_cast<CLogSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        auto* page = qobject_cast<CConfigLogPage*>(sheet->page(0));
        page->modeButton(static_cast<int>(LogMode::RollBySize))->click();
        page->rollSizeField()->setValue(100);
        sheet->button(QDialogButtonBox::Ok)->click();
    });
    m_app->frame()->onCommand(kCmdLogSettings);
    EXPECT_EQ(openSettingsStore()->value(QStringLiteral("Logging/LogMode")).toInt(), 3);
    EXPECT_EQ(openSettingsStore()->value(QStringLiteral("Logging/LogRollSize")).toInt(), 128);

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CConfigPrefsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->foregroundList()->setCurrentIndex(2);
        dialog->accept();
    });
    m_app->frame()->onCommand(kCmdPreferences);
    EXPECT_EQ(openSettingsStore()->value(QStringLiteral("Preferences/ForegroundSeverity")).toInt(), 2);
    EXPECT_TRUE(m_app->monitor().isReceiving()) << "the protocol did not change";
}

// "Accept SNMPv2c traps and informs" is saved and takes effect on the running
// receiver at once: the same v2c trap is refused before and built after.
TEST_F(SettingsCommandsTest, PreferencesTurnV2cOnForTheRunningReceiver)
{
    namespace ber = snmp::test;
    const ber::Bytes bindings =
        ber::bindings({ber::binding({1, 3, 6, 1, 2, 1, 1, 3, 0}, ber::integer(5, SNMP_SYNTAX_TIMETICKS)),
                       ber::binding({1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0}, ber::objectId({1, 3, 6, 1, 6, 3, 1, 1, 5, 3})),
                       ber::binding({1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 3}, ber::integer(3))});
    const ber::Bytes linkDown = ber::message(ber::requestPdu(static_cast<std::uint8_t>(SNMP_PDU_TRAP), 9, bindings), 1);
    const ReceiverCounters& counters = m_app->monitor().receiver().counters();
    const snmp::test::LoopbackPeer sender;
    // Sends the trap and lets the event loop run until the receiver has read it.
    const auto sendAndAwait = [&] {
        const std::uint64_t before = counters.datagrams;
        ASSERT_TRUE(sender.sendTo(SnmpGetUdpSettings().trapPort, linkDown));
        QDeadlineTimer deadline(5000);
        while (counters.datagrams == before && !deadline.hasExpired()) QCoreApplication::processEvents();
        ASSERT_EQ(counters.datagrams, before + 1) << "the trap was not read";
    };
    sendAndAwait();
    EXPECT_EQ(counters.refused, 1u);
    EXPECT_EQ(counters.built, 0u);

    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CConfigPrefsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->acceptV2cBox()->click();
        dialog->accept();
    });
    m_app->frame()->onCommand(kCmdPreferences);
    EXPECT_EQ(openSettingsStore()->value(QStringLiteral("Access/AcceptV2c")).toInt(), 1);
    sendAndAwait();
    EXPECT_EQ(counters.refused, 1u);
    EXPECT_EQ(counters.built, 1u);
}

// Preferences' protocol change: the receiver opens again for the new family; one
// that cannot open (no IPX layer is running here) is reported and the program goes on.
TEST_F(SettingsCommandsTest, ProtocolChangeReopensTheReceiver)
{
    Monitor& monitor = m_app->monitor();
    ASSERT_TRUE(monitor.isReceiving());
    test::ScriptedPresenter presenter;
    monitor.config().Protocol = kProtocolIpx;
    EXPECT_NE(monitor.reopenReceiver(), 0);
    EXPECT_FALSE(monitor.isReceiving());
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("EV2101")));

    monitor.config().Protocol = 0;
    EXPECT_EQ(monitor.reopenReceiver(), 0);
    EXPECT_TRUE(monitor.isReceiving());
}

}  // namespace
}  // namespace vexmon
