// The session layer: synchronous Get, GetNext and Set to one peer, and trap
// reception, over the handle-based engine.
//
//   SnmpTarget target;
//   target.setAddress("192.0.2.7");
//   target.setCommunities("public", "private");
//   target.window = &waitEvent;          // runs the wait, receives 0xA01
//   SnmpSession session;
//   if (session.open(target) != kSnmpOk) ...;
//   SnmpVarBind bindings[1];
//   bindings[0].setName("1.3.6.1.2.1.1.1.0");
//   int errorStatus = 0, errorIndex = 0;
//   const int result = session.get(bindings, errorStatus, errorIndex);
//
// Every operation returns kSnmpOk or a code of snmp_results.h; the engine's own
// code of the failing step is kept as lastResult(). Engine handles made on the
// way are released on every path by the holders below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "snmp/session_window.h"
#include "snmp/smi.h"
#include "snmp/snmp_results.h"
#include "snmp/snmp_varbind.h"
#include "snmp/snmpapi.h"

namespace snmp {

inline constexpr std::uint16_t kAddressFamilyIp = 2;
inline constexpr std::uint16_t kAddressFamilyIpx = 6;

// The peer of a session; the caller fills it and keeps it alive as long as the session.
struct SnmpTarget {
    static constexpr std::size_t kAddressSize = 46;    // the longest IPv6 text, terminator included
    static constexpr std::size_t kCommunitySize = 32;  // terminator included

    std::uint16_t addressFamily = kAddressFamilyIp;
    // The peer's address (requests) or this computer's (trap receiver).
    char address[kAddressSize] = {};
    char readCommunity[kCommunitySize] = {};   // Get and GetNext
    char writeCommunity[kCommunitySize] = {};  // Set
    // Receives the session's notification message and runs its waits.
    SessionWindow* window = nullptr;

    // Each copies what fits (45 and 31 characters) and terminates the field.
    void setAddress(std::string_view text);
    void setCommunities(std::string_view read, std::string_view write);
};

// An engine handle released with its Free operation when the holder goes.
template <SNMPAPI_STATUS (*Free)(smiUINT32)>
class EngineHandle {
public:
    EngineHandle() = default;
    explicit EngineHandle(smiUINT32 handle) : m_handle(handle) {}
    EngineHandle(EngineHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, 0)) {}
    EngineHandle& operator=(EngineHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, 0);
        }
        return *this;
    }
    EngineHandle(const EngineHandle&) = delete;
    EngineHandle& operator=(const EngineHandle&) = delete;
    ~EngineHandle() { reset(); }

    bool made() const { return m_handle != 0; }
    smiUINT32 get() const { return m_handle; }
    // For an engine call that hands out a handle; what was held is released first.
    smiUINT32* out()
    {
        reset();
        return &m_handle;
    }
    void reset()
    {
        if (m_handle != 0) Free(std::exchange(m_handle, 0));
    }

private:
    smiUINT32 m_handle = 0;
};

using SnmpContextRef = EngineHandle<SnmpFreeContext>;

// An entity made from an address text (SnmpStrToEntity), or one handed out by the engine.
class SnmpEntityRef : public EngineHandle<SnmpFreeEntity> {
public:
    SnmpEntityRef() = default;
    SnmpEntityRef(HSNMP_SESSION session, const char* address) : EngineHandle(SnmpStrToEntity(session, address)) {}
};

// A VBL made from bindings in order, or a received one taken over.
class SnmpVblRef : public EngineHandle<SnmpFreeVbl> {
public:
    SnmpVblRef() = default;
    explicit SnmpVblRef(HSNMP_VBL received) : EngineHandle(received) {}
    SnmpVblRef(HSNMP_SESSION session, std::span<const SnmpVarBind> bindings);
};

// A PDU of a type with the next request id (SnmpCreatePdu(session, type, 0, 0, 0, vbl)).
class SnmpPduRef : public EngineHandle<SnmpFreePdu> {
public:
    SnmpPduRef() = default;
    SnmpPduRef(HSNMP_SESSION session, smiINT type, HSNMP_VBL vbl)
        : EngineHandle(SnmpCreatePdu(session, type, 0, 0, 0, vbl))
    {
    }
};

// Where a received notification came from.
struct SnmpNotificationSource {
    std::string address;  // empty when the engine cannot write it
    std::string community;
};

