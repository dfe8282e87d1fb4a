// The serial transport: frames over a pseudo-terminal pair (the test holds the
// device's end), and the break handshake against a scripted port layer, since
// a pseudo-terminal carries no breaks.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "snmp/engine_internal.h"
#include "snmp/engine_test_support.h"
#include "snmp/loopback_peer.h"
#include "snmp/serial_port.h"
#include "snmp/snmpapi.h"

namespace snmp::test {
namespace {

using detail::EntityRecord;
using detail::kNoSocket;
using detail::SerialPorts;
using detail::SerialTimings;
using detail::serialTransport;
using detail::SessionRecord;
using detail::TransportOps;

// The message number the tests' sessions are opened with; SendFramesTheMessageAndAsksForTheAnswer
// expects exactly this number to reach its window.
constexpr std::uint32_t kMessage = 0xA01;
// The room receive() offers for a payload. The oversize test builds its frame as one octet more
// than this, so the two stay in step when it changes.
constexpr std::size_t kReceiveRoom = 1408;

// Timings short enough for tests, long enough for a loaded machine to keep up.
SerialTimings shortTimings()
{
    // The per-octet shares are zero, so the limits do not grow with a frame's length. The read
    // interval (150 ms) is kept below the read total (300 ms), and the handshake values are a few
    // milliseconds at most because the answering port layer replies at once.
    SerialTimings timings;
    timings.readIntervalMs = 150;
    timings.readTotalMs = 300;
    timings.readPerOctetMs = 0;
    timings.writeTotalMs = 150;
    timings.writePerOctetMs = 0;
    timings.breakPulseMs = 1;
    timings.answerPolls = 3;
    timings.answerPollMs = 1;
    timings.answerSettleMs = 1;
    return timings;
}

// Builds a frame: the three marker octets, the type, then the length in two octets, low one first,
// and the payload. A length of 3 is written as 03 00, and 1409 (0x581) as 81 05. The stated length
// is a parameter of its own so that a test can promise more octets than follow. Only its low 16
// bits are kept, so 65536 would be written as 0.
Bytes frame(std::uint8_t type, const Bytes& payload, std::size_t statedLength)
{
    Bytes octets{'.',
                 ',',
                 ':',
                 type,
                 static_cast<std::uint8_t>(statedLength & 0xFF),
                 static_cast<std::uint8_t>(statedLength >> 8)};
    octets.insert(octets.end(), payload.begin(), payload.end());
    return octets;
}

// The well-formed case: the stated length is the payload's own size.
Bytes frame(std::uint8_t type, const Bytes& payload)
{
    return frame(type, payload, payload.size());
}

// The first argument is taken by value and grown in place, so the caller's sequence is left as it
// was.
Bytes joined(Bytes first, const Bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Records what the transport posts to its window.
class RecordingTarget final : public NotificationTarget {
public:
    // Nothing is really watched and there is no event loop here, so the tests call the receiving
    // functions themselves when they expect data.
    bool watchSocket(int, std::uint32_t) override { return true; }
    void unwatchSocket(int) override {}
    void socketRead(int) override {}
    // Only the message number is kept; the two values posted with it are dropped.
    void postMessage(std::uint32_t message, std::uintptr_t, std::intptr_t) override { m_posted.push_back(message); }

    std::vector<std::uint32_t> m_posted;
};

// The system's ports, with the device taken to answer the handshake once it has
// been sent a break: the breaks themselves cannot cross a pseudo-terminal.
class AnsweringPorts final : public detail::PosixSerialPorts {
public:
    // Reports success without touching the terminal. Only the start of a break is counted, so one
    // on/off pair adds one.
    bool setBreak(int, bool on) override
    {
        if (on) ++m_breaksSent;
        return true;
    }
    // Gives a running total, not the breaks since the last call. It is 0 before the first break
    // and rises with each one sent, which the transport takes as the device's answer.
    bool breaksReceived(int, std::uint32_t& count) override
    {
        count = static_cast<std::uint32_t>(m_breaksSent);
        return true;
    }

    // Starts at 0 for each test, as the fixture is built anew; one handshake brings it to 3.
    int m_breaksSent = 0;
};

// A pseudo-terminal pair standing for COM1: the transport opens the terminal's
// path as the port, the test speaks for the device on the other end.
class SerialLineTest : public ::testing::Test {
protected:
    // Prepares the line and the session, but no port is opened yet: that happens in the first
    // send. A test may therefore still replace the port paths after this has run, as
    // PortThatCannotBeOpenedIsUndeliverable does.
    void SetUp() override
    {
        ASSERT_EQ(::openpty(&m_device, &m_terminal, nullptr, nullptr, nullptr), 0) << std::strerror(errno);
        ::fcntl(m_device, F_SETFL, ::fcntl(m_device, F_GETFL) | O_NONBLOCK);
        // Raw before the transport configures it, so nothing the device sends early is echoed.
        termios raw{};
        ::tcgetattr(m_terminal, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_terminal, TCSANOW, &raw);
        SnmpSerialSettings settings;
        // Index 0 is COM1 and index 1 is COM2, so sends to COM1 end up on this pseudo-terminal.
        settings.portPaths[0] = ::ttyname(m_terminal);
        SnmpSetSerialSettings(settings);
        detail::setSerialPorts(&m_ports);
        detail::setSerialTimings(shortTimings());
        // Filled in by hand because these tests call the transport's operations directly instead
        // of going through SnmpOpen.
        m_session.window = &m_target;
        m_session.message = kMessage;
        ASSERT_EQ(m_ops.open(m_session), SNMPAPI_SUCCESS);
        ASSERT_EQ(m_ops.strToAddr("COM1", m_com1), SNMPAPI_SUCCESS);
    }
    void TearDown() override
    {
        // The session is closed first, while the port layer and the device's end still exist,
        // since closing writes a last frame to the line. The port layer is then unset because it
        // is a member that goes with the fixture, and the timings and paths are put back because
        // they are shared with later tests.
        if (m_session.serialHandle != kNoSocket) m_ops.close(m_session);
        detail::setSerialPorts(nullptr);
        detail::setSerialTimings(SerialTimings{});
        SnmpSetSerialSettings(SnmpSerialSettings{});
        ::close(m_device);
        ::close(m_terminal);
    }

    // The device's end is non-blocking, so a line that cannot take all the octets shows up as a
    // short count and fails here. The ASSERT leaves only this helper; the calling test goes on.
    void deviceWrites(const Bytes& octets)
    {
        ASSERT_EQ(::write(m_device, octets.data(), octets.size()), static_cast<ssize_t>(octets.size()));
    }

    // Drops whatever is still on the line either way, between cases.
    void resetLine()
    {
        // Without an open port there is no handle to discard from, so only the device's end is
        // flushed.
        if (m_session.serialHandle != kNoSocket) m_ports.discardInput(m_session.serialHandle);
        ::tcflush(m_device, TCIOFLUSH);
    }

    // What the device has been sent, waiting up to a second for the first octet.
    Bytes deviceReads()
    {
        Bytes octets;
        pollfd watch{m_device, POLLIN, 0};
        int timeoutMs = 1000;
        // A poll that times out or fails ends the loop, so a silent transport gives an empty
        // result after one second, not an error.
        while (::poll(&watch, 1, timeoutMs) > 0) {
            std::uint8_t chunk[2048];
            const ssize_t n = ::read(m_device, chunk, sizeof chunk);
            if (n <= 0) break;
            octets.insert(octets.end(), chunk, chunk + n);
            // Once something has arrived, 50 ms of silence count as the end. A frame that comes in
            // several pieces is still collected whole, and a successful call does not cost the
            // full second.
            timeoutMs = 50;
        }
        return octets;
    }

    // Receives into a buffer of kReceiveRoom octets and cuts the payload to the length the
    // transport reports. On failure the payload is emptied. An empty data frame gives an empty
    // payload too, so only the returned status tells the two apart.
    smiUINT32 receive(Bytes& payload)
    {
        payload.assign(kReceiveRoom, 0);
        smiOCTETS buffer{static_cast<smiUINT32>(payload.size()), payload.data()};
        EntityRecord source;
        EntityRecord destination;
        const smiUINT32 result = m_ops.receive(m_session, source, destination, buffer);
        payload.resize(result == SNMPAPI_SUCCESS ? buffer.len : 0);
        return result;
    }

    // Takes the port into use with an empty message the device then drops.
    void openLine()
    {
        // This must come before the device writes anything the test wants received, because the
        // handshake ends by discarding the input. The six header octets of the empty message are
        // read off here, so that later calls of deviceReads() see only what the test itself
        // caused.
        const Bytes nothing;
        const smiOCTETS message{0, nullptr};
        ASSERT_EQ(m_ops.send(m_session, m_com1, message), SNMPAPI_SUCCESS);
        ASSERT_EQ(deviceReads(), frame(0x00, nothing));
    }

    const TransportOps& m_ops = serialTransport();
    int m_device = -1;
    int m_terminal = -1;
    AnsweringPorts m_ports;
    RecordingTarget m_target;
    SessionRecord m_session;
    EntityRecord m_com1;
};

TEST_F(SerialLineTest, SendFramesTheMessageAndAsksForTheAnswer)
{
    const Bytes message{0x30, 0x03, 0x02, 0x01, 0x00};
    const smiOCTETS octets{static_cast<smiUINT32>(message.size()), const_cast<smiBYTE*>(message.data())};
    ASSERT_EQ(m_ops.send(m_session, m_com1, octets), SNMPAPI_SUCCESS);
    EXPECT_EQ(hexText(deviceReads()), hexText(frame(0x00, message)));
    EXPECT_TRUE(m_session.serialOpen);
    EXPECT_STREQ(m_session.serialPort, "COM1");
    // The send itself posts the message, once and before the device has written anything: this is
    // the window's cue to come and receive.
    EXPECT_EQ(m_target.m_posted, (std::vector<std::uint32_t>{kMessage}));

    ASSERT_EQ(m_ops.send(m_session, m_com1, octets), SNMPAPI_SUCCESS);
    EXPECT_EQ(deviceReads().size(), 6 + message.size());
    // The three breaks are those of the first send's handshake; a second handshake would have made
    // them six.
    EXPECT_EQ(m_ports.m_breaksSent, 3) << "the second send reuses the open port";
}

TEST_F(SerialLineTest, ReceiveTakesOneFrameFromTheDevice)
{
    const Bytes payload{0xA2, 0x01, 0x00};
    struct Case {
        const char* what;
        Bytes sent;
        smiUINT32 result;
        Bytes received;
    };
    // The noise case ends in a false start: '.' and ',' are broken off by 0x00, and a lone '.'
    // then stands directly before the real marker, so the search must begin again at the second
    // dot. The cut-short payload states 10 octets and delivers 3. A frame of type 0x01 is whole
    // but belongs to transact, so a plain receive fails on it at once instead of timing out.
    const Case cases[] = {
        {"a data frame", frame(0x00, payload), SNMPAPI_SUCCESS, payload},
        {"an empty data frame", frame(0x00, {}), SNMPAPI_SUCCESS, {}},
        {"line noise before a frame", joined({'x', '.', ',', 0x00, '.'}, frame(0x00, payload)), SNMPAPI_SUCCESS,
         payload},
        {"a device error frame", frame(0xFE, {}), SNMPAPI_TL_OTHER, {}},
        {"a transaction frame", frame(0x01, payload), SNMPAPI_FAILURE, {}},
        {"a header cut short", Bytes{'.', ',', ':', 0x00}, SNMPAPI_TL_TIMEOUT, {}},
        {"a payload cut short", frame(0x00, payload, 10), SNMPAPI_TL_TIMEOUT, {}},
        {"nothing", {}, SNMPAPI_TL_TIMEOUT, {}},
        {"noise alone", Bytes(40, 'z'), SNMPAPI_TL_TIMEOUT, {}},
    };
    // The port is opened once for all cases. A case that opened it again would lose its octets to
    // the handshake's discard.
    openLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.sent.empty()) deviceWrites(c.sent);
        Bytes received;
        EXPECT_EQ(receive(received), c.result);
        EXPECT_EQ(hexText(received), hexText(c.received));
        // A refused or incomplete frame can leave octets behind, which the next case would
        // otherwise read as its own.
        resetLine();
    }
}

TEST_F(SerialLineTest, OversizeFrameIsRefusedAndTheLineResynchronises)
{
    openLine();
    // 1409 octets against a room of 1408: the smallest payload that must be refused.
    deviceWrites(frame(0x00, Bytes(kReceiveRoom + 1, 0x55)));
    Bytes received;
    EXPECT_EQ(receive(received), SNMPAPI_TL_PDU_TOO_BIG);

    // The refused payload's tail may still be on its way; the next frame is found after it.
    const Bytes payload{0x30, 0x00};
    // The 50 octets stand for a late tail. 0x55 is none of the marker's characters, so they must
    // be skipped as noise until the frame that follows.
    deviceWrites(joined(Bytes(50, 0x55), frame(0x00, payload)));
    EXPECT_EQ(receive(received), SNMPAPI_SUCCESS);
    EXPECT_EQ(received, payload);
}

TEST_F(SerialLineTest, TransactSendsItsRequestAndReadsTheAnswer)
{
    const Bytes answer{0x01, 0x02, 0x03};
    struct Case {
        const char* what;
        Bytes answered;
        // The room offered for the answer: 16 octets hold its three, 2 do not.
        smiUINT32 room;
        smiUINT32 result;
    };
    const Case cases[] = {
        {"a transaction answer", frame(0x01, answer), 16, SNMPAPI_SUCCESS},
        {"an answer of another type", frame(0x00, answer), 16, SNMPAPI_FAILURE},
        {"an answer larger than the room", frame(0x01, answer), 2, SNMPAPI_TL_PDU_TOO_BIG},
        {"no answer", {}, 16, SNMPAPI_TL_TIMEOUT},
    };
    openLine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer is put on the line before the request is made, because transact waits for it
        // and the test has no second thread to play the device. This works only as long as
        // transact leaves waiting input alone on a port already open.
        if (!c.answered.empty()) deviceWrites(c.answered);
        smiBYTE buffer[16] = {};
        EXPECT_EQ(m_ops.transact(m_session, m_com1, c.room, buffer), c.result);
        if (c.result == SNMPAPI_SUCCESS) {
            EXPECT_EQ(Bytes(buffer, buffer + answer.size()), answer);
        }
        // The request is an empty frame of type 0x01. It is expected in the failing cases too,
        // since it goes out before the answer is judged.
        EXPECT_EQ(hexText(deviceReads()), hexText(frame(0x01, {})));
        resetLine();
    }
}

