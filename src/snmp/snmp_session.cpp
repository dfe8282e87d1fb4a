/*
 * Runs synchronous SNMP requests and reads incoming notifications through an engine addressed by
 * handles. A request passes from bindings to a VBL, a PDU and a send, then waits in the target's
 * window until the session message arrives, and the answer is copied back into the same bindings
 * by position. Notifications share the receive and copy steps but have no wait of their own. The
 * session must be opened first, and it keeps only a pointer to its target, whose address,
 * communities and window are read again for each request.
 */
#include "snmp/snmp_session.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "snmp/window_messages.h"

namespace snmp {
namespace {

constexpr smiUINT32 kUntranslatedV1 = 1;
// Time-outs are held in units of 10 ms while the window's pump takes milliseconds, so the default
// of 200 becomes a wait of 2000 ms.
constexpr int kMillisecondsPerTimeoutUnit = 10;
// Room for the sender's address text, IPv6 included (INET6_ADDRSTRLEN).
constexpr smiUINT32 kSenderTextRoom = 46;

// Copies what fits of text into a zero-terminated field of N characters.
template <std::size_t N>
void copyField(char (&field)[N], std::string_view text)
{
    // One character stays reserved for the terminator: a 40-character community in a 32-character
    // field keeps its first 31.
    const std::size_t kept = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), kept);
    field[kept] = '\0';
}

// The scan stops at N, so a field the caller filled to the brim without a terminator is not read
// past its end. The view points into the field itself and is valid only while that field lives.
template <std::size_t N>
std::string_view fieldText(const char (&field)[N])
{
    return std::string_view(field, ::strnlen(field, N));
}

// Picks the setter by the received tag and reuses the binding. The tag is written last because
// several syntaxes share one setter: Counter32, Gauge32 and TimeTicks all go through setUnsigned,
// which is not told them apart.
void assignReceivedValue(SnmpVarBind& binding, const smiVALUE& value)
{
    switch (value.syntax) {
    case SNMP_SYNTAX_INT: binding.setInteger(value.value.sNumber); break;
    // For 12 bits, 12 / 8 gives 1 and the remaining 4 bits add another, so 2 octets are kept.
    case SNMP_SYNTAX_BITS:
        // A BIT STRING's length counts bits; the binding keeps the octets that hold them.
        binding.setOctets(value.value.string.ptr, bitStringOctets(value.value.string.len));
        break;
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR: binding.setOctets(value.value.string.ptr, value.value.string.len); break;
    case SNMP_SYNTAX_OID: binding.setOid(value.value.oid); break;
    case SNMP_SYNTAX_IPADDR: binding.setIpAddress(value.value.string.ptr, value.value.string.len); break;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: binding.setUnsigned(value.value.uNumber); break;
    case SNMP_SYNTAX_CNTR64: binding.setCounter64(value.value.hNumber.hipart, value.value.hNumber.lopart); break;
    // Takes NULL, the noSuchObject, noSuchInstance and endOfMibView markers, and unknown tags.
    // They carry no value here, but the tag set below still tells them apart.
    default: binding.setNull(); break;
    }
    binding.setSyntax(value.syntax);
}

// The sender's address text (empty when the engine cannot write it) and community
// of the message the session received in place.
void describeSender(HSNMP_SESSION session, const SnmpReceivedMessage& message, SnmpNotificationSource& from)
{
    std::array<char, kSenderTextRoom> address{};
    if (SnmpReceivedSenderToStr(session, kSenderTextRoom, address.data()) == SNMPAPI_FAILURE) {
        from.address.clear();
    } else {
        from.address.assign(address.data());
    }
    // The community is counted, not zero-terminated, so its length goes along with the pointer.
    from.community.assign(reinterpret_cast<const char*>(message.community.ptr), message.community.len);
}

// kSnmpOk for an error status of 0; otherwise the status and index are handed to
// the caller and the status's result is returned.
int statusResult(const SnmpReceivedMessage& message, int& status, int& index)
{
    // On success status and index are not written, so callers must initialise them if they read
    // them afterwards.
    if (message.errorStatus == 0) return kSnmpOk;
    status = message.errorStatus;
    index = message.errorIndex;
    return errorStatusResult(message.errorStatus);
}

