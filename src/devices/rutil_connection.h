// One remote-utility connection to one print server: an SPX connection to its
// remote-utility socket, and an SNMP session to the same server for the one
// object a record asks over SNMP. Every wait runs through the target's window
// (the progress dialog's wait object), so the user can cancel each of them.
//
//   snmp::SnmpTarget target;              // family 6, the server's address text, communities, window
//   CRutilConnection connection;
//   if (const int result = connection.Open(address, target); result != kRutilOk) return result;
//   CRutilGenInfo info;
//   const int result = info.Read(connection);
//   connection.Close();
//
// Results are those of the records (rutil_records.h): the SPX layer's failures
// as socket error numbers (ECONNREFUSED for a refused connection), a cancel as
// kRutilCancelled, a connection not acknowledged in time as kRutilTimedOut.
#pragma once

#include <QByteArray>

#include <cstdint>

#include "devices/rutil_records.h"
#include "snmp/ipx_address.h"
#include "snmp/ipx_socket.h"
#include "snmp/snmp_session.h"
#include "snmp/spx_connection.h"

namespace vexmon {

// The socket error number an IPX layer status stands for; 0 for Ok.
int ipxErrorNumber(snmp::IpxStatus status);

class CRutilConnection final : public RutilChannel {
public:
    static constexpr int kConnectWaitMs = 3000;
    static constexpr int kSettleMs = 50;
    static constexpr int kReplyWaitMs = 5000;

    CRutilConnection() = default;
    ~CRutilConnection() override { Close(); }
    CRutilConnection(const CRutilConnection&) = delete;
    CRutilConnection& operator=(const CRutilConnection&) = delete;

    // Opens the SNMP session with the target, then the SPX connection to the
    // address; kRutilOk once the server has acknowledged it. The target (and
    // its window) must outlive the connection.
    int Open(const snmp::IpxAddress& address, snmp::SnmpTarget& target);
    // After a settling pause, sends the request and waits for one reply:
    // kRutilFailed when none arrived in time or the connection ended.
    int Transact(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply, std::size_t& received) override;
    // Ends the connection at once; the SNMP session stays until the connection goes.
    int Close();
    QByteArray getOctetString(const char* oid, const QByteArray& community) override;

    bool isConnected() const { return m_connected; }

private:
    // Pumps the window until the awaited message, a cancel or the time limit;
    // kRutilOk, kRutilCancelled or kRutilTimedOut.
    int pump(std::uint32_t message, int timeLimitMs);

    snmp::SnmpSession m_session;
    snmp::SnmpTarget* m_target = nullptr;
    snmp::SpxConnection m_spx;
    snmp::SessionWindow* m_window = nullptr;
    bool m_connected = false;
};

}  // namespace vexmon
