/*
 * Edits a private copy of a graph in a dialog. The constructor fills the controls from the graph
 * it is given; colour changes go into the copy at once through setSeriesColour, while title, kind
 * and legend stay in their controls until graph() reads them. graph() joins the two into a new
 * value, so the caller's graph changes only if the caller takes that value, and Cancel has nothing
 * to undo. The list's rows and the copy's series share one index, which the colour methods rely
 * on.
 */
#include "ui/graph_editor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "graphs/graph_chart.h"
#include "ui/help_window.h"

namespace vexmon {

namespace {

constexpr int kSwatchSize = 14;

QIcon swatch(const QColor& colour)
{
    QPixmap picture(kSwatchSize, kSwatchSize);
    picture.fill(colour);
    return QIcon(picture);
}

}  // namespace

CGraphEditorDlg::CGraphEditorDlg(const GraphData& graph, QWidget* parent) : QDialog(parent), m_graph(graph)
{
    setWindowTitle(tr("Graph Editor"));
    connectHelp(*this, nullptr);

    m_title = new QLineEdit(graph.title, this);
    m_kind = new QComboBox(this);
    // Items are added in the order of the enum's values, so an item's row equals its kind's
    // number; selecting the current kind and disabling the pies below both index by that. The
    // number is also kept as item data, which graph() reads back.
    for (int i = 0; i < kGraphKindCount; ++i) m_kind->addItem(graphKindName(static_cast<GraphKind>(i)), i);
    m_kind->setCurrentIndex(static_cast<int>(graph.kind));
    if (!canBecomePie(graph)) {
        // QComboBox has no call to disable a single item, so this goes through its default model,
        // a QStandardItemModel. The pie kinds stay in the list, greyed, with the reason as their
        // tooltip.
        auto* kinds = qobject_cast<QStandardItemModel*>(m_kind->model());
        for (const GraphKind pie : {GraphKind::Pie, GraphKind::Pie3D}) {
            QStandardItem* item = kinds->item(static_cast<int>(pie));
            item->setEnabled(false);
            item->setToolTip(tr("A pie shows one item of each series; this graph has %1 items. Choose a single row "
                                "of the report to draw it as a pie.")
                                 .arg(graph.labels.size()));
        }
    }
    m_legend = new QCheckBox(tr("Show the &legend"), this);
    m_legend->setChecked(graph.legendVisible);

    m_series = new QListWidget(this);
    m_series->setObjectName(QStringLiteral("graph series"));
    for (const GraphSeries& series : graph.series) m_series->addItem(series.name);
    // A second pass, since showSeriesColour finds the list item by its row and needs it to exist
    // already.
    for (int i = 0; i < m_series->count(); ++i) showSeriesColour(i);
    if (m_series->count() > 0) m_series->setCurrentRow(0);
    m_colour = new QPushButton(tr("C&olour..."), this);
    m_defaultColour = new QPushButton(tr("&Default Colour"), this);
    const bool anySeries = m_series->count() > 0;
    m_colour->setEnabled(anySeries);
    m_defaultColour->setEnabled(anySeries);
    connect(m_colour, &QPushButton::clicked, this, &CGraphEditorDlg::chooseColour);
    connect(m_series, &QListWidget::itemDoubleClicked, this, &CGraphEditorDlg::chooseColour);
    // The empty braces make an invalid QColor, which clears the series' own colour. Without a
    // current row the index is -1, which setSeriesColour ignores.
    connect(m_defaultColour, &QPushButton::clicked, this, [this] { setSeriesColour(m_series->currentRow(), {}); });

    auto* form = new QFormLayout;
    form->addRow(tr("&Title:"), m_title);
    form->addRow(tr("&Kind:"), m_kind);
    auto* colourButtons = new QVBoxLayout;
    colourButtons->addWidget(m_colour);
    colourButtons->addWidget(m_defaultColour);
    colourButtons->addStretch();
    auto* colours = new QHBoxLayout;
    colours->addWidget(m_series, 1);
    colours->addLayout(colourButtons);
    // A label of its own: a row of a layout gets no buddy, and the list takes the accelerator.
    auto* coloursLabel = new QLabel(tr("Series &colours:"), this);
    coloursLabel->setBuddy(m_series);
    form->addRow(coloursLabel, colours);
    form->addRow(QString(), m_legend);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

GraphData CGraphEditorDlg::graph() const
{
    GraphData edited = m_graph;
    edited.title = m_title->text();
    edited.kind = static_cast<GraphKind>(m_kind->currentData().toInt());
    edited.legendVisible = m_legend->isChecked();
    return edited;
}

void CGraphEditorDlg::setSeriesColour(int series, const QColor& colour)
{
    if (series < 0 || static_cast<std::size_t>(series) >= m_graph.series.size()) return;
    // Kept as text: name() gives "#rrggbb", so pure red becomes "#ff0000" and an alpha value is
    // dropped. An empty string stands for no colour of its own.
    m_graph.series[static_cast<std::size_t>(series)].colour = colour.isValid() ? colour.name() : QString();
    showSeriesColour(series);
}

void CGraphEditorDlg::chooseColour()
{
    const int series = m_series->currentRow();
    if (series < 0) return;
    const QColor chosen = QColorDialog::getColor(graphSeriesColour(m_graph, series), this, tr("Series Colour"));
    // A cancelled colour dialog returns an invalid colour. Passed on, it would erase the series'
    // own colour instead of leaving it alone.
    if (chosen.isValid()) setSeriesColour(series, chosen);
}

void CGraphEditorDlg::showSeriesColour(int series)
{
    if (QListWidgetItem* item = m_series->item(series); item != nullptr) {
        item->setIcon(swatch(graphSeriesColour(m_graph, series)));
    }
}

}  // namespace vexmon
