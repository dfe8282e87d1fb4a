// The report wizard's pages: their order, leaving the logs page with 2617, 2618
// and 2619, leaving the date and time page with 2601, the report page's first
// selection, and Finish against Cancel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "config/config.h"
#include "ui/config_date_time_page.h"
#include "ui/config_dev_page.h"
#include "ui/config_trap_page.h"
#include "ui/gui_application.h"
#include "ui/mnemonics.h"
#include "ui/wizard_report_sheet.h"

namespace vexmon {
namespace {

// Gives each test its own settings file and a configuration with three reports, so the valid
// report selections are 0 to 2.
class WizardReportSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setSettingsFile(m_dir.filePath(QStringLiteral("settings.ini")));
        // The order matters: index 1 must be "Events by Device", which a later test looks up by
        // row.
        for (const char* name : {"Events by Name", "Events by Device", "Events by Day"}) {
            auto report = std::make_unique<CReportDef>();
            report->name = QString::fromLatin1(name);
            report->key = QStringLiteral("<EventName>");
            m_config.ReportDefs.append(std::move(report));
        }
    }
    // The settings path outlives a test, so it is replaced here, before the m_dir member is
    // destroyed and removes the folder it pointed into.
    void TearDown() override { setSettingsFile(QString()); }

    QTemporaryDir m_dir;
    CConfig m_config;
};

TEST_F(WizardReportSheetTest, LogsPageRefusesToGoOnUntilItsListsAreSound)
{
    struct LeaveCase {
        const char* name;
        QStringList files;
        QStringList folders;
        const char* message;  // empty: the page is left
    };
    // One list with an entry is enough to go on. Duplicates are found by comparing the text as it
    // stands: "/logs" and "/logs/" count as two folders, and "a.log" and "A.log" as two files.
    const std::vector<LeaveCase> cases = {
        {"both lists empty", {}, {}, "You must select at least one log file."},
        {"one folder, no file", {}, {"/var/log/vexmon"}, ""},
        {"one file", {"/logs/Event1.log"}, {}, ""},
        {"a file twice",
         {"/logs/Event1.log", "/logs/Event2.log", "/logs/Event1.log"},
         {},
         "The same log file is selected multiple times."},
        {"a folder twice", {}, {"/logs", "/logs"}, "The same log directory is selected multiple times."},
        {"a folder with and without its final slash", {}, {"/logs", "/logs/"}, ""},
        {"a file differing in case", {"/logs/a.log", "/logs/A.log"}, {}, ""},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wizard for each case keeps the lists of one case out of the next. None is
        // accepted, so m_config stays the same throughout.
        CWizardReportSheet wizard(m_config);
        wizard.logsPage().files().setPaths(c.files);
        wizard.logsPage().folders().setPaths(c.folders);
        test::ScriptedPresenter presenter;
        // An empty message marks a case that must pass, so the same test supplies the expected
        // return value here and chooses between the checks below.
        EXPECT_EQ(wizard.logsPage().validatePage(), *c.message == '\0');
        if (*c.message == '\0') {
            EXPECT_TRUE(presenter.boxes.empty());
        } else {
            ASSERT_EQ(presenter.boxes.size(), 1U);
            // Only the start of the text is compared, so the message may go on after the sentence
            // in the table.
            EXPECT_TRUE(presenter.boxes[0].text.startsWith(QLatin1String(c.message)))
                << presenter.boxes[0].text.toStdString();
            // The mask keeps only the icon bits of the style, so the choice of buttons does not
            // affect this check.
            EXPECT_EQ(presenter.boxes[0].style & MB_ICONMASK, static_cast<unsigned>(MB_ICONWARNING));
        }
    }
}

