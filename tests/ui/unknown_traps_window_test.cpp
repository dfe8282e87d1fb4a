// The "Unknown Traps" window and the definition editor over a real inbox and
// trapdef.ini, the main frame's View command and status pane for them, and the
// Preferences controls of the storm limit and the unknown-trap printing.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

#include "base/data_files.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"
#include "base/user_data_home.h"
#include "base/wait_event.h"
#include "eventlog/alert_doc.h"
#include "eventlog/log_test_support.h"
#include "monitor/arrival_path.h"
#include "monitor/definition_writer.h"
#include "ui/alert_view.h"
#include "ui/commands.h"
#include "ui/config_prefs_dlg.h"
#include "ui/definition_editor.h"
#include "ui/gui_application.h"
#include "ui/main_frame.h"
#include "ui/unknown_traps_window.h"

namespace vexmon {
namespace {

class UnknownTrapsWindowTest : public test::LogTestBase {
protected:
    // Decodes an undefined trap from a fixed sender address and adds it to the inbox. The number
    // becomes the value of the first binding, which lets a test tell the traps apart: 2 is listed
    // as "1.3.6.1.4.1.32473.7.1 = 2".
    void record(UnknownTrapInbox& inbox, std::int64_t number)
    {
        CTrapMsg decoder(m_config);
        // A failure here leaves just this helper: nothing is recorded, but the calling test runs
        // on.
        ASSERT_EQ(decoder.decodeStoredMessage(m_session, QStringLiteral("192.0.2.7"), test::undefinedTrap(number)), 0);
        inbox.record(decoder, Clock::now());
    }

    // Runs `work` on the modal dialog that the call opens, once it is shown.
    static void onModal(const std::function<void(QWidget&)>& work)
    {
        // The timer fires when an event loop next runs, which is the dialog's own loop, so this
        // must be called before the blocking call that opens the dialog. The function is copied,
        // but whatever it captures by reference must still exist then. It also has to close the
        // dialog, or the blocking call does not return.
        QTimer::singleShot(0, [work] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            work(*modal);
        });
    }