TEST_F(SerialLineTest, CloseTellsTheDeviceAndGivesThePortUp)
{
    openLine();
    ASSERT_EQ(m_ops.close(m_session), SNMPAPI_SUCCESS);
    // The device is told with an empty frame of type 0xFF.
    EXPECT_EQ(hexText(deviceReads()), hexText(frame(0xFF, {})));
    EXPECT_FALSE(m_session.serialOpen);
    EXPECT_EQ(m_session.serialHandle, kNoSocket);
    EXPECT_EQ(m_ops.close(m_session), SNMPAPI_SUCCESS) << "closing a closed port is harmless";
}

TEST_F(SerialLineTest, PortThatCannotBeOpenedIsUndeliverable)
{
    SnmpSerialSettings settings;
    settings.portPaths[0] = "/nonexistent/ttyS0";
    settings.portPaths[1] = "/dev/null";  // not a terminal
    // Replaces the paths set by the fixture. No port is open yet, so the sends below have to open
    // these.
    SnmpSetSerialSettings(settings);
    EntityRecord com2;
    ASSERT_EQ(m_ops.strToAddr("COM2", com2), SNMPAPI_SUCCESS);
    const smiOCTETS message{0, nullptr};
    EXPECT_EQ(m_ops.send(m_session, m_com1, message), SNMPAPI_TL_UNDELIVERABLE);
    EXPECT_EQ(m_ops.send(m_session, com2, message), SNMPAPI_TL_UNDELIVERABLE);
    EXPECT_FALSE(m_session.serialOpen);
}

