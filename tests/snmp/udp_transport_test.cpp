// The UDP transport against real loopback sockets, driven through its
// operation table the way the engine drives it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "snmp/engine_records.h"
#include "snmp/loopback_peer.h"
#include "snmp/poll_notification_target.h"
#include "snmp/snmpapi.h"

namespace snmp::detail {
namespace {

using namespace std::chrono_literals;

// Drives the UDP transport through the operation table from udpTransport, with a
// PollNotificationTarget standing where a session's window would be. A datagram reaching a watched
// socket becomes a message on the target; the test takes that message and then calls receive,
// which reads the datagram and lets the socket be announced again. The tests cover opening and
// closing the data and trap sockets, bursts, stale answers, oversized datagrams and address texts.
// Ports and listen address come from process-wide settings, which the fixture sets before any
// socket opens and puts back afterwards.
constexpr std::uint32_t kTrapMessage = 0xA01;
// An upper limit, not a delay: a wait ends as soon as its message is there.
constexpr auto kArrivalBound = 5s;
// How long "no further message" is watched for; nothing is expected to come.
constexpr auto kQuietBound = 200ms;

using test::freePort;
using test::LoopbackPeer;

// Each test gets its own ports, target and session. The session starts closed; the first listen,
// open or send opens its sockets.
class UdpTransportTest : public ::testing::Test {
protected:
    // The settings have to be in place before a test opens anything, because the transport takes
    // its ports and listen address from them.
    void SetUp() override
    {
        SnmpUdpSettings settings;
        settings.requestPort = freePort();
        settings.trapPort = freePort();
        settings.listenAddress = "127.0.0.1";
        SnmpSetUdpSettings(settings);
        m_session = makeSession();
    }
    // Some tests have closed the session already, so close must bear being called again. It runs
    // while m_target still exists, since the session points to it. Resetting the settings keeps
    // this test's ports from reaching the next one.
    void TearDown() override
    {
        m_ops.close(m_session);
        SnmpSetUdpSettings(SnmpUdpSettings{});
    }

    // The session only points to m_target and does not own it, so sessions made here share one
    // target and must be closed before the fixture goes.
    SessionRecord makeSession()
    {
        SessionRecord session;
        session.window = &m_target;
        session.message = kTrapMessage;
        return session;
    }

    // Reads one datagram the way SnmpRecvMsg does; empty when Receive failed.
    std::string receive(SessionRecord& session, smiUINT32 room = SNMP_MAX_MESSAGE)
    {
        // The array has full size even when room is smaller. octets.len carries the room offered
        // into the call and the datagram's length out of it, so room is the limit under test.
        std::array<smiBYTE, SNMP_MAX_MESSAGE> buffer{};
        smiOCTETS octets{room, buffer.data()};
        // Kept for the caller, because an empty string alone cannot tell "nothing waited" from
        // "too big".
        m_lastResult = m_ops.receive(session, m_source, m_destination, octets);
        if (m_lastResult != SNMPAPI_SUCCESS) return {};
        return std::string(reinterpret_cast<const char*>(buffer.data()), octets.len);
    }

    // Takes the next message off the target whatever it is, and is true only if it is a socket
    // message for this descriptor. A message that does not match is therefore used up.
    bool awaitSocketMessage(int fd)
    {
        const auto message = m_target.waitMessage(kArrivalBound);
        return message && message->message == kTrapMessage && message->wParam == static_cast<std::uintptr_t>(fd);
    }

