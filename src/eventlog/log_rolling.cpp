/*
 * Decides when a log's period has run out, rolls the active log with retries, and turns finished
 * rolls into notes. The log calls RollActiveLog through its handler interface; that calls back
 * into RollLog and, on success, sets a flag. WritePendingNotes must follow, as it alone hands the
 * notes to the document.
 */
#include "eventlog/log_rolling.h"

#include "base/clock.h"
#include "base/error_box.h"
#include "base/string_table.h"
#include "events/trap.h"

namespace vexmon {

namespace {
constexpr int kSunday = 7;  // QDate::dayOfWeek
}  // namespace

bool periodRollDue(const QDate& created, const QDate& today, RollPeriod period)
{
    // Tested first, or a log created on a Sunday or on the 1st would roll again with each further
    // record of that day.
    if (created == today) return false;
    switch (period) {
    case RollPeriod::Day: return true;
    case RollPeriod::Week: return today.dayOfWeek() == kSunday;
    case RollPeriod::Month: return today.day() == 1;
    }
    return false;
}

QDateTime rolledNoteTime(const QDateTime& recordTime)
{
    // Milliseconds above 0 lose one; at 0 the second before with 999.
    return recordTime.addMSecs(-1);
}

ActiveLogRolling::ActiveLogRolling(CTrapLog& log, const CConfig& config, ActiveLogDocument& document)
    : m_log(log), m_config(config), m_document(document)
{
}

int ActiveLogRolling::RollActiveLog()
{
    for (int attempt = 1;; ++attempt) {
        const int result = m_log.RollLog(m_config);
        if (result == 0) break;
        // The limit is tested before the box is shown, so at most nine questions appear and the
        // tenth failure is returned unasked.
        if (attempt >= kRollAttemptLimit ||
            ShowErrorBox(kStrRollLogError, ErrorCategory::Program, static_cast<unsigned>(result),
                         ErrorCategory::FileSystem, m_log.GetFilePath(), MB_YESNO | MB_ICONQUESTION) != IDYES) {
            return result;
        }
    }
    m_rolled = true;
    m_document.ActiveLogRenamed(m_log.GetFileName());
    return 0;
}

void ActiveLogRolling::WritePendingNotes(const std::optional<QDateTime>& time)
{
    // Both flags are copied and cleared before a note is added: writing a note can itself roll the
    // log and come back here, and a flag still set would then write its note twice.
    const bool rolled = m_rolled;
    const bool started = m_started;
    m_rolled = false;
    m_started = false;
    if (rolled) {
        auto note = std::make_unique<CTrap>();
        note->makeNote(NoteKind::LogRolled, time ? rolledNoteTime(*time) : Clock::now());
        m_document.AddNoteEvent(std::move(note));
    }
    if (started) {
        auto note = std::make_unique<CTrap>();
        note->makeNote(NoteKind::StartLogging, Clock::now());
        m_document.AddNoteEvent(std::move(note));
    }
}

}  // namespace vexmon