    QString trapDef() const { return path(QStringLiteral("trapdef.ini")); }
};

TEST_F(UnknownTrapsWindowTest, ListsTheTrapsAndMakesADefinitionAfterARefusedText)
{
    UnknownTrapInbox inbox;
    // Recorded before the window exists, so the window has to pick up what the inbox already
    // holds.
    record(inbox, 1);
    UnknownTrapsWindow window(inbox, m_config.TrapDefs, trapDef());
    // Stays attached to the model for the rest of the test and aborts the run at the first
    // inconsistent row change it sees.
    QAbstractItemModelTester tester(window.table()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    window.show();
    const auto countShown = [&window](const QString& text) {
        const QList<QLabel*> labels = window.findChildren<QLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [&text](const QLabel* label) { return label->text() == text; });
    };
    EXPECT_TRUE(countShown(QStringLiteral("1 unknown trap since the start, 1 shown")));
    // The first trap fits the columns to their texts: neither the time nor the OID is cut.
    for (const int column : {UnknownTrapModel::Time, UnknownTrapModel::TrapOid}) {
        // The cast is needed because sizeHintForColumn is public in QAbstractItemView but
        // protected in QTableView.
        EXPECT_GE(window.table()->columnWidth(column),
                  static_cast<const QAbstractItemView*>(window.table())->sizeHintForColumn(column))
            << column;
    }
    record(inbox, 2);
    const QAbstractItemModel& model = *window.table()->model();
    // No event loop runs after the second trap is recorded, so a single trap must reach the model
    // at once. The check is fatal because row 1 is read next.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, UnknownTrapModel::Address).data().toString(), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(model.index(1, UnknownTrapModel::TrapOid).data().toString(), QStringLiteral("1.3.6.1.4.1.32473.0.99"));
    EXPECT_EQ(model.index(1, UnknownTrapModel::Bindings).data().toString(),
              QStringLiteral("1.3.6.1.4.1.32473.7.1 = 2; 1.3.6.1.4.1.32473.7.2 = Bin 4"));
    EXPECT_FALSE(window.defineButton()->isEnabled()) << "no trap chosen";
    window.table()->selectRow(1);
    ASSERT_TRUE(window.defineButton()->isEnabled());

    // Has to exist before the editor opens, as it records the message box that the refused text
    // raises.
    test::ScriptedPresenter presenter;
    // Compared twice: with the file after the refusal, which must not have touched it, and with
    // the backup after the save.
    const QByteArray before = test::readFile(trapDef());
    QSignalSpy saved(&window, &UnknownTrapsWindow::definitionSaved);
    // Stays false if the work below stops early at a failed assertion, so the check after the
    // click fails as well.
    bool refusedKeptOpen = false;
    onModal([&](QWidget& modal) {
        auto* editor = qobject_cast<DefinitionEditorDlg*>(&modal);
        ASSERT_NE(editor, nullptr);
        bool noteNamesTheFiles = false;
        for (const QLabel* label : editor->findChildren<QLabel*>()) {
            // Both texts must stand in the same label: the path of the backup and the explanation
            // of the display placeholders.
            noteNamesTheFiles |= label->text().contains(definitionBackupPath(trapDef())) &&
                                 label->text().contains(QStringLiteral("display: %1 is the first binding"));
        }
        EXPECT_TRUE(noteNamesTheFiles);
        QString text = editor->editor()->toPlainText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("[Unknown 1.3.6.1.4.1.32473.0.99]\n")));
        // QString::replace changes the string in place, so it works on a copy here; the second
        // attempt needs the text with its valid severity. "Loud" is no known severity, which is
        // what gets this text refused.
        editor->editor()->setPlainText(QString(text).replace(QStringLiteral("Warning"), QStringLiteral("Loud")));
        editor->accept();
        // After a refusal the editor must still be open, so the user can correct the text, and the
        // file must be unchanged.
        refusedKeptOpen = editor->isVisible() && test::readFile(trapDef()) == before;
        editor->editor()->setPlainText(text.replace(QStringLiteral("Trap %0: %1, %2"), QStringLiteral("Bin %2 #%1")));
        editor->accept();
    });
    // Blocks until the editor closes. The work queued above runs meanwhile, and its second
    // accept() ends the wait.
    window.defineButton()->click();

    EXPECT_TRUE(refusedKeptOpen);
    // One box for two attempts: the refusal reports its reason and the successful save raises
    // none.
    ASSERT_EQ(presenter.boxes.size(), 1U);
    EXPECT_TRUE(presenter.boxes[0].text.contains(QStringLiteral("Section = Unknown 1.3.6.1.4.1.32473.0.99")))
        << presenter.boxes[0].text.toStdString();
    EXPECT_EQ(saved.count(), 1);
    // The saved definition must be usable at once through the definitions in memory, not just be
    // written to the file.
    const CTrapDef* made = m_config.TrapDefs.findByTrapOid(QStringLiteral("1.3.6.1.4.1.32473.0.99"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->display, QStringLiteral("Bin %2 #%1"));
    EXPECT_EQ(test::readFile(definitionBackupPath(trapDef())), before);
}

