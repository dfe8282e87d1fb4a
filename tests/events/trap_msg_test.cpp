// The receiver without a peer: stored messages built by hand, the sender's name,
// opening, and the receiver's target.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSettings>

#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/wait_event.h"
#include "definitions/trapdef.h"
#include "events/receiver_test_support.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "snmp/engine_test_support.h"
#include "snmp/loopback_peer.h"
#include "snmp/net_snmp_peers.h"
#include "snmp/window_messages.h"

namespace vexmon {
namespace {

namespace ber = snmp::test;
using ber::Bytes;

// Copies the octets with an explicit length, so zero octets inside a BER value don't end the array
// early, and the result doesn't depend on the vector it came from.
QByteArray toBytes(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// An SNMPv1 trap of enterprise 1.3.6.1.4.1.32473 with the given bindings.
QByteArray v1Trap(std::int64_t generic, std::int64_t specific, const std::vector<Bytes>& own)
{
    return toBytes(ber::message(ber::v1TrapPdu(generic, specific, ber::bindings(own))));
}

// The arc is the last number of the binding's name, so arc 3 gives 1.3.6.1.4.1.32473.1.3. The
// expected descriptions rely on the order in which a test lists these bindings.
Bytes ownBinding(smiUINT32 arc, const Bytes& value)
{
    return ber::binding({1, 3, 6, 1, 4, 1, 32473, 1, arc}, value);
}

// The OID that v1Trap(6, 12, ...) converts to: the enterprise, a 0 and the specific number. The v1
// and v2c cases therefore meet the same trap definition.
const std::vector<smiUINT32> kPaperOut{1, 3, 6, 1, 4, 1, 32473, 0, 12};
// The standard form of generic trap 2: the last arc is the generic number plus one, here 3.
const std::vector<smiUINT32> kLinkDown{1, 3, 6, 1, 6, 3, 1, 1, 5, 3};
const std::vector<smiUINT32> kSnmpTrapEnterprise{1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};

// An SNMPv2c Trap-PDU (or InformRequest-PDU): sysUpTime.0, snmpTrapOID.0, then the agent's bindings.
QByteArray v2cTrap(const std::vector<smiUINT32>& trapOid, const std::vector<Bytes>& own, smiINT type = SNMP_PDU_TRAP)
{
    // These two bindings must come first and in this order in an SNMPv2c notification. They also
    // count towards the receiver's capacity, so a trap with 17 own bindings already carries 19.
    std::vector<Bytes> list{ber::binding({1, 3, 6, 1, 2, 1, 1, 3, 0}, ber::integer(99, SNMP_SYNTAX_TIMETICKS)),
                            ber::binding({1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0}, ber::objectId(trapOid))};
    list.insert(list.end(), own.begin(), own.end());
    // The PDU type is the BER tag of the PDU, which is the one difference between a trap and an
    // inform here. The final 1 is the version number that SNMPv2c puts in a message; SNMPv1 uses
    // 0.
    return toBytes(ber::message(ber::requestPdu(static_cast<std::uint8_t>(type), 5, ber::bindings(list)), 1));
}

// The agent's bindings 1.3.6.1.4.1.32473.1.i = INTEGER i.
std::vector<Bytes> numbered(int count)
{
    std::vector<Bytes> list;
    // Counts from 1, so name and value agree: binding 2 carries INTEGER 2. Tests can then read
    // from a description which binding filled which placeholder.
    for (int i = 1; i <= count; ++i) list.push_back(ownBinding(static_cast<smiUINT32>(i), ber::integer(i)));
    return list;
}

// Gives each test an engine session, because decodeStoredMessage needs one even though nothing is
// sent or received. The receivers themselves are made in the tests and are not opened.
class StoredMessageTest : public test::ReceiverTestBase {
protected:
    void SetUp() override
    {
        ReceiverTestBase::SetUp();
        // Stored messages are decoded on an engine session; a window is not needed for that.
        m_session = SnmpOpen(nullptr, snmp::kSessionMessage);
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no case decodes
        // on an invalid session.
        ASSERT_NE(m_session, SNMPAPI_FAILURE);
    }
    HSNMP_SESSION m_session = 0;
};

// Follows a message the whole way: decodeStoredMessage leaves the converted trap in the receiver,
// and fill then builds the event from there. The time and the device name are not in the octets,
// so the test hands them to fill.
TEST_F(StoredMessageTest, DecodesIntoEvents)
{
    struct Case {
        const char* name;
        QByteArray message;
        const char* description;
        int severity;
        PortSet portSet;
    };
    // An integer in the first binding picks the port bit as (port - 1) modulo 32. Port 3 gives bit
    // 2, which is 0x4; port 0 gives bit 31; port -1 gives bit 30; port 33 gives bit 0 again. In
    // the text, a value with a label shows the label (2 is Offline), one without shows its number
    // with separators, and a placeholder without a binding shows a question mark.
    const std::vector<Case> cases{
        {"enterprise-specific with labels and every placeholder",
         v1Trap(6, 12,
                {ownBinding(1, ber::integer(3)), ownBinding(2, ber::integer(2)), ownBinding(3, ber::octets("Tray 2")),
                 ownBinding(4, ber::tlv(SNMP_SYNTAX_IPADDR, {10, 1, 2, 3}))}),
         "Port 3 is Offline: Tray 2 (10.1.2.3)", 2013, 0x4},
        {"value without a label, grouped, missing binding",
         v1Trap(6, 12, {ownBinding(1, ber::integer(1)), ownBinding(2, ber::integer(7000))}), "Port 1 is 7,000: ? (?)",
         2013, 0x1},
        {"port 0 is bit 31", v1Trap(6, 12, {ownBinding(1, ber::integer(0))}), "Port 0 is ?: ? (?)", 2013, 0x80000000u},
        {"a negative port stays inside the set", v1Trap(6, 12, {ownBinding(1, ber::integer(-1))}),
         "Port -1 is ?: ? (?)", 2013, 0x40000000u},
        {"port 33 wraps to port 1", v1Trap(6, 12, {ownBinding(1, ber::integer(33))}), "Port 33 is ?: ? (?)", 2013, 0x1},
        {"octets as the first binding name no port", v1Trap(6, 12, {ownBinding(1, ber::octets("A"))}),
         "Port A is ?: ? (?)", 2013, 0},
        {"linkDown", v1Trap(2, 0, {ber::binding({1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 5}, ber::integer(5))}),
         "Interface 5 down", 2012, 0x10},
        {"coldStart without bindings names every port", v1Trap(0, 0, {}), "Agent restarted (1.3.6.1.6.3.1.1.5.1), ?",
         2014, kPortSetNoPort},
        {"SNMPv2c trap: its last binding is the agent's too",
         v2cTrap(kPaperOut,
                 {ownBinding(1, ber::integer(3)), ownBinding(2, ber::integer(2)), ownBinding(3, ber::octets("Tray 2")),
                  ownBinding(4, ber::tlv(SNMP_SYNTAX_IPADDR, {10, 1, 2, 3}))}),
         "Port 3 is Offline: Tray 2 (10.1.2.3)", 2013, 0x4},
        {"SNMPv2c inform of a standard trap",
         v2cTrap(kLinkDown, {ber::binding({1, 3, 6, 1, 2, 1, 2, 2, 1, 1, 5}, ber::integer(5))}, SNMP_PDU_INFORM),
         "Interface 5 down", 2012, 0x10},
        {"SNMPv2c trap that carries snmpTrapEnterprise.0 itself",
         v2cTrap({1, 3, 6, 1, 6, 3, 1, 1, 5, 1},
                 {ber::binding(kSnmpTrapEnterprise, ber::objectId({1, 3, 6, 1, 4, 1, 32473}))}),
         "Agent restarted (1.3.6.1.6.3.1.1.5.1), ?", 2014, kPortSetNoPort},
    };
    // The 123 milliseconds are there to be found again: the event holds them in a field of their
    // own besides the full time stamp.
    const QDateTime time(QDate(2024, 5, 6), QTime(7, 8, 9, 123));
    // One receiver for all: each message must replace what the one before left.
    CTrapMsg msg(m_config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before fill, which reads the sender, the community and the bindings from the
        // receiver. ASSERT ends the whole test here, since the checks below would otherwise judge
        // the message of the case before.
        ASSERT_EQ(msg.decodeStoredMessage(m_session, QStringLiteral("192.0.2.1"), c.message), 0);
        CTrap event;
        ASSERT_EQ(event.fill(msg, time, QStringLiteral("Front Desk"), &c.message), 0);
        EXPECT_EQ(event.description.toStdString(), c.description);
        EXPECT_EQ(event.severity, c.severity);
        // The severity doubles as the id of its string, so number and text have to agree.
        EXPECT_EQ(event.severityText, loadString(c.severity));
        EXPECT_EQ(event.portSet, c.portSet);
        EXPECT_EQ(event.device, "Front Desk");
        EXPECT_EQ(event.address, "192.0.2.1");
        EXPECT_EQ(event.community, "public");
        // The event keeps the octets exactly as they came, which is what allows it to be decoded a
        // second time later.
        EXPECT_EQ(event.rawMessage, c.message);
        EXPECT_EQ(event.milliseconds, 123);
        EXPECT_EQ(event.timeStamp, time);
        EXPECT_EQ(event.note, 0);
        ASSERT_NE(event.definition, nullptr);
    }
}

// Each kind of refusal has its own result code, because the caller chooses its reaction by the
// number. The last part checks the other side of the limit: the largest trap that still fits.
TEST_F(StoredMessageTest, RefusesWhatIsNoUsableTrap)
{
    const QByteArray notSnmp("\x30\x03\x02\x01", 4);
    // A well-formed message of the wrong kind. It must fail with the PDU type error and not with
    // the data error that broken octets give.
    const QByteArray request = toBytes(ber::message(ber::requestPdu(SNMP_PDU_GET, 7, ber::numberedBindings(1))));
    // Builds a Response-PDU by hand from a request id, the given status, an error index and one
    // binding. That allows status values outside the range SNMPv1 defines, such as 104.
    const auto withErrorStatus = [](int status) {
        return toBytes(ber::message(
            ber::tlv(SNMP_PDU_RESPONSE,
                     ber::concat({ber::integer(7), ber::integer(status), ber::integer(1), ber::numberedBindings(1)}))));
    };
    struct Case {
        const char* name;
        QByteArray message;
        int result;
    };
    // The receiver holds 20 bindings. An SNMPv1 trap gains three in conversion, so 18 become 21.
    // An SNMPv2c trap brings two of the three itself: 18 own make 20, which leaves no place for
    // the enterprise, and 19 own make 21 before anything is added.
    const std::vector<Case> cases{
        {"not a message", notSnmp, snmp::kSnmpPduDataError},
        {"empty", QByteArray(), snmp::kSnmpPduDataError},
        {"a request", request, snmp::kSnmpWrongPduType},
        {"an error status", withErrorStatus(2), snmp::kSnmpNoSuchName},
        // A status beyond SNMPv1's five is a general error, never a number that means something
        // else to the caller (104 is a log's "bad version": a reader would stop at the record).
        {"an SNMPv2 error status", withErrorStatus(6), snmp::kSnmpGenErr},
        {"an error status of 104", withErrorStatus(104), snmp::kSnmpGenErr},
        {"18 own bindings are 21 after conversion", v1Trap(6, 12, numbered(18)), snmp::kSnmpTooManyBindings},
        {"SNMPv2c: 18 own bindings leave no room for snmpTrapEnterprise.0", v2cTrap(kPaperOut, numbered(18)),
         snmp::kSnmpTooManyBindings},
        {"SNMPv2c: 19 own bindings", v2cTrap(kPaperOut, numbered(19)), snmp::kSnmpTooManyBindings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh receiver for each case, so a result can't come from what an earlier message left
        // behind.
        CTrapMsg msg(m_config);
        EXPECT_EQ(msg.decodeStoredMessage(m_session, QStringLiteral("192.0.2.1"), c.message), c.result);
    }

    // The largest trap the receiver takes: 17 own bindings, 20 after conversion.
    CTrapMsg msg(m_config);
    const QByteArray largest = v1Trap(6, 12, numbered(17));
    ASSERT_EQ(msg.decodeStoredMessage(m_session, QStringLiteral("192.0.2.1"), largest), 0);
    // 17 own bindings plus sysUpTime, snmpTrapOID and snmpTrapEnterprise give exactly 20.
    EXPECT_EQ(msg.bindingCount(), CTrapMsg::kCapacity);
    CTrap event;
    EXPECT_EQ(event.fill(msg, Clock::now(), QStringLiteral("x"), &largest), 0);
    // The text uses the first four bindings, whose values are 1 to 4; value 2 turns into its
    // label. The remaining bindings are held but don't show in the description.
    EXPECT_EQ(event.description.toStdString(), "Port 1 is Offline: 3 (4)");
}

// An SNMPv2c notification ends, like a converted v1 trap, with snmpTrapEnterprise.0,
// derived from the trap OID as for the v1 form when the agent did not send it.
TEST_F(StoredMessageTest, V2cNotificationsEndWithTheirEnterprise)
{
    // The count covers all bindings after decoding, and the enterprise is the expected value of
    // the last one.
    struct Case {
        const char* name;
        QByteArray message;
        int count;
        const char* enterprise;
    };
    // The count is the agent's own bindings, plus two for sysUpTime and snmpTrapOID, plus one when
    // the enterprise is added: 1 + 2 + 1 = 4 in the first case. The enterprise comes from the trap
    // OID without its last arc, and without a 0 that stood before it, so both 32473.0.12 and
    // 32473.12 lead to 32473. An enterprise the agent sent stays as it is, even if the trap OID
    // would give another.
    const std::vector<Case> cases{
        {"enterprise-specific: the 0 before the last arc goes too", v2cTrap(kPaperOut, numbered(1)), 4,
         "1.3.6.1.4.1.32473"},
        {"enterprise-specific without the 0", v2cTrap({1, 3, 6, 1, 4, 1, 32473, 12}, {}), 3, "1.3.6.1.4.1.32473"},
        {"a standard trap: snmpTraps", v2cTrap(kLinkDown, numbered(2), SNMP_PDU_INFORM), 5, "1.3.6.1.6.3.1.1.5"},
        {"carried by the agent: kept, not added",
         v2cTrap(kLinkDown, {ber::binding(kSnmpTrapEnterprise, ber::objectId({1, 3, 6, 1, 4, 1, 9}))}), 3,
         "1.3.6.1.4.1.9"},
        {"17 own bindings fill the receiver", v2cTrap(kPaperOut, numbered(17)), CTrapMsg::kCapacity,
         "1.3.6.1.4.1.32473"},
    };
    CTrapMsg msg(m_config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(msg.decodeStoredMessage(m_session, QStringLiteral("2001:db8::1"), c.message), 0);
        // Fatal, because the next two calls use the count to find the last binding; a wrong count
        // would make them report some other one.
        ASSERT_EQ(msg.bindingCount(), c.count);
        QString name;
        QString value;
        ASSERT_EQ(msg.nameText(c.count - 1, name), 0);
        ASSERT_EQ(msg.oidText(c.count - 1, value), 0);
        EXPECT_EQ(name, "1.3.6.1.6.3.1.1.4.3.0");
        EXPECT_EQ(value.toStdString(), c.enterprise);
    }
}

// Decoding and finding a definition are separate steps. A well-formed trap with an unknown number
// decodes without error, and it is fill that reports the missing definition.
TEST_F(StoredMessageTest, TrapWithoutDefinitionIsNoEvent)
{
    CTrapMsg msg(m_config);
    const QByteArray unknown = v1Trap(6, 99, numbered(1));
    ASSERT_EQ(msg.decodeStoredMessage(m_session, QStringLiteral("192.0.2.1"), unknown), 0);
    CTrap event;
    EXPECT_EQ(event.fill(msg, Clock::now(), QStringLiteral("x"), &unknown), kNoDefinition);
    EXPECT_EQ(event.definition, nullptr);
}

// A sender repeats its trap OID; the answer for it must follow the definitions
// when they are loaded again, added to or cleared between its traps.
TEST_F(StoredMessageTest, TheSameTrapOidFollowsChangedDefinitions)
{
    CTrapMsg msg(m_config);
    const QByteArray trap = v1Trap(6, 12, numbered(1));
    // Decodes the same octets again before each fill, as if the sender had repeated its trap. The
    // check inside is EXPECT because GoogleTest's ASSERT macros can't be used in a function that
    // returns a value.
    const auto fill = [&](CTrap& event) {
        EXPECT_EQ(msg.decodeStoredMessage(m_session, QStringLiteral("192.0.2.1"), trap), 0);
        return event.fill(msg, Clock::now(), QStringLiteral("x"), &trap);
    };
    CTrap loaded;
    ASSERT_EQ(fill(loaded), 0);
    EXPECT_EQ(loaded.definition->trapOid, "1.3.6.1.4.1.32473.0.12");

    // Clears the list before adding the one definition. Events point into TrapDefs instead of
    // owning a copy, as the address comparison below shows, so the checks on an event's definition
    // have to be done before the next call.
    const auto only = [&](const char* trapOid, const char* display) {
        m_config.TrapDefs.clear();
        auto definition = std::make_unique<CTrapDef>();
        definition->trapOid = QString::fromLatin1(trapOid);
        definition->display = QString::fromLatin1(display);
        m_config.TrapDefs.append(std::move(definition));
    };
    // The same trap OID with another text. The first binding has value 1, so the new text must
    // read "replaced 1"; a remembered answer would still give the old description.
    only("1.3.6.1.4.1.32473.0.12", "replaced %1");
    CTrap replaced;
    ASSERT_EQ(fill(replaced), 0);
    EXPECT_EQ(replaced.definition, &m_config.TrapDefs.at(0));
    EXPECT_EQ(replaced.description, "replaced 1");

    // The list again has one entry, but for trap 13. An answer remembered by list size or position
    // would wrongly serve trap 12 here.
    only("1.3.6.1.4.1.32473.0.13", "another trap");
    CTrap gone;
    EXPECT_EQ(fill(gone), kNoDefinition);

    // Here the list grows without being cleared, from one entry to three, and the match is the
    // last. A remembered "no definition" has to give way just as a remembered hit does.
    m_config.TrapDefs.append(std::make_unique<CTrapDef>());
    auto added = std::make_unique<CTrapDef>();
    added->trapOid = QStringLiteral("1.3.6.1.4.1.32473.0.12");
    added->display = QStringLiteral("added");
    m_config.TrapDefs.append(std::move(added));
    CTrap back;
    ASSERT_EQ(fill(back), 0);
    EXPECT_EQ(back.description, "added");
}

// Answers from a table and counts the questions.
class FakeResolver : public HostNameResolver {
public:
    // Takes the counter by reference, because the receiver takes ownership of the resolver and the
    // test needs to read the count from outside. The counter must therefore outlive the resolver.
    explicit FakeResolver(std::map<QString, QString> names, int& lookups)
        : m_names(std::move(names)), m_lookups(lookups)
    {
    }
    QString hostName(const QString& address) override
    {
        // Counted before the search, so failed lookups are included; the retry tests are about
        // exactly those.
        ++m_lookups;
        const auto found = m_names.find(address);
        // An empty string means that there is no name, the same answer the system resolver gives
        // for an address it can't resolve.
        return found != m_names.end() ? found->second : QString();
    }

private:
    std::map<QString, QString> m_names;
    int& m_lookups;
};

// Combines a device list of one entry, a resolver that knows two addresses and a clock that stands
// still until a test moves it. The number of lookups then shows whether the list, the resolver or
// an earlier failure gave the answer.
class DeviceNameTest : public test::ReceiverTestBase {
protected:
    void SetUp() override
    {
        ReceiverTestBase::SetUp();
        m_config.ResolveFQDN = 1;
        // This address is in the resolver's table too, under another name, so a test can tell
        // which of the two sources was used.
        m_config.Devices.Add(CDevice(QStringLiteral("Front Desk"), QStringLiteral("192.0.2.11"), 0x5, 0x5, 0x5, 2));
        m_receiver = std::make_unique<CTrapMsg>(m_config);
        m_receiver->setResolver(std::make_unique<FakeResolver>(
            std::map<QString, QString>{{QStringLiteral("192.0.2.10"), QStringLiteral("printer1.example.org")},
                                       {QStringLiteral("192.0.2.11"), QStringLiteral("desk.example.org")}},
            m_lookups));
        // With a fixed clock the hour between retries can be tested to the second and without
        // waiting.
        Clock::setFixed(m_start);
    }
    void TearDown() override
    {
        // The receiver works on m_config and sees later changes to it, so it goes before the base
        // class cleans up.
        m_receiver.reset();
        ReceiverTestBase::TearDown();
    }

    const QDateTime m_start{QDate(2024, 5, 6), QTime(10, 0)};
    int m_lookups = 0;
    std::unique_ptr<CTrapMsg> m_receiver;
};

TEST_F(DeviceNameTest, UnresolvableSenderIsLookedUpOncePerHour)
{
    const QString sender = QStringLiteral("192.0.2.9");
    struct Step {
        qint64 secondsAfterStart;
        int lookups;  // after the step
    };
    // Failed at 0: quiet until an hour has passed; failed again at 3600: quiet until 7200.
    constexpr Step kSteps[]{{0, 1}, {1, 1}, {3599, 1}, {3600, 2}, {3601, 2}, {7199, 2}, {7200, 3}};
    // The quiet time starts at the latest failure and its end is exclusive: at 3599 seconds the
    // earlier failure still counts, at 3600 the resolver is asked again. That failure starts a new
    // hour, so the third lookup comes at 7200.
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.secondsAfterStart);
        Clock::setFixed(m_start.addSecs(step.secondsAfterStart));
        // A sender without a name is shown by its address, whether the resolver was asked in this
        // step or not.
        EXPECT_EQ(m_receiver->deviceName(sender), sender);
        EXPECT_EQ(m_lookups, step.lookups);
    }
    EXPECT_EQ(m_config.Devices.GetSize(), 1) << "a failed lookup adds no device";
}

// After the clock goes back a day, the recorded failure lies in the future. Waiting for an hour to
// pass since then would silence the lookup for 25 hours, so a negative age must count as expired.
TEST_F(DeviceNameTest, ClockSetBackRetriesAtOnce)
{
    const QString sender = QStringLiteral("192.0.2.9");
    EXPECT_EQ(m_receiver->deviceName(sender), sender);
    Clock::setFixed(m_start.addDays(-1));
    EXPECT_EQ(m_receiver->deviceName(sender), sender);
    EXPECT_EQ(m_lookups, 2);
}

// The resolver knows this address as well, so the zero lookups show that the list is searched
// first.
TEST_F(DeviceNameTest, DeviceListNameWins)
{
    EXPECT_EQ(m_receiver->deviceName(QStringLiteral("192.0.2.11")), "Front Desk");
    EXPECT_EQ(m_lookups, 0);
}

// A successful lookup is kept as a new device with all three port sets complete. Failures are kept
// apart from this list, as the retry test checks.
TEST_F(DeviceNameTest, ResolvedSenderJoinsTheDeviceList)
{
    const QString sender = QStringLiteral("192.0.2.10");
    EXPECT_EQ(m_receiver->deviceName(sender), "printer1.example.org");
    // Fatal, because the next check reads index 1.
    ASSERT_EQ(m_config.Devices.GetSize(), 2);
    EXPECT_EQ(m_config.Devices[1],
              CDevice(QStringLiteral("printer1.example.org"), sender, kAllPorts, kAllPorts, kAllPorts, 0));
    // From now on the list answers.
    EXPECT_EQ(m_receiver->deviceName(sender), "printer1.example.org");
    EXPECT_EQ(m_lookups, 1);
}

// The address is one the resolver could name. Getting the address back with no lookup shows that
// the setting is obeyed and that no device is added. The setting is changed after the receiver was
// made, so it must be read at the time of the call.
TEST_F(DeviceNameTest, WithoutResolveFQDNTheAddressIsTheName)
{
    m_config.ResolveFQDN = 0;
    EXPECT_EQ(m_receiver->deviceName(QStringLiteral("192.0.2.10")), "192.0.2.10");
    EXPECT_EQ(m_lookups, 0);
    EXPECT_EQ(m_config.Devices.GetSize(), 1);
}

// Uses the name service of the machine running the test, which has to have a name for the loopback
// address.
TEST(SystemHostNameResolverTest, LoopbackHasAName)
{
    SystemHostNameResolver resolver;
    EXPECT_FALSE(resolver.hostName(QStringLiteral("127.0.0.1")).isEmpty());
    EXPECT_TRUE(resolver.hostName(QStringLiteral("00000001-000000000001")).isEmpty()) << "IPX has no host name";
}

// The receiver listening on loopback, fed datagrams by a plain UDP sender.
class ArrivalCountersTest : public test::ReceiverTestBase {
protected:
    static constexpr int kArrivalBoundMs = 5000;
    // How long "no further notification" is watched for.
    static constexpr int kQuietBoundMs = 200;

