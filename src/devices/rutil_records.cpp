/*
 * Turns the octets of remote-utility replies into text fields, port states and a status summary.
 * Each Read goes through exchange, which has transact send the request and receive into a zeroed
 * buffer, then hands the reply to decode, which checks its first octet and copies fields out by
 * fixed offset. Fields are cut out with receivedField, so a short reply gives shorter or empty
 * fields. General information has to be read before status: its product number, split by
 * productCodeOf and productLetterOf, picks the layout CRutilErrorInfo decodes with.
 */
#include "devices/rutil_records.h"

#include <algorithm>
#include <vector>

#include "devices/discovery_protocol.h"

namespace vexmon {
namespace {

// Octets a reply field may span when the layout gives no end: the whole buffer.
constexpr int kToTheEnd = 512;

constexpr std::uint8_t kGenInfoFormat0 = 0;
constexpr std::uint8_t kGenInfoFormat1 = 1;
constexpr std::uint8_t kGenInfoFormat2 = 2;
// R[2] = 1 in formats 1 and 2: a 16-bit value at R[4..5], and B = R + 4.
constexpr std::uint8_t kGenInfoExtraValueFlag = 1;

// A number of the reply, least significant octet first; none unless all of it arrived.
std::optional<std::uint32_t> littleEndian(std::span<const std::uint8_t> reply, int offset, int size)
{
    // A number cut short would have a wrong value, so a partial field counts as none. The octets
    // 4C 04 are taken from the last one back: 0x04, then 0x044C, which is 1100.
    const auto octets = receivedField(reply, offset, size);
    if (octets.size() != static_cast<std::size_t>(size)) return std::nullopt;
    std::uint32_t value = 0;
    for (auto it = octets.rbegin(); it != octets.rend(); ++it) value = (value << 8) | *it;
    return value;
}

// Most significant octet first: 01 E2 40 gives 0x01E240, which is 123456.
std::optional<std::uint32_t> bigEndian(std::span<const std::uint8_t> reply, int offset, int size)
{
    const auto octets = receivedField(reply, offset, size);
    if (octets.size() != static_cast<std::size_t>(size)) return std::nullopt;
    std::uint32_t value = 0;
    for (const std::uint8_t octet : octets) value = (value << 8) | octet;
    return value;
}

// The octet when it arrived.
std::optional<std::uint8_t> octetAt(std::span<const std::uint8_t> reply, int offset)
{
    const auto octet = receivedField(reply, offset, 1);
    if (octet.empty()) return std::nullopt;
    return octet.front();
}

// "%02X" six times, when the whole node arrived.
void copyNode(std::span<char> field, std::span<const std::uint8_t> reply, int offset)
{
    const auto node = receivedField(reply, offset, 6);
    QString text;
    if (node.size() == 6) {
        for (const std::uint8_t octet : node) text += QStringLiteral("%1").arg(octet, 2, 16, QLatin1Char('0'));
    }
    copyText(field, text.toUpper());
}

// After R[0] and R[1]: where formats, configurations and statuses begin.
constexpr int kRecordBody = 2;

}  // namespace

int CBaseRutilData::transact(RutilChannel& channel, std::span<const std::uint8_t> request,
                             std::span<std::uint8_t> buffer, std::span<const std::uint8_t>& reply)
{
    // Kept because addPrinterName needs the channel again once the reply is decoded.
    m_channel = &channel;
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    std::size_t received = 0;
    const int result = channel.Transact(request, buffer, received);
    if (result != kRutilOk) return result;
    // The count comes from the channel, so it is held to the buffer's size before a span is built
    // on it.
    reply = std::span<const std::uint8_t>(buffer.data(), std::min(received, buffer.size()));
    // Without its status octet a reply says nothing.
    return reply.empty() ? kRutilFailed : kRutilOk;
}

QString rutilModeText(std::uint8_t mode)
{
    switch (mode) {
    case 1: return QStringLiteral("PServer");
    case kRutilModeRPrinter: return QStringLiteral("RPrinter");
    default: return QStringLiteral("Unknown");
    }
}

// The pair is the state class, then the condition, as PortStatusText reads them. State 1 shows as
// "Ready" and 2 as "Ready: Paper jam"; 3 falls to the default, whose condition 15 shows as "Ready:
// Unknown condition".
PortStatusPair rutilPortStatus(std::uint8_t state)
{
    switch (state) {
    case 0: return {1, 1};
    case 1: return {2, 1};
    case 2: return {2, 4};
    case 4: return {2, 2};
    default: return {2, 15};
    }
}

// ---- General information ----------------------------------------------------------------------

int CRutilGenInfo::Read(RutilChannel& channel)
{
    const int result = exchange(*this, channel);
    // This must follow decoding, since the mode, the server's name and the community for the SNMP
    // get all come from the reply. A get without an answer does not change the result.
    if (result == kRutilOk && ModeNumber == kRutilModeRPrinter) addPrinterName();
    return result;
}

int CRutilGenInfo::decode(std::span<const std::uint8_t> reply)
{
    if (reply.empty()) return kRutilFailed;
    // The first octet is status and format in one: 0, 1 and 2 are successes and are kept in
    // m_value. Another value is the server's error, so 3 returns 0x10003 and not kRutilTimedOut.
    const std::uint8_t status = reply[0];
    if (status == kGenInfoFormat0) {
        m_value = status;
        decodeFormat0(receivedField(reply, kRecordBody, kToTheEnd));
        return kRutilOk;
    }
    if (status != kGenInfoFormat1 && status != kGenInfoFormat2) return rutilDeviceStatus(status);
    m_value = status;
    // An optional without a value is unequal to the flag, so a reply that ends before R[2] takes
    // this branch too.
    if (octetAt(reply, 2) != kGenInfoExtraValueFlag) {
        decodeFormats12(receivedField(reply, kRecordBody, kToTheEnd));
        return kRutilOk;
    }
    // The reply is read-only, so the extra value's octets are cleared in a copy. The copy has to
    // live until decodeFormats12 returns, because b points into it.
    std::vector<std::uint8_t> copy(reply.begin(), reply.end());
    ExtraValue = static_cast<std::uint16_t>(littleEndian(reply, 4, 2).value_or(0));
    for (std::size_t i = 4; i < 6 && i < copy.size(); ++i) copy[i] = 0;
    decodeFormats12(receivedField(copy, 4, kToTheEnd));
    return kRutilOk;
}

void CRutilGenInfo::decodeFormat0(std::span<const std::uint8_t> b)
{
    copyText(ProductType, receivedField(b, 2, 20));
    const QString type = fieldText(ProductType);
    // Format 0 carries the number in binary and the letter only as the end of the type: 1150 with
    // a type ending in A gives "1150A", the form productCodeOf and productLetterOf take apart.
    if (const auto code = littleEndian(b, 0, 2)) {
        copyText(ProductNumber, QString::number(*code) + (type.isEmpty() ? QString() : type.right(1)));
    }
    if (const auto serial = bigEndian(b, 22, 3)) copyText(SerialNumber, QString::number(*serial));
    copyNode(NodeAddress, b, 25);
    copyText(DateCode, receivedField(b, 51, kToTheEnd));
}

void CRutilGenInfo::decodeFormats12(std::span<const std::uint8_t> b)
{
    copyText(ProductNumber, receivedField(b, 1, 8));
    copyText(ProductType, receivedField(b, 9, 20));
    copyText(DateCode, receivedField(b, 29, 22));
    copyNode(NodeAddress, b, 51);
    copyText(SerialNumber, receivedField(b, 57, 9));
    ModeNumber = octetAt(b, 66).value_or(0);
    copyText(Mode, rutilModeText(ModeNumber));
    copyText(ConfigName, receivedField(b, 67, 48));
    copyText(ServerName, receivedField(b, 115, 52));
    // The pairs are crossed: the octet at 56 goes with the text at 167, the one at 55 with the
    // text at 199.
    readAccessText(m_accessText1, b, 167, octetAt(b, 56).value_or(0));
    readAccessText(m_accessText2, b, 199, octetAt(b, 55).value_or(0));
    copyText(GeneralStatus, receivedField(b, 231, kGeneralStatusLength));

    // Only whole port entries that arrived and fit the record count.
    constexpr int kPortCount = 311, kPorts = 312, kEntrySize = 18, kNameSize = 16;
    // The announced count may exceed what arrived. With 4 announced and 40 octets from b[312] on,
    // 40 / 18 gives 2 whole entries, so PortCount is 2 and the partial third is dropped.
    const std::size_t announced = octetAt(b, kPortCount).value_or(0);
    const std::size_t carried = receivedField(b, kPorts, kMostPorts * kEntrySize).size() / kEntrySize;
    PortCount = static_cast<std::int32_t>(std::min({announced, carried, static_cast<std::size_t>(kMostPorts)}));
    for (std::size_t i = 0; i < static_cast<std::size_t>(PortCount); ++i) {
        const auto entry = receivedField(b, kPorts + static_cast<int>(i) * kEntrySize, kEntrySize);
        PortStates[i] = {entry[0], entry[1]};
        copyText(PortNames[i], entry.subspan(2, kNameSize));
        copyText(PortStatus[i], PortStatusText(PortStates[i], PortTextForm::RemoteUtility));
    }
    // Built last, from the states and general status decoded above; without ports only the general
    // status line remains.
    m_summary =
        StatusSummary(std::span(PortStates.data(), static_cast<std::size_t>(PortCount)), fieldText(GeneralStatus));
}

void CRutilGenInfo::addPrinterName()
{
    const QByteArray printer = m_channel->getOctetString(kPrinterNameOid, accessText(1));
    if (printer.isEmpty()) return;
    const QString name = fieldText(ServerName) + QLatin1Char('-') + QString::fromLatin1(printer);
    // "PS1" and a printer "Laser" give "PS1-Laser". The cut at 47 characters leaves one place of
    // the field free.
    copyText(ServerName, name.left(kLongestName));
}

QByteArray CRutilGenInfo::accessText(int which) const
{
    const auto& text = which == 1 ? m_accessText1 : m_accessText2;
    // A text that fills all 32 octets has no zero, and end is then the end of the array. A value
    // of which other than 1 selects the second text.
    const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
    return QByteArray(reinterpret_cast<const char*>(text.data()), static_cast<qsizetype>(end - text.begin()));
}

// ---- NetWare and TCP/IP configuration ---------------------------------------------------------

int CRutilNovellCnfg::Read(RutilChannel& channel)
{
    return exchange(*this, channel);
}

int CRutilNovellCnfg::decode(std::span<const std::uint8_t> reply)
{
    if (reply.empty()) return kRutilFailed;
    if (reply[0] != 0) return rutilDeviceStatus(reply[0]);
    const auto p = receivedField(reply, kRecordBody, kToTheEnd);
    // Here 0 is the only successful status, so m_value takes the first octet of the body instead.
    m_value = octetAt(p, 0).value_or(0);
    ModeNumber = octetAt(p, 1).value_or(0);
    copyText(Mode, rutilModeText(ModeNumber));
    copyText(ConfigName, receivedField(p, 2, 48));
    copyText(ServerName, receivedField(p, 50, kToTheEnd));
    return kRutilOk;
}

int CRutilTcpipCnfg::Read(RutilChannel& channel)
{
    return exchange(*this, channel);
}

int CRutilTcpipCnfg::decode(std::span<const std::uint8_t> reply)
{
    if (reply.empty()) return kRutilFailed;
    if (reply[0] != 0) return rutilDeviceStatus(reply[0]);
    const auto p = receivedField(reply, kRecordBody, kToTheEnd);
    m_value = octetAt(p, 0).value_or(0);
    // The two texts lie back to back, at 60 to 91 and 92 to 123.
    copyText(Text1, receivedField(p, 60, 32));
    copyText(Text2, receivedField(p, 92, 32));
    return kRutilOk;
}

// ---- Status -----------------------------------------------------------------------------------

std::optional<RutilModel> rutilModel(std::uint16_t productCode, char letter)
{
    using enum RutilStatusLayout;
    // The letter counts for 1150 alone: "1150B" shares layout and port count with 1400, and 1150
    // with a letter other than A or B has no layout.
    switch (productCode) {
    case 1100: return RutilModel{A, 1};
    case 1150:
        if (letter == 'A') return RutilModel{A, 1};
        if (letter == 'B') return RutilModel{C, 2};
        return std::nullopt;
    case 1200: return RutilModel{B, 1};
    case 1300: return RutilModel{C, 1};
    case 1400: return RutilModel{C, 2};
    case 1500: return RutilModel{C, 4};
    default: return std::nullopt;
    }
}

std::uint16_t productCodeOf(const QString& productNumber)
{
    // "1150A" stops at the A with 1150. A text without a leading digit gives 0, for which
    // rutilModel has no layout.
    std::uint32_t value = 0;
    // At most nine digits: no overflow.
    for (const QChar c : productNumber.left(9)) {
        if (c < u'0' || c > u'9') break;
        value = value * 10 + static_cast<std::uint32_t>(c.unicode() - u'0');
    }
    // Only the low 16 bits remain, so "65636" becomes 100.
    return static_cast<std::uint16_t>(value);
}

char productLetterOf(const QString& productNumber)
{
    return productNumber.size() > 4 ? productNumber.at(4).toLatin1() : '\0';
}

CRutilErrorInfo::CRutilErrorInfo(std::uint16_t productCode, char letter) : m_productCode(productCode), m_letter(letter)
{
}

int CRutilErrorInfo::Read(RutilChannel& channel)
{
    return exchange(*this, channel);
}

int CRutilErrorInfo::decode(std::span<const std::uint8_t> reply)
{
    if (reply.empty()) return kRutilFailed;
    if (reply[0] != 0) return rutilDeviceStatus(reply[0]);
    const std::optional<RutilModel> model = rutilModel(m_productCode, m_letter);
    // Tested before the fields are written, so a model without a layout leaves them as they were.
    if (!model) return kRutilFailed;
    m_value = 0;
    const auto s = receivedField(reply, kRecordBody, kToTheEnd);
    int statesAt = 0;
    switch (model->layout) {
    case RutilStatusLayout::A:
        statesAt = 1;
        // An octet that did not arrive is not equal to 0, so an empty body does not get this fixed
        // text.
        if (octetAt(s, 0) == 0)
            copyText(GeneralStatus, QStringLiteral("Not Selected As Printer Input"));
        else
            copyText(GeneralStatus, receivedField(s, 2, kLongestStatus));
        break;
    case RutilStatusLayout::B: copyText(GeneralStatus, receivedField(s, 1, kLongestStatus)); break;
    // The text starts at 4 whatever the port count: a 1400 has its states at 0 and 1, a 1500 at 0
    // to 3.
    case RutilStatusLayout::C: copyText(GeneralStatus, receivedField(s, 4, kLongestStatus)); break;
    }
    const auto states = receivedField(s, statesAt, model->ports);
    // Counts the states that arrived: a 1500 whose body ends after 3 octets has a PortCount of 3.
    PortCount = static_cast<std::int32_t>(states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        PortStates[i] = rutilPortStatus(states[i]);
        copyText(PortStatus[i], PortStatusText(PortStates[i], PortTextForm::RemoteUtility));
    }
    m_summary = StatusSummary(std::span(PortStates.data(), states.size()), fieldText(GeneralStatus));
    return kRutilOk;
}

}  // namespace vexmon