TEST_F(SerialLineTest, EngineSendsAndReceivesOverThePort)
{
    // This test goes through the public API with a session of its own; the fixture's m_session
    // never sends here and so does not compete for the port.
    ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS);
    const HSNMP_SESSION session = SnmpOpen(&m_target, kMessage);
    const HSNMP_ENTITY device = SnmpStrToEntity(session, "COM1:");
    ASSERT_NE(device, SNMPAPI_FAILURE);
    char text[8] = {};
    ASSERT_EQ(SnmpEntityToStr(device, sizeof text, text), SNMPAPI_SUCCESS);
    // The colon is accepted on input but is not part of the address given back.
    EXPECT_STREQ(text, "COM1");

    // The length is that of the six letters, without the terminator.
    smiOCTETS community{6, reinterpret_cast<smiBYTE*>(const_cast<char*>("public"))};
    const HSNMP_CONTEXT context = SnmpStrToContext(session, &community);
    const HSNMP_PDU pdu = SnmpCreatePdu(session, SNMP_PDU_GET, 0, 0, 0, SnmpCreateVbl(session, nullptr, nullptr));
    const SNMPAPI_STATUS requestId = SnmpSendMsg(session, 0, device, context, pdu);
    ASSERT_NE(requestId, SNMPAPI_FAILURE) << SnmpGetLastError(session);
    const Bytes sent = deviceReads();
    // More than the six header octets: the frame must carry an encoded message.
    ASSERT_GT(sent.size(), 6u);
    ASSERT_EQ(Bytes(sent.begin(), sent.begin() + 4), (Bytes{'.', ',', ':', 0x00}));

    // The device answers with the same message; the engine decodes what the frame carried.
    deviceWrites(sent);
    HSNMP_ENTITY source = 0;
    HSNMP_ENTITY destination = 0;
    HSNMP_CONTEXT answerContext = 0;
    HSNMP_PDU answer = 0;
    // The echoed message still carries the request id it was sent with, so the call returns the
    // same number SnmpSendMsg gave.
    EXPECT_EQ(SnmpRecvMsg(session, &source, &destination, &answerContext, &answer), requestId)
        << SnmpGetLastError(session);

    ASSERT_EQ(SnmpClose(session), SNMPAPI_SUCCESS);
    // Closing the session also closes its port, which the device sees as the 0xFF frame.
    EXPECT_EQ(hexText(deviceReads()), hexText(frame(0xFF, {})));
    SnmpCleanup();
}

