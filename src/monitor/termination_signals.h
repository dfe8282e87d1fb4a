// SIGINT and SIGTERM turned into a call on the main thread, so that the
// program closes as the tray's Exit does ("Stop Logging", settings saved)
// instead of dying in the middle of a write.
//
//   const TerminationSignals termination([] { QCoreApplication::quit(); });
//   return QCoreApplication::exec();
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

#include "snmp/unique_fd.h"

namespace vexmon {

// One at a time in a process: the signal handler knows a single pipe.
class TerminationSignals {
public:
    // The handler runs from the event loop; signals that come together call it once.
    explicit TerminationSignals(std::function<void()> handler);
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;
    // Restores the default actions.
    ~TerminationSignals();

private:
    void signalled();

    std::function<void()> m_handler;
    snmp::UniqueFd m_readEnd;
    snmp::UniqueFd m_writeEnd;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace vexmon
