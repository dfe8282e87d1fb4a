// One received SNMP message as one line of text, for the interim trap
// listener and for tools:
//
//   127.0.0.1<TAB>"public"<TAB>1.3.6.1.2.1.1.3.0 = TimeTicks: 42<TAB>...
//
// sender address, community, then every binding as "OID = Syntax: value".
// Octet strings print as quoted text when every octet is printable ASCII and as
// hex octets otherwise, so a line never breaks and never carries control bytes.
#pragma once

#include <string>

#include "snmp/smi.h"

namespace vexmon {

// "Syntax: value" for one SNMP value.
std::string describeValue(const smiVALUE& value);

// Receives one message of the session (SnmpRecvMsg), writes its line and frees
// every handle the receive made. Returns SNMPAPI_SUCCESS, or the engine's code
// of the call that failed (the line is then empty).
smiUINT32 receiveMessageLine(HSNMP_SESSION session, std::string& line);

}  // namespace vexmon
