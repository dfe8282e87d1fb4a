// "Graph Editor" (command 710): what a user changes most on an open graph:
// its title, its kind, each series' colour and whether the legend shows. The
// dialog edits a copy; the view applies it on OK and it is saved with the graph.
//
//   CGraphEditorDlg editor(document.graph(), this);
//   if (editor.exec() == QDialog::Accepted) document.setGraph(editor.graph());
#pragma once

#include <QColor>
#include <QDialog>

#include "graphs/graph_data.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vexmon {

class CGraphEditorDlg final : public QDialog {
    Q_OBJECT
public:
    explicit CGraphEditorDlg(const GraphData& graph, QWidget* parent = nullptr);

    // The graph as the controls now say.
    GraphData graph() const;

    QLineEdit& titleEdit() { return *m_title; }
    QComboBox& kindBox() { return *m_kind; }
    QListWidget& seriesList() { return *m_series; }
    QCheckBox& legendBox() { return *m_legend; }

    // A series in its own colour; an invalid colour gives it back the palette's.
    void setSeriesColour(int series, const QColor& colour);

private:
    // "Colour...": the colour dialog for the current series.
    void chooseColour();
    void showSeriesColour(int series);

    GraphData m_graph;
    QLineEdit* m_title = nullptr;
    QComboBox* m_kind = nullptr;
    QListWidget* m_series = nullptr;
    QPushButton* m_colour = nullptr;
    QPushButton* m_defaultColour = nullptr;
    QCheckBox* m_legend = nullptr;
};

}  // namespace vexmon