// A message received in place is held in records the session reuses: a serial
// answer that follows a UDP one must name its own sender, as SnmpRecvMsg does,
// not what the UDP answer left behind.
TEST_F(SerialLineTest, AnAnswerReceivedInPlaceNamesItsOwnSender)
{
    ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), SNMPAPI_SUCCESS);
    const LoopbackPeer agent;
    SnmpUdpSettings udp;
    udp.requestPort = agent.port();
    SnmpSetUdpSettings(udp);
    const HSNMP_SESSION session = SnmpOpen(&m_target, kMessage);
    const HSNMP_ENTITY device = SnmpStrToEntity(session, "COM1:");
    const HSNMP_ENTITY peer = SnmpStrToEntity(session, "127.0.0.1");
    smiOCTETS community{6, reinterpret_cast<smiBYTE*>(const_cast<char*>("public"))};
    const HSNMP_CONTEXT context = SnmpStrToContext(session, &community);
    const HSNMP_PDU pdu = SnmpCreatePdu(session, SNMP_PDU_GET, 0, 0, 0, SnmpCreateVbl(session, nullptr, nullptr));
    ASSERT_NE(device, SNMPAPI_FAILURE);
    ASSERT_NE(peer, SNMPAPI_FAILURE);
    // Receives one message in place and returns the status and text of its sender. If nothing
    // arrives within the 100 attempts of 10 ms, the sender is asked for all the same, and the
    // comparison at the caller has to catch it.
    const auto senderInPlace = [session] {
        SnmpReceivedMessage message;
        char text[46] = {};
        // The loopback answer may still be on its way: asked again for up to a second.
        for (int attempt = 0; attempt < 100 && SnmpRecvMsgInPlace(session, &message) == SNMPAPI_FAILURE; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const SNMPAPI_STATUS written = SnmpReceivedSenderToStr(session, sizeof text, text);
        return std::make_pair(written, std::string(text));
    };

    ASSERT_NE(SnmpSendMsg(session, 0, peer, context, pdu), SNMPAPI_FAILURE) << SnmpGetLastError(session);
    std::uint16_t managerPort = 0;
    const Bytes request = agent.receive<Bytes>(managerPort);
    ASSERT_FALSE(request.empty());
    ASSERT_TRUE(agent.sendTo(managerPort, request));
    EXPECT_EQ(senderInPlace(), std::make_pair(SNMPAPI_SUCCESS, std::string("127.0.0.1")));

    // The device answers each request with the same message.
    ASSERT_NE(SnmpSendMsg(session, 0, device, context, pdu), SNMPAPI_FAILURE) << SnmpGetLastError(session);
    deviceWrites(deviceReads());
    HSNMP_ENTITY source = 0;
    HSNMP_ENTITY destination = 0;
    HSNMP_CONTEXT answerContext = 0;
    HSNMP_PDU answer = 0;
    // The same kind of answer is first taken with handles, and its sender's text becomes the
    // expected value for the in-place call below.
    ASSERT_NE(SnmpRecvMsg(session, &source, &destination, &answerContext, &answer), SNMPAPI_FAILURE)
        << SnmpGetLastError(session);
    char text[46] = {};
    const SNMPAPI_STATUS written = SnmpEntityToStr(source, sizeof text, text);
    const auto withHandles = std::make_pair(written, std::string(text));

    ASSERT_NE(SnmpSendMsg(session, 0, device, context, pdu), SNMPAPI_FAILURE) << SnmpGetLastError(session);
    deviceWrites(deviceReads());
    EXPECT_EQ(senderInPlace(), withHandles);

    ASSERT_EQ(SnmpClose(session), SNMPAPI_SUCCESS);
    SnmpCleanup();
    // The UDP settings outlive the session, and the fixture's TearDown resets only the serial
    // ones.
    SnmpSetUdpSettings(SnmpUdpSettings{});
}

