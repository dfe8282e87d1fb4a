// Settings changed through the sheets, as a user changes them, are what the
// headless monitor then obeys: the log sheet moves the log folder, the view
// sheet leaves one event definition out of the printed lines.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data_files.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "config/config.h"
#include "e2e/vexmon_process.h"
#include "snmp/loopback_peer.h"
#include "snmp/net_snmp_peers.h"
#include "ui/check_list_box.h"
#include "ui/config_log_page.h"
#include "ui/config_trap_page.h"
#include "ui/filter_sheets.h"
#include "ui/gui_application.h"

namespace vexmon::test {
namespace {

namespace fs = std::filesystem;
using snmp::test::NetSnmpTrapSender;
using snmp::test::TempDir;

// Changes settings through the dialog classes inside the test process, saves them, then starts the
// monitor as a child process on the same file and sends it two traps. The settings file is the
// only link between the two halves, so config.save() must come before the monitor starts. One trap
// is of the kind that was unchecked and the other is not, so the printed lines show whether the
// filter was obeyed, and the place of the log file shows whether the folder was.
constexpr milliseconds kBound{20000};

// Arguments in snmptrap's v1 order: enterprise, agent, generic trap 6 (enterprise specific),
// specific trap 1, an empty uptime, then name, type and value for each variable.
const std::vector<std::string> kPaperOut{
    "1.3.6.1.4.1.32473",         "127.0.0.1", "6",   "1", "", "1.3.6.1.4.1.32473.6.2.1.0", "i", "2",
    "1.3.6.1.4.1.32473.6.2.2.0", "s",         "LPT2"};
// Generic trap 2 is linkDown, with interface index 3 as its variable.
const std::vector<std::string> kLinkDown{"1.3.6.1.4.1.32473",     "127.0.0.1", "2", "0", "",
                                         "1.3.6.1.2.1.2.2.1.1.3", "i",         "3"};

class SheetSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips before any folder or file is made when the trap sender is missing.
        if (!m_snmptrap.available()) GTEST_SKIP() << NetSnmpTrapSender::kMissing;
        fs::create_directory(m_dir.path() / "logs");
        fs::create_directory(m_dir.path() / "moved");
        std::ofstream(settings()) << "[Logging]\nLogFileDirectory=" << (m_dir.path() / "logs").string()
                                  << "\n[General]\nMultipleInstance=1\n"
                                  << "[Preferences]\nDiscoveryMode=2\n";  // no discovery: nothing leaves the machine
    }
    // Also runs after a failed ASSERT has left the test early, so the paths set there do not carry
    // over to a later test.
    void TearDown() override
    {
        setSettingsFile(QString());
        setDataDirectory(QString());
    }

    fs::path settings() const { return m_dir.path() / "vexmon.ini"; }

    TempDir m_dir;
    NetSnmpTrapSender m_snmptrap;
};

TEST_F(SheetSettingsTest, HeadlessMonitorObeysWhatTheSheetsSet)
{
    // The desktop side: the settings loaded, changed through the sheets, saved.
    setSettingsFile(QString::fromStdString(settings().string()));
    setDataDirectory(QStringLiteral(VEXMON_SOURCE_DATA_DIR));
    {
        CConfig config;
        ASSERT_EQ(config.load(), 1);
        // Collects message boxes in boxes, which must still be empty after the save.
        test::ScriptedPresenter presenter;
        // Cleared after loading, so that the check before the save proves the sheets set it.
        config.Modified = false;

        CLogSheet logSheet(config, nullptr);
        logSheet.show();
        auto* logPage = qobject_cast<CConfigLogPage*>(logSheet.page(0));
        ASSERT_NE(logPage, nullptr);
        logPage->directoryField()->setText(QString::fromStdString((m_dir.path() / "moved").string()));
        // Called directly in place of a click on OK; result() then tells whether the sheet really
        // closed as accepted.
        logSheet.accept();
        ASSERT_EQ(logSheet.result(), QDialog::Accepted) << presenter.boxes.size();

        CViewSheet viewSheet(config);
        viewSheet.show();
        ASSERT_TRUE(viewSheet.SetActivePage(2));
        auto* events = qobject_cast<CConfigTrapPage*>(viewSheet.page(2));
        ASSERT_NE(events, nullptr);
        const int category = events->categoryList()->findText(QStringLiteral("Print Server"));
        ASSERT_GE(category, 0);
        // The category is chosen before the list is searched, so the rows looked at are those of
        // Print Server.
        events->categoryList()->setCurrentIndex(category);
        CZEPListBoxEx& list = *events->eventList();
        // Stays -1 when no row matches, which the assertion after the loop catches before the
        // value is used as a row.
        int paperOut = -1;
        for (int row = 0; row < list.count(); ++row) {
            // The tab in the prefix ends the name column, so a longer name that merely begins with
            // Paper Out does not match.
            if (list.item(row)->text().startsWith(QStringLiteral("Paper Out\t"))) paperOut = row;
        }
        ASSERT_GE(paperOut, 0);
        list.SetItemCheck(paperOut, 0);
        viewSheet.accept();
        ASSERT_EQ(viewSheet.result(), QDialog::Accepted);

        ASSERT_TRUE(config.Modified);
        config.save();
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(presenter.boxes.empty()) << presenter.boxes.front().text.toStdString();
    }
    setSettingsFile(QString());

    // The headless monitor with that file.
    const std::uint16_t port = snmp::test::freePort();
    VexmonProcess monitor({"--headless", "--settings", settings().string(), "--data-dir", VEXMON_SOURCE_DATA_DIR,
                           "--listen", "127.0.0.1", "--trap-port", std::to_string(port)},
                          {"TMPDIR=" + m_dir.path().string(), "QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(monitor.started());
    ASSERT_TRUE(monitor.awaitError("listening for traps", kBound)) << monitor.error();
    // The filtered trap goes first. Once the line of the second trap is out, the first has had its
    // turn, and its absence is due to the filter and not to a late arrival.
    ASSERT_EQ(m_snmptrap.send(port, "1", kPaperOut), 0) << m_snmptrap.log();
    ASSERT_EQ(m_snmptrap.send(port, "1", kLinkDown), 0) << m_snmptrap.log();
    ASSERT_TRUE(monitor.awaitOutputLines(2, kBound)) << monitor.output() << monitor.error();
    EXPECT_EQ(monitor.terminate(kBound), 0) << monitor.error();

    const std::vector<std::string> lines = monitor.outputLines();
    // Start Logging and the link trap make two; a third line would mean that Paper Out got
    // through.
    ASSERT_EQ(lines.size(), 2u) << monitor.output();
    EXPECT_NE(lines[0].find("Start Logging"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Communication link down"), std::string::npos) << lines[1];
    EXPECT_TRUE(fs::exists(m_dir.path() / "moved" / "Event1.log")) << "the log goes to the folder the sheet set";
    EXPECT_FALSE(fs::exists(m_dir.path() / "logs" / "Event1.log"));
}

}  // namespace
}  // namespace vexmon::test
