// The receiver against Net-SNMP's snmptrap and snmpinform on loopback: live traps
// (SNMPv1, and SNMPv2c traps and informs where the settings take them) become
// events, over IPv4 and IPv6, and the raw octets of a live event decode to the
// same event.
#include <QSettings>

#include <string>
#include <tuple>
#include <vector>

#include "base/wait_event.h"
#include "events/receiver_test_support.h"
#include "events/trap.h"
#include "events/trap_msg.h"
#include "snmp/net_snmp_peers.h"
#include "snmp/window_messages.h"

namespace vexmon {
namespace {

namespace peers = snmp::test;

// The long bound is for traps that should arrive and ends early when they do. The short one is for
// expected silence, where the full time is spent on each run.
constexpr int kArrivalBoundMs = 5000;
constexpr int kQuietBoundMs = 200;
constexpr char kLoopback[] = "127.0.0.1";

// What a stored event must carry over from the live one.
auto eventFields(const CTrap& event)
{
    // The tuple holds references, so both events must live until the comparison is done. It
    // compares values field by field; the definition is a pointer, so both events must have found
    // the same entry of the list.
    return std::tie(event.definition, event.description, event.severity, event.severityText, event.portSet,
                    event.community, event.address, event.device, event.timeStamp, event.milliseconds, event.dateTime,
                    event.rawMessage);
}

// Runs the Net-SNMP tools as real senders against a receiver on a free loopback port. A trap goes
// from sendTrap or a started tool to receive, then to buildArrival for the event, and
// expectStoredAlike decodes that event's octets a second time.
class TrapReceiverInteropTest : public test::ReceiverTestBase {
protected:
    void SetUp() override
    {
        // GoogleTest still calls TearDown after a skip in SetUp. The window and the receiver are
        // then empty pointers, for which reset does nothing.
        if (!m_snmptrap.available()) GTEST_SKIP() << peers::NetSnmpTrapSender::kMissing;
        ReceiverTestBase::SetUp();
        m_port = peers::freePort();
        peers::useLoopbackPorts(peers::freePort(), m_port);
        // Gives the loopback address a name in the device list, so an event shows whether the
        // sender was looked up there.
        m_config.Devices.Add(CDevice(QStringLiteral("Loopback Printer"), kLoopback, 0, 0, 0, 1));

        m_window = std::make_unique<CWaitEvent>();
        m_receiver = std::make_unique<CTrapMsg>(m_config);
        QSettings store(settingsFile(), QSettings::IniFormat);
        m_target = receiverTarget(store, 0, kLoopback, m_window.get());
        ASSERT_EQ(m_receiver->open(&m_target), 0);
    }
    void TearDown() override
    {
        // Released before the window, because the open receiver was given a plain pointer to it
        // through the target.
        m_receiver.reset();
        m_window.reset();
        ReceiverTestBase::TearDown();
    }

    void sendTrap(const char* version, const std::vector<std::string>& arguments)
    {
        // Puts the tool's own output into the failure message, since its exit status alone doesn't
        // tell what went wrong.
        ASSERT_EQ(m_snmptrap.send(m_port, version, arguments), 0) << m_snmptrap.log();
    }

    // Waits for the arrival notification and receives; kNothingReceived when none came.
    int receive(int boundMs = kArrivalBoundMs)
    {
        // No notification and a notified receive that yields nothing give the same result here.
        // Tests that need to tell them apart look at the counters.
        if (m_window->PumpMessages(snmp::kSessionMessage, boundMs) != snmp::kSessionMessage) {
            return kNothingReceived;
        }
        return m_receiver->receiveTrap();
    }

    // The stored path: the live event's octets through the receiver's own session
    // give the same event.
    void expectStoredAlike(const CTrap& live)
    {
        // A second receiver does the decoding, so the counters of the live one stay as they were.
        // It borrows the live session, which therefore has to be open.
        CTrapMsg reader(m_config);
        ASSERT_EQ(reader.decodeStoredMessage(m_receiver->sessionHandle(), live.address, live.rawMessage), 0);
        CTrap stored;
        // Time and device come from the live event because the message doesn't contain them. What
        // is compared beyond these has to come out of the octets again.
        ASSERT_EQ(stored.fill(reader, live.timeStamp, live.device, &live.rawMessage), 0);
        EXPECT_EQ(eventFields(stored), eventFields(live));
    }

    // Listens again, on another address of the same port.
    void listenOn(const char* address)
    {
        // Starts from the current settings, so the trap port chosen in SetUp stays and just the
        // address changes. The open that follows closes the earlier session.
        SnmpUdpSettings settings = SnmpGetUdpSettings();
        settings.listenAddress = address;
        SnmpSetUdpSettings(settings);
        ASSERT_EQ(m_receiver->open(&m_target), 0) << address;
    }

