// A stand-in NetWare client library for the access layer's tests: a bindery
// of two print servers behind one scan connection and one read connection.
// Each entry refuses arguments that were not passed through unchanged.
//
// Discovery tests add print-server objects whose addresses point at simulated
// servers through the environment, read at each call:
//   VEXMON_TEST_BINDERY="KVR100001=00000000-00007F000002:400B,ZEP7=..."
//
// Built twice: as a client that starts (open answers 1) with every entry, and
// with VEXMON_NW_OPEN_ONLY as a library without a running client whose only
// entry is open (answering 0).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef VEXMON_NW_OPEN_ONLY

extern "C" std::uint32_t vexmon_nw1_open()
{
    return 0;
}

#else

namespace {

constexpr std::uint32_t kOk = 0;
constexpr std::uint32_t kInvalidConnection = 0x8801;
constexpr std::uint32_t kInvalidParameter = 0x8836;
constexpr std::uint32_t kNoSuchObject = 0x89FC;
constexpr std::uint32_t kNoSuchProperty = 0x89FB;
constexpr std::uint32_t kNoSuchSegment = 0x89EC;

constexpr std::uint32_t kReadConnection = 0x0801;
constexpr std::uint32_t kScanConnection = 0x1101;
constexpr std::uint16_t kPrintServerSwapped = 0x6303;  // 0x0363 in the library's byte order
constexpr std::uint8_t kSegmentFlags = 0x80;

struct Server {
    std::uint32_t id;
    const char* name;
    std::uint8_t address[12];  // network 4, node 6, socket 2
};
constexpr Server kServers[] = {
    {0x10, "PS-ONE", {0x00, 0x00, 0xAB, 0xCD, 0x00, 0xC0, 0xF0, 0x00, 0x00, 0x01, 0x40, 0x0C}},
    {0x20, "PS-TWO", {0x00, 0x00, 0xAB, 0xCE, 0x00, 0xC0, 0xF0, 0x00, 0x00, 0x02, 0x40, 0x0C}},
};

struct Object {
    std::uint32_t id;
    std::string name;
    std::uint8_t address[12];
};

// Hexadecimal digits into octets, high nibble first; false on anything else.
bool hexOctets(const std::string& text, std::uint8_t* out, std::size_t count)
{
    if (text.size() != 2 * count) return false;
    for (std::size_t i = 0; i < 2 * count; ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
        if (digit < 0) return false;
        out[i / 2] = static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : out[i / 2] | digit);
    }
    return true;
}

// The compiled-in servers, then those of the environment; an entry that does
// not read as NAME=NNNNNNNN-NNNNNNNNNNNN:SSSS is left out.
std::vector<Object> bindery()
{
    std::vector<Object> objects;
    for (const Server& server : kServers) {
        Object object{server.id, server.name, {}};
        std::memcpy(object.address, server.address, sizeof object.address);
        objects.push_back(object);
    }
    const char* added = std::getenv("VEXMON_TEST_BINDERY");
    std::string rest = added != nullptr ? added : "";
    for (std::uint32_t id = 0x100; !rest.empty(); ++id) {
        const std::size_t comma = rest.find(',');
        const std::string entry = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos || entry.size() != equals + 27) continue;
        const std::string address = entry.substr(equals + 1);
        Object object{id, entry.substr(0, equals), {}};
        if (address[8] != '-' || address[21] != ':' || !hexOctets(address.substr(0, 8), object.address, 4) ||
            !hexOctets(address.substr(9, 12), object.address + 4, 6) ||
            !hexOctets(address.substr(22, 4), object.address + 10, 2)) {
            continue;
        }
        objects.push_back(object);
    }
    return objects;
}

}  // namespace

extern "C" {

std::uint32_t vexmon_nw1_open()
{
    return 1;
}

std::uint32_t vexmon_nw8_get_read_connection(std::uint32_t* connection)
{
    *connection = kReadConnection;
    return 0x0008;  // callers ignore it; the test sees it come through
}

std::uint32_t vexmon_nw11_get_scan_connection(std::uint32_t* connection)
{
    *connection = kScanConnection;
    return 0x0011;
}

// Wildcard search only: every object of the type, in id order after *objectId.
std::uint32_t vexmon_nw10_scan_bindery(std::uint32_t connection, const char* searchName, std::uint16_t objectType,
                                       std::uint32_t* objectId, char* objectName, void* out1, void* out2, void* out3,
                                       void* out4)
{
    if (connection != kScanConnection) return kInvalidConnection;
    if (std::strcmp(searchName, "*") != 0 || out1 != nullptr || out2 != nullptr || out3 != nullptr || out4 != nullptr) {
        return kInvalidParameter;
    }
    if (objectType != kPrintServerSwapped) return kNoSuchObject;
    for (const Object& object : bindery()) {
        if (*objectId == 0xFFFFFFFFu || object.id > *objectId) {
            *objectId = object.id;
            std::strncpy(objectName, object.name.c_str(), 48);
            objectName[48] = '\0';
            return kOk;
        }
    }
    return kNoSuchObject;
}

std::uint32_t vexmon_nw19_read_property(std::uint32_t connection, const char* objectName, std::uint16_t objectType,
                                        const char* propertyName, std::uint8_t segment, std::uint8_t* segmentData,
                                        std::uint8_t* moreSegments, std::uint8_t* propertyFlags)
{
    if (connection != kReadConnection) return kInvalidConnection;
    const std::vector<Object> objects = bindery();
    const Object* server = nullptr;
    for (const Object& object : objects) {
        if (object.name == objectName) server = &object;
    }
    if (server == nullptr || objectType != kPrintServerSwapped) return kNoSuchObject;
    if (std::strcmp(propertyName, "NET_ADDRESS") != 0) return kNoSuchProperty;
    if (segment != 1) return kNoSuchSegment;
    std::memset(segmentData, 0, 128);
    std::memcpy(segmentData, server->address, sizeof server->address);
    *moreSegments = 0;
    *propertyFlags = kSegmentFlags;
    return kOk;
}

}  // extern "C"

#endif