TEST_F(WizardReportSheetTest, PagesComeInOrderAndNextWalksThemAll)
{
    CWizardReportSheet wizard(m_config);
    // Without an entry in either list the logs page would refuse Next, and the walk would stop at
    // the first page.
    wizard.logsPage().folders().setPaths({QStringLiteral("/logs")});
    wizard.show();
    // Runs parallel to the titles below: entry i of both lists describes page i, so a page added
    // or moved must change in both.
    const QList<QWidget*> contents = {&wizard.logsPage(), &wizard.dateTimePage(), &wizard.devicePage(),
                                      &wizard.eventPage(), &wizard.reportsPage()};
    const QStringList titles = {"Select Event Logs", "Date & Time", "Report Filter - Devices", "Report Filter - Events",
                                "Select Report"};
    test::ScriptedPresenter presenter;
    // Five pages mean five calls of next(): the first four move on, and the fifth is made on the
    // last page, which the check after the loop relies on.
    for (int step = 0; step < titles.size(); ++step) {
        SCOPED_TRACE(step);
        ASSERT_NE(wizard.currentPage(), nullptr);
        EXPECT_EQ(wizard.currentPage()->title(), titles[step]);
        // The accessor may return the wizard page itself, as reportsPage() does, or a widget
        // placed inside it, so both are accepted.
        EXPECT_TRUE(wizard.currentPage() == contents[step] || wizard.currentPage()->isAncestorOf(contents[step]));
        wizard.next();
    }
    EXPECT_EQ(wizard.pageIds().size(), titles.size());
    EXPECT_EQ(wizard.currentPage(), &wizard.reportsPage()) << "Next on the last page goes nowhere";
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_FALSE(wizard.dateTimePage().notesBox()->isVisibleTo(&wizard)) << "the report's own date and time page";
}

// On each page, the page's controls and the wizard's buttons take one letter each
// (Alt+N is Next, not a choice of the devices page).
TEST_F(WizardReportSheetTest, EveryPageHasOneMnemonicPerLetterWithTheWizardsButtons)
{
    CWizardReportSheet wizard(m_config);
    wizard.logsPage().folders().setPaths({QStringLiteral("/logs")});
    wizard.show();
    test::ScriptedPresenter presenter;
    for (int step = 0; step < wizard.pageIds().size(); ++step) {
        SCOPED_TRACE(wizard.currentPage()->title().toStdString());
        const QStringList texts = test::shownMnemonicTexts(wizard);
        // An empty list has no clashes either. This check keeps the next one from passing because
        // no texts were collected.
        EXPECT_GT(texts.size(), 2);
        EXPECT_EQ(test::mnemonicClashes(texts), QStringList{});
        wizard.next();
    }
    EXPECT_TRUE(presenter.boxes.empty());
}

// The stored range is valid, 1 January to 2 January at 9:00. Moving only the start to 3 January
// puts it after the end.
TEST_F(WizardReportSheetTest, DateTimePageRefusesAStartAfterTheEndUntilMended)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
    const QDateTime end(QDate(2024, 1, 2), QTime(9, 0));
    m_config.Report = {0, 0, start, end};
    CWizardReportSheet wizard(m_config);
    wizard.logsPage().folders().setPaths({QStringLiteral("/logs")});
    wizard.show();
    wizard.next();
    ASSERT_EQ(wizard.currentPage()->title(), QStringLiteral("Date & Time"));
    wizard.dateTimePage().startField()->setDateTime(QDateTime(QDate(2024, 1, 3), QTime(9, 0)));
    {
        test::ScriptedPresenter presenter;
        wizard.next();
        EXPECT_EQ(wizard.currentPage()->title(), QStringLiteral("Date & Time"));
        // Back is allowed although the range is still wrong, and the first next() only returns to
        // this page. The second next() is refused again, so two boxes are expected in all: one
        // before going back and one after.
        wizard.back();
        wizard.next();
        wizard.next();
        EXPECT_EQ(wizard.currentPage()->title(), QStringLiteral("Date & Time")) << "going back does not clear it";
        ASSERT_EQ(presenter.boxes.size(), 2U);
        EXPECT_TRUE(presenter.boxes[0].text.contains(QLatin1String("EV2601"))) << presenter.boxes[0].text.toStdString();
        EXPECT_EQ(presenter.boxes[0].style & MB_ICONMASK, static_cast<unsigned>(MB_ICONWARNING));
    }
    // This removes the upper bound, so the start of 3 January no longer has an end to be compared
    // with and can stay as it is.
    wizard.dateTimePage().lastEventBox()->setChecked(true);
    test::ScriptedPresenter presenter;
    wizard.next();
    EXPECT_EQ(wizard.currentPage()->title(), QStringLiteral("Report Filter - Devices")) << "no upper bound";
    EXPECT_TRUE(presenter.boxes.empty());
    // Cancelling after both edits must leave the stored start at 1 January and LastEvent at 0,
    // which shows that the page works on its own copy until Finish.
    wizard.reject();
    EXPECT_EQ(m_config.Report.StartTime, start);
    EXPECT_EQ(m_config.Report.LastEvent, 0);
    EXPECT_FALSE(m_config.Modified);
}

