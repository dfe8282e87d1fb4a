// The SNMP engine's handle-based interface, after WinSNMP 1.1 level 1: SNMPv1, and
// SNMPv2c traps and informs where a session accepts them.
//
//   SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr);
//   HSNMP_SESSION session = SnmpOpen(window, 0xA01);
//   HSNMP_ENTITY self = SnmpStrToEntity(session, "127.0.0.1");
//   SnmpRegister(session, self, 0, 0, nullptr, 1);        // listen for traps
//   ... on each 0xA01 posted to window:
//   HSNMP_ENTITY src, dst; HSNMP_CONTEXT ctx; HSNMP_PDU pdu;
//   if (SnmpRecvMsg(session, &src, &dst, &ctx, &pdu)) { ...read the 0xA7 PDU... }
//
// Every operation returns a handle, a count or 1 on success and 0 (SNMPAPI_FAILURE)
// on failure; the reason is then SnmpGetLastError(0) (and SnmpGetLastError(session)
// where a session is involved). Received v1 traps come back in the SNMPv2 form:
// sysUpTime.0, snmpTrapOID.0, the agent's bindings, snmpTrapEnterprise.0. A
// received context keeps the message's version, and a message sent with it has it.
// The engine runs on one thread and is not reentrant.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "snmp/notification_target.h"
#include "snmp/smi.h"

// Engine and modes.
SNMPAPI_STATUS SnmpStartup(smiUINT32* majorVersion, smiUINT32* minorVersion, smiUINT32* level, smiUINT32* translateMode,
                           smiUINT32* retransmitMode);
SNMPAPI_STATUS SnmpCleanup();
SNMPAPI_STATUS SnmpGetTranslateMode(smiUINT32* mode);
SNMPAPI_STATUS SnmpSetTranslateMode(smiUINT32 mode);
SNMPAPI_STATUS SnmpGetRetransmitMode(smiUINT32* mode);
SNMPAPI_STATUS SnmpSetRetransmitMode(smiUINT32 mode);
SNMPAPI_STATUS SnmpGetTimeout(HSNMP_ENTITY entity, smiTIMETICKS* timeout, smiTIMETICKS* realTime);
SNMPAPI_STATUS SnmpSetTimeout(HSNMP_ENTITY entity, smiTIMETICKS timeout);
SNMPAPI_STATUS SnmpGetRetry(HSNMP_ENTITY entity, smiUINT32* policy, smiUINT32* actual);
SNMPAPI_STATUS SnmpSetRetry(HSNMP_ENTITY entity, smiUINT32 policy);
SNMPAPI_STATUS SnmpGetLastError(HSNMP_SESSION session);

// Sessions.
HSNMP_SESSION SnmpOpen(HWND window, smiUINT32 message);
SNMPAPI_STATUS SnmpClose(HSNMP_SESSION session);

// Entities (transport addresses).
HSNMP_ENTITY SnmpStrToEntity(HSNMP_SESSION session, const char* address);
SNMPAPI_STATUS SnmpEntityToStr(HSNMP_ENTITY entity, smiUINT32 size, char* buffer);
SNMPAPI_STATUS SnmpFreeEntity(HSNMP_ENTITY entity);

// Contexts (community strings).
HSNMP_CONTEXT SnmpStrToContext(HSNMP_SESSION session, smiLPCOCTETS community);
SNMPAPI_STATUS SnmpContextToStr(HSNMP_CONTEXT context, smiLPOCTETS community);
SNMPAPI_STATUS SnmpFreeContext(HSNMP_CONTEXT context);

// PDUs.
HSNMP_PDU SnmpCreatePdu(HSNMP_SESSION session, smiINT type, smiINT32 requestId, smiINT errorStatus, smiINT errorIndex,
                        HSNMP_VBL vbl);
SNMPAPI_STATUS SnmpGetPduData(HSNMP_PDU pdu, smiINT* type, smiINT32* requestId, smiINT* errorStatus, smiINT* errorIndex,
                              HSNMP_VBL* vbl);
