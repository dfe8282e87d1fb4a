/*
 * Lets the user tick event definitions for one filter, a category at a time. The ticks live in
 * m_edit rather than in the list box: the list is refilled from it when the category changes or a
 * button selects in bulk, and a tick made by hand goes back to it at once. Only OnApply hands the
 * edit to the settings.
 */
#include "ui/config_trap_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "definitions/trapdef.h"
#include "ui/check_list_box.h"

namespace vexmon {
namespace {

constexpr int kSeverityTabStop = 180;

}  // namespace

CConfigTrapPage::CConfigTrapPage(CConfig& config, FilterKind kind, const QString& title, QWidget* parent)
    : CPropertyPage(title, parent), m_config(config), m_edit(config.TrapDefs, kind)
{
    m_categories = new QComboBox(this);
    m_categories->addItems(m_edit.categories());
    auto* categoryLabel = new QLabel(tr("Select Event &Category:"), this);
    categoryLabel->setBuddy(m_categories);

    m_events = new CZEPListBoxEx(this);
    m_events->setSortingEnabled(true);
    m_events->SetTabStops({kSeverityTabStop});
    // Sized for the definitions of all categories, because the items carry indices into the whole
    // of TrapDefs, not positions within the category shown.
    m_events->SizeCheckStates(config.TrapDefs.size());

    m_selectAll = new QPushButton(tr("Select A&ll"), this);
    m_urgent = new QPushButton(tr("Select &Urgent"), this);
    m_warning = new QPushButton(tr("Select &Warning"), this);
    m_informational = new QPushButton(tr("Select &Informational"), this);
    m_deselectAll = new QPushButton(tr("D&eselect All"), this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_selectAll, m_urgent, m_warning, m_informational, m_deselectAll}) {
        // In a dialog a push button is auto-default, so Enter could press one of these and change
        // a whole category.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(categoryLabel);
    top->addWidget(m_categories, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_events, 1);
    middle->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);

    // Filled by hand, before the signal is connected: the combo box emits nothing when the index
    // it is given is already current, as the first one is after addItems.
    m_categories->setCurrentIndex(m_edit.initialCategory(config.CategorySelection));
    fillEvents();

    connect(m_categories, &QComboBox::currentIndexChanged, this, &CConfigTrapPage::fillEvents);
    connect(m_events, &CZEPListBoxEx::checkChanged, this, [this](int definition, bool checked) {
        if (m_edit.setSelected(definition, checked)) SetModified();
    });
    connect(m_selectAll, &QPushButton::clicked, this, [this] { select(true); });
    connect(m_deselectAll, &QPushButton::clicked, this, [this] { select(false); });
    connect(m_urgent, &QPushButton::clicked, this, [this] { select(true, SeverityUrgent); });
    connect(m_warning, &QPushButton::clicked, this, [this] { select(true, SeverityWarning); });
    connect(m_informational, &QPushButton::clicked, this, [this] { select(true, SeverityInformational); });
}

QPushButton* CConfigTrapPage::severityButton(int severity) const
{
    switch (severity) {
    case SeverityUrgent: return m_urgent;
    case SeverityWarning: return m_warning;
    case SeverityInformational: return m_informational;
    default: return nullptr;
    }
}

void CConfigTrapPage::fillEvents()
{
    const int category = m_categories->currentIndex();
    if (category < 0) return;
    m_events->clear();
    for (const int definition : m_edit.definitionsIn(category)) {
        const CTrapDef& shown = m_config.TrapDefs.at(definition);
        // The tab puts the severity at the stop set in the constructor. The list sorts itself, so
        // the tick below must use the row returned here and not a running count.
        const int row = m_events->AddCheckItem(shown.name + u'\t' + shown.severityText(), definition);
        m_events->SetItemCheck(row, m_edit.isSelected(definition) ? 1 : 0);
    }
}

void CConfigTrapPage::select(bool selected, std::optional<int> severity)
{
    // When nothing changed, the page stays unmodified and the list is left alone. Otherwise only
    // m_edit knows of the new ticks until the refill.
    if (!m_edit.selectInCategory(m_categories->currentIndex(), selected, severity)) return;
    SetModified();
    fillEvents();
}

void CConfigTrapPage::OnApply()
{
    m_edit.applyTo(m_config, m_categories->currentIndex());
    SetModified(false);
}

}  // namespace vexmon