    peers::NetSnmpTrapSender m_snmptrap;
    peers::NetSnmpTrapSender m_snmpinform{"snmpinform"};
    std::uint16_t m_port = 0;
    std::unique_ptr<CWaitEvent> m_window;
    std::unique_ptr<CTrapMsg> m_receiver;
    snmp::SnmpTarget m_target;
};

TEST_F(TrapReceiverInteropTest, TrapsBecomeEventsAndTheirOctetsDecodeAlike)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;  // after the community and the destination
        const char* description;
        int severity;
        PortSet portSet;
    };
    // The arguments follow the SNMPv1 order of snmptrap: enterprise, agent, generic number,
    // specific number, uptime, then name, type and value for each binding. In the second case the
    // string holds a zero octet and is shown in hex, and 366100 hundredths of a second are 3661
    // seconds: one hour, one minute and one second.
    const std::vector<Case> cases{
        {"enterprise-specific with labels",
         {"1.3.6.1.4.1.32473", kLoopback, "6", "12", "", "1.3.6.1.4.1.32473.1.1", "i", "3", "1.3.6.1.4.1.32473.1.2",
          "i", "2", "1.3.6.1.4.1.32473.1.3", "s", "Tray 2 empty", "1.3.6.1.4.1.32473.1.4", "a", "10.1.2.3"},
         "Port 3 is Offline: Tray 2 empty (10.1.2.3)",
         2013,
         0x4},
        {"enterprise-specific with hex octets and a large number",
         {"1.3.6.1.4.1.32473", kLoopback, "6", "12", "", "1.3.6.1.4.1.32473.1.1", "i", "2", "1.3.6.1.4.1.32473.1.2",
          "i", "-123456", "1.3.6.1.4.1.32473.1.3", "x", "410042", "1.3.6.1.4.1.32473.1.4", "t", "366100"},
         "Port 2 is -123,456: 41 00 42 (1 hours 1 mins 1 secs)",
         2013,
         0x2},
        {"linkDown",
         {"1.3.6.1.4.1.32473", kLoopback, "2", "0", "", "1.3.6.1.2.1.2.2.1.1.5", "i", "5"},
         "Interface 5 down",
         2012,
         0x10},
        {"coldStart",
         {"1.3.6.1.4.1.32473", kLoopback, "0", "0", ""},
         "Agent restarted (1.3.6.1.6.3.1.1.5.1), ?",
         2014,
         kPortSetNoPort},
    };
    // Midnight tests the 12-hour text, which must say 12 and not 0. The 250 ms have to appear in
    // the separate field.
    const QDateTime arrival(QDate(2024, 6, 1), QTime(0, 0, 0, 250));
    Clock::setFixed(arrival);
    // One event for every trap, as the arrival path builds into events the cache
    // dropped: each trap, shorter than the one before, replaces all it left.
    CTrap live;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendTrap("1", c.arguments);
        ASSERT_EQ(receive(), 0);
        // Builds from what the last receive left in the receiver, so the two calls belong together
        // in this order.
        ASSERT_EQ(m_receiver->buildArrival(live), 0);
        EXPECT_EQ(live.device, "Loopback Printer");
        EXPECT_EQ(live.address, kLoopback);
        EXPECT_EQ(live.community, "public");
        EXPECT_EQ(live.description.toStdString(), c.description);
        EXPECT_EQ(live.severity, c.severity);
        EXPECT_EQ(live.severityText, loadString(c.severity));
        EXPECT_EQ(live.portSet, c.portSet);
        EXPECT_EQ(live.timeStamp, arrival);
        EXPECT_EQ(live.milliseconds, 250);
        EXPECT_TRUE(live.dateTime.endsWith(QLatin1String(" 12:00:00 AM"))) << live.dateTime.toStdString();
        ASSERT_FALSE(live.rawMessage.isEmpty());
        expectStoredAlike(live);
    }
    // Each trap was read and built once. The second decoding in expectStoredAlike adds nothing
    // here.
    EXPECT_EQ(m_receiver->counters().datagrams, cases.size());
    EXPECT_EQ(m_receiver->counters().built, cases.size());
}

