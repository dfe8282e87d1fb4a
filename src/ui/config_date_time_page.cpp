/*
 * Edits one time window of the configuration and, for the view filter, the two event limits and
 * the notes switch. The controls are filled from the configuration first and connected afterwards,
 * so filling them does not mark the page modified. OnKillActive validates the input and keeps the
 * parsed limits in m_cacheValue and m_viewValue. OnApply writes those two and the state of the
 * controls, so the check has to run before it for newly typed limits to be stored.
 */
#include "ui/config_date_time_page.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/clock.h"
#include "base/date_time_forms.h"
#include "base/error_box.h"
#include "base/string_table.h"
#include "config/config.h"
#include "filters/filter_edits.h"

namespace vexmon {
namespace {

// The user's short date and time of day, as the event list shows them.
QString displayFormat()
{
    const QLocale locale;
    return eventListDateFormat(locale) + u' ' + eventListTimeFormat(locale);
}

// An invalid stored time is shown as the current time, which OnApply then stores in its place.
QDateTimeEdit* timeField(const QDateTime& time, QWidget* parent)
{
    auto* field = new QDateTimeEdit(time.isValid() ? time : Clock::now(), parent);
    field->setDisplayFormat(displayFormat());
    field->setCalendarPopup(true);
    return field;
}

}  // namespace

CConfigDateTimePage::CConfigDateTimePage(CConfig& config, FilterKind kind, const QString& title, QWidget* parent)
    : CPropertyPage(title, parent), m_config(config), m_kind(kind), m_cacheValue(config.CacheLimit),
      m_viewValue(config.EventLimit)
{
    const CConfig::TimeWindow& window = timeWindowOf(config, kind);
    m_firstEvent = new QCheckBox(tr("&First event"), this);
    m_firstEvent->setChecked(window.FirstEvent != 0);
    m_start = timeField(window.StartTime, this);
    m_startNow = new QPushButton(tr("N&ow"), this);
    m_lastEvent = new QCheckBox(tr("&Last event"), this);
    m_lastEvent->setChecked(window.LastEvent != 0);
    m_end = timeField(window.EndTime, this);
    m_endNow = new QPushButton(tr("No&w"), this);

    auto* times = new QGroupBox(tr("Time window"), this);
    auto* timeGrid = new QGridLayout(times);
    timeGrid->addWidget(new QLabel(tr("Start:"), this), 0, 0);
    timeGrid->addWidget(m_firstEvent, 0, 1);
    timeGrid->addWidget(m_start, 0, 2);
    timeGrid->addWidget(m_startNow, 0, 3);
    timeGrid->addWidget(new QLabel(tr("End:"), this), 1, 0);
    timeGrid->addWidget(m_lastEvent, 1, 1);
    timeGrid->addWidget(m_end, 1, 2);
    timeGrid->addWidget(m_endNow, 1, 3);
    timeGrid->setColumnStretch(2, 1);

    m_cacheLimit = new QLineEdit(QString::number(config.CacheLimit), this);
    m_viewLimit = new QLineEdit(QString::number(config.EventLimit), this);
    m_notes = new QCheckBox(tr("&Show Vexmon Notes"), this);
    m_notes->setChecked(config.ShowNotes != 0);
    auto* cacheLabel = new QLabel(tr("Maximum &cache events:"), this);
    cacheLabel->setBuddy(m_cacheLimit);
    auto* viewLabel = new QLabel(tr("Maximum &view events:"), this);
    viewLabel->setBuddy(m_viewLimit);
    auto* limits = new QGroupBox(tr("Event windows"), this);
    auto* limitGrid = new QGridLayout(limits);
    limitGrid->addWidget(cacheLabel, 0, 0);
    limitGrid->addWidget(m_cacheLimit, 0, 1);
    limitGrid->addWidget(viewLabel, 1, 0);
    limitGrid->addWidget(m_viewLimit, 1, 1);
    limitGrid->addWidget(m_notes, 2, 0, 1, 2);
    limitGrid->setColumnStretch(2, 1);
    // The report's window has no limits of its own.
    limits->setVisible(kind == FilterKind::View);

    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field could
    // then press Now and overwrite a time.
    for (QPushButton* button : {m_startNow, m_endNow}) button->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(times);
    layout->addWidget(limits);
    layout->addStretch();
    updateEnabling();

    connect(m_firstEvent, &QCheckBox::toggled, this, [this] {
        updateEnabling();
        changed();
    });
    connect(m_lastEvent, &QCheckBox::toggled, this, [this] {
        updateEnabling();
        changed();
    });
    connect(m_startNow, &QPushButton::clicked, this, [this] {
        m_start->setDateTime(Clock::now());
        // dateTimeChanged stays silent when the new value equals the old one, so the button
        // reports the change itself.
        changed();
    });
    connect(m_endNow, &QPushButton::clicked, this, [this] {
        m_end->setDateTime(Clock::now());
        changed();
    });
    for (QDateTimeEdit* field : {m_start, m_end}) {
        connect(field, &QDateTimeEdit::dateTimeChanged, this, &CConfigDateTimePage::changed);
    }
    for (QLineEdit* field : {m_cacheLimit, m_viewLimit}) {
        connect(field, &QLineEdit::textEdited, this, &CConfigDateTimePage::changed);
    }
    connect(m_notes, &QCheckBox::toggled, this, &CConfigDateTimePage::changed);
}

// Connected to the limits and the notes box as well as the times, so any edit on the page makes
// the next OnKillActive compare start and end.
void CConfigDateTimePage::changed()
{
    SetModified();
    m_timesChanged = true;
}

// A ticked box leaves that end of the window open, so its time and Now button are greyed. The time
// stays in the field and OnApply still stores it.
void CConfigDateTimePage::updateEnabling()
{
    m_start->setEnabled(!m_firstEvent->isChecked());
    m_startNow->setEnabled(!m_firstEvent->isChecked());
    m_end->setEnabled(!m_lastEvent->isChecked());
    m_endNow->setEnabled(!m_lastEvent->isChecked());
}

// The limits are parsed on each call, edited or not, and the first bad one stops the check. Both
// values are stored only when both pass, so a good cache limit beside a bad view limit changes
// neither.
bool CConfigDateTimePage::OnKillActive()
{
    if (m_kind == FilterKind::View) {
        const auto cache = parseInRange(m_cacheLimit->text(), kCacheLimitRange);
        if (!cache) {
            refuseOutOfRange(*m_cacheLimit, kCacheLimitRange.low, kCacheLimitRange.high);
            return false;
        }
        const auto view = parseInRange(m_viewLimit->text(), kEventLimitRange);
        if (!view) {
            refuseOutOfRange(*m_viewLimit, kEventLimitRange.low, kEventLimitRange.high);
            return false;
        }
        m_cacheValue = *cache;
        m_viewValue = *view;
    }
    // Times loaded from the configuration are not questioned while the page is unedited.
    if (!m_timesChanged) return true;
    // The ticks go along with the times, since a start of 10:00 and an end of 09:00 on the same
    // day conflict only when neither box is ticked.
    const CConfig::TimeWindow window{m_firstEvent->isChecked() ? 1 : 0, m_lastEvent->isChecked() ? 1 : 0,
                                     m_start->dateTime(), m_end->dateTime()};
    if (startPastEnd(window)) {
        ShowErrorBox(kStrStartPastEnd, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                     MB_OK | MB_ICONWARNING);
        return false;
    }
    // Cleared only on success, so a refused page is checked again at the next attempt even without
    // another edit.
    m_timesChanged = false;
    return true;
}

void CConfigDateTimePage::OnApply()
{
    m_config.Modified = true;
    CConfig::TimeWindow& window = timeWindowOf(m_config, m_kind);
    window.FirstEvent = m_firstEvent->isChecked() ? 1 : 0;
    window.LastEvent = m_lastEvent->isChecked() ? 1 : 0;
    window.StartTime = m_start->dateTime();
    window.EndTime = m_end->dateTime();
    // The report's page hides these controls, so it must leave the limits and the notes setting
    // untouched.
    if (m_kind == FilterKind::View) {
        m_config.CacheLimit = m_cacheValue;
        m_config.EventLimit = m_viewValue;
        m_config.ShowNotes = m_notes->isChecked() ? 1 : 0;
    }
    SetModified(false);
}

}  // namespace vexmon