class SnmpSession {
public:
    static constexpr int kDefaultTimeout = 200;  // in units of 10 ms
    static constexpr int kDefaultRetries = 2;
    // Progress texts, as string numbers: "Reading server information..." and
    // "Updating server information...".
    static constexpr int kReadingServerText = 7027;
    static constexpr int kUpdatingServerText = 7025;
    // receiveNotification when no message could be read; registerTraps on failure.
    static constexpr int kNothingReceived = 1;
    static constexpr int kRegisterFailed = 1;

    SnmpSession() = default;
    SnmpSession(const SnmpSession&) = delete;
    SnmpSession& operator=(const SnmpSession&) = delete;
    ~SnmpSession() { close(); }

    // Opens an engine session on the target's window (kSnmpObjectError without
    // one) and takes the read community as the context. Resets the time-out
    // and retries to their defaults.
    int open(SnmpTarget& target);
    void close();
    bool isOpen() const { return m_session != 0; }

    void setTimeout(int tenMilliseconds);
    int timeout() const { return m_timeout; }
    void setRetries(int retries);
    int retries() const { return m_retries; }
    // The engine's retransmit mode (only 0 is accepted); false when refused.
    bool setRetransmitMode(smiUINT32 mode);
    smiUINT32 retransmitMode() const;

    // Replaces the context; without a session or with an empty text there is none.
    void setCommunity(std::string_view community);
    bool hasContext() const { return m_context.made(); }

    // One request with the bindings in order; on success the bindings hold the
    // answer. A non-zero error status is returned in errorStatus and errorIndex
    // too, and leaves the bindings as they were.
    int get(std::span<SnmpVarBind> bindings, int& errorStatus, int& errorIndex);
    int getNext(std::span<SnmpVarBind> bindings, int& errorStatus, int& errorIndex);
    int set(std::span<SnmpVarBind> bindings, int& errorStatus, int& errorIndex);

    // Switches trap listening on (state 1) or off; 0 on success, kRegisterFailed otherwise.
    int registerTraps(int state, HSNMP_ENTITY source = 0);
    // Whether SNMPv2c traps and informs are received (else refused as malformed);
    // false when the session is not open.
    bool setAcceptV2c(bool accept);
    // Reads one trap or inform into the bindings (as many as the span holds, else
    // kSnmpTooManyBindings); count is set to the number copied. An inform is
    // acknowledged (a Response-PDU with its request id and bindings, back to its
    // sender) as soon as it is read, also when it is not a usable trap.
    int receiveNotification(std::span<SnmpVarBind> bindings, std::size_t& count, SnmpNotificationSource& from,
                            int& errorStatus, int& errorIndex);

    HSNMP_SESSION handle() const { return m_session; }
    // The engine's code of the last failed step, SNMPAPI_SUCCESS after a good one.
    smiUINT32 lastResult() const { return m_lastResult; }

private:
    int request(smiINT pduType, std::span<SnmpVarBind> bindings, int& errorStatus, int& errorIndex);
    // Receives one message in place, acknowledging an inform: kSnmpOk, or
    // nothingResult when no message could be received.
    int receiveInPlace(int nothingResult, SnmpReceivedMessage& message);
    int receiveResponse(std::span<SnmpVarBind> bindings, int& errorStatus, int& errorIndex);
    // Copies the first bindings.size() bindings of the message received in place.
    int copyReceived(std::span<SnmpVarBind> bindings);
    // Keeps the engine's code when result is a failure; returns whether it succeeded.
    bool engineOk(SNMPAPI_STATUS result);

    SnmpTarget* m_target = nullptr;
    HSNMP_SESSION m_session = 0;
    SnmpContextRef m_context;
    int m_timeout = kDefaultTimeout;
    int m_retries = kDefaultRetries;
    smiUINT32 m_lastResult = SNMPAPI_SUCCESS;
};

// The result for a non-zero SNMPv1 error status: tooBig to genErr map to
// kSnmpTooBig..kSnmpGenErr, any other status is returned as it is.
int errorStatusResult(int errorStatus);

// Copies the first bindings.size() entries of a received VBL into bindings: names
// through their sub-identifiers, values by their syntax, which is kept exactly.
// The bindings' storage is reused, so a receiver that keeps its bindings
// allocates only for values longer than any before. Returns 0, or 3154 when an
// entry cannot be read.
int copyReceivedBindings(HSNMP_VBL vbl, std::span<SnmpVarBind> bindings);

}  // namespace snmp