TEST(SerialAddressTest, OnlyComOneToNineIsAPort)
{
    struct Case {
        const char* text;
        bool accepted;
    };
    // After COM comes one digit from 1 to 9, then the end or a single colon. COM12 and COM1:: each
    // have one character too many.
    const Case cases[] = {
        {"COM1", true}, {"COM9:", true},  {"COM0", false},   {"COM12", false},     {"COMA", false},
        {"COM", false}, {"COM1x", false}, {"COM1::", false}, {"COM1/../x", false},
    };
    const TransportOps& ops = serialTransport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EntityRecord entity;
        EXPECT_EQ(ops.strToAddr(c.text, entity) == SNMPAPI_SUCCESS, c.accepted);
        // This holds for refused texts as well: the entity is marked serial whether or not the
        // address is accepted.
        EXPECT_EQ(entity.transport, detail::TransportKind::Serial);
    }
}

TEST(SerialAddressTest, AddressTextIsAlwaysTerminatedInItsBuffer)
{
    const TransportOps& ops = serialTransport();
    EntityRecord entity;
    ASSERT_EQ(ops.strToAddr("COM3", entity), SNMPAPI_SUCCESS);
    struct Case {
        smiUINT32 size;
        smiUINT32 result;
        const char* text;
    };
    // COM3 needs five octets with its terminator. With four, the text is cut to three characters
    // to keep room for the terminator; with one, only the terminator fits.
    const Case cases[] = {
        {5, SNMPAPI_SUCCESS, "COM3"},
        {4, SNMPAPI_OUTPUT_TRUNCATED, "COM"},
        {1, SNMPAPI_OUTPUT_TRUNCATED, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[8];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(ops.addrToStr(entity, c.size, buffer), c.result);
        EXPECT_STREQ(buffer, c.text);
        // The sizes go up to 5 in a buffer of 8, so the octet just after the stated size exists
        // and must still hold the filler.
        EXPECT_EQ(buffer[c.size], '#') << "nothing is written past the buffer";
    }
    char untouched = '#';
    // With a size of 0 there is no room even for the terminator, so nothing may be written.
    EXPECT_EQ(ops.addrToStr(entity, 0, &untouched), SNMPAPI_OUTPUT_TRUNCATED);
    EXPECT_EQ(untouched, '#');
}

TEST(SerialListenTest, NoTrapsArriveOverSerial)
{
    SessionRecord session;
    EXPECT_EQ(serialTransport().listen(session, 1), SNMPAPI_TL_NOT_SUPPORTED);
}

// The system ports' deadlines, on a pipe: a full pipe takes no more octets, an
// empty one gives none.
TEST(PosixSerialPortsTest, ReadsAndWritesEndAtTheirLimits)
{
    int ends[2];
    // Both ends are non-blocking, so the loops that fill and drain the pipe stop with an error
    // instead of hanging.
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    const Bytes block(4096, 0x00);
    while (::write(ends[1], block.data(), block.size()) > 0) {}
    SerialTimings timings;
    timings.writeTotalMs = 100;
    timings.writePerOctetMs = 0;
    // The interval and the total are far apart (100 ms and 5 s), so the time a read takes shows
    // which of them ended it.
    timings.readIntervalMs = 100;
    timings.readTotalMs = 5000;
    timings.readPerOctetMs = 0;
    detail::PosixSerialPorts ports;
    using Clock = std::chrono::steady_clock;

    auto started = Clock::now();
    // Running out of time is not an error: the count of octets written, here 0, is returned, and
    // only after the full limit.
    EXPECT_EQ(ports.write(ends[1], block.data(), 6, timings), 0);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(timings.writeTotalMs));

    // Drain, then two octets and silence: the read ends at the interval, not the total.
    Bytes drained(block.size());
    while (::read(ends[0], drained.data(), drained.size()) > 0) {}
    ASSERT_EQ(::write(ends[1], "ab", 2), 2);
    Bytes buffer(10);
    started = Clock::now();
    EXPECT_EQ(ports.read(ends[0], buffer.data(), buffer.size(), timings), 2);
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(timings.readTotalMs));

    ::close(ends[1]);
    // Nothing is left in the pipe, so the hang-up is seen at once and gives -1, unlike silence,
    // which gives the count so far.
    EXPECT_EQ(ports.read(ends[0], buffer.data(), buffer.size(), timings), -1) << "the writer hung up";
    ::close(ends[0]);
}

