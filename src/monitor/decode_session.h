// The engine for the length of a command that reads logs: decoding stored
// messages needs a session, not a network.
//
//   const DecodeSession session;
//   if (session.handle() == 0) ...the engine did not start...
#pragma once

#include "snmp/snmpapi.h"
#include "snmp/window_messages.h"

namespace vexmon {

class DecodeSession {
public:
    DecodeSession()
    {
        if (SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) == SNMPAPI_FAILURE) return;
        m_started = true;
        const HSNMP_SESSION session = SnmpOpen(nullptr, snmp::kSessionMessage);
        if (session != SNMPAPI_FAILURE) m_session = session;
    }
    DecodeSession(const DecodeSession&) = delete;
    DecodeSession& operator=(const DecodeSession&) = delete;
    ~DecodeSession()
    {
        if (m_session != 0) SnmpClose(m_session);
        if (m_started) SnmpCleanup();
    }
    HSNMP_SESSION handle() const { return m_session; }

private:
    bool m_started = false;
    HSNMP_SESSION m_session = 0;
};

}  // namespace vexmon