    void SetUp() override
    {
        ReceiverTestBase::SetUp();
        m_port = snmp::test::freePort();
        // Must come before open, which takes the trap port from these settings; send aims at the
        // same port.
        snmp::test::useLoopbackPorts(snmp::test::freePort(), m_port);
        m_window = std::make_unique<CWaitEvent>();
        m_receiver = std::make_unique<CTrapMsg>(m_config);
        QSettings store(settingsFile(), QSettings::IniFormat);
        // The target holds a plain pointer to the window. The window is therefore made before the
        // receiver opens and is released after it in TearDown.
        m_target = receiverTarget(store, 0, QStringLiteral("127.0.0.1"), m_window.get());
        ASSERT_EQ(m_receiver->open(&m_target), 0);
    }
    void TearDown() override
    {
        m_receiver.reset();
        m_window.reset();
        ReceiverTestBase::TearDown();
    }

    // A fatal failure in here leaves just this helper. It is recorded as a failure, but the
    // calling test goes on.
    void send(const Bytes& datagram) { ASSERT_TRUE(m_sender.sendTo(m_port, datagram)); }

    // Waits for an arrival notification and answers it with one receive; no
    // value when no notification came.
    std::optional<int> receive(int boundMs = kArrivalBoundMs)
    {
        // Makes one receive for one notification. An empty result means that no notification came,
        // which is different from a notified receive that found nothing usable and returned
        // kNothingReceived.
        if (m_window->PumpMessages(snmp::kSessionMessage, boundMs) != snmp::kSessionMessage) {
            return std::nullopt;
        }
        return m_receiver->receiveTrap();
    }