// ---- The break handshake, against a scripted port layer -----------------------------------

// Ports whose device answers the breaks or stays silent, as scripted; the time
// the transport sleeps is counted, not spent.
class ScriptedPorts final : public SerialPorts {
public:
    // Handles count up from 10, so the first port opened is 10 and the next 11. A failed open uses
    // up no number but is still recorded as an event.
    int open(const char* path) override
    {
        m_events.push_back(std::string("open ") + path);
        return m_openable ? m_nextPort++ : -1;
    }
    bool configure(int) override { return true; }
    bool setBreak(int, bool on) override
    {
        m_events.push_back(on ? "break" : "clear");
        if (on) ++m_breaksSent;
        return true;
    }
    bool breaksReceived(int, std::uint32_t& count) override
    {
        // A silent device keeps the count at 0 however many breaks are sent, so the transport sees
        // no rise.
        count = m_deviceAnswers ? static_cast<std::uint32_t>(m_breaksSent) : 0;
        return m_canTellBreaks;
    }
    bool discardInput(int) override
    {
        m_events.push_back("discard");
        return true;
    }
    std::ptrdiff_t read(int, std::uint8_t*, std::size_t, const SerialTimings&) override { return 0; }
    std::ptrdiff_t write(int, const std::uint8_t*, std::size_t size, const SerialTimings&) override
    {
        // Reports a short write when m_writeRoom is smaller than the request. Writes are not
        // recorded, so the expected event lists hold none.
        return static_cast<std::ptrdiff_t>(std::min(size, m_writeRoom));
    }
    bool close(int port) override
    {
        m_events.push_back("close " + std::to_string(port));
        return true;
    }
    // Adds up the requested time, so tests can compare it exactly with the timings' sums, whatever
    // the machine's speed.
    void sleep(int milliseconds) override { m_sleptMs += milliseconds; }

