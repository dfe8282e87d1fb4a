/*
 * Loads an outside client library with dlopen and forwards the bindery operations to symbols
 * looked up in it by name. Open fills the handle; the other calls get their function through entry
 * and hand it to callEntry, which turns a null pointer into NW_NOT_AVAILABLE. A call made before
 * Open, or after a failed load, therefore leaves the caller's out parameters untouched. The Nw
 * functions do the same work on one object shared by the whole program.
 */
#include "devices/netware_access.h"

#include <dlfcn.h>

#include <QByteArray>

#include <cstdlib>
#include <utility>

namespace vexmon {
namespace {

// The operations' symbols; the number in each is the ordinal it stands for.
constexpr char kOpenSymbol[] = "vexmon_nw1_open";
constexpr char kReadConnectionSymbol[] = "vexmon_nw8_get_read_connection";
constexpr char kScanBinderySymbol[] = "vexmon_nw10_scan_bindery";
constexpr char kScanConnectionSymbol[] = "vexmon_nw11_get_scan_connection";
constexpr char kReadPropertySymbol[] = "vexmon_nw19_read_property";

// Calls the operation when the library offers it; NW_NOT_AVAILABLE otherwise.
template <typename Function, typename... Args>
std::uint32_t callEntry(void* entry, Args... args)
{
    if (entry == nullptr) return NW_NOT_AVAILABLE;
    // The cast is unchecked, because dlsym knows only a name: the typedef in the header and the
    // library's function must agree in every parameter.
    return reinterpret_cast<Function*>(entry)(args...);
}

QString programLibraryFile()
{
    // A variable set to an empty string counts as unset and leads to the default name.
    const char* configured = std::getenv(kNetWareLibraryEnvironment);
    return configured != nullptr && *configured != '\0' ? QString::fromLocal8Bit(configured)
                                                        : QString::fromLatin1(kNetWareLibraryFile);
}

}  // namespace

// unique_ptr calls its deleter only for a non-null handle, so dlclose never gets null.
void NetWareLibrary::Closer::operator()(void* handle) const
{
    ::dlclose(handle);
}

NetWareLibrary::NetWareLibrary(QString file) : m_file(std::move(file)) {}

NetWareLibrary::~NetWareLibrary() = default;

std::uint32_t NetWareLibrary::Open()
{
    // The library is loaded once, but its start operation runs at each Open. A failed load leaves
    // m_handle null, so the next call tries again.
    if (!m_handle) {
        const QByteArray path = m_file.toLocal8Bit();
        // RTLD_LOCAL: the library's symbols stay out of the program's namespace.
        m_handle.reset(::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL));
        if (!m_handle) return 0;
    }
    return callEntry<NwOpenFunction>(entry(kOpenSymbol));
}

void* NetWareLibrary::entry(const char* symbol) const
{
    // A null handle must not reach dlsym: glibc takes it as RTLD_DEFAULT and would search the
    // program's global symbols instead.
    return m_handle ? ::dlsym(m_handle.get(), symbol) : nullptr;
}

std::uint32_t NetWareLibrary::GetReadConnection(std::uint32_t* connection) const
{
    return callEntry<NwGetConnectionFunction>(entry(kReadConnectionSymbol), connection);
}

std::uint32_t NetWareLibrary::GetScanConnection(std::uint32_t* connection) const
{
    return callEntry<NwGetConnectionFunction>(entry(kScanConnectionSymbol), connection);
}

// No scan position is kept here. It travels in the caller's objectId, so one scan passes the same
// variable to each call.
std::uint32_t NetWareLibrary::ScanBindery(std::uint32_t connection, const char* searchName, std::uint16_t objectType,
                                          std::uint32_t* objectId, char* objectName, void* out1, void* out2, void* out3,
                                          void* out4) const
{
    return callEntry<NwScanBinderyFunction>(entry(kScanBinderySymbol), connection, searchName, objectType, objectId,
                                            objectName, out1, out2, out3, out4);
}

// One call reads one segment. No buffer length is passed, so segmentData must have room for
// kNwSegmentSize octets.
std::uint32_t NetWareLibrary::ReadProperty(std::uint32_t connection, const char* objectName, std::uint16_t objectType,
                                           const char* propertyName, std::uint8_t segment, std::uint8_t* segmentData,
                                           std::uint8_t* moreSegments, std::uint8_t* propertyFlags) const
{
    return callEntry<NwReadPropertyFunction>(entry(kReadPropertySymbol), connection, objectName, objectType,
                                             propertyName, segment, segmentData, moreSegments, propertyFlags);
}

NetWareLibrary& netWareLibrary()
{
    // Built at the first call, so the environment variable is read once and later changes to it
    // have no effect. Building loads nothing; that waits for Open.
    static NetWareLibrary library(programLibraryFile());
    return library;
}

std::uint32_t NwOpen()
{
    return netWareLibrary().Open();
}

std::uint32_t NwGetReadConnection(std::uint32_t* connection)
{
    return netWareLibrary().GetReadConnection(connection);
}

std::uint32_t NwGetScanConnection(std::uint32_t* connection)
{
    return netWareLibrary().GetScanConnection(connection);
}

std::uint32_t NwScanBindery(std::uint32_t connection, const char* searchName, std::uint16_t objectType,
                            std::uint32_t* objectId, char* objectName, void* out1, void* out2, void* out3, void* out4)
{
    return netWareLibrary().ScanBindery(connection, searchName, objectType, objectId, objectName, out1, out2, out3,
                                        out4);
}

std::uint32_t NwReadProperty(std::uint32_t connection, const char* objectName, std::uint16_t objectType,
                             const char* propertyName, std::uint8_t segment, std::uint8_t* segmentData,
                             std::uint8_t* moreSegments, std::uint8_t* propertyFlags)
{
    return netWareLibrary().ReadProperty(connection, objectName, objectType, propertyName, segment, segmentData,
                                         moreSegments, propertyFlags);
}

}  // namespace vexmon
