// Placeholder table for the IPX transport: every operation fails cleanly with
// SNMPAPI_TL_NOT_SUPPORTED, so an entity or listener that names it is refused
// instead of reaching a half-made transport.
#include "snmp/engine_records.h"

namespace snmp::detail {
namespace {

// Startup reports "not ready" (0) so that nothing believes the transport exists;
// Cleanup has nothing to release.
smiUINT32 notReady()
{
    return SNMPAPI_FAILURE;
}
smiUINT32 nothingToRelease()
{
    return SNMPAPI_SUCCESS;
}
smiUINT32 openUnsupported(SessionRecord&)
{
    return SNMPAPI_TL_NOT_SUPPORTED;
}
smiUINT32 sendUnsupported(SessionRecord&, const EntityRecord&, const smiOCTETS&)
{
    return SNMPAPI_TL_NOT_SUPPORTED;
}
smiUINT32 receiveUnsupported(SessionRecord&, EntityRecord&, EntityRecord&, smiOCTETS&)
{
    return SNMPAPI_TL_NOT_SUPPORTED;
}
smiUINT32 listenUnsupported(SessionRecord&, smiUINT32)
{
    return SNMPAPI_TL_NOT_SUPPORTED;
}
smiUINT32 strToAddrUnsupported(const char*, EntityRecord&)
{
    return SNMPAPI_TL_NOT_SUPPORTED;
}
smiUINT32 addrToStrUnsupported(const EntityRecord&, smiUINT32, char*)
{
    return SNMPAPI_TL_NOT_SUPPORTED;
}
smiUINT32 transactUnsupported(SessionRecord&, const EntityRecord&, smiUINT32, smiBYTE*)
{
    return SNMPAPI_TL_NOT_SUPPORTED;
}

constexpr TransportOps kIpx{
    notReady,           nothingToRelease,  openUnsupported,      openUnsupported,      sendUnsupported,
    receiveUnsupported, listenUnsupported, strToAddrUnsupported, addrToStrUnsupported, transactUnsupported,
};

}  // namespace

const TransportOps& ipxTransport()
{
    return kIpx;
}

}  // namespace snmp::detail
