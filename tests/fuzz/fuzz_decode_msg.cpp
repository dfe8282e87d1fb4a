// Feeds arbitrary datagrams to the message decoder, then reads back everything a
// successful decode produced, as the trap receiver would. Each input runs in its own
// session, and closing the session must release every handle and leaf it made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "snmp/snmpapi.h"

namespace {

void readBack(HSNMP_PDU pdu)
{
    HSNMP_VBL vbl = 0;
    smiINT type = 0;
    if (!SnmpGetPduData(pdu, &type, nullptr, nullptr, nullptr, &vbl)) return;
    const smiUINT32 count = SnmpCountVbl(vbl);
    for (smiUINT32 i = 1; i <= count; ++i) {
        smiOID name{};
        smiVALUE value{};
        if (!SnmpGetVb(vbl, i, &name, &value)) continue;
        char text[SNMP_MAX_MESSAGE * 4];
        SnmpOidToStr(&name, sizeof text, text);
        SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
        // SnmpFreeDescriptor frees only what the syntax holds; the descriptor's type picks the overload.
        if (snmp::valueHolds(value.syntax) == snmp::ValueHolds::Oid) {
            SnmpFreeDescriptor(value.syntax, &value.value.oid);
        } else {
            SnmpFreeDescriptor(value.syntax, &value.value.string);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) != SNMPAPI_FAILURE;
    if (!started) std::abort();

    const HSNMP_SESSION session = SnmpOpen(nullptr, 0xA01);
    if (session == SNMPAPI_FAILURE) std::abort();  // a handle leaked by an earlier input

    smiOCTETS message{static_cast<smiUINT32>(size), const_cast<smiBYTE*>(data)};
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
    if (SnmpDecodeMsg(session, nullptr, nullptr, &context, &pdu, &message) != SNMPAPI_FAILURE) {
        smiOCTETS community{};
        if (SnmpContextToStr(context, &community)) SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);
        readBack(pdu);
    }
    if (!SnmpClose(session)) std::abort();
    return 0;
}