SNMPAPI_STATUS SnmpSetPduData(HSNMP_PDU pdu, const smiINT* type, const smiINT32* requestId, const smiINT* nonRepeaters,
                              const smiINT* maxRepetitions, const HSNMP_VBL* vbl);
HSNMP_PDU SnmpDuplicatePdu(HSNMP_SESSION session, HSNMP_PDU pdu);
SNMPAPI_STATUS SnmpFreePdu(HSNMP_PDU pdu);

// Variable-binding lists; indexes are 1-based.
HSNMP_VBL SnmpCreateVbl(HSNMP_SESSION session, smiLPCOID name, smiLPCVALUE value);
HSNMP_VBL SnmpDuplicateVbl(HSNMP_SESSION session, HSNMP_VBL vbl);
SNMPAPI_STATUS SnmpFreeVbl(HSNMP_VBL vbl);
SNMPAPI_STATUS SnmpCountVbl(HSNMP_VBL vbl);
SNMPAPI_STATUS SnmpGetVb(HSNMP_VBL vbl, smiUINT32 index, smiLPOID name, smiLPVALUE value);
// As SnmpGetVb without the copies: the binding where the VBL holds it, valid
// until the VBL is changed or freed. For a caller that copies it at once into
// storage of its own that it reuses.
SNMPAPI_STATUS SnmpPeekVb(HSNMP_VBL vbl, smiUINT32 index, const smiOID** name, const smiVALUE** value);
SNMPAPI_STATUS SnmpSetVb(HSNMP_VBL vbl, smiUINT32 index, smiLPCOID name, smiLPCVALUE value);
SNMPAPI_STATUS SnmpDeleteVb(HSNMP_VBL vbl, smiUINT32 index);

// Object identifiers and descriptors.
SNMPAPI_STATUS SnmpStrToOid(const char* text, smiLPOID oid);
SNMPAPI_STATUS SnmpOidToStr(smiLPCOID oid, smiUINT32 size, char* buffer);
SNMPAPI_STATUS SnmpOidCopy(smiLPCOID source, smiLPOID destination);
SNMPAPI_STATUS SnmpOidCompare(smiLPCOID a, smiLPCOID b, smiUINT32 maxLength, smiINT* result);
// Frees what a descriptor of the given syntax holds (octets for 0x03, 0x04, 0x40,
// 0x44, 0x45; sub-identifiers for 0x06) and clears its pointer.
SNMPAPI_STATUS SnmpFreeDescriptor(smiUINT32 syntax, smiLPOCTETS descriptor);
SNMPAPI_STATUS SnmpFreeDescriptor(smiUINT32 syntax, smiLPOID descriptor);

// Messages.
SNMPAPI_STATUS SnmpEncodeMsg(HSNMP_SESSION session, HSNMP_ENTITY source, HSNMP_ENTITY destination,
                             HSNMP_CONTEXT context, HSNMP_PDU pdu, smiLPOCTETS message);
SNMPAPI_STATUS SnmpDecodeMsg(HSNMP_SESSION session, LPHSNMP_ENTITY source, LPHSNMP_ENTITY destination,
                             LPHSNMP_CONTEXT context, LPHSNMP_PDU pdu, smiLPCOCTETS message);
SNMPAPI_STATUS SnmpSendMsg(HSNMP_SESSION session, HSNMP_ENTITY source, HSNMP_ENTITY destination, HSNMP_CONTEXT context,
                           HSNMP_PDU pdu);
SNMPAPI_STATUS SnmpRecvMsg(HSNMP_SESSION session, LPHSNMP_ENTITY source, LPHSNMP_ENTITY destination,
                           LPHSNMP_CONTEXT context, LPHSNMP_PDU pdu);
