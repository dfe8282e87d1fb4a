// The serial transport: SNMP messages to a device on a serial port, each in a
// frame of its own (".,:", a type octet, a 16-bit length least significant
// octet first, then the payload). A port is taken into use by a break
// handshake; no traps arrive this way.
#include <algorithm>
#include <array>
#include <cstring>

#include "snmp/engine_records.h"
#include "snmp/serial_port.h"
#include "snmp/snmpapi.h"

namespace snmp::detail {
namespace {

constexpr std::array<smiBYTE, 3> kFrameMarker{'.', ',', ':'};
constexpr std::size_t kHeaderSize = 6;
constexpr smiBYTE kFrameData = 0x00;
constexpr smiBYTE kFrameTransaction = 0x01;
constexpr smiBYTE kFrameClose = 0xFF;
constexpr smiBYTE kFrameDeviceError = 0xFE;
constexpr std::size_t kMaxFramePayload = 0xFFFF;
// A line that sends more noise than the largest frame has no frame to find.
constexpr std::size_t kMaxSkippedNoise = kHeaderSize + kMaxFramePayload;

// "COM" and one digit 1 to 9, alone or followed by ":"; anything else is not a serial address.
constexpr std::size_t kPortNameLength = 4;

SnmpSerialSettings& serialSettings()
{
    static SnmpSerialSettings settings;
    return settings;
}

bool isPortName(const char* text)
{
    const std::size_t length = std::strlen(text);
    if (length != kPortNameLength && length != kPortNameLength + 1) return false;
    if (std::strncmp(text, "COM", 3) != 0 || text[3] < '1' || text[3] > '9') return false;
    return length == kPortNameLength || text[kPortNameLength] == ':';
}

// The configured device of a port name; the address text never becomes a path.
const std::string& devicePath(const char* portName)
{
    return serialSettings().portPaths[static_cast<std::size_t>(portName[3] - '1')];
}

std::array<smiBYTE, kHeaderSize> frameHeader(smiBYTE type, std::size_t length)
{
    return {kFrameMarker[0],
            kFrameMarker[1],
            kFrameMarker[2],
            type,
            static_cast<smiBYTE>(length & 0xFF),
            static_cast<smiBYTE>((length >> 8) & 0xFF)};
}

bool writeAll(int port, const smiBYTE* data, std::size_t size)
{
    return serialPorts().write(port, data, size, serialTimings()) == static_cast<std::ptrdiff_t>(size);
}

void closePort(SessionRecord& session)
{
    if (session.serialHandle != kNoSocket) serialPorts().close(session.serialHandle);
    session.serialHandle = kNoSocket;
    session.serialOpen = false;
    session.serialPort[0] = '\0';
}

// Wakes the device with breaks and waits for the break it answers with.
bool deviceAnswers(SerialPorts& ports, int port)
{
    const SerialTimings& timings = serialTimings();
    std::uint32_t before = 0;
    if (!ports.breaksReceived(port, before)) return false;
    for (int pulse = 0; pulse < timings.breakPulses; ++pulse) {
        if (!ports.setBreak(port, true)) return false;
        ports.sleep(timings.breakPulseMs);
        if (!ports.setBreak(port, false)) return false;
        ports.sleep(timings.breakPulseMs);
    }
    for (int poll = 0; poll < timings.answerPolls; ++poll) {
        ports.sleep(timings.answerPollMs);
        std::uint32_t now = 0;
        if (!ports.breaksReceived(port, now)) return false;
        if (now != before) return true;
    }
    return false;
}

// Takes the entity's port into use: already open, or opened and answered.
bool openPort(SessionRecord& session, const EntityRecord& entity)
{
    if (session.serialOpen && std::strncmp(session.serialPort, entity.serialPort, kPortNameLength) == 0) return true;
    closePort(session);
    SerialPorts& ports = serialPorts();
    const int port = ports.open(devicePath(entity.serialPort).c_str());
    if (port < 0) return false;
    if (!ports.configure(port) || !deviceAnswers(ports, port)) {
        ports.close(port);
        return false;
    }
    ports.sleep(serialTimings().answerSettleMs);
    ports.discardInput(port);
    session.serialHandle = port;
    std::memcpy(session.serialPort, entity.serialPort, kPortNameLength);
    session.serialPort[kPortNameLength] = '\0';
    session.serialOpen = true;
    return true;
}

struct FrameHeader {
    smiBYTE type = 0;
    std::size_t length = 0;
};

// Reads the next frame header. Octets before a frame start are line noise and
// skipped, so that a frame cut short or refused leaves the line in step again.
smiUINT32 readHeader(int port, FrameHeader& header)
{
    SerialPorts& ports = serialPorts();
    const SerialTimings& timings = serialTimings();
    std::array<smiBYTE, kHeaderSize> octets{};
    std::size_t have = 0;
    std::size_t skipped = 0;
    while (have < kHeaderSize) {
        if (skipped > kMaxSkippedNoise) return SNMPAPI_FAILURE;
        const std::ptrdiff_t got = ports.read(port, octets.data() + have, kHeaderSize - have, timings);
        if (got < 0) return SNMPAPI_TL_OTHER;
        if (got == 0) return SNMPAPI_TL_TIMEOUT;
        have += static_cast<std::size_t>(got);
        // Keep from the first octet that may begin a marker.
        std::size_t start = 0;
        while (start < have) {
            const std::size_t compared = std::min(have - start, kFrameMarker.size());
            if (std::equal(kFrameMarker.begin(), kFrameMarker.begin() + static_cast<std::ptrdiff_t>(compared),
                           octets.begin() + static_cast<std::ptrdiff_t>(start))) {
                break;
            }
            ++start;
        }
        std::memmove(octets.data(), octets.data() + start, have - start);
        have -= start;
        skipped += start;
    }
    header.type = octets[3];
    header.length = static_cast<std::size_t>(octets[4]) | (static_cast<std::size_t>(octets[5]) << 8);
    return SNMPAPI_SUCCESS;
}

// Reads a payload of the header's length into room of the given size: refused
// before anything is read when it would not fit.
smiUINT32 readPayload(int port, const FrameHeader& header, smiBYTE* buffer, std::size_t room)
{
    SerialPorts& ports = serialPorts();
    if (header.length > room) {
        ports.discardInput(port);
        return SNMPAPI_TL_PDU_TOO_BIG;
    }
    const std::ptrdiff_t got = ports.read(port, buffer, header.length, serialTimings());
    if (got < 0) return SNMPAPI_TL_OTHER;
    if (static_cast<std::size_t>(got) < header.length) return SNMPAPI_TL_TIMEOUT;
    return SNMPAPI_SUCCESS;
}

smiUINT32 startup()
{
    return SNMPAPI_SUCCESS;
}
smiUINT32 cleanup()
{
    return SNMPAPI_SUCCESS;
}

smiUINT32 open(SessionRecord& session)
{
    session.serialPort[0] = '\0';
    session.serialHandle = kNoSocket;
    return SNMPAPI_SUCCESS;
}

// Tells the device the port is given up, then lets it go.
smiUINT32 close(SessionRecord& session)
{
    if (session.serialHandle == kNoSocket) {
        session.serialOpen = false;
        return SNMPAPI_SUCCESS;
    }
    const auto header = frameHeader(kFrameClose, 0);
    const bool told = !session.serialOpen || writeAll(session.serialHandle, header.data(), header.size());
    const bool closed = serialPorts().close(session.serialHandle);
    session.serialHandle = kNoSocket;
    session.serialOpen = false;
    session.serialPort[0] = '\0';
    return told && closed ? SNMPAPI_SUCCESS : SNMPAPI_TL_NOT_AVAILABLE;
}

smiUINT32 send(SessionRecord& session, const EntityRecord& destination, const smiOCTETS& message)
{
    if (!openPort(session, destination)) return SNMPAPI_TL_UNDELIVERABLE;
    if (message.len > kMaxFramePayload) return SNMPAPI_TL_OTHER;
    const auto header = frameHeader(kFrameData, message.len);
    if (!writeAll(session.serialHandle, header.data(), header.size()) ||
        !writeAll(session.serialHandle, message.ptr, message.len)) {
        return SNMPAPI_TL_OTHER;
    }
    // The answer is read when the owner calls SnmpRecvMsg for this message.
    if (session.window != nullptr) session.window->postMessage(session.message, 0, 0);
    return SNMPAPI_SUCCESS;
}

smiUINT32 receive(SessionRecord& session, EntityRecord&, EntityRecord&, smiOCTETS& buffer)
{
    FrameHeader header;
    if (const smiUINT32 read = readHeader(session.serialHandle, header); read != SNMPAPI_SUCCESS) return read;
    if (header.type == kFrameDeviceError) return SNMPAPI_TL_OTHER;
    if (header.type != kFrameData) return SNMPAPI_FAILURE;
    if (const smiUINT32 read = readPayload(session.serialHandle, header, buffer.ptr, buffer.len);
        read != SNMPAPI_SUCCESS) {
        return read;
    }
    buffer.len = static_cast<smiUINT32>(header.length);
    return SNMPAPI_SUCCESS;
}

smiUINT32 listen(SessionRecord&, smiUINT32)
{
    return SNMPAPI_TL_NOT_SUPPORTED;
}

smiUINT32 strToAddr(const char* text, EntityRecord& entity)
{
    entity.transport = TransportKind::Serial;
    if (!isPortName(text)) return SNMPAPI_ENTITY_UNKNOWN;
    std::memcpy(entity.serialPort, text, kPortNameLength);
    entity.serialPort[kPortNameLength] = '\0';
    return SNMPAPI_SUCCESS;
}

// The port name; in a short buffer as much as fits, always terminated.
smiUINT32 addrToStr(const EntityRecord& entity, smiUINT32 size, char* buffer)
{
    const std::size_t length = std::strlen(entity.serialPort);
    if (size == 0) return SNMPAPI_OUTPUT_TRUNCATED;
    const std::size_t written = std::min<std::size_t>(length, size - 1);
    std::memcpy(buffer, entity.serialPort, written);
    buffer[written] = '\0';
    return written == length ? SNMPAPI_SUCCESS : SNMPAPI_OUTPUT_TRUNCATED;
}

smiUINT32 transact(SessionRecord& session, const EntityRecord& entity, smiUINT32 size, smiBYTE* buffer)
{
    if (!openPort(session, entity)) return SNMPAPI_TL_UNDELIVERABLE;
    const auto request = frameHeader(kFrameTransaction, 0);
    if (!writeAll(session.serialHandle, request.data(), request.size())) return SNMPAPI_TL_UNDELIVERABLE;
    FrameHeader header;
    if (const smiUINT32 read = readHeader(session.serialHandle, header); read != SNMPAPI_SUCCESS) return read;
    if (header.type != kFrameTransaction) return SNMPAPI_FAILURE;
    return readPayload(session.serialHandle, header, buffer, size);
}

constexpr TransportOps kSerial{startup, cleanup, open, close, send, receive, listen, strToAddr, addrToStr, transact};

}  // namespace

const TransportOps& serialTransport()
{
    return kSerial;
}

}  // namespace snmp::detail

void SnmpSetSerialSettings(const SnmpSerialSettings& settings)
{
    snmp::detail::serialSettings() = settings;
}

const SnmpSerialSettings& SnmpGetSerialSettings()
{
    return snmp::detail::serialSettings();
}