    const TransportOps& m_ops = udpTransport();
    PollNotificationTarget m_target;
    SessionRecord m_session;
    EntityRecord m_source;
    EntityRecord m_destination;
    smiUINT32 m_lastResult = 0;
};

// Follows both sockets through listen on, on again, off, on and close, checking at each step the
// session's fields and what the target watches.
TEST_F(UdpTransportTest, ListenOpensOneTrapSocketAndCloseReleasesBoth)
{
    // Switching off a listener that does not exist succeeds and opens nothing, not even the data
    // socket.
    EXPECT_EQ(m_ops.listen(m_session, 0), SNMPAPI_SUCCESS) << "closing a listener that was never opened";
    EXPECT_FALSE(m_session.udpOpen);

    ASSERT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    ASSERT_TRUE(m_session.udpOpen);
    // Copied because closing sets the session's fields to kNoSocket, while the old numbers are
    // still needed to ask the target about them.
    const int dataSocket = m_session.dataSocket;
    const int trapSocket = m_session.trapSocket;
    ASSERT_NE(trapSocket, kNoSocket);
    EXPECT_EQ(LoopbackPeer::localPort(trapSocket), SnmpGetUdpSettings().trapPort);
    EXPECT_TRUE(m_target.isWatching(dataSocket));
    EXPECT_TRUE(m_target.isWatching(trapSocket));

    EXPECT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    EXPECT_EQ(m_session.trapSocket, trapSocket) << "a second Listen(1) must keep the socket it has";
    EXPECT_EQ(m_session.dataSocket, dataSocket);

    EXPECT_EQ(m_ops.listen(m_session, 0), SNMPAPI_SUCCESS);
    EXPECT_EQ(m_session.trapSocket, kNoSocket);
    // The system may give a closed descriptor's number to the next socket, so the target must
    // forget it together with the close.
    EXPECT_FALSE(m_target.isWatching(trapSocket));
    EXPECT_EQ(m_session.dataSocket, dataSocket) << "Listen(0) closes only the listener";

    EXPECT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS) << "the port is free again";
    EXPECT_EQ(m_ops.close(m_session), SNMPAPI_SUCCESS);
    EXPECT_EQ(m_session.dataSocket, kNoSocket);
    EXPECT_EQ(m_session.trapSocket, kNoSocket);
    EXPECT_FALSE(m_session.udpOpen);
    EXPECT_FALSE(m_target.isWatching(dataSocket));
}

// Two holders of the port are tried: another session in this process, then a socket that is no
// session at all.
TEST_F(UdpTransportTest, SecondListenerOnTheTrapPortFailsWith102)
{
    ASSERT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    SessionRecord second = makeSession();
    EXPECT_EQ(m_ops.listen(second, 1), SNMPAPI_TL_NOT_AVAILABLE);
    EXPECT_EQ(second.trapSocket, kNoSocket);
    // The data socket is opened first, so a failed listen leaves the session open and still in
    // need of a close.
    EXPECT_TRUE(second.udpOpen) << "the data socket opened before the listener failed";
    m_ops.close(second);

    // A port held by another program fails the same way.
    m_ops.close(m_session);
    // The session's own listener is closed above, otherwise the holder could not bind the port.
    const LoopbackPeer holder(SnmpGetUdpSettings().trapPort);
    ASSERT_TRUE(holder.bound());
    EXPECT_EQ(m_ops.listen(m_session, 1), SNMPAPI_TL_NOT_AVAILABLE);
}

// The listen address must be a numeric address. "localhost" is refused here although strToAddr
// accepts the same name for a destination.
TEST_F(UdpTransportTest, ListenAddressThatIsNotAnAddressFailsWith102)
{
    SnmpUdpSettings settings = SnmpGetUdpSettings();
    settings.listenAddress = "localhost";
    SnmpSetUdpSettings(settings);
    EXPECT_EQ(m_ops.listen(m_session, 1), SNMPAPI_TL_NOT_AVAILABLE);
}

// The system cuts an excessive buffer request down instead of failing it, so the listener opens
// with what it was granted.
TEST_F(UdpTransportTest, ReceiveBufferBeyondTheSystemLimitStillListens)
{
    SnmpUdpSettings settings = SnmpGetUdpSettings();
    settings.trapReceiveBuffer = INT_MAX;
    SnmpSetUdpSettings(settings);
    ASSERT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    int granted = 0;
    socklen_t length = sizeof granted;
    ASSERT_EQ(::getsockopt(m_session.trapSocket, SOL_SOCKET, SO_RCVBUF, &granted, &length), 0);
    EXPECT_GT(granted, 0);
    // Linux reports twice the size it was asked for, the rest being its own bookkeeping. A
    // reported 425984 therefore stands for 212992 granted.
    EXPECT_EQ(m_session.trapReceiveBuffer, granted / 2) << "what the owner is told is granted";
}

// Trap reception needs no earlier send: listening alone is enough for the message and the datagram
// behind it.
TEST_F(UdpTransportTest, TrapArrivesWithNoRequestOutstanding)
{
    ASSERT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    const LoopbackPeer agent;
    ASSERT_TRUE(agent.sendTo(SnmpGetUdpSettings().trapPort, "trap"));

    ASSERT_TRUE(awaitSocketMessage(m_session.trapSocket));
    EXPECT_EQ(receive(m_session), "trap");
    EXPECT_EQ(m_lastResult, SNMPAPI_SUCCESS);
    EXPECT_EQ(m_source.transport, TransportKind::Udp);
    EXPECT_EQ(std::memcmp(m_source.ipv4, "\x7f\x00\x00\x01", 4), 0);
    EXPECT_EQ(m_destination.transport, TransportKind::Udp);
    EXPECT_EQ(std::memcmp(m_destination.ipv4, "\0\0\0\0", 4), 0);

    EXPECT_EQ(receive(m_session), "");
    EXPECT_EQ(m_lastResult, SNMPAPI_NOOP) << "nothing left on either socket";
}

TEST_F(UdpTransportTest, EachDatagramOfABurstGetsOneMessage)
{
    ASSERT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    const LoopbackPeer agent;
    constexpr std::array<std::string_view, 3> kBurst{"one", "two", "three"};
    // The whole burst is sent before the first message is taken, so the socket can already hold
    // several datagrams when it is first noticed, and each must still get its own message.
    for (std::string_view trap : kBurst) ASSERT_TRUE(agent.sendTo(SnmpGetUdpSettings().trapPort, trap));

    for (std::string_view trap : kBurst) {
        SCOPED_TRACE(trap);
        ASSERT_TRUE(awaitSocketMessage(m_session.trapSocket));
        EXPECT_EQ(receive(m_session), trap);
    }
    // Three datagrams have had their three messages; a fourth would send the owner to read an
    // empty socket.
    EXPECT_FALSE(m_target.waitMessage(kQuietBound)) << "a message without a datagram behind it";
}

// The listener reads many datagrams at a time; those it holds are announced
// one message each, as if they still waited in the socket.
TEST_F(UdpTransportTest, BurstLongerThanABatchGetsOneMessagePerDatagramInOrder)
{
    ASSERT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    const LoopbackPeer agent;
    // Two full batches and 3 more cross the batch boundary twice and end in a partly filled batch.
    constexpr int kBurst = static_cast<int>(DatagramBatch::kCapacity) * 2 + 3;
    for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(agent.sendTo(SnmpGetUdpSettings().trapPort, std::to_string(i)));

    for (int i = 0; i < kBurst; ++i) {
        SCOPED_TRACE(i);
        // The message must name the trap socket even when the datagram has already moved from the
        // socket into the listener's batch.
        ASSERT_TRUE(awaitSocketMessage(m_session.trapSocket));
        // ASSERT stops at the first datagram out of place, since every later one would then fail
        // as well.
        ASSERT_EQ(receive(m_session), std::to_string(i));
    }
    EXPECT_FALSE(m_target.waitMessage(kQuietBound)) << "a message without a datagram behind it";
    EXPECT_EQ(receive(m_session), "");
    EXPECT_EQ(m_lastResult, SNMPAPI_NOOP);
}

// An answer that comes after its request was given up must not be taken for the answer to the next
// request, so send clears the data socket first.
TEST_F(UdpTransportTest, SendDiscardsAStaleAnswerAndReachesTheRequestPort)
{
    // The agent takes the configured request port, because that is where send directs its
    // datagram.
    const LoopbackPeer agent(SnmpGetUdpSettings().requestPort);
    ASSERT_TRUE(agent.bound());
    ASSERT_EQ(m_ops.open(m_session), SNMPAPI_SUCCESS);
    const std::uint16_t dataPort = LoopbackPeer::localPort(m_session.dataSocket);
    ASSERT_TRUE(agent.sendTo(dataPort, "late answer"));
    // This wait also fixes the order: the late answer is known to be queued before send runs, so
    // send has something to discard.
    ASSERT_TRUE(awaitSocketMessage(m_session.dataSocket)) << "the stale datagram is waiting";

    EntityRecord destination;
    ASSERT_EQ(m_ops.strToAddr("127.0.0.1", destination), SNMPAPI_SUCCESS);
    std::string request = "request";
    // smiOCTETS holds a plain pointer to writable octets, which is why request is a non-const
    // string that lives until the send is done.
    smiOCTETS message{static_cast<smiUINT32>(request.size()), reinterpret_cast<smiBYTE*>(request.data())};
    ASSERT_EQ(m_ops.send(m_session, destination, message), SNMPAPI_SUCCESS);

    std::uint16_t senderPort = 0;
    EXPECT_EQ(agent.receive(senderPort), "request");
    EXPECT_EQ(senderPort, dataPort) << "requests leave from the data socket";
    EXPECT_EQ(receive(m_session), "");
    EXPECT_EQ(m_lastResult, SNMPAPI_NOOP) << "the late answer was not discarded";

    ASSERT_TRUE(agent.sendTo(dataPort, "answer"));
    // The message for the late answer was taken long ago, so this one comes only if the data
    // socket is being listened to again.
    ASSERT_TRUE(awaitSocketMessage(m_session.dataSocket));
    EXPECT_EQ(receive(m_session), "answer");
}

// No open call comes first. send has to open the data socket itself, and must not open a trap
// listener along with it.
TEST_F(UdpTransportTest, SendOpensTheSessionOnFirstUse)
{
    const LoopbackPeer agent(SnmpGetUdpSettings().requestPort);
    EntityRecord destination;
    ASSERT_EQ(m_ops.strToAddr("127.0.0.1", destination), SNMPAPI_SUCCESS);
    std::string request = "get";
    smiOCTETS message{static_cast<smiUINT32>(request.size()), reinterpret_cast<smiBYTE*>(request.data())};
    ASSERT_EQ(m_ops.send(m_session, destination, message), SNMPAPI_SUCCESS);
    EXPECT_TRUE(m_session.udpOpen);
    EXPECT_EQ(m_session.trapSocket, kNoSocket);
    std::uint16_t senderPort = 0;
    EXPECT_EQ(agent.receive(senderPort), "get");
}

// A shortened SNMP message could not be decoded, so a datagram that does not fit is refused whole
// and consumed. With 4 octets of room for 10 the result is SNMPAPI_TL_PDU_TOO_BIG, and the next
// receive finds nothing.
TEST_F(UdpTransportTest, DatagramLargerThanTheBufferIsDroppedNotTruncated)
{
    ASSERT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    const LoopbackPeer agent;
    ASSERT_TRUE(agent.sendTo(SnmpGetUdpSettings().trapPort, "0123456789"));
    ASSERT_TRUE(awaitSocketMessage(m_session.trapSocket));
    EXPECT_EQ(receive(m_session, 4), "");
    EXPECT_EQ(m_lastResult, SNMPAPI_TL_PDU_TOO_BIG) << "a datagram was read, unlike when nothing waits";
    EXPECT_EQ(receive(m_session), "") << "the oversized datagram stays consumed";
    EXPECT_EQ(m_lastResult, SNMPAPI_NOOP);

    // The other side of the boundary: 10 octets of room for 10 octets of data.
    ASSERT_TRUE(agent.sendTo(SnmpGetUdpSettings().trapPort, "0123456789"));
    ASSERT_TRUE(awaitSocketMessage(m_session.trapSocket));
    EXPECT_EQ(receive(m_session, 10), "0123456789") << "a datagram that exactly fills the buffer fits";
}

// One row for both directions. Where StrToAddr is expected to fail, the later columns are
// placeholders that are not read.
struct AddressCase {
    const char* text;
    smiUINT32 toEntity;    // StrToAddr's result
    smiUINT32 bufferSize;  // offered to AddrToStr
    smiUINT32 toText;      // AddrToStr's result
    const char* readBack;
};

// Bad texts are ones no resolver would ask a name server about.
constexpr AddressCase kAddressCases[] = {
    {"10.0.0.5", SNMPAPI_SUCCESS, 16, SNMPAPI_SUCCESS, "10.0.0.5"},
    {"localhost", SNMPAPI_SUCCESS, 16, SNMPAPI_SUCCESS, "127.0.0.1"},
    {"0.0.0.0", SNMPAPI_SUCCESS, 16, SNMPAPI_ENTITY_UNKNOWN, ""},
    {"127.0.0.1", SNMPAPI_SUCCESS, 10, SNMPAPI_SUCCESS, "127.0.0.1"},
    {"127.0.0.1", SNMPAPI_SUCCESS, 9, SNMPAPI_OUTPUT_TRUNCATED, ""},
    {"255.255.255.255", SNMPAPI_SUCCESS, 16, SNMPAPI_SUCCESS, "255.255.255.255"},
    {"no such host", SNMPAPI_ENTITY_UNKNOWN, 0, 0, ""},
    {"", SNMPAPI_ENTITY_UNKNOWN, 0, 0, ""},
    {nullptr, SNMPAPI_ENTITY_UNKNOWN, 0, 0, ""},
};

TEST(UdpTransportAddressTest, TextToAddressAndBack)
{
    const TransportOps& ops = udpTransport();
    for (const AddressCase& row : kAddressCases) {
        SCOPED_TRACE(row.text == nullptr ? "(null)" : row.text);
        EntityRecord entity;
        // Starts as another transport, so the check below shows that strToAddr sets it.
        entity.transport = TransportKind::Serial;
        ASSERT_EQ(ops.strToAddr(row.text, entity), row.toEntity);
        if (row.toEntity != SNMPAPI_SUCCESS) continue;
        EXPECT_EQ(entity.transport, TransportKind::Udp);
        // Zeroed and larger than any size offered, so a failed conversion has to leave the empty
        // string that readBack expects.
        char text[32] = {};
        EXPECT_EQ(ops.addrToStr(entity, row.bufferSize, text), row.toText);
        EXPECT_STREQ(text, row.readBack);
    }
}

// The poll target's own contract: one message per socket until the owner reads it.
TEST_F(UdpTransportTest, PollTargetHoldsOneMessagePerSocketUntilRead)
{
    ASSERT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    // Posted before the datagram is sent, and with different values, so that order, wParam and
    // lParam can each be checked.
    m_target.postMessage(1031, 7, 8);
    m_target.postMessage(1032, 0, 0);
    const LoopbackPeer agent;
    ASSERT_TRUE(agent.sendTo(SnmpGetUdpSettings().trapPort, "trap"));

    // The datagram is noticed while the posted messages wait; they keep their place.
    const auto first = m_target.waitMessage(kArrivalBound);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->message, 1031u);
    EXPECT_EQ(first->wParam, 7u);
    EXPECT_EQ(first->lParam, 8);
    const auto second = m_target.waitMessage(kArrivalBound);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->message, 1032u);
    // The socket's message comes after both posted ones.
    const auto socketMessage = m_target.waitMessage(kArrivalBound);
    ASSERT_TRUE(socketMessage);
    EXPECT_EQ(socketMessage->message, kTrapMessage);
    EXPECT_EQ(socketMessage->lParam, PollNotificationTarget::kReadEvent);

    EXPECT_EQ(receive(m_session), "trap");
    // The read has emptied the socket, so listening to it again must not bring a second message.
    EXPECT_FALSE(m_target.waitMessage(kQuietBound)) << "one datagram was announced twice";
}