// A message received in place: what SnmpRecvMsg receives, without handles. The
// engine keeps the message in the session until the session's next receive in
// place or its close, so that a receiver reading many messages claims no handles
// (and a full handle table does not stop it). Its bindings are read with
// SnmpPeekReceivedVb, its sender with SnmpReceivedSenderToStr, and an inform is
// acknowledged with SnmpAnswerReceived.
struct SnmpReceivedMessage {
    smiINT type = 0;
    smiINT32 requestId = 0;
    smiINT errorStatus = 0;
    smiINT errorIndex = 0;
    smiOCTETS community{};  // the engine's octets, kept with the message
    smiUINT32 bindingCount = 0;
};
// Fails as SnmpRecvMsg does: SNMPAPI_NOOP when nothing was waiting, and
// SNMPAPI_OUTPUT_TRUNCATED for a message refused (undecodable, a version not taken).
SNMPAPI_STATUS SnmpRecvMsgInPlace(HSNMP_SESSION session, SnmpReceivedMessage* message);
// As SnmpPeekVb, for the binding at a 1-based index of the message received in place.
SNMPAPI_STATUS SnmpPeekReceivedVb(HSNMP_SESSION session, smiUINT32 index, const smiOID** name, const smiVALUE** value);
// As SnmpEntityToStr, for the sender of the message received in place.
SNMPAPI_STATUS SnmpReceivedSenderToStr(HSNMP_SESSION session, smiUINT32 size, char* buffer);
// Sends the Response-PDU that acknowledges the message received in place (an
// inform): its request id and bindings, with its community and version, back to
// its sender.
SNMPAPI_STATUS SnmpAnswerReceived(HSNMP_SESSION session);
SNMPAPI_STATUS SnmpRegister(HSNMP_SESSION session, HSNMP_ENTITY source, HSNMP_ENTITY destination, HSNMP_CONTEXT context,
                            smiLPCOID notification, smiUINT32 state);
// Whether the session's receive takes SNMPv2c messages (traps, informs) or
// refuses them as it refuses an undecodable message (the default). Decoding
// (SnmpDecodeMsg) takes both versions either way.
SNMPAPI_STATUS SnmpSetAcceptV2c(HSNMP_SESSION session, bool accept);
// Copies the octets of the last message received (at most SNMP_MAX_MESSAGE).
SNMPAPI_STATUS SnmpGetRecvBuffer(smiBYTE* buffer, smiUINT32* length);

// Where the UDP transport sends and listens. The defaults are the standard ports
// on every local address; tests and unprivileged users choose others. Takes
// effect for sockets opened after the call.
struct SnmpUdpSettings {
    std::uint16_t requestPort = 161;          // agents' port for Get, GetNext and Set
    std::uint16_t trapPort = 162;             // where the trap listener binds
    std::string listenAddress = "0.0.0.0";    // local IPv4 or IPv6 address the trap listener binds to ("::": both)
    int trapReceiveBuffer = 8 * 1024 * 1024;  // asked of the kernel so that a burst waits, not drops
};
void SnmpSetUdpSettings(const SnmpUdpSettings& settings);
const SnmpUdpSettings& SnmpGetUdpSettings();

// The UDP trap listener of a session, so that loss outside the program is seen.
struct SnmpTrapListenerStatus {
    std::uint64_t droppedBySystem = 0;  // datagrams the kernel dropped, its queue full
    int receiveBuffer = 0;              // octets of queue granted; 0 while not listening
};
// SNMPAPI_SUCCESS, or SNMPAPI_FAILURE with SNMPAPI_SESSION_INVALID.
SNMPAPI_STATUS SnmpGetTrapListenerStatus(HSNMP_SESSION session, SnmpTrapListenerStatus* status);

// Which device each serial port name stands for: "COM1" is portPaths[0] and so
// on to "COM9". Only these paths are ever opened; the address text never
// becomes a path.
struct SnmpSerialSettings {
    std::array<std::string, 9> portPaths{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/ttyS4",
                                         "/dev/ttyS5", "/dev/ttyS6", "/dev/ttyS7", "/dev/ttyS8"};
};
void SnmpSetSerialSettings(const SnmpSerialSettings& settings);
const SnmpSerialSettings& SnmpGetSerialSettings();