// Copies bindings from a list read one entry at a time by peek (an engine call
// with the 1-based index, the name and the value).
template <typename Peek>
int copyBindingsFrom(Peek peek, std::span<SnmpVarBind> bindings)
{
    // The engine counts entries from 1 and the span from 0. If entry 3 cannot be read, bindings 0
    // and 1 already hold new contents and the rest are unchanged.
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const smiOID* name = nullptr;
        const smiVALUE* value = nullptr;
        if (peek(static_cast<smiUINT32>(i + 1), &name, &value) == SNMPAPI_FAILURE) return kSnmpGetVbError;
        // A sender repeats its traps, so a binding often keeps the name it had;
        // renaming would copy the name again for nothing.
        if (!bindings[i].name().equals(*name)) bindings[i].setName(SnmpOid(*name));
        assignReceivedValue(bindings[i], *value);
    }
    return kSnmpOk;
}

}  // namespace

void SnmpTarget::setAddress(std::string_view text)
{
    copyField(address, text);
}

void SnmpTarget::setCommunities(std::string_view read, std::string_view write)
{
    copyField(readCommunity, read);
    copyField(writeCommunity, write);
}

// The list is built in a local holder and taken over only when complete. If an entry fails, the
// partial list is released and this holder keeps handle 0, which callers test for.
SnmpVblRef::SnmpVblRef(HSNMP_SESSION session, std::span<const SnmpVarBind> bindings)
{
    if (bindings.empty()) return;
    EngineHandle made(SnmpCreateVbl(session, &bindings.front().name().get(), &bindings.front().value()));
    if (!made.made()) return;
    for (const SnmpVarBind& binding : bindings.subspan(1)) {
        // Index 0 appends, as in WinSNMP, so the list keeps the order of the span. The answer is
        // matched to the bindings by that position.
        if (SnmpSetVb(made.get(), 0, &binding.name().get(), &binding.value()) == SNMPAPI_FAILURE) return;
    }
    EngineHandle::operator=(std::move(made));
}

// Status 2 becomes 3157, for example, while 16 comes back as 16, so callers can also meet results
// outside the kSnmp codes.
int errorStatusResult(int errorStatus)
{
    switch (errorStatus) {
    case 1: return kSnmpTooBig;
    case 2: return kSnmpNoSuchName;
    case 3: return kSnmpBadValue;
    case 4: return kSnmpReadOnly;
    case 5: return kSnmpGenErr;
    default: return errorStatus;
    }
}

// Serves handles and plain statuses alike, since both use 0 for failure. The engine's code is
// fetched right after the failing step, before another call can replace it.
bool SnmpSession::engineOk(SNMPAPI_STATUS result)
{
    m_lastResult = result == SNMPAPI_FAILURE ? SnmpGetLastError(0) : SNMPAPI_SUCCESS;
    return result != SNMPAPI_FAILURE;
}

int SnmpSession::open(SnmpTarget& target)
{
    close();
    m_timeout = kDefaultTimeout;
    m_retries = kDefaultRetries;
    m_target = &target;
    if (target.window == nullptr) return kSnmpObjectError;
    m_session = SnmpOpen(target.window, kSessionMessage);
    if (!engineOk(m_session)) return kSnmpObjectError;
    if (!engineOk(SnmpSetTranslateMode(kUntranslatedV1))) {
        close();
        return kSnmpObjectError;
    }
    // A community the engine refuses does not make open fail. Each request sets its community
    // again and reports kSnmpContextError if there is still no context.
    setCommunity(fieldText(target.readCommunity));
    return kSnmpOk;
}

// The context is released before the session it was made in. The handle is cleared as it is passed
// on, so a second close, or the destructor after a close, does nothing.
void SnmpSession::close()
{
    m_context.reset();
    if (m_session != 0) engineOk(SnmpClose(std::exchange(m_session, 0)));
}

