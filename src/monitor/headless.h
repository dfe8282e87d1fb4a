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
#include <QString>

#include <array>
#include <cstdio>
#include <deque>
#include <string>

#include "base/repeated_encoding.h"
#include "eventlog/alert_doc.h"

namespace vexmon {

class CConfig;
class CTrap;
struct TransportOverrides;
struct UnknownTrap;

// Prints events one line each: the five texts (date and time, device,
// description, severity, address), tab-separated, UTF-8, with a newline; tabs
// and line breaks inside a text (a device's octet string may carry them) become
// spaces. The headless list and `vexmon dump` print through it. A text that
// repeats from line to line (the second, the device, the severity, the
// address) is encoded once while it repeats.
class EventLinePrinter {
public:
    explicit EventLinePrinter(std::FILE* out) : m_out(out) {}
    void print(const CTrap& event);

private:
    // UTF-8 with tabs and line breaks made spaces.
    struct OneLineUtf8 {
        void operator()(const QString& text, QByteArray& bytes) const;
    };
    static constexpr std::size_t kTexts = 5;

    std::FILE* m_out;
    std::array<RepeatedEncoding<OneLineUtf8>, kTexts> m_texts;
    std::string m_line;
};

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
    EventLinePrinter m_printer;
    std::deque<const CTrap*> m_rows;  // in arrival order, oldest first
};

// Runs until SIGINT or SIGTERM. 0 after a clean end; 1 when the start failed
// (the reasons have been printed). Each unknown trap is printed to standard
// error when printUnknown is set or the settings ask for it (kPrintUnknownTrapsKey).
int runHeadless(const TransportOverrides& overrides, bool printUnknown = false);

}  // namespace vexmon
