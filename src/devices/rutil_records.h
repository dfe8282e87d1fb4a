// The records of the remote-utility protocol that the maker's print servers
// answer over an SPX connection: general information, NetWare configuration,
// TCP/IP configuration and status. Each record sends its request through a
// channel (the connection, or a test's script) and decodes the reply only as
// far as it arrived.
//
//   CRutilGenInfo info;
//   if (const int result = info.Read(connection); result != kRutilOk) return result;
//   if (info.format() == 0) { CRutilErrorInfo status(code, letter); status.Read(connection); ... }
//
// Results: kRutilOk, a sockets-layer error number, kRutilCancelled,
// kRutilTimedOut, kRutilFailed, or a server's own non-zero status octet moved
// out of their way by rutilDeviceStatus.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "devices/status_texts.h"
#include "devices/zep_pnic.h"

namespace vexmon {

enum RutilResult : int {
    kRutilOk = 0,
    kRutilCancelled = 2,
    kRutilTimedOut = 3,
    // A receive that failed, a record without a connection, a model without a status layout.
    kRutilFailed = -1,
};

// A server's status octets lie above every other result, so that a server that
// answers 2 or 3 is never taken for a cancel or a time-out.
inline constexpr int kRutilDeviceStatusBase = 0x10000;
constexpr int rutilDeviceStatus(std::uint8_t status)
{
    return kRutilDeviceStatusBase + status;
}

// What a record talks through. CRutilConnection is the real one.
class RutilChannel {
public:
    virtual ~RutilChannel() = default;
    // Sends the request and receives one reply into the buffer; received is
    // the number of octets that arrived.
    virtual int Transact(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply,
                         std::size_t& received) = 0;
    // One SNMP get of the object from the server with the community; the
    // answer when it is an octet string, else empty.
    virtual QByteArray getOctetString(const char* oid, const QByteArray& community) = 0;
};

class CBaseRutilData {
public:
    virtual ~CBaseRutilData() = default;
    CBaseRutilData(const CBaseRutilData&) = delete;
    CBaseRutilData& operator=(const CBaseRutilData&) = delete;

    // Sends the record's request through the channel and decodes the reply.
    virtual int Read(RutilChannel& channel) = 0;
    // No record is written by this program.
    virtual int Write() { return kRutilFailed; }

    // Set by a reply; -1 before a read.
    std::int32_t value() const { return m_value; }

protected:
    CBaseRutilData() = default;
    // Transact with a buffer of replySize octets; the reply as it arrived goes to reply.
    int transact(RutilChannel& channel, std::span<const std::uint8_t> request, std::span<std::uint8_t> buffer,
                 std::span<const std::uint8_t>& reply);
    // What a Read does: the record's request, its reply into a buffer of the record's size, and the
    // record's decoding of it.
    template <typename Record>
    static int exchange(Record& record, RutilChannel& channel)
    {
        std::array<std::uint8_t, Record::kReplySize> buffer{};
        std::span<const std::uint8_t> reply;
        if (const int result = record.transact(channel, Record::kRequest, buffer, reply); result != kRutilOk) {
            return result;
        }
        return record.decode(reply);
    }

    RutilChannel* m_channel = nullptr;
    std::int32_t m_value = -1;
};

// "PServer", "RPrinter" or "Unknown".
QString rutilModeText(std::uint8_t mode);
inline constexpr std::uint8_t kRutilModeRPrinter = 2;

// A port state octet of the status record as its pair of port status octets.
PortStatusPair rutilPortStatus(std::uint8_t state);

class CRutilGenInfo final : public CBaseRutilData {
public:
    static constexpr std::array<std::uint8_t, 7> kRequest{0x41, 0x00, '.', ',', ':', '1', 0x00};
    static constexpr std::size_t kReplySize = 512;
    // Asked of a server in "RPrinter" mode: the name of the printer it serves.
    static constexpr char kPrinterNameOid[] = "1.3.6.1.4.1.32473.6.1.3.0";
    // The name with the printer's name added stays within this.
    static constexpr int kLongestName = 47;

    CRutilGenInfo() = default;