void SnmpSession::setTimeout(int tenMilliseconds)
{
    m_timeout = std::max(tenMilliseconds, 0);
}

void SnmpSession::setRetries(int retries)
{
    // 0 retries still sends once, because the first attempt is not counted as a retry.
    m_retries = std::max(retries, 0);
}

bool SnmpSession::setRetransmitMode(smiUINT32 mode)
{
    return engineOk(SnmpSetRetransmitMode(mode));
}

smiUINT32 SnmpSession::retransmitMode() const
{
    smiUINT32 mode = 0;
    SnmpGetRetransmitMode(&mode);
    return mode;
}

void SnmpSession::setCommunity(std::string_view community)
{
    // The old context goes first, so a failure leaves none and no request can go out under the
    // previous community.
    m_context.reset();
    if (m_session == 0) return;
    const smiOCTETS octets{static_cast<smiUINT32>(community.size()),
                           reinterpret_cast<smiBYTE*>(const_cast<char*>(community.data()))};
    const HSNMP_CONTEXT context = SnmpStrToContext(m_session, &octets);
    if (engineOk(context)) m_context = SnmpContextRef(context);
}

int SnmpSession::get(std::span<SnmpVarBind> bindings, int& errorStatus, int& errorIndex)
{
    return request(SNMP_PDU_GET, bindings, errorStatus, errorIndex);
}

int SnmpSession::getNext(std::span<SnmpVarBind> bindings, int& errorStatus, int& errorIndex)
{
    return request(SNMP_PDU_GETNEXT, bindings, errorStatus, errorIndex);
}

int SnmpSession::set(std::span<SnmpVarBind> bindings, int& errorStatus, int& errorIndex)
{
    return request(SNMP_PDU_SET, bindings, errorStatus, errorIndex);
}

int SnmpSession::request(smiINT pduType, std::span<SnmpVarBind> bindings, int& errorStatus, int& errorIndex)
{
    if (m_target == nullptr) return kSnmpContextError;
    const bool isSet = pduType == SNMP_PDU_SET;
    // Chosen anew for each request, because a Set needs the write community and a following Get
    // the read one. This also replaces a context set earlier through setCommunity.
    setCommunity(fieldText(isSet ? m_target->writeCommunity : m_target->readCommunity));
    if (!m_context.made()) return kSnmpContextError;
    if (bindings.empty() || m_target->address[0] == '\0') return kSnmpInvalidParameter;
    SessionWindow* const window = m_target->window;
    if (window == nullptr) return kSnmpObjectError;

    // The entity, VBL and PDU holders live until the function returns, so the handles stay valid
    // through every resend and are released on each early return.
    const SnmpEntityRef destination(m_session, m_target->address);
    if (!engineOk(destination.get()) || !engineOk(SnmpSetTimeout(destination.get(), m_timeout))) {
        return kSnmpEntityError;
    }
    const SnmpVblRef vbl(m_session, bindings);
    if (!engineOk(vbl.get())) return kSnmpVblError;
    const SnmpPduRef pdu(m_session, pduType, vbl.get());
    if (!engineOk(pdu.get())) return kSnmpPduError;

    // Sent again only when a wait ran out; an answer or a cancel ends the loop.
    std::uint32_t waited = SessionWindow::kWaitTimedOut;
    // With the defaults of 2 retries and 200 units there are up to three sends of the same PDU,
    // each followed by a 2000 ms wait, so about 6 seconds pass before kSnmpTimedOut.
    for (int attempt = 0; attempt <= m_retries && waited == SessionWindow::kWaitTimedOut; ++attempt) {
        if (!engineOk(SnmpSendMsg(m_session, 0, destination.get(), m_context.get(), pdu.get()))) return kSnmpSendError;
        window->SetWaitText(isSet ? kUpdatingServerText : kReadingServerText, true);
        waited = window->pumpMessages(kSessionMessage, m_timeout * kMillisecondsPerTimeoutUnit);
    }
    if (waited == SessionWindow::kWaitTimedOut) return kSnmpTimedOut;
    if (waited == SessionWindow::kWaitCancelled) return kSnmpCancelled;
    // Any other pump result is handed to the caller as its own number; nothing is read from the
    // session then.
    if (waited != kSessionMessage) return static_cast<int>(waited);
    return receiveResponse(bindings, errorStatus, errorIndex);
}

