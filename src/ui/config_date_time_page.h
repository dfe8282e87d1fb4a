// The date and time page: the time window of the view filter or of the report
// filter (the filter kind says which) and, for the view, the two size limits of
// the event windows and whether notes are shown.
//
//   sheet.AddPage(new CConfigDateTimePage(config, FilterKind::View, tr("Date && Time")));
#pragma once

#include "filters/event_filter.h"
#include "ui/property_sheet.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexmon {

class CConfig;

class CConfigDateTimePage final : public CPropertyPage {
    Q_OBJECT
public:
    // kind View or Report; the report's page has no limits and no notes box.
    CConfigDateTimePage(CConfig& config, FilterKind kind, const QString& title, QWidget* parent = nullptr);

    // The limits' ranges; then, once anything on the page changed, a start after
    // the end with both bounds in use (2601). The page stays until the check
    // passes, however often it is left.
    bool OnKillActive() override;
    void OnApply() override;

    QCheckBox* firstEventBox() const { return m_firstEvent; }
    QCheckBox* lastEventBox() const { return m_lastEvent; }
    QDateTimeEdit* startField() const { return m_start; }
    QDateTimeEdit* endField() const { return m_end; }
    QPushButton* startNowButton() const { return m_startNow; }
    QPushButton* endNowButton() const { return m_endNow; }
    QLineEdit* cacheLimitField() const { return m_cacheLimit; }
    QLineEdit* viewLimitField() const { return m_viewLimit; }
    QCheckBox* notesBox() const { return m_notes; }

private:
    void changed();
    void updateEnabling();

    CConfig& m_config;
    FilterKind m_kind;
    bool m_timesChanged = false;
    int m_cacheValue;
    int m_viewValue;

    QCheckBox* m_firstEvent = nullptr;
    QCheckBox* m_lastEvent = nullptr;
    QDateTimeEdit* m_start = nullptr;
    QDateTimeEdit* m_end = nullptr;
    QPushButton* m_startNow = nullptr;
    QPushButton* m_endNow = nullptr;
    QLineEdit* m_cacheLimit = nullptr;
    QLineEdit* m_viewLimit = nullptr;
    QCheckBox* m_notes = nullptr;
};

}  // namespace vexmon
