// The graph selection dialog: what OK accepts and which message refuses, the
// pie kinds' one column kept on every check change (by click and space bar),
// and the row choice with the totals row.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <vector>

#include "base/scripted_presenter.h"
#include "base/string_table.h"
#include "ui/check_list_box.h"
#include "ui/graph_dlg.h"
#include "ui/graph_selection.h"
#include "ui/gui_application.h"
#include "ui/rpt_list_ctrl.h"

namespace vexmon::test {
namespace {

constexpr GraphKind kBar = GraphKind::VerticalBar;
constexpr GraphKind kPie = GraphKind::Pie;
constexpr GraphKind kPie3d = GraphKind::Pie3D;
constexpr GraphKind kLine = GraphKind::Line;
constexpr GraphKind kWeb = GraphKind::Web;
constexpr GraphKind kHorizontalBar3d = GraphKind::HorizontalBar3D;
constexpr GraphKind kStrata = GraphKind::Strata;

// A report with three value columns and a totals row.
ReportTable threeColumnReport()
{
    // The first column holds the row labels, so the value columns have the table indexes 1 to 3
    // but the list rows 0 to 2.
    ReportTable table;
    for (const char* heading : {"Device", "Count", "Bytes", "Change"}) {
        table.columns.push_back({QString::fromLatin1(heading), true, ReportSortType::Number});
    }
    // The totals add up the two rows above them, such as 100 + 40 = 140. They stand in row 2,
    // which the row choice test relies on.
    table.rows = {{"alpha", "3", "100", "-2"}, {"beta", "1", "40", "7"}, {"Totals", "4", "140", "5"}};
    return table;
}

std::vector<bool> listChecks(CZEPListBoxEx& list)
{
    std::vector<bool> checks;
    for (int row = 0; row < list.count(); ++row) checks.push_back(list.GetItemCheck(row) != 0);
    return checks;
}

// Asks the style where it draws the check box of the row and clicks its centre, so the test does
// not depend on a style's measurements. The option must say that there is a check indicator, or
// the style has no rectangle to give. Callers resize and show the dialog first, so that the list
// is laid out.
void clickCheckBox(CZEPListBoxEx& list, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.rect = list.visualItemRect(list.item(row));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
}

struct OkCase {
    const char* name;
    GraphKind kind;
    std::vector<bool> checks;
    int refusal;  // 0: accepted
};

TEST(GraphDlg, OkAcceptsEnoughColumnsAndRefusesTooFewWithTheKindsMessage)
{
    // Bar and pie kinds are refused with no column, line and strata with fewer than two. The
    // refusal is the id of the message text, so the test also tells the two messages apart.
    const OkCase cases[] = {
        {"bar, none", kBar, {false, false, false}, kStrNeedOneColumn},
        {"bar, one", kBar, {false, true, false}, 0},
        {"horizontal bar 3D, none", kHorizontalBar3d, {false, false, false}, kStrNeedOneColumn},
        {"pie, none", kPie, {false, false, false}, kStrNeedOneColumn},
        {"pie 3D, one", kPie3d, {false, false, true}, 0},
        {"line, none", kLine, {false, false, false}, kStrNeedTwoColumns},
        {"line, one", kLine, {true, false, false}, kStrNeedTwoColumns},
        {"line, two", kLine, {true, false, true}, 0},
        {"strata, one", kStrata, {false, true, false}, kStrNeedTwoColumns},
        {"web, three", kWeb, {true, true, true}, 0},
    };
    const ReportTable table = threeColumnReport();
    for (const OkCase& test : cases) {
        SCOPED_TRACE(test.name);
        GraphSelection selection(table, test.kind, {});
        CGraphDlg dialog(selection);
        // Unwanted checks are cleared before the wanted ones are set. In the pie kinds a new check
        // removes the others, so a pie case can ask for at most one.
        for (int row = 0; row < dialog.columnList().count(); ++row) {
            if (!test.checks[static_cast<std::size_t>(row)]) dialog.columnList().SetItemCheck(row, 0);
        }
        for (int row = 0; row < dialog.columnList().count(); ++row) {
            if (test.checks[static_cast<std::size_t>(row)]) dialog.columnList().SetItemCheck(row, 1);
        }
        // Stops here if the checks did not come out as listed, since the outcome of OK would then
        // say nothing about the case.
        ASSERT_EQ(listChecks(dialog.columnList()), test.checks);
        ScriptedPresenter presenter;
        dialog.setModal(true);
        // show() returns at once, where exec() would wait for the user. The dialog has to be
        // visible beforehand, or the check that it stays open after a refusal could not tell
        // anything.
        dialog.show();
        dialog.accept();
        EXPECT_EQ(selection.refusal(), test.refusal);
        if (test.refusal == 0) {
            EXPECT_TRUE(presenter.boxes.empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_FALSE(dialog.isVisible());
        } else {
            ASSERT_EQ(presenter.boxes.size(), 1u);
            const QString& text = presenter.boxes[0].text;
            EXPECT_TRUE(text.contains(loadString(test.refusal))) << text.toStdString();
            EXPECT_EQ(presenter.boxes[0].style & MB_ICONMASK, MB_ICONWARNING);
            EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        }
    }
}

TEST(GraphDlg, AcceptedColumnsAreTheCheckedTitlesInColumnOrder)
{
    GraphSelection selection(threeColumnReport(), kLine, {});
    CGraphDlg dialog(selection);
    // A line graph opens with all columns checked, so clearing list row 1, "Bytes", leaves "Count"
    // and "Change".
    dialog.columnList().SetItemCheck(1, 0);
    ScriptedPresenter presenter;
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(selection.checkedTitles(), (QStringList{"Count", "Change"}));
    // The index counts the table's columns with the label column as 0, so "Change" is 3 although
    // it is in list row 2.
    EXPECT_EQ(selection.columns().back().index, 3);
}

TEST(GraphDlg, PieKindsOpenWithTheFirstColumnAndKeepOnlyTheOneJustChecked)
{
    const ReportTable table = threeColumnReport();
    for (const GraphKind kind : {kPie, kPie3d}) {
        SCOPED_TRACE(graphKindName(kind).toStdString());
        GraphSelection selection(table, kind, {});
        CGraphDlg dialog(selection);
        dialog.resize(400, 400);
        dialog.show();
        CZEPListBoxEx& list = dialog.columnList();
        ASSERT_EQ(list.count(), 3) << "the row labels' column is never offered";
        EXPECT_EQ(list.item(0)->text(), QStringLiteral("Count"));
        EXPECT_EQ(listChecks(list), (std::vector<bool>{true, false, false}));
        EXPECT_EQ(dialog.hint().text(), loadString(kStrOneColumnOnly));

        // The click on row 2 has to clear the preset row 0, and the space bar on row 1 then has to
        // clear row 2: both ways of checking must apply the one column rule.
        clickCheckBox(list, 2);
        EXPECT_EQ(listChecks(list), (std::vector<bool>{false, false, true}));
        list.setCurrentRow(1);
        QTest::keyClick(list.viewport(), Qt::Key_Space);
        EXPECT_EQ(listChecks(list), (std::vector<bool>{false, true, false}));
        EXPECT_EQ(selection.checkedTitles(), QStringList{"Bytes"});

        // Unticking the one column leaves none, which OK refuses.
        QTest::keyClick(list.viewport(), Qt::Key_Space);
        EXPECT_EQ(listChecks(list), (std::vector<bool>{false, false, false}));
        EXPECT_EQ(selection.refusal(), kStrNeedOneColumn);
    }
}

TEST(GraphDlg, OtherKindsOpenWithEveryColumnCheckedAndKeepEachCheck)
{
    GraphSelection selection(threeColumnReport(), kBar, {});
    CGraphDlg dialog(selection);
    dialog.resize(400, 400);
    dialog.show();
    CZEPListBoxEx& list = dialog.columnList();
    EXPECT_EQ(listChecks(list), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(dialog.hint().text().isEmpty());
    // Clicking the same box twice must restore the start, with the other two columns unchanged at
    // each step.
    clickCheckBox(list, 1);
    EXPECT_EQ(listChecks(list), (std::vector<bool>{true, false, true}));
    clickCheckBox(list, 1);
    EXPECT_EQ(listChecks(list), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(selection.checkedTitles(), (QStringList{"Count", "Bytes", "Change"}));
}

struct RowCase {
    const char* name;
    std::vector<int> selected;
    bool selectedRowsOffered;
};

TEST(GraphDlg, SelectedRowsAreOfferedAndPresetOnlyForARowOtherThanTotals)
{
    // Row 2 is the totals row. Selected alone it counts as no selection; together with row 0 it
    // does not stand in the way, whatever the order of the two.
    const RowCase cases[] = {
        {"nothing selected", {}, false},
        {"only totals", {2}, false},
        {"a row", {1}, true},
        {"a row and totals", {2, 0}, true},
    };
    for (const RowCase& test : cases) {
        SCOPED_TRACE(test.name);
        GraphSelection selection(threeColumnReport(), kBar, test.selected);
        CGraphDlg dialog(selection);
        EXPECT_EQ(dialog.selectedRows().isEnabled(), test.selectedRowsOffered);
        // Where the choice of selected rows is offered it is also the preset one; otherwise all
        // rows is preset. Accepting without a change must carry that preset into the selection.
        EXPECT_EQ(dialog.selectedRows().isChecked(), test.selectedRowsOffered);
        EXPECT_EQ(dialog.allRows().isChecked(), !test.selectedRowsOffered);
        ScriptedPresenter presenter;
        dialog.accept();
        EXPECT_EQ(selection.selectedRowsOnly(), test.selectedRowsOffered);
    }

    // The user's choice of all rows reaches the selection.
    GraphSelection selection(threeColumnReport(), kBar, {0});
    CGraphDlg dialog(selection);
    // Row 0 is selected, so the dialog opened with selected rows preset; checking this radio
    // button unchecks the other one.
    dialog.allRows().setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(selection.selectedRowsOnly());
}

TEST(GraphDlg, GraphMenuOffersTheTwoColumnKindsOnlyForTwoValueColumns)
{
    for (const int valueColumns : {1, 2, 3}) {
        SCOPED_TRACE(valueColumns);
        ReportTable table = threeColumnReport();
        // One more than the value columns, because the first column holds the row labels: one
        // value column means keeping "Device" and "Count".
        table.columns.resize(static_cast<std::size_t>(valueColumns + 1));
        CRptListCtrl list;
        list.setTable(table, CRptListCtrl::Widths::Headings);
        std::vector<int> commands;
        QObject::connect(&list, &CRptListCtrl::graphCommand, [&commands](int id) { commands.push_back(id); });
        for (QAction* graph : list.graphMenu().actions()) {
            const int id = graph->data().toInt();
            // Commands below 608 need one value column, those from 608 on need two.
            EXPECT_EQ(graph->isEnabled(), id < 608 || valueColumns >= 2) << id;
            // QAction ignores trigger() while it is disabled, so the recorded ids are exactly
            // those of the enabled entries.
            graph->trigger();
        }
        // A disabled command does not run.
        EXPECT_EQ(commands.size(), valueColumns >= 2 ? 14u : 8u);
        EXPECT_EQ(commands.back(), valueColumns >= 2 ? 613 : 607);
    }
}

}  // namespace
}  // namespace vexmon::test
