// The event filter page: a category of event definitions and, in a check list,
// which definitions of it the filter lets through. The same page serves the log
// sheet, the view sheet and the report wizard, each for its own filter.
//
//   sheet.AddPage(new CConfigTrapPage(config, FilterKind::View, loadString(kStrViewFilterEvents)));
#pragma once

#include "filters/filter_edits.h"
#include "ui/property_sheet.h"

class QComboBox;
class QPushButton;

namespace vexmon {

class CZEPListBoxEx;

class CConfigTrapPage final : public CPropertyPage {
    Q_OBJECT
public:
    CConfigTrapPage(CConfig& config, FilterKind kind, const QString& title, QWidget* parent = nullptr);

    // Stores the category shown and the ticks of every category for this filter.
    void OnApply() override;

    QComboBox* categoryList() const { return m_categories; }
    CZEPListBoxEx* eventList() const { return m_events; }
    // "Select A&ll", "D&eselect All", "Select &Urgent", "Select &Warning", "Select &Informational".
    QPushButton* selectAllButton() const { return m_selectAll; }
    QPushButton* deselectAllButton() const { return m_deselectAll; }
    QPushButton* severityButton(int severity) const;

private:
    void fillEvents();
    void select(bool selected, std::optional<int> severity = std::nullopt);

    CConfig& m_config;
    EventFilterEdit m_edit;
    QComboBox* m_categories = nullptr;
    CZEPListBoxEx* m_events = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_deselectAll = nullptr;
    QPushButton* m_urgent = nullptr;
    QPushButton* m_warning = nullptr;
    QPushButton* m_informational = nullptr;
};

}  // namespace vexmon