// The caller chooses the result for an empty receive: a request reports kSnmpReceiveError, a
// notification kNothingReceived. A failed acknowledgement still returns kSnmpOk and shows only in
// lastResult.
int SnmpSession::receiveInPlace(int nothingResult, SnmpReceivedMessage& message)
{
    if (!engineOk(SnmpRecvMsgInPlace(m_session, &message))) return nothingResult;
    // A lost answer makes the sender send the inform again: nothing more to do here.
    if (message.type == SNMP_PDU_INFORM) engineOk(SnmpAnswerReceived(m_session));
    return kSnmpOk;
}

bool SnmpSession::setAcceptV2c(bool accept)
{
    return engineOk(SnmpSetAcceptV2c(m_session, accept));
}

int SnmpSession::receiveResponse(std::span<SnmpVarBind> bindings, int& errorStatus, int& errorIndex)
{
    SnmpReceivedMessage received;
    if (const int result = receiveInPlace(kSnmpReceiveError, received); result != kSnmpOk) return result;
    // The first message that arrives is the answer; its request id is not compared.
    if (received.type != SNMP_PDU_RESPONSE) return kSnmpWrongPduType;
    // Tested before the count, so an error answer reports its status whatever number of bindings
    // it carries.
    if (const int result = statusResult(received, errorStatus, errorIndex); result != kSnmpOk) return result;
    // Checked before any binding changes, so a short answer leaves them all as they were.
    if (received.bindingCount != bindings.size()) return kSnmpCountMismatch;
    return copyReceived(bindings);
}

int copyReceivedBindings(HSNMP_VBL vbl, std::span<SnmpVarBind> bindings)
{
    return copyBindingsFrom([vbl](smiUINT32 index, const smiOID** name,
                                  const smiVALUE** value) { return SnmpPeekVb(vbl, index, name, value); },
                            bindings);
}

int SnmpSession::copyReceived(std::span<SnmpVarBind> bindings)
{
    const int result =
        copyBindingsFrom([this](smiUINT32 index, const smiOID** name,
                                const smiVALUE** value) { return SnmpPeekReceivedVb(m_session, index, name, value); },
                         bindings);
    // The peeks do not pass through engineOk, so the engine's code is fetched here.
    if (result != kSnmpOk) m_lastResult = SnmpGetLastError(0);
    return result;
}

int SnmpSession::registerTraps(int state, HSNMP_ENTITY source)
{
    // Only 1 switches listening on; any other state, 2 included, switches it off.
    const smiUINT32 on = state == 1 ? 1 : 0;
    return engineOk(SnmpRegister(m_session, source, 0, 0, nullptr, on)) ? kSnmpOk : kRegisterFailed;
}

int SnmpSession::receiveNotification(std::span<SnmpVarBind> bindings, std::size_t& count, SnmpNotificationSource& from,
                                     int& errorStatus, int& errorIndex)
{
    SnmpReceivedMessage received;
    if (const int result = receiveInPlace(kNothingReceived, received); result != kSnmpOk) return result;
    // Filled in before the checks below, so the caller learns the sender even of a message that is
    // then refused.
    describeSender(m_session, received, from);
    if (const int result = statusResult(received, errorStatus, errorIndex); result != kSnmpOk) return result;
    if (received.type != SNMP_PDU_TRAP && received.type != SNMP_PDU_INFORM) return kSnmpWrongPduType;
    // Fewer bindings than the span holds are accepted: 3 received into a span of 10 set count to 3
    // and leave the other 7 untouched. With too many, neither count nor the bindings change.
    if (received.bindingCount > bindings.size()) return kSnmpTooManyBindings;
    count = received.bindingCount;
    return copyReceived(bindings.first(count));
}

}  // namespace snmp