    std::uint16_t m_port = 0;
    snmp::test::LoopbackPeer m_sender;
    std::unique_ptr<CWaitEvent> m_window;
    std::unique_ptr<CTrapMsg> m_receiver;
    // Kept in the fixture so that a test can open the receiver again with the same target after
    // changing the UDP settings.
    snmp::SnmpTarget m_target;
};

TEST_F(ArrivalCountersTest, EveryDatagramReadIsCountedOversizeOnesAsUnusable)
{
    const QByteArray trap = v1Trap(6, 12, numbered(1));
    const Bytes normal(trap.begin(), trap.end());
    struct Case {
        const char* name;
        std::size_t size;
        std::uint64_t unusable;
        std::uint64_t refused;
    };
    // A message may fill the buffer exactly; one octet more can never be one.
    constexpr Case kCases[] = {
        {"one octet over the buffer", SNMP_MAX_MESSAGE + 1, 1, 0},
        {"far over the buffer", 9000, 1, 0},
        {"exactly the buffer, not a message", SNMP_MAX_MESSAGE, 0, 1},
    };
    std::uint64_t unusable = 0;
    std::uint64_t refused = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The round brackets matter: they ask for c.size octets of value 0x30, where braces would
        // be taken as a list of elements.
        send(Bytes(c.size, 0x30));
        unusable += c.unusable;
        refused += c.refused;
    }
    send(normal);

