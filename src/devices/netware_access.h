// Access to the NetWare bindery through an outside client library that is
// loaded at run time, so that the program runs on every workstation, with or
// without a NetWare client. Without the library (the normal case on Linux)
// every call answers NW_NOT_AVAILABLE and NwOpen answers 0.
//
//   if (NwOpen() == 1) flags |= kNetNetWareClient;
//   std::uint32_t connection = 0;
//   NwGetScanConnection(&connection);
//   std::uint32_t id = 0xFFFFFFFF;
//   char name[kNwObjectNameSize] = {};
//   while (NwScanBindery(connection, "*", 0x6303, &id, name, nullptr, nullptr, nullptr, nullptr) == 0) { ... }
//
// The library is "libvexmon-netware.so", found by the dynamic loader's usual
// search, or the file named by the environment variable
// VEXMON_NETWARE_LIBRARY. ELF has no ordinals, so each operation is taken by a
// symbol whose name carries the ordinal it stands for; every symbol has C
// linkage and the signature of its typedef below:
//
//   ordinal  symbol                          operation
//   1        vexmon_nw1_open                 NwOpen
//   8        vexmon_nw8_get_read_connection  NwGetReadConnection
//   10       vexmon_nw10_scan_bindery        NwScanBindery
//   11       vexmon_nw11_get_scan_connection NwGetScanConnection
//   19       vexmon_nw19_read_property       NwReadProperty
//
// The layer passes arguments through unchanged and returns the library's own
// result: it adds no checks and no messages. Object types go in the library's
// byte order, high and low octets exchanged (print server 0x0363 is 0x6303).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace vexmon {

inline constexpr std::uint32_t NW_NOT_AVAILABLE = 0x8806;
inline constexpr std::uint32_t kNwClientPresent = 1;  // NwOpen's answer when a client runs
inline constexpr char kNetWareLibraryFile[] = "libvexmon-netware.so";
inline constexpr char kNetWareLibraryEnvironment[] = "VEXMON_NETWARE_LIBRARY";
inline constexpr int kNwObjectNameSize = 49;  // 48 characters and the terminating zero
inline constexpr int kNwSegmentSize = 128;    // octets of one property segment

extern "C" {
using NwOpenFunction = std::uint32_t();
using NwGetConnectionFunction = std::uint32_t(std::uint32_t* connection);
using NwScanBinderyFunction = std::uint32_t(std::uint32_t connection, const char* searchName, std::uint16_t objectType,
                                            std::uint32_t* objectId, char* objectName, void* out1, void* out2,
                                            void* out3, void* out4);
using NwReadPropertyFunction = std::uint32_t(std::uint32_t connection, const char* objectName, std::uint16_t objectType,
                                             const char* propertyName, std::uint8_t segment, std::uint8_t* segmentData,
                                             std::uint8_t* moreSegments, std::uint8_t* propertyFlags);
}

// One client library, loaded by Open and kept until the object goes. The
// program uses the one behind the Nw functions; tests make their own.
class NetWareLibrary {
public:
    // The file to load: a path, or a bare name for the loader's search.
    explicit NetWareLibrary(QString file);
    ~NetWareLibrary();
    NetWareLibrary(const NetWareLibrary&) = delete;
    NetWareLibrary& operator=(const NetWareLibrary&) = delete;

    // Loads the library unless it is loaded, then asks it to start. 0 when the
    // load fails; otherwise the library's answer (kNwClientPresent when a
    // client runs), NW_NOT_AVAILABLE when it lacks the operation.
    std::uint32_t Open();
    bool IsLoaded() const { return static_cast<bool>(m_handle); }

    std::uint32_t GetReadConnection(std::uint32_t* connection) const;
    std::uint32_t GetScanConnection(std::uint32_t* connection) const;
    std::uint32_t ScanBindery(std::uint32_t connection, const char* searchName, std::uint16_t objectType,
                              std::uint32_t* objectId, char* objectName, void* out1, void* out2, void* out3,
                              void* out4) const;
    std::uint32_t ReadProperty(std::uint32_t connection, const char* objectName, std::uint16_t objectType,
                               const char* propertyName, std::uint8_t segment, std::uint8_t* segmentData,
                               std::uint8_t* moreSegments, std::uint8_t* propertyFlags) const;

private:
    struct Closer {
        void operator()(void* handle) const;
    };

    // The operation's entry, looked up at each call; null when not loaded or missing.
    void* entry(const char* symbol) const;

    QString m_file;
    std::unique_ptr<void, Closer> m_handle;
};

// The program's library: VEXMON_NETWARE_LIBRARY when set, else kNetWareLibraryFile.
NetWareLibrary& netWareLibrary();

// The operations on the program's library.
std::uint32_t NwOpen();
std::uint32_t NwGetReadConnection(std::uint32_t* connection);
std::uint32_t NwGetScanConnection(std::uint32_t* connection);
std::uint32_t NwScanBindery(std::uint32_t connection, const char* searchName, std::uint16_t objectType,
                            std::uint32_t* objectId, char* objectName, void* out1, void* out2, void* out3, void* out4);
std::uint32_t NwReadProperty(std::uint32_t connection, const char* objectName, std::uint16_t objectType,
                             const char* propertyName, std::uint8_t segment, std::uint8_t* segmentData,
                             std::uint8_t* moreSegments, std::uint8_t* propertyFlags);

}  // namespace vexmon