    bool m_openable = true;
    bool m_deviceAnswers = true;
    bool m_canTellBreaks = true;
    std::size_t m_writeRoom = SIZE_MAX;  // octets a write gets through before its time is up
    int m_nextPort = 10;
    int m_breaksSent = 0;
    int m_sleptMs = 0;
    std::vector<std::string> m_events;
};

// Sends through the scripted ports with the default timings and port paths, which the tests read
// from a fresh SerialTimings and the /dev/ttyS names. The session needs no closing at the end, as
// the scripted handles are mere numbers.
class SerialHandshakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        detail::setSerialPorts(&m_ports);
        ASSERT_EQ(m_ops.strToAddr("COM1", m_com1), SNMPAPI_SUCCESS);
        ASSERT_EQ(m_ops.strToAddr("COM2", m_com2), SNMPAPI_SUCCESS);
    }
    void TearDown() override { detail::setSerialPorts(nullptr); }

    smiUINT32 sendTo(const EntityRecord& entity)
    {
        const smiOCTETS message{0, nullptr};
        return m_ops.send(m_session, entity, message);
    }

    const TransportOps& m_ops = serialTransport();
    ScriptedPorts m_ports;
    SessionRecord m_session;
    EntityRecord m_com1;
    EntityRecord m_com2;
};

