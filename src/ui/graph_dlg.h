// "Select Graph Information" (dialog 416): which rows and which value columns
// of a report go into a graph. The rules live in the GraphSelection it shows;
// OK refuses too few columns with 2626 or 2627 and stays open.
//
//   GraphSelection selection(list.table(), graphType, list.selectedRowsInOrder());
//   CGraphDlg dialog(selection, this);
//   if (dialog.exec() == QDialog::Accepted) ...selection.checkedTitles()...
#pragma once

#include <QDialog>

class QLabel;
class QRadioButton;

namespace vexmon {

class CZEPListBoxEx;
class GraphSelection;

class CGraphDlg final : public QDialog {
    Q_OBJECT
public:
    CGraphDlg(GraphSelection& selection, QWidget* parent = nullptr);

    CZEPListBoxEx& columnList() { return *m_columns; }
    QRadioButton& allRows() { return *m_allRows; }
    QRadioButton& selectedRows() { return *m_selectedRows; }
    QLabel& hint() { return *m_hint; }

    // OK: the row choice into the selection, then 2626 or 2627 when too few
    // columns are checked (the dialog stays open).
    void accept() override;

private:
    void onCheckChanged(int item, bool checked);

    GraphSelection& m_selection;
    QRadioButton* m_allRows = nullptr;
    QRadioButton* m_selectedRows = nullptr;
    CZEPListBoxEx* m_columns = nullptr;
    QLabel* m_hint = nullptr;
};

}  // namespace vexmon