TEST_F(WizardReportSheetTest, FinishWithoutChangesLeavesTheSettingsUnmodified)
{
    m_config.ReportFiles = {QStringLiteral("/logs/Event1.log")};
    // The selection has to be a valid row. With one such as 50 the report page would fall back to
    // row 0, and Finish would then have a difference to store.
    m_config.ReportSelection = 1;
    CWizardReportSheet wizard(m_config);
    wizard.show();
    // Starts at 1 because the wizard already shows its first page: five pages take four moves to
    // reach the last.
    for (int step = 1; step < wizard.pageIds().size(); ++step) wizard.next();
    ASSERT_EQ(wizard.currentPage(), &wizard.reportsPage());
    wizard.accept();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_FALSE(m_config.Modified) << "nothing to save";
}

TEST_F(WizardReportSheetTest, ReportPageSelectsTheStoredReportOrTheFirst)
{
    // With three reports, 3 is the first index past the end. It falls back to row 0, as do 50 and
    // -1.
    for (const auto& [stored, selected] : std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 0}, {50, 0}, {-1, 0}}) {
        m_config.ReportSelection = stored;
        CWizardReportSheet wizard(m_config);
        QListWidget& reports = wizard.reportsPage().reports();
        ASSERT_EQ(reports.count(), 3);
        EXPECT_EQ(reports.item(1)->text(), QStringLiteral("Events by Device"));
        EXPECT_EQ(reports.currentRow(), selected) << stored;
    }
}

TEST_F(WizardReportSheetTest, FinishAppliesThePagesAndCancelLeavesTheSettings)
{
    m_config.ReportFiles = {QStringLiteral("/old/Event1.log")};
    m_config.ReportSelection = 0;
    {
        // The block ends the cancelled wizard before the second one is built from the same
        // configuration, so the second starts from the untouched settings.
        CWizardReportSheet wizard(m_config);
        EXPECT_EQ(wizard.logsPage().files().paths(), QStringList{"/old/Event1.log"});
        wizard.logsPage().files().setPaths({QStringLiteral("/b/Event2.log"), QStringLiteral("/a/Event9.log")});
        wizard.reportsPage().reports().setCurrentRow(2);
        wizard.reject();
    }
    EXPECT_EQ(m_config.ReportFiles, QStringList{"/old/Event1.log"});
    EXPECT_EQ(m_config.ReportSelection, 0);
    EXPECT_FALSE(m_config.Modified);

    CWizardReportSheet wizard(m_config);
    // Given out of order on purpose, so that the sorted result below cannot come from the order of
    // input.
    wizard.logsPage().files().setPaths({QStringLiteral("/b/Event2.log"), QStringLiteral("/a/Event9.log")});
    wizard.logsPage().folders().setPaths({QStringLiteral("/logs")});
    wizard.reportsPage().reports().setCurrentRow(2);
    // The wizard was neither shown nor stepped through, so Finish has to collect the values of
    // pages the user never visited as well.
    wizard.accept();
    // The lists keep their entries sorted, as the wizard shows them.
    EXPECT_EQ(m_config.ReportFiles, (QStringList{"/a/Event9.log", "/b/Event2.log"}));
    EXPECT_EQ(m_config.ReportDirs, QStringList{"/logs"});
    EXPECT_EQ(m_config.ReportSelection, 2);
    EXPECT_TRUE(m_config.Modified);
}

}  // namespace
}  // namespace vexmon