// "Access"/"AcceptV2c": off, SNMPv2c is refused and counted, and an inform goes
// unanswered (snmpinform fails); on, both become events like a v1 trap, and the
// inform is acknowledged (snmpinform succeeds).
TEST_F(TrapReceiverInteropTest, V2cTrapsAndInformsFollowTheSetting)
{
    // SetUp checks for snmptrap alone, so a test that needs snmpinform has to look for it itself.
    if (!m_snmpinform.available()) GTEST_SKIP() << peers::NetSnmpTrapSender::kMissing;
    // The SNMPv2c form has no enterprise or agent address: uptime comes first, then the trap OID,
    // then the bindings in groups of three.
    const std::vector<std::string> paperOut{"",
                                            "1.3.6.1.4.1.32473.0.12",
                                            "1.3.6.1.4.1.32473.1.1",
                                            "i",
                                            "3",
                                            "1.3.6.1.4.1.32473.1.2",
                                            "i",
                                            "2",
                                            "1.3.6.1.4.1.32473.1.3",
                                            "s",
                                            "Tray 2 empty",
                                            "1.3.6.1.4.1.32473.1.4",
                                            "a",
                                            "10.1.2.3"};
    struct Case {
        const char* name;
        bool inform;
        int accept;
        const char* community;
    };
    // The last case uses another community, so the check on the event shows that the text comes
    // from the message and is not a fixed value.
    const Case cases[] = {
        {"trap refused", false, 0, "public"},
        {"inform refused and unanswered", true, 0, "public"},
        {"trap taken", false, 1, "public"},
        {"inform taken and answered", true, 1, "private"},
    };
    const QDateTime arrival(QDate(2024, 6, 1), QTime(9, 30, 0, 125));
    Clock::setFixed(arrival);
    ReceiverCounters expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_config.AcceptV2c = c.accept;
        // Puts the changed setting into effect on the open receiver, so the cases can switch it
        // without listening again.
        ASSERT_TRUE(m_receiver->applyAcceptV2c());
        const peers::NetSnmpTrapSender& tool = c.inform ? m_snmpinform : m_snmptrap;
        // Started in the background, not run to its end. snmpinform waits for an answer that is
        // given while this same thread receives; waiting for the tool first would leave it without
        // one.
        const std::unique_ptr<peers::Child> sender =
            tool.start(std::string(kLoopback) + ':' + std::to_string(m_port), "2c", paperOut, c.community);
        ASSERT_TRUE(sender->started());
        ++expected.datagrams;
        if (c.accept == 0) {
            EXPECT_EQ(receive(), kNothingReceived);
            ++expected.refused;
            // A plain trap expects no answer, so snmptrap succeeds even when the receiver refuses
            // it. An inform without an answer makes its tool fail, and that is how the test sees
            // that none was sent.
            const int status = sender->wait();
            if (c.inform) {
                EXPECT_NE(status, 0) << "snmpinform got an answer: " << tool.log();
            } else {
                EXPECT_EQ(status, 0) << tool.log();
            }
            continue;
        }
        ASSERT_EQ(receive(), 0);
        // Comes after receive, which is what gets the inform acknowledged. A status of 0 shows
        // that the answer reached the tool.
        EXPECT_EQ(sender->wait(), 0) << "snmpinform waits for the answer: " << tool.log();
        CTrap live;
        ASSERT_EQ(m_receiver->buildArrival(live), 0);
        ++expected.built;
        EXPECT_EQ(live.description, "Port 3 is Offline: Tray 2 empty (10.1.2.3)");
        EXPECT_EQ(live.severity, 2013);
        EXPECT_EQ(live.portSet, 0x4u);
        EXPECT_EQ(live.device, "Loopback Printer");
        EXPECT_EQ(live.address, kLoopback);
        EXPECT_EQ(live.community, c.community) << "what the community filters read";
        EXPECT_EQ(live.timeStamp, arrival);
        expectStoredAlike(live);
    }
    // A sender repeats an inform it has no answer for, so silence here also confirms that the
    // acknowledgement was accepted.
    EXPECT_EQ(receive(kQuietBoundMs), kNothingReceived) << "an inform answered is not sent again";
    const ReceiverCounters& counters = m_receiver->counters();
    EXPECT_EQ(counters.datagrams, expected.datagrams);
    EXPECT_EQ(counters.refused, expected.refused);
    EXPECT_EQ(counters.built, expected.built);
    EXPECT_EQ(counters.unusable, 0u);
}

