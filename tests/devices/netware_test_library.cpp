// A stand-in NetWare client library for the access layer's tests: a bindery
// of two print servers behind one scan connection and one read connection.
// Each entry refuses arguments that were not passed through unchanged.
//
// Built twice: as a client that starts (open answers 1) with every entry, and
// with VEXMON_NW_OPEN_ONLY as a library without a running client whose only
// entry is open (answering 0).
#include <cstdint>
#include <cstring>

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

const Server* byName(const char* name)
{
    for (const Server& server : kServers) {
        if (std::strcmp(server.name, name) == 0) return &server;
    }
    return nullptr;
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
    for (const Server& server : kServers) {
        if (*objectId == 0xFFFFFFFFu || server.id > *objectId) {
            *objectId = server.id;
            std::strcpy(objectName, server.name);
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
    const Server* server = byName(objectName);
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