TEST_F(UnknownTrapsWindowTest, AFullInboxIsShownAgainOnceAStreamPauses)
{
    UnknownTrapInbox inbox;
    // Made before the traps arrive, so it follows the inbox through the whole stream and not just
    // its final state.
    UnknownTrapModel model(inbox);
    for (int n = 1; n <= UnknownTrapInbox::kCapacity + 3; ++n) record(inbox, n);
    // While traps stream into a full inbox the model may lag behind, so this runs the event loop
    // until the rows are complete, for at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&model] { return model.rowCount() == UnknownTrapInbox::kCapacity; }, 5000))
        << model.rowCount();
    // Three traps more than the capacity push out numbers 1 to 3, so the oldest row now starts
    // with 4. The "Bin 4" in the second binding is the same for each number and says nothing about
    // the order.
    EXPECT_EQ(model.index(0, UnknownTrapModel::Bindings).data().toString(),
              QStringLiteral("1.3.6.1.4.1.32473.7.1 = 4; 1.3.6.1.4.1.32473.7.2 = Bin 4"));
    inbox.clear();
    // Clearing shows at once, with no wait for the event loop.
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(UnknownTrapsWindowTest, TheFrameCountsUnknownTrapsAndOpensTheWindowFromTheViewMenu)
{
    CWaitEvent wait;
    CTrapMsg receiver(m_config);
    ArrivalPath arrival(receiver, wait);
    // Made before the frame, so that it goes after the frame's view of it.
    CAlertDoc document(m_config, wait);
    CMainFrame frame(m_config, wait);
    auto view = frame.createActiveLogView();
    ASSERT_TRUE(document.OnNewDocument());
    document.SetPermanent(true);
    // The view was created by the frame but is owned by the test until it is moved back here.
    frame.showActiveLogWindow(std::move(view), document);
    QAction* command = frame.action(kCmdUnknownTraps);
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->isEnabled()) << "no arrival path yet";
    bool inViewMenu = false;
    for (QAction* menu : frame.menuBar()->actions()) {
        // Top-level menus are found by their text, which includes the ampersand of the keyboard
        // shortcut.
        if (menu->text() == QStringLiteral("&View")) inViewMenu = menu->menu()->actions().contains(command);
    }
    EXPECT_TRUE(inViewMenu);

    frame.attachArrivalPath(arrival);
    EXPECT_TRUE(command->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.unknownTrapsPaneText(), QString()) << "hidden while there are none";
    record(arrival.unknownTraps(), 1);
    record(arrival.unknownTraps(), 2);
    // Lets queued updates run before the pane is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.unknownTrapsPaneText(), QStringLiteral("Unknown: 2"));

    // Set before the command runs, so that the window and the userDataFile call below resolve to
    // the same folder inside the test's own directory.
    const test::UserDataHome home(path(QStringLiteral("home")));
    frame.onCommand(kCmdUnknownTraps);
    ASSERT_NE(frame.unknownTrapsWindow(), nullptr);
    EXPECT_TRUE(frame.unknownTrapsWindow()->isVisible());
    // Both traps came in before the window was opened; they are kept by the arrival path's inbox,
    // not by the window.
    EXPECT_EQ(frame.unknownTrapsWindow()->table()->model()->rowCount(), 2);
    // New definitions go to the user's own file, never to the shipped one.
    EXPECT_EQ(frame.unknownTrapsWindow()->definitionFile(), userDataFile(QStringLiteral("trapdef.ini")));
    EXPECT_TRUE(frame.unknownTrapsWindow()->definitionFile().startsWith(path(QStringLiteral("home/"))));
}

TEST_F(UnknownTrapsWindowTest, PreferencesKeepTheStormLimitAndTheUnknownTrapPrinting)
{
    {
        CConfigPrefsDlg dialog(m_config, {true, false, false});
        EXPECT_EQ(dialog.stormLimitBox()->value(), 0);
        // Zero stands for no limit and is shown as a word instead of a number.
        EXPECT_EQ(dialog.stormLimitBox()->text(), QStringLiteral("Off"));
        EXPECT_FALSE(dialog.printUnknownBox()->isChecked());
        dialog.stormLimitBox()->setValue(250);
        dialog.printUnknownBox()->setChecked(true);
        dialog.reject();
        EXPECT_FALSE(openSettingsStore()->contains(QLatin1String(kStormLimitKey))) << "Cancel writes nothing";
    }
    // Starts from the same configuration as the cancelled dialog, so the values have to be entered
    // again.
    CConfigPrefsDlg dialog(m_config, {true, false, false});
    dialog.stormLimitBox()->setValue(250);
    dialog.printUnknownBox()->setChecked(true);
    dialog.accept();
    const auto store = openSettingsStore();
    // The fallback is 0, so a key that was not written cannot pass for 250, nor for the 1 expected
    // below.
    EXPECT_EQ(readInt(*store, QLatin1String(kStormLimitKey), 0), 250);
    EXPECT_EQ(readInt(*store, QLatin1String(kPrintUnknownTrapsKey), 0), 1);

    // A dialog opened afterwards has to start from the accepted values, which covers reading them
    // back as well as writing them.
    CConfigPrefsDlg again(m_config, {true, false, false});
    EXPECT_EQ(again.stormLimitBox()->value(), 250);
    EXPECT_TRUE(again.printUnknownBox()->isChecked());
}

}  // namespace
}  // namespace vexmon
