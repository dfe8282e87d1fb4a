// How the maker's print servers are found on IPX: the Service Advertising
// Protocol query and answer, NetWare addresses and their text form, and the
// bindery names the servers register under.
//
//   const auto query = buildSapQuery(kSapGeneralQuery, kSapPrintServerType);
//   ... send to socket kSapSocket, read one answer ...
//   for (const SapEntry& entry : parseSapAnswer(answer)) found << netWareAddressText(entry.address);
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "snmp/ipx_address.h"

namespace vexmon {

inline constexpr std::uint16_t kSapSocket = snmp::kIpxSocketSap;
inline constexpr std::uint16_t kSapGeneralQuery = 1;
inline constexpr std::uint16_t kSapNearestQuery = 3;
// The service (and bindery object) type of the maker's print servers, and the
// second type SAP discovery asks for.
inline constexpr std::uint16_t kSapPrintServerType = 0x0363;
inline constexpr std::uint16_t kSapSecondServerType = 0x0927;
inline constexpr std::uint16_t kRutilSocket = snmp::kIpxSocketRutil;

inline constexpr int kSapAnswerSize = 1024;
inline constexpr int kSapEntrySize = 64;
inline constexpr int kSapServerNameSize = 48;

// The device address of a server on IPX: "%08X-%02X%02X%02X%02X%02X%02X".
QString netWareAddressText(const snmp::IpxAddress& address);
// The network number before the first hyphen and the node after it, each of
// hexadecimal digits in either case, no longer than 8 and 12 digits, padded
// with leading zeros; none for any other text.
std::optional<snmp::IpxAddress> parseNetWareAddressText(const QString& text, std::uint16_t socket);

// Query type (1 or 3) and service type, both big-endian.
std::array<std::uint8_t, 4> buildSapQuery(std::uint16_t queryType, std::uint16_t serviceType);

struct SapEntry {
    std::uint16_t serviceType = 0;
    QString name;
    snmp::IpxAddress address;
    std::uint16_t hops = 0;
};

// The entries of one answer from offset 2, as far as whole entries arrived,
// up to the first of another service type than the two of the print servers.
std::vector<SapEntry> parseSapAnswer(std::span<const std::uint8_t> answer);

// A bindery object name of a print server is a vendor prefix of three
// characters, then the serial number. The serial number of a name whose first
// three characters are those of one of the prefixes (case matters); none for
// any other name, and for a name shorter than the prefix.
std::optional<QString> binderySerialNumber(const QString& objectName, const QStringList& prefixes);

}  // namespace vexmon