// An owner that takes the message, notes the arrival and reads later (as a
// wait does) finds no second message for the same datagram; the transport's
// read makes the socket heard again.
TEST_F(UdpTransportTest, TakenButUnreadSocketStaysQuietUntilTheTransportReads)
{
    ASSERT_EQ(m_ops.listen(m_session, 1), SNMPAPI_SUCCESS);
    const LoopbackPeer agent;
    ASSERT_TRUE(agent.sendTo(SnmpGetUdpSettings().trapPort, "one"));
    // With two datagrams queued the socket stays readable after the first read, so the test can
    // tell silence before that read from the renewed message after it.
    ASSERT_TRUE(agent.sendTo(SnmpGetUdpSettings().trapPort, "two"));

    ASSERT_TRUE(awaitSocketMessage(m_session.trapSocket));
    EXPECT_FALSE(m_target.waitMessage(kQuietBound)) << "a stale message for the unread datagram";
    EXPECT_EQ(receive(m_session), "one");
    ASSERT_TRUE(awaitSocketMessage(m_session.trapSocket)) << "the datagram still waiting was not announced";
    EXPECT_EQ(receive(m_session), "two");
    EXPECT_FALSE(m_target.waitMessage(kQuietBound));
}

// poll reports a closed descriptor at once, every time, so a target that kept it would loop
// without ever waiting. It has to drop the descriptor and still come back within the bound.
TEST(PollNotificationTargetTest, ClosedDescriptorIsDroppedNotSpunOn)
{
    PollNotificationTarget target;
    // The socket is never bound and nobody sends to it, so no datagram can explain a message.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_TRUE(target.watchSocket(fd, kTrapMessage));
    ::close(fd);
    EXPECT_FALSE(target.waitMessage(kQuietBound));
    EXPECT_FALSE(target.isWatching(fd));
    EXPECT_FALSE(target.watchSocket(-1, kTrapMessage));
}

}  // namespace
}  // namespace snmp::detail