TEST_F(SerialHandshakeTest, AnsweringDeviceIsWokenOnceThenTheInputIsDiscarded)
{
    ASSERT_EQ(sendTo(m_com1), SNMPAPI_SUCCESS);
    const std::vector<std::string> expected{"open /dev/ttyS0", "break", "clear", "break",
                                            "clear",           "break", "clear", "discard"};
    EXPECT_EQ(m_ports.m_events, expected);
    const SerialTimings defaults;
    // Each of the three breaks costs two pulse times, one on and one off; then come a single poll,
    // as the device has already answered, and the settling time. With the values of shortTimings()
    // that would be 6 + 1 + 1 = 8 ms.
    EXPECT_EQ(m_ports.m_sleptMs, 3 * 2 * defaults.breakPulseMs + defaults.answerPollMs + defaults.answerSettleMs);

    ASSERT_EQ(sendTo(m_com1), SNMPAPI_SUCCESS);
    EXPECT_EQ(m_ports.m_events, expected) << "a second send does not repeat the handshake";
}

TEST_F(SerialHandshakeTest, SilentDeviceFailsAfterTheHandshakesTime)
{
    struct Case {
        const char* what;
        bool openable;
        bool answers;
        bool canTell;
        int sleptMs;
    };
    const SerialTimings defaults;
    // All polls are used up and no settling time follows. With the values of shortTimings() that
    // would be 6 + 3 = 9 ms. The port that cannot tell breaks is given up before the first one is
    // sent, hence its 0.
    const int fullWait = 3 * 2 * defaults.breakPulseMs + defaults.answerPolls * defaults.answerPollMs;
    const Case cases[] = {
        {"silent device", true, false, true, fullWait},
        {"port that cannot tell breaks", true, true, false, 0},
        {"port that cannot be opened", false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned in place, so the pointer installed in SetUp stays valid. It also sets the
        // handles back to 10, which the close event below relies on.
        m_ports = ScriptedPorts{};
        m_ports.m_openable = c.openable;
        m_ports.m_deviceAnswers = c.answers;
        m_ports.m_canTellBreaks = c.canTell;
        EXPECT_EQ(sendTo(m_com1), SNMPAPI_TL_UNDELIVERABLE);
        EXPECT_EQ(m_ports.m_sleptMs, c.sleptMs);
        EXPECT_FALSE(m_session.serialOpen);
        EXPECT_EQ(m_session.serialHandle, kNoSocket);
        // A port that failed to open has no handle, so no close is expected for it.
        if (c.openable) {
            EXPECT_EQ(m_ports.m_events.back(), "close 10") << "the port is given up";
        }
    }
}

TEST_F(SerialHandshakeTest, AnotherPortReplacesTheOpenOne)
{
    ASSERT_EQ(sendTo(m_com1), SNMPAPI_SUCCESS);
    // Drops the first port's events, so that the front of the list is the first thing the second
    // send does: closing the old port before opening the new one.
    m_ports.m_events.clear();
    ASSERT_EQ(sendTo(m_com2), SNMPAPI_SUCCESS);
    EXPECT_EQ(m_ports.m_events.front(), "close 10");
    EXPECT_EQ(m_ports.m_events[1], "open /dev/ttyS1");
    EXPECT_STREQ(m_session.serialPort, "COM2");
    EXPECT_EQ(m_session.serialHandle, 11);
}

TEST_F(SerialHandshakeTest, WriteCutShortFails)
{
    // Three octets are fewer than the six of the header. The handshake succeeds, so this failure
    // comes from the write and is TL_OTHER, not undeliverable.
    m_ports.m_writeRoom = 3;
    EXPECT_EQ(sendTo(m_com1), SNMPAPI_TL_OTHER);
}

}  // namespace
}  // namespace snmp::test