    int Read(RutilChannel& channel) override;
    // Decodes a reply as far as it reaches; the result as Read gives it.
    int decode(std::span<const std::uint8_t> reply);
    // 0, 1 or 2 after a read.
    std::int32_t format() const { return m_value; }
    // The status summary of formats 1 and 2; empty for format 0.
    const QString& statusSummary() const { return m_summary; }
    // Each access text, descrambled; text 1 is the server's SNMP community.
    // Neither is ever shown or logged.
    QByteArray accessText(int which) const;

    TextField<10> ProductNumber{};
    TextField<21> ProductType{};
    TextField<7> DateCode{};
    TextField<13> NodeAddress{};
    TextField<9> SerialNumber{};
    std::uint8_t ModeNumber = 0;
    TextField<10> Mode{};
    TextField<49> ConfigName{};
    TextField<kLongestName + 1> ServerName{};
    TextField<kGeneralStatusLength + 1> GeneralStatus{};
    // Formats 1 and 2 with R[2] = 1: the value the server put at R[4..5].
    std::uint16_t ExtraValue = 0;
    std::int32_t PortCount = 0;
    std::array<PortStatusPair, kMostPorts> PortStates{};
    std::array<TextField<16>, kMostPorts> PortNames{};
    std::array<TextField<30>, kMostPorts> PortStatus{};

private:
    void decodeFormat0(std::span<const std::uint8_t> b);
    void decodeFormats12(std::span<const std::uint8_t> b);
    // "RPrinter" mode: the server's name gains the name of its printer.
    void addPrinterName();

    std::array<std::uint8_t, 32> m_accessText1{};
    std::array<std::uint8_t, 32> m_accessText2{};
    QString m_summary;
};

class CRutilNovellCnfg final : public CBaseRutilData {
public:
    static constexpr std::array<std::uint8_t, 2> kRequest{0x43, 0x00};
    static constexpr std::size_t kReplySize = 256;

    CRutilNovellCnfg() = default;
    int Read(RutilChannel& channel) override;
    int decode(std::span<const std::uint8_t> reply);

    std::uint8_t ModeNumber = 0;
    TextField<10> Mode{};
    TextField<49> ConfigName{};
    TextField<48> ServerName{};
};

class CRutilTcpipCnfg final : public CBaseRutilData {
public:
    static constexpr std::array<std::uint8_t, 2> kRequest{0x5F, 0x00};
    static constexpr std::size_t kReplySize = 256;

    CRutilTcpipCnfg() = default;
    int Read(RutilChannel& channel) override;
    int decode(std::span<const std::uint8_t> reply);

    TextField<33> Text1{};
    TextField<33> Text2{};
};

// Where the status record keeps its general status and port states.
enum class RutilStatusLayout { A, B, C };
struct RutilModel {
    RutilStatusLayout layout;
    int ports;
};
// The layout of a model, from the numeric value of its product number and the
// product number's fifth character; none for a model without one.
std::optional<RutilModel> rutilModel(std::uint16_t productCode, char letter);
// The numeric value of a product number text (its leading digits, 16 bits)
// and its fifth character (zero when it is shorter).
std::uint16_t productCodeOf(const QString& productNumber);
char productLetterOf(const QString& productNumber);

class CRutilErrorInfo final : public CBaseRutilData {
public:
    static constexpr std::array<std::uint8_t, 2> kRequest{0x50, 0x00};
    static constexpr std::size_t kReplySize = 256;
    static constexpr int kLongestStatus = 79;

    CRutilErrorInfo(std::uint16_t productCode, char letter);
    int Read(RutilChannel& channel) override;
    int decode(std::span<const std::uint8_t> reply);
    const QString& statusSummary() const { return m_summary; }

    TextField<kLongestStatus + 1> GeneralStatus{};
    std::int32_t PortCount = 0;
    std::array<PortStatusPair, kMostPorts> PortStates{};
    std::array<TextField<30>, kMostPorts> PortStatus{};

private:
    std::uint16_t m_productCode;
    char m_letter;
    QString m_summary;
};

}  // namespace vexmon
