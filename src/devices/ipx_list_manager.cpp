/*
 * Finds print servers over IPX and NetWare and reads their settings into records. A server is
 * named by its serial number or its address, or turned up by a SAP broadcast or a scan of the
 * bindery; all of these end in Query. Query chooses its path by which record fields are empty, so
 * QueryBySerial and QueryByAddress must set and clear those fields first. Once it has an address
 * it opens a connection and lets readRecords fetch what the server's format calls for. The list
 * classes add the finished records and stop their searches on a cancel.
 */
#include "devices/ipx_list_manager.h"

#include <QByteArray>

#include <array>
#include <optional>

#include "base/address_text.h"
#include "base/error_box.h"
#include "base/string_table.h"
#include "base/wait_event.h"
#include "devices/rutil_connection.h"
#include "devices/rutil_records.h"
#include "devices/sap_protocol.h"
#include "snmp/ipx_socket.h"
#include "snmp/window_messages.h"

namespace vexmon {
namespace {

constexpr char kNetAddressProperty[] = "NET_ADDRESS";
constexpr std::uint8_t kFirstSegment = 1;
// Servers from this date code on also answer the TCP/IP configuration.
constexpr char kFirstTcpIpDateCode[] = "9540";
constexpr int kDateCodeYearWeek = 4;

// Goes by way of text, so that the two fields may differ in size.
template <std::size_t N, std::size_t M>
void copyField(TextField<N>& to, const TextField<M>& from)
{
    copyText(to, fieldText(from));
}

// The server's address from its bindery object: the maker's prefix and then
// each vendor code before the serial number. Fills NetworkNumber and
// HardwareAddress, and OemPrefix with the vendor code that matched (empty for
// the maker's own).
std::optional<snmp::IpxAddress> lookUpInBindery(CNWPNIC& record, const QString& serial,
                                                const NetWareQueryContext& context)
{
    std::uint32_t connection = 0;
    context.netware.GetReadConnection(&connection);
    const QStringList prefixes = QStringList{loadString(kStrVendorCode)} + context.oemCodes;
    // The first name that can be read wins. With prefixes P and Q and serial number 1234, P1234 is
    // tried before Q1234.
    for (qsizetype i = 0; i < prefixes.size(); ++i) {
        const QByteArray name = (prefixes[i] + serial).toLatin1();
        std::array<std::uint8_t, kNwSegmentSize> segment{};
        std::uint8_t more = 0;
        std::uint8_t flags = 0;
        if (context.netware.ReadProperty(connection, name.constData(), kNwPrintServerType, kNetAddressProperty,
                                         kFirstSegment, segment.data(), &more, &flags) != 0) {
            continue;
        }
        // Position 0 is the maker's own prefix, which is recorded as empty.
        copyText(record.OemPrefix, i == 0 ? QString() : prefixes[i]);
        const auto address = snmp::IpxAddress::fromOctets(std::span(segment).first<snmp::kIpxAddressSize>());
        const QString text = netWareAddressText(address);
        // The address text has the network before the hyphen and the node after it, the same form
        // that QueryByAddress takes apart.
        const qsizetype hyphen = text.indexOf(QLatin1Char('-'));
        copyText(record.NetworkNumber, text.left(hyphen));
        copyText(record.HardwareAddress, text.mid(hyphen + 1));
        return address;
    }
    // The record is untouched in this case, so Query can still fall back on an address it already
    // holds.
    return std::nullopt;
}

// Port names, states and texts, and the general status, from a record that read them.
template <typename Source>
void copyPorts(CNWPNIC& record, const Source& source)
{
    record.PortCount = source.PortCount;
    record.PortStates = source.PortStates;
    // Runs over the whole array, not just PortCount entries, so no status text of an earlier query
    // survives. The port names are copied by readRecords.
    for (std::size_t i = 0; i < record.PortStatus.size(); ++i) copyField(record.PortStatus[i], source.PortStatus[i]);
    copyField(record.GeneralStatus, source.GeneralStatus);
}

// Steps 5 to 7 of a query: the records the server's format calls for.
int readRecords(CNWPNIC& record, CRutilConnection& connection)
{
    // This record must be read first, because its format decides which others follow. When a later
    // read fails, the fields copied so far stay, and Query leaves HasResponded at 0.
    CRutilGenInfo info;
    if (const int result = info.Read(connection); result != kRutilOk) return result;
    record.InfoFormat = info.format();
    copyField(record.ProductNumber, info.ProductNumber);
    copyField(record.ProductType, info.ProductType);
    copyField(record.DateCode, info.DateCode);
    // A serial number used to find the server is kept; after a query by address the field is empty
    // and takes the server's own.
    if (fieldText(record.SerialNumber).isEmpty()) copyField(record.SerialNumber, info.SerialNumber);

    // A format other than 0 carries names, ports and status in this one record, so nothing more is
    // read.
    if (info.format() != 0) {
        copyField(record.Mode, info.Mode);
        copyField(record.ConfigName, info.ConfigName);
        copyField(record.Name, info.ServerName);
        copyPorts(record, info);
        for (std::size_t i = 0; i < record.PortNames.size(); ++i) copyField(record.PortNames[i], info.PortNames[i]);
        return kRutilOk;
    }
    CRutilNovellCnfg novell;
    if (const int result = novell.Read(connection); result != kRutilOk) return result;
    copyField(record.Mode, novell.Mode);
    copyField(record.ConfigName, novell.ConfigName);
    copyField(record.Name, novell.ServerName);
    // Text comparison of the first four characters: 9612 passes and 9539 does not, nor does an
    // empty date code.
    if (fieldText(record.DateCode).left(kDateCodeYearWeek) >= QLatin1String(kFirstTcpIpDateCode)) {
        CRutilTcpipCnfg tcpip;
        if (const int result = tcpip.Read(connection); result != kRutilOk) return result;
    }
    const QString productNumber = fieldText(record.ProductNumber);
    // The status record is read according to the model, so product code and letter are needed
    // before it can be asked for.
    const std::uint16_t productCode = productCodeOf(productNumber);
    const char letter = productLetterOf(productNumber);
    if (!rutilModel(productCode, letter)) {
        // Its status record cannot be read, but the server is there and answered.
        record.PortCount = 0;
        copyText(record.GeneralStatus, QString());
        // The note names the server as "name at address", or by the address alone when it has no
        // name.
        const QString address = ipxDeviceAddress(fieldText(record.NetworkNumber), fieldText(record.HardwareAddress));
        const QString name = fieldText(record.Name);
        writeDiagnosticNote(
            loadString(kStrRutilUnknownModel)
                .arg(name.isEmpty() ? address : name + QStringLiteral(" at ") + address, productNumber));
        return kRutilOk;
    }
    CRutilErrorInfo status(productCode, letter);
    if (const int result = status.Read(connection); result != kRutilOk) return result;
    copyPorts(record, status);
    return kRutilOk;
}

}  // namespace

int QueryBySerial(CNWPNIC& record, const QString& serial, const NetWareQueryContext& context)
{
    // Old address fields must go: if the bindery does not know the serial number, Query would
    // otherwise fall back on them and ask a different server.
    copyText(record.NetworkNumber, QString());
    copyText(record.HardwareAddress, QString());
    copyText(record.OemPrefix, QString());
    copyText(record.SerialNumber, serial);
    return Query(record, context);
}

int QueryByAddress(CNWPNIC& record, const QString& address, const NetWareQueryContext& context)
{
    const qsizetype hyphen = address.indexOf(QLatin1Char('-'));
    // Text without a hyphen, or with a half that is not valid, is refused before the record is
    // changed.
    if (hyphen < 0) return kQueryNoAnswer;
    // Upper case, so that the device's address compares equal however it was typed.
    const auto network = paddedHexField(address.left(hyphen), kIpxNetworkDigits);
    const auto node = paddedHexField(address.mid(hyphen + 1), kIpxNodeDigits);
    if (!network || !node) return kQueryNoAnswer;
    copyText(record.NetworkNumber, *network);
    copyText(record.HardwareAddress, *node);
    // An empty serial number makes Query skip the bindery and use the address just stored.
    copyText(record.SerialNumber, QString());
    return Query(record, context);
}

int Query(CNWPNIC& record, const NetWareQueryContext& context)
{
    // Set again only at the very end, so each early return leaves the record marked as not
    // answered.
    record.HasResponded = 0;
    const QString serial = fieldText(record.SerialNumber);
    std::optional<snmp::IpxAddress> address;
    if (!serial.isEmpty()) address = lookUpInBindery(record, serial, context);
    // Has to come after the bindery lookup, which fills the two fields this text is made from.
    const QString addressText = ipxDeviceAddress(fieldText(record.NetworkNumber), fieldText(record.HardwareAddress));
    if (!address && !fieldText(record.NetworkNumber).isEmpty() && !fieldText(record.HardwareAddress).isEmpty())
        address = parseNetWareAddressText(addressText, kRutilSocket);
    if (!address) return kQueryNoAnswer;

    snmp::SnmpTarget target;
    target.addressFamily = snmp::kAddressFamilyIpx;
    target.setAddress(addressText.toStdString());
    target.setCommunities(kIpxDiscoveryCommunity, kIpxDiscoveryCommunity);
    target.window = &context.wait;
    CRutilConnection connection;
    // The codes of Open and readRecords reach the callers unchanged, and the searches below
    // compare them with kQueryCancelled, so both sets of codes must agree on that number.
    if (const int result = connection.Open(*address, target); result != kRutilOk) return result;
    if (const int result = readRecords(record, connection); result != kRutilOk) return result;
    connection.Close();

    // A nameless server goes by its bindery name without the maker's prefix: AB and 1234 give
    // AB1234, while an empty OemPrefix leaves 1234.
    if (fieldText(record.Name).isEmpty()) copyText(record.Name, fieldText(record.OemPrefix) + serial);
    record.HasResponded = 1;
    return kQueryFound;
}

// The context is built from m_options, since the parameter has been moved from by then; m_options
// must therefore be declared before m_context.
CIpxListManager::CIpxListManager(CWaitEvent& wait, DiscoveryOptions options, NetWareLibrary& netware)
    : m_wait(wait), m_options(std::move(options)), m_context{wait, netware, m_options.oemCodes}
{
}

int CIpxListManager::DiscoverSap(int progressTextId, const QString&)
{
    m_sapQueriesSent = 0;
    m_wait.SetWaitText(progressTextId);
    snmp::IpxSocket socket;
    // A socket that cannot be opened or watched gives the same result as a cancel.
    if (socket.open() != snmp::IpxStatus::Ok || !socket.watch(m_wait, snmp::kIpxReadyMessage)) return kQueryCancelled;

    const snmp::IpxAddress everyone{{}, snmp::kIpxBroadcastNode, kSapSocket};
    QStringList found;
    std::array<std::uint8_t, kSapAnswerSize> answer{};
    bool heard = false;
    for (std::uint16_t query = kSapGeneralQuery;;) {
        // A new query goes out only after silence; while answers keep coming, the loop just reads
        // on. The general query (1) is followed by the nearest query (3), and 5 ends the loop.
        // With two server types each, a full run sends 4 queries.
        if (!heard) {
            if (query > kSapNearestQuery) break;
            for (const std::uint16_t type : {kSapPrintServerType, kSapSecondServerType}) {
                if (socket.send(everyone, buildSapQuery(query, type)) != snmp::IpxStatus::Ok) return kQueryCancelled;
                ++m_sapQueriesSent;
            }
            query = static_cast<std::uint16_t>(query + 2);
        }
        answer.fill(0);
        snmp::IpxSocket::Received got;
        snmp::IpxStatus status = socket.receive(answer, got);
        if (status == snmp::IpxStatus::NothingWaiting) {
            // Waits only when nothing could be read at once. A time-out leaves the status at
            // NothingWaiting, which counts as silence below.
            const std::uint32_t waited = m_wait.PumpMessages(snmp::kIpxReadyMessage, m_options.sapTimeoutMs);
            if (waited == CWaitEvent::kWaitCancelled) return kQueryCancelled;
            if (waited == snmp::kIpxReadyMessage) status = socket.receive(answer, got);
        }
        heard = status == snmp::IpxStatus::Ok;
        // Any status but Ok moves on to the next query, a receive error included.
        if (!heard) continue;
        for (const SapEntry& entry : parseSapAnswer(std::span(answer).first(got.length)))
            found.append(netWareAddressText(entry.address));
    }
    // The servers are asked only after listening has ended, so their connections do not share the
    // wait object with this socket's notices.
    socket.close();
    for (const QString& address : found) {
        // A server that fails to answer is passed over without a record; only a cancel stops the
        // rest, and records added before it stay.
        if (QueryServerAt(address, false) == kQueryCancelled) return kQueryCancelled;
    }
    // A search that ran to its end gives this result even when nobody answered, so callers must
    // look at the list itself.
    return kQueryFound;
}

int CIpxListManager::QueryServer(const QString& serial, bool keepOnFailure)
{
    auto record = std::make_unique<CNWPNIC>();
    const int result = QueryBySerial(*record, serial, m_context);
    // A record that is not kept is freed when the function returns.
    if (result == kQueryFound || keepOnFailure) Add(std::move(record));
    return result;
}

int CIpxListManager::QueryServerAt(const QString& address, bool keepOnFailure)
{
    auto record = std::make_unique<CNWPNIC>();
    const int result = QueryByAddress(*record, address, m_context);
    if (result == kQueryFound || keepOnFailure) Add(std::move(record));
    return result;
}

// Text that is not an address is not refused but tried as a serial number. The index returned
// relies on Add placing the new record last.
int CIpxListManager::FindOrQuery(const QString& text)
{
    if (const int found = FindByText(text); found >= 0) return found;
    int result = kQueryNoAnswer;
    {
        WaitScope scope(m_wait, kStrSearchSpecific);
        // The add-device dialog gives an address; a serial number finds the server in the bindery.
        result = parseNetWareAddressText(text, kRutilSocket) ? QueryServerAt(text, false) : QueryServer(text, false);
    }
    return result == kQueryFound ? GetSize() - 1 : -1;
}

int CNWListManager::DiscoverBindery(int progressTextId)
{
    // Starts from an empty list, unlike DiscoverSap, which adds to what is there.
    DeleteAll();
    m_wait.SetWaitText(progressTextId);
    std::uint32_t connection = 0;
    m_context.netware.GetScanConnection(&connection);
    const QStringList prefixes =
        QStringList{loadString(kStrVendorCode), loadString(kStrNetWareOemCode)} + m_options.oemCodes;
    // All bits set asks the bindery for its first object; each call then replaces the value with
    // the id it found, from which the next one continues.
    std::uint32_t id = 0xFFFF'FFFF;
    for (;;) {
        std::array<char, kNwObjectNameSize> name{};
        const std::uint32_t previous = id;
        // A result other than 0 ends the scan, whether the objects ran out or the call failed.
        if (m_context.netware.ScanBindery(connection, "*", kNwPrintServerType, &id, name.data(), nullptr, nullptr,
                                          nullptr, nullptr) != 0) {
            break;
        }
        // A library that does not move on would be scanned for ever.
        if (id == previous) break;
        const auto serial = binderySerialNumber(fieldText(name), prefixes);
        // Print servers whose names yield no serial number are left out.
        if (!serial) continue;
        // A server listed in the bindery keeps its record even when it does not answer, so it
        // shows up with HasResponded at 0.
        if (QueryServer(*serial, true) == kQueryCancelled) break;
    }
    // The result is 1 after a cancel or a failed scan as well, so it says nothing about what was
    // found.
    return 1;
}

}  // namespace vexmon
