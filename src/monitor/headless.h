// The monitor without windows: the same start-up, arrival path and active log
// as the desktop program, with the event list replaced by standard output.
// Every event the view filter shows is printed as one tab-separated line (date
// and time, device, description, severity, address); questions go to standard
// error with the answer that keeps logging. SIGINT and SIGTERM end it as the
// tray's Exit does.
//
//   return runHeadless(overrides);          // from main, under a QCoreApplication
#pragma once

#include <QByteArray>

#include <cstdio>
#include <deque>

#include "eventlog/alert_doc.h"

namespace vexmon {

class CConfig;
class CTrap;
struct TransportOverrides;
struct UnknownTrap;

// The five texts of an event, tab-separated, on one line, UTF-8, with its
// newline, appended to line: tabs and line breaks inside a text (a device's
// octet string may carry them) become spaces.
void appendEventLine(const CTrap& event, QByteArray& line);
// The event's line; the headless list and `vexmon dump` print through it. The
// line is made in `buffer`, which a caller printing many keeps between calls.
void printEventLine(const CTrap& event, std::FILE* out, QByteArray& buffer);

// The unknown trap's line (unknownTrapLine) after "vexmon: ", UTF-8, with its newline, flushed.
void printUnknownTrapLine(const UnknownTrap& trap, std::FILE* out);

// The event list of the headless monitor: each event it is given is printed at
// once; its rows are the newest "EventLimit" of them, as a window's list.
class HeadlessView final : public AlertView {
public:
    HeadlessView(const CConfig& config, std::FILE* out);

    void InsertEvent(const CTrap& event, bool live) override;
    void removeEvent(const CTrap& event) override;
    void removeOldestEvent(const CTrap& event) override;
    void TrimView(bool live) override;
    std::vector<const CTrap*> rows() const override;

    // Lines are buffered; this hands them to the reader.
    void flush();

private:
    const CConfig& m_config;
    std::FILE* m_out;
    QByteArray m_line;
    std::deque<const CTrap*> m_rows;  // in arrival order, oldest first
};

// Runs until SIGINT or SIGTERM. 0 after a clean end; 1 when the start failed
// (the reasons have been printed). Each unknown trap is printed to standard
// error when printUnknown is set or the settings ask for it (kPrintUnknownTrapsKey).
int runHeadless(const TransportOverrides& overrides, bool printUnknown = false);

}  // namespace vexmon