    // Each bad datagram must bring its own notification and return kNothingReceived. An empty
    // optional would not compare equal, so a missing notification fails here as well.
    for (const Case& c : kCases) EXPECT_EQ(receive(), kNothingReceived) << c.name;
    ASSERT_EQ(receive(), 0) << "the trap behind them still arrives";
    EXPECT_EQ(m_receiver->bindingCount(), 4) << "its own binding and the three of the conversion";
    EXPECT_FALSE(receive(kQuietBoundMs).has_value()) << "no datagram is read twice";

    const ReceiverCounters& counters = m_receiver->counters();
    // Three bad datagrams and one trap make four. Two of them are unusable for their size; the one
    // that just fits is read whole and then refused for its content.
    EXPECT_EQ(counters.datagrams, std::size(kCases) + 1);
    EXPECT_EQ(counters.unusable, unusable);
    EXPECT_EQ(counters.refused, refused);
}

TEST_F(ArrivalCountersTest, AFullHandleTableDoesNotStopTraps)
{
    // Traps are received without engine handles: a table another part of the
    // program has filled (a discovery, a burst of requests) loses none of them.
    std::vector<snmp::SnmpEntityRef> filler;
    // Takes handles until the engine has none left. Moving each one into the vector keeps it alive
    // to the end of the test, so the table stays full while the traps arrive.
    for (;;) {
        snmp::SnmpEntityRef entity(m_receiver->sessionHandle(), "127.0.0.1");
        if (!entity.made()) break;
        filler.push_back(std::move(entity));
    }
    // Makes sure the loop did take handles; otherwise the test would say nothing about a full
    // table.
    ASSERT_FALSE(filler.empty());
    const QByteArray trap = v1Trap(6, 12, numbered(1));
    const Bytes normal(trap.begin(), trap.end());
    for (int i = 0; i < 2; ++i) send(normal);
    EXPECT_EQ(receive(), 0);
    EXPECT_EQ(receive(), 0);
    EXPECT_EQ(m_receiver->counters().datagrams, 2u);
    EXPECT_EQ(m_receiver->counters().unusable, 0u);
    // The sender's address must be available as text even though no handle could be made for it.
    EXPECT_EQ(m_receiver->sourceAddress(), QStringLiteral("127.0.0.1"));
}

// What the kernel drops for want of queue never reaches the receiver; it is
// counted once a datagram queued after the drops is read.
TEST_F(ArrivalCountersTest, DatagramsTheSystemDroppedAreCounted)
{
    SnmpUdpSettings udp = SnmpGetUdpSettings();
    udp.trapReceiveBuffer = 1;  // the smallest queue the kernel allows
    SnmpSetUdpSettings(udp);
    // Opens again because the new buffer size applies to a socket when it is created.
    ASSERT_EQ(m_receiver->open(&m_target), 0);
    const QByteArray trap = v1Trap(6, 12, numbered(1));
    const Bytes normal(trap.begin(), trap.end());
    constexpr int kBurst = 300;
    for (int i = 0; i < kBurst; ++i) send(normal);
    // Reads until no notification comes for 200 ms, so everything the small queue kept from the
    // burst has been counted.
    while (receive(kQuietBoundMs).has_value()) {}
    const std::uint64_t read = m_receiver->counters().datagrams;
    // A precondition for the rest: if the whole burst had fitted, there would be no drops to
    // count.
    ASSERT_LT(read, static_cast<std::uint64_t>(kBurst)) << "the queue held the whole burst";
    EXPECT_EQ(m_receiver->counters().droppedBySystem, 0U) << "no datagram read was queued after a drop";

    // The queue has room again, so this trap gets in and brings the number of drops with it.
    send(normal);
    ASSERT_EQ(receive(), 0);
    const ReceiverCounters& counters = m_receiver->counters();
    EXPECT_EQ(counters.datagrams, read + 1);
    // Read and dropped must add up to all that was sent. If 4 of the 300 had been read, the count
    // would end at 5 read and 296 dropped, together 301.
    EXPECT_EQ(counters.droppedBySystem + counters.datagrams, static_cast<std::uint64_t>(kBurst + 1));
}

// Leaves the receiver to the tests, since opening it is what they examine.
class ReceiverOpenTest : public test::ReceiverTestBase {};

// The different causes must give different results: no target, a target without a window, and a
// port in use. After the first two the receiver must still report itself closed.
TEST_F(ReceiverOpenTest, Failures)
{
    CWaitEvent window;
    const std::uint16_t port = snmp::test::freePort();
    SnmpUdpSettings udp;
    udp.trapPort = port;
    udp.listenAddress = "127.0.0.1";
    SnmpSetUdpSettings(udp);

    CTrapMsg receiver(m_config);
    EXPECT_EQ(receiver.open(nullptr), kNoTarget);
    EXPECT_FALSE(receiver.isOpen());

    QSettings store(settingsFile(), QSettings::IniFormat);
    snmp::SnmpTarget windowless = receiverTarget(store, 0, QStringLiteral("127.0.0.1"), nullptr);
    EXPECT_EQ(receiver.open(&windowless), snmp::kSnmpObjectError);
    EXPECT_FALSE(receiver.isOpen());

    // Another program holds the trap port.
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The same target serves the failing and the successful open. Between the two, just the socket
    // that holds the port is closed, so the changed result comes from the port alone.
    const snmp::SnmpTarget target = receiverTarget(store, 0, QStringLiteral("127.0.0.1"), &window);
    EXPECT_EQ(receiver.open(&target), 1);
    ::close(holder);

    EXPECT_EQ(receiver.open(&target), 0) << "reopening closes the earlier session first";
    EXPECT_TRUE(receiver.isOpen());
    // A session handle exists while the receiver is open and is 0 once it has been closed.
    EXPECT_NE(receiver.sessionHandle(), 0u);
    receiver.close();
    EXPECT_FALSE(receiver.isOpen());
    EXPECT_EQ(receiver.sessionHandle(), 0u);
}

TEST_F(ReceiverOpenTest, TargetFromSettings)
{
    struct Case {
        const char* name;
        const char* community;  // nullptr: not in the settings
        int protocol;
        const char* address;
        std::uint16_t family;
        const char* expectedCommunity;
    };
    // The long community has 36 characters and 31 of them are kept: the 26 letters and the first
    // five digits. The protocol number decides the address family, 0 for IP and 1 for IPX.
    constexpr Case kCases[]{
        {"default community over IP", nullptr, 0, "10.0.0.5", snmp::kAddressFamilyIp, "quibro"},
        {"own community over IPX", "monitor", 1, "00000001-0A0B0C0D0E0F", snmp::kAddressFamilyIpx, "monitor"},
        {"long community is cut", "abcdefghijklmnopqrstuvwxyz0123456789", 0, "10.0.0.5", snmp::kAddressFamilyIp,
         "abcdefghijklmnopqrstuvwxyz01234"},
    };
    CWaitEvent window;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QSettings store(settingsFile(), QSettings::IniFormat);
        // The cases share one settings file. Without this, a community stored by one case would
        // still be there for a case that expects the default.
        store.remove(QStringLiteral("Access/ReceiverCommunity"));
        if (c.community != nullptr) store.setValue(QStringLiteral("Access/ReceiverCommunity"), c.community);
        const snmp::SnmpTarget target = receiverTarget(store, c.protocol, QString::fromLatin1(c.address), &window);
        EXPECT_EQ(target.addressFamily, c.family);
        EXPECT_STREQ(target.address, c.address);
        EXPECT_STREQ(target.readCommunity, c.expectedCommunity);
        // The receiver has a single community setting, so it fills both the read and the write
        // field of the target.
        EXPECT_STREQ(target.writeCommunity, c.expectedCommunity);
        EXPECT_EQ(target.window, &window);
    }
}

}  // namespace
}  // namespace vexmon
