// Rolling the active log and the notes that mark it. The active log's document
// owns one ActiveLogRolling beside its CTrapLog and hands it to the log as its
// roll handler, so that the period and roll-by-size policies roll through it.
//
//   ActiveLogRolling rolling(log, config, document);
//   log.SetRetention(&config, &rolling);
//   ...start-up, once the log is open:
//   rolling.SetStarted();
//   rolling.WritePendingNotes();                  // "Log Rolled" if the open rolled, "Start Logging"
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

#include "eventlog/trap_log.h"

namespace vexmon {

class CConfig;
class CTrap;

// "RollPeriod" of the roll-by-period policy.
enum class RollPeriod : int { Day = 0, Week = 1, Month = 2 };

// "LogMode": the four retention policies.
enum class LogMode : int { OverwriteByAge = 0, OverwriteBySize = 1, RollByPeriod = 2, RollBySize = 3 };

// Whether a log created on `created` rolls with a record written on `today`:
// never on its own day, else every day, on a Sunday, or on the 1st of a month.
bool periodRollDue(const QDate& created, const QDate& today, RollPeriod period);

// The time of the "Log Rolled" note for a roll caused by a record of time t:
// 1 millisecond earlier, so that it sorts just before that record.
QDateTime rolledNoteTime(const QDateTime& recordTime);

// What the document does for the rolling.
class ActiveLogDocument {
public:
    virtual ~ActiveLogDocument() = default;
    // Adds a note like an arriving event: written to the log and shown.
    virtual void AddNoteEvent(std::unique_ptr<CTrap> note) = 0;
    // The active log now writes to the named file: retitle ("Active Log - %s")
    // and repaint the frame.
    virtual void ActiveLogRenamed(const QString& fileName) = 0;
};

class ActiveLogRolling final : public LogRollHandler {
public:
    // A roll that keeps failing is offered again at most this often in one go:
    // a missing directory or a full disk fails for every number, and the headless
    // presenter answers Yes for ever.
    static constexpr int kRollAttemptLimit = 10;

    ActiveLogRolling(CTrapLog& log, const CConfig& config, ActiveLogDocument& document);

    // RollLog until it succeeds, asking question 2512 after each failure; sets
    // the rolled flag and retitles the document. 0, or the last failure.
    int RollActiveLog() override;
    // Writes "Log Rolled" (rolled flag) and "Start Logging" (started flag), each
    // flag once.
    void WritePendingNotes(const std::optional<QDateTime>& time = std::nullopt) override;

    // The active log was opened at start-up; "Start Logging" is due.
    void SetStarted() { m_started = true; }
    bool IsRolled() const { return m_rolled; }
    bool IsStarted() const { return m_started; }

private:
    CTrapLog& m_log;
    const CConfig& m_config;
    ActiveLogDocument& m_document;
    bool m_rolled = false;
    bool m_started = false;
};

}  // namespace vexmon
