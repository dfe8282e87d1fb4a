/*
 * Exercises the trap details dialog over a fake list whose selection is a plain set, and the
 * ItemViewEventRows adapter over a real table view. The dialog tests set the selection before they
 * open the dialog, because its constructor already reads the selection and narrows it to one row.
 * They then step with the buttons or OnNextEvent and compare the dialog's texts with the event
 * behind the selected row. The adapter test opens no dialog.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

#include <set>

#include "definitions/trapdef.h"
#include "ui/fake_event_rows.h"
#include "ui/gui_application.h"
#include "ui/trap_details_dlg.h"

namespace vexmon {
namespace {

using test::EventTexts;
using test::FakeEventRows;

// The tests refer to these rows by index: row 2 is the note, and rows 0 and 3 are the ends where
// stepping stops. Reordering or adding rows changes the expected values below.
const std::vector<EventTexts> kRows = {
    {"lab-ps1", "Paper out on port 1", kStrSeverityUrgent, "10.0.0.1"},
    {"lab-ps2", "Toner low", kStrSeverityWarning, "10.0.0.2"},
    {"Vexmon", "Start Logging", kStrSeverityNote, ""},
    {"lab-ps3", "Job done", kStrSeverityInformational, "10.0.0.3"},
};

class TrapDetailsDlgTest : public ::testing::Test {
protected:
    FakeEventRows rows{kRows};
};

TEST_F(TrapDetailsDlgTest, OpeningLeavesOnlyTheFirstSelectedRowSelected)
{
    // The set sorts itself, so the first selected row is 1, although 3 is written first.
    rows.selected = {3, 1, 2};
    CTrapDetailsDlg dialog(rows);
    EXPECT_EQ(rows.selected, std::set<int>{1});
    EXPECT_EQ(rows.focused, 1);
    EXPECT_EQ(dialog.texts().device, QStringLiteral("lab-ps2"));
    EXPECT_EQ(dialog.texts().severity, QStringLiteral("Warning"));
    EXPECT_EQ(dialog.texts().address, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(dialog.texts().description, QStringLiteral("Toner low"));
}

TEST_F(TrapDetailsDlgTest, StepsFollowTheListOrderAndStopAtItsEnds)
{
    enum class Step { Next, Previous };
    struct Case {
        const char* name;
        std::set<int> selectedAtOpen;
        Step step;
        int rowAfter;  // -1: no row selected
    };
    const Case cases[] = {
        {"next moves down", {1}, Step::Next, 2},
        {"previous moves up", {2}, Step::Previous, 1},
        {"next on the last row", {3}, Step::Next, 3},
        {"previous on the first row", {0}, Step::Previous, 0},
        {"next without a selection takes the first row", {}, Step::Next, 0},
        {"previous without a selection does nothing", {}, Step::Previous, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one list, so the selection left by the previous case is replaced before
        // the new dialog reads it.
        rows.selected = c.selectedAtOpen;
        CTrapDetailsDlg dialog(rows);
        (c.step == Step::Next ? dialog.nextButton() : dialog.previousButton())->click();
        EXPECT_EQ(rows.firstSelectedRow(), c.rowAfter);
        if (c.rowAfter >= 0) {
            EXPECT_EQ(rows.selected.size(), 1u);
            EXPECT_EQ(dialog.texts().device, rows.events[static_cast<std::size_t>(c.rowAfter)]->device);
        } else {
            EXPECT_TRUE(dialog.texts().device.isEmpty());
        }
    }
}

TEST_F(TrapDetailsDlgTest, NoteShowsItsFixedNameAndInformation)
{
    rows.selected = {2};
    CTrapDetailsDlg dialog(rows);
    EXPECT_EQ(dialog.texts().eventName, QStringLiteral("Vexmon Note"));
    EXPECT_EQ(dialog.texts().information,
              QStringLiteral("This note is placed into the log by Vexmon and does not represent an event received "
                             "through the network."));
    EXPECT_EQ(dialog.texts().device, QStringLiteral("Vexmon"));
}

TEST_F(TrapDetailsDlgTest, EventShowsItsDefinitionNameAndHelp)
{
    CTrapDef definition;
    definition.name = QStringLiteral("Paper Out");
    definition.help = QStringLiteral("Load paper into the printer on the named port.");
    // The event holds just the address of the local definition, which is declared before the
    // dialog and so outlives it.
    rows.events[0]->definition = &definition;
    rows.selected = {0};
    CTrapDetailsDlg dialog(rows);
    EXPECT_EQ(dialog.texts().eventName, QStringLiteral("Paper Out"));
    EXPECT_EQ(dialog.texts().information, definition.help);
    // Stepping to a note replaces both with the fixed texts.
    dialog.OnNextEvent();
    // The first step went from row 0 to row 1; this one reaches row 2, the note.
    dialog.OnNextEvent();
    EXPECT_EQ(dialog.texts().eventName, QStringLiteral("Vexmon Note"));
}

TEST_F(TrapDetailsDlgTest, ItemViewRowsFollowTheViewsSelection)
{
    QStandardItemModel model(5, 2);
    QTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Five view rows share four events, so row 4 wraps round to event 0.
    ItemViewEventRows itemRows(view, [&](int row) { return rows.events[static_cast<std::size_t>(row % 4)].get(); });

    EXPECT_EQ(itemRows.rowCount(), 5);
    EXPECT_EQ(itemRows.firstSelectedRow(), -1);
    auto* selection = view.selectionModel();
    // Row 3 is selected before row 1, so the expected 1 is the lowest row and not the earliest
    // choice.
    selection->select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(itemRows.firstSelectedRow(), 1);

    itemRows.selectOnly(4);
    EXPECT_EQ(selection->selectedRows().size(), 1);
    EXPECT_EQ(itemRows.firstSelectedRow(), 4);
    EXPECT_EQ(selection->currentIndex().row(), 4);
    // Row 5 is one past the end. The lookup would return event 1 for it (5 % 4), so null shows
    // that the range is checked outside the lookup.
    EXPECT_EQ(itemRows.eventAt(5), nullptr);
    EXPECT_EQ(itemRows.eventAt(4), rows.events[0].get());
}

}  // namespace
}  // namespace vexmon
