// Feeds arbitrary SAP answers to IPX discovery as they arrive on the SAP socket,
// and the same octets as typed address and bindery-name texts. An answer gives
// only whole entries, each of one of the two print-server types with a name that
// fits its field; every entry's address text reads back as the same address; a
// typed address that is read writes back as text that reads the same.
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "devices/sap_protocol.h"
#include "fuzz/fuzz_support.h"

namespace {

using vexmon::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vexmon::fuzz::scratchDir();
    // The answer is read into a buffer of kSapAnswerSize octets.
    const std::span answer(data, std::min<std::size_t>(size, vexmon::kSapAnswerSize));
    const std::vector<vexmon::SapEntry> entries = vexmon::parseSapAnswer(answer);
    const std::size_t whole = answer.size() > 2 ? (answer.size() - 2) / vexmon::kSapEntrySize : 0;
    require(entries.size() <= whole, "whole entries only");
    for (const vexmon::SapEntry& entry : entries) {
        require(entry.serviceType == vexmon::kSapPrintServerType || entry.serviceType == vexmon::kSapSecondServerType,
                "print servers only");
        require(entry.name.size() <= vexmon::kSapServerNameSize, "the name fits its field");
        const auto again =
            vexmon::parseNetWareAddressText(vexmon::netWareAddressText(entry.address), entry.address.socket);
        require(again.has_value() && again->network == entry.address.network && again->node == entry.address.node,
                "an answer's address text reads back");
    }

    const QString typed = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto address = vexmon::parseNetWareAddressText(typed, vexmon::kRutilSocket)) {
        require(address->socket == vexmon::kRutilSocket, "the socket is the one asked for");
        require(vexmon::parseNetWareAddressText(vexmon::netWareAddressText(*address), vexmon::kRutilSocket) == address,
                "a typed address writes back as text that reads the same");
    }
    const QStringList prefixes{QStringLiteral("KVR"), QStringLiteral("OEM")};
    if (const auto serial = vexmon::binderySerialNumber(typed, prefixes)) {
        require(typed.size() >= 3 && prefixes.contains(typed.left(3)) && *serial == typed.mid(3),
                "a serial number is the name after a known prefix");
    }
    return 0;
}