// A listener on "::" takes IPv6 and IPv4 senders (shown as plain IPv4 text), one
// on "::1" IPv6 only; the event's address is the sender's, in its standard text.
TEST_F(TrapReceiverInteropTest, Ipv6ListenersTakeTheirFamilies)
{
    if (!peers::ipv6LoopbackAvailable()) GTEST_SKIP() << peers::kNoIpv6;
    m_config.Devices.Add(CDevice(QStringLiteral("Loopback Six"), QStringLiteral("::1"), 0, 0, 0, 1));
    const std::vector<std::string> linkDown{"1.3.6.1.4.1.32473",     kLoopback, "2", "0", "",
                                            "1.3.6.1.2.1.2.2.1.1.5", "i",       "5"};
    const std::string port = std::to_string(m_port);
    struct Case {
        const char* listen;
        std::string destination;
        const char* address;  // of the event; null: nothing arrives
        const char* device;
    };
    // On "::" an IPv4 sender must appear in its plain form, or the device list would not recognise
    // it. The last case spells the listening address in full; the event still shows the sender in
    // its short form.
    const Case cases[] = {
        {"::", "udp6:[::1]:" + port, "::1", "Loopback Six"},
        {"::", "udp:127.0.0.1:" + port, kLoopback, "Loopback Printer"},
        {"::1", "udp6:[::1]:" + port, "::1", "Loopback Six"},
        {"::1", "udp:127.0.0.1:" + port, nullptr, nullptr},
        {"0:0:0:0:0:0:0:1", "udp6:[::1]:" + port, "::1", "Loopback Six"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.listen) + " from " + c.destination);
        listenOn(c.listen);
        // Status 0 says that the datagram was sent, not that it was received. It therefore holds
        // for the case in which nothing arrives too.
        ASSERT_EQ(m_snmptrap.sendTo(c.destination, "1", linkDown), 0) << m_snmptrap.log();
        if (c.address == nullptr) {
            EXPECT_EQ(receive(kQuietBoundMs), kNothingReceived);
            continue;
        }
        ASSERT_EQ(receive(), 0);
        CTrap live;
        ASSERT_EQ(m_receiver->buildArrival(live), 0);
        EXPECT_EQ(live.address, c.address);
        EXPECT_EQ(live.device, c.device);
        EXPECT_EQ(live.description, "Interface 5 down");
        expectStoredAlike(live);
    }
}

// An inform over IPv6 is answered over IPv6, from the dual-stack listener.
TEST_F(TrapReceiverInteropTest, InformOverIpv6IsAnswered)
{
    if (!peers::ipv6LoopbackAvailable()) GTEST_SKIP() << peers::kNoIpv6;
    if (!m_snmpinform.available()) GTEST_SKIP() << peers::NetSnmpTrapSender::kMissing;
    listenOn("::");
    m_config.AcceptV2c = 1;
    ASSERT_TRUE(m_receiver->applyAcceptV2c());
    // Must not wait for the tool yet, because the answer follows from the receive below.
    const std::unique_ptr<peers::Child> sender = m_snmpinform.start(
        "udp6:[::1]:" + std::to_string(m_port), "2c", {"", "1.3.6.1.6.3.1.1.5.3", "1.3.6.1.2.1.2.2.1.1.7", "i", "7"});
    ASSERT_TRUE(sender->started());
    ASSERT_EQ(receive(), 0);
    // Success means that the answer came back to the IPv6 address the inform was sent from.
    EXPECT_EQ(sender->wait(), 0) << m_snmpinform.log();
    CTrap live;
    ASSERT_EQ(m_receiver->buildArrival(live), 0);
    EXPECT_EQ(live.address, "::1");
    EXPECT_EQ(live.description, "Interface 7 down");
}

// Sends one trap for each kind of loss: too many bindings, a refused version and no definition.
// Each must land in its own counter, so that the counters together explain what became of the
// datagrams.
TEST_F(TrapReceiverInteropTest, LossIsCounted)
{
    std::vector<std::string> eighteen{"1.3.6.1.4.1.32473", kLoopback, "6", "12", ""};
    // Adds three arguments for each binding, name, type and value. The 18 bindings grow to 21 in
    // conversion, one more than the receiver holds.
    for (int i = 1; i <= 18; ++i)
        eighteen.insert(eighteen.end(), {"1.3.6.1.4.1.32473.1." + std::to_string(i), "i", "1"});

    sendTrap("1", eighteen);
    EXPECT_EQ(receive(), snmp::kSnmpTooManyBindings) << "18 own bindings are 21 after conversion";

    sendTrap("2c", {"", "1.3.6.1.4.1.32473.0.12", "1.3.6.1.4.1.32473.1.1", "i", "3"});
    EXPECT_EQ(receive(), kNothingReceived) << "SNMPv2c is refused by default";

    sendTrap("1", {"1.3.6.1.4.1.32473", kLoopback, "6", "99", ""});
    ASSERT_EQ(receive(), 0);
    CTrap undefined;
    // The receive before it succeeded, so this loss appears when the event is built and is counted
    // as undefined, not as unusable or refused.
    EXPECT_EQ(m_receiver->buildArrival(undefined), kNoDefinition);

    EXPECT_EQ(receive(kQuietBoundMs), kNothingReceived) << "nothing else was waiting";

    const ReceiverCounters& counters = m_receiver->counters();
    // The three datagrams divide into one unusable, one refused and one undefined, which leaves
    // none for the built events.
    EXPECT_EQ(counters.datagrams, 3u);
    EXPECT_EQ(counters.refused, 1u);
    EXPECT_EQ(counters.unusable, 1u);
    EXPECT_EQ(counters.undefined, 1u);
    EXPECT_EQ(counters.built, 0u);
}

}  // namespace
}  // namespace vexmon
