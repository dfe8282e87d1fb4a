#include "events/snmp_msg.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "base/reused_text.h"

namespace vexmon {

namespace {

using snmp::SnmpVarBind;

constexpr int kGroupSize = 3;
constexpr smiTIMETICKS kTicksPerSecond = 100;
constexpr smiTIMETICKS kSecondsPerDay = 86400;
constexpr smiTIMETICKS kSecondsPerHour = 3600;
constexpr smiTIMETICKS kSecondsPerMinute = 60;
constexpr smiTIMETICKS kHoursPerDay = 24;
constexpr smiTIMETICKS kMinutesPerHour = 60;
constexpr smiUINT32 kIpAddressOctets = 4;

QString fromLatin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Writes the decimal digits of a number at out; returns the end. Ten digits at most.
char* appendDecimal(char* out, smiUINT32 number)
{
    char digits[10] = {};
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

// Latin-1 text into a string, in the string's own room when nothing else shares
// it: an event's bindings are read one after another into the same strings.
void assignLatin1(QString& out, QLatin1StringView text)
{
    emptyKeepingRoom(out);
    out.append(text);
}

// As groupThousands(QString::number(number)), without the texts in between.
void setGroupedDecimal(qint64 number, QString& out)
{
    const bool negative = number < 0;
    // The magnitude of any 32-bit value fits in 32 bits unsigned.
    const auto magnitude = static_cast<smiUINT32>(negative ? -number : number);
    std::array<char, 16> digits{};
    char* const digitsEnd = appendDecimal(digits.data(), magnitude);
    const qsizetype count = digitsEnd - digits.data();
    std::array<char, 24> text;
    char* end = text.data();
    if (negative) *end++ = '-';
    for (qsizetype i = 0; i < count; ++i) {
        if (i != 0 && (count - i) % kGroupSize == 0) *end++ = ',';
        *end++ = digits[static_cast<std::size_t>(i)];
    }
    assignLatin1(out, QLatin1StringView(text.data(), end - text.data()));
}

// Dotted decimal, written here rather than through the engine's text conversion:
// a description needs several of these per event and the engine's form goes
// through a 1408-character buffer and a std::string each time.
QString formatDotted(const smiOID& oid)
{
    // Ten digits and a dot per arc; typical names fit without touching the heap.
    constexpr qsizetype kArcRoom = 11;
    QVarLengthArray<char, 32 * kArcRoom> room(static_cast<qsizetype>(oid.len) * kArcRoom);
    char* out = room.data();
    for (smiUINT32 i = 0; i < oid.len; ++i) {
        if (i != 0) *out++ = '.';
        out = appendDecimal(out, oid.ptr[i]);
    }
    return QString::fromLatin1(room.data(), out - room.data());
}

// The texts of the OIDs last formatted. Every event formats its trap OID and the
// name of a labelled binding, and a sender repeats its traps, so the same few OIDs
// come back again and again; comparing their arcs costs far less than a new text.
class RecentOidTexts {
public:
    QString text(const smiOID& oid)
    {
        if (oid.len > kMaxArcs) return formatDotted(oid);
        const auto same = [&oid](const Entry& entry) {
            return entry.length == oid.len &&
                   (oid.len == 0 || std::memcmp(entry.arcs.data(), oid.ptr, oid.len * sizeof(smiUINT32)) == 0);
        };
        for (const Entry& entry : m_entries) {
            if (entry.valid && same(entry)) return entry.text;
        }
        Entry& replaced = m_entries[m_next];
        m_next = (m_next + 1) % m_entries.size();
        replaced.valid = true;
        replaced.length = oid.len;
        if (oid.len != 0) std::memcpy(replaced.arcs.data(), oid.ptr, oid.len * sizeof(smiUINT32));
        replaced.text = formatDotted(oid);
        return replaced.text;
    }

private:
    static constexpr smiUINT32 kMaxArcs = 32;
    struct Entry {
        bool valid = false;
        smiUINT32 length = 0;
        std::array<smiUINT32, kMaxArcs> arcs{};
        QString text;
    };
    std::array<Entry, 4> m_entries;
    std::size_t m_next = 0;
};

QString dottedText(const smiOID& oid)
{
    thread_local RecentOidTexts recent;
    return recent.text(oid);
}

// "a.b.c.d"; empty unless the value is exactly four octets (a longer one does not
// fit the getter's room, a shorter one is no IPv4 address).
QString ipAddressText(const SnmpVarBind& binding)
{
    std::array<smiBYTE, kIpAddressOctets> room{};
    smiOCTETS octets{kIpAddressOctets, room.data()};
    if (binding.getIpAddress(octets) != snmp::kSnmpOk || octets.len != kIpAddressOctets) return {};
    std::array<char, 16> text;
    char* out = text.data();
    for (std::size_t i = 0; i < room.size(); ++i) {
        if (i != 0) *out++ = '.';
        out = appendDecimal(out, room[i]);
    }
    return QString::fromLatin1(text.data(), out - text.data());
}

}  // namespace

QString groupThousands(const QString& number)
{
    const qsizetype sign = number.startsWith(u'-') ? 1 : 0;
    const qsizetype digits = number.size() - sign;
    if (digits <= kGroupSize) return number;
    QString grouped;
    grouped.reserve(number.size() + digits / kGroupSize);
    grouped.append(number.left(sign));
    for (qsizetype i = 0; i < digits; ++i) {
        if (i != 0 && (digits - i) % kGroupSize == 0) grouped.append(u',');
        grouped.append(number.at(sign + i));
    }
    return grouped;
}

QString uptimeText(smiTIMETICKS ticks)
{
    const smiTIMETICKS seconds = ticks / kTicksPerSecond;
    const smiTIMETICKS days = seconds / kSecondsPerDay;
    const smiTIMETICKS hours = (seconds / kSecondsPerHour) % kHoursPerDay;
    const smiTIMETICKS minutes = (seconds / kSecondsPerMinute) % kMinutesPerHour;
    // Built in one buffer: every trap carries an uptime, and a text per part would
    // cost an allocation each.
    std::array<char, 64> room;
    char* out = room.data();
    const auto part = [&out](smiTIMETICKS number, std::string_view unit) {
        out = appendDecimal(out, number);
        out = std::copy(unit.begin(), unit.end(), out);
    };
    if (days != 0) part(days, " days ");
    if (hours != 0) part(hours, " hours ");
    if (minutes != 0) part(minutes, " mins ");
    part(seconds % kSecondsPerMinute, " secs");
    return QString::fromLatin1(room.data(), out - room.data());
}

void setValueText(const SnmpVarBind& binding, QString& text)
{
    const smiVALUE& value = binding.value();
    switch (value.syntax) {
    case SNMP_SYNTAX_INT: setGroupedDecimal(value.value.sNumber, text); return;
    case SNMP_SYNTAX_OCTETS: {
        // Reused so that the text costs no allocation of its own on the way.
        thread_local std::string octets;
        const bool read = binding.getOctetsText(octets) == snmp::kSnmpOk;
        assignLatin1(text, read ? QLatin1StringView(octets.data(), static_cast<qsizetype>(octets.size()))
                                : QLatin1StringView());
        return;
    }
    case SNMP_SYNTAX_OID: text = dottedText(value.value.oid); return;
    case SNMP_SYNTAX_IPADDR: text = ipAddressText(binding); return;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_UINT32: setGroupedDecimal(value.value.uNumber, text); return;
    case SNMP_SYNTAX_TIMETICKS: text = uptimeText(value.value.uNumber); return;
    default:
        // NULL, BIT STRING, Opaque, NsapAddress, Counter64 and the exception values.
        assignLatin1(text, QLatin1StringView());
        return;
    }
}

QString valueText(const SnmpVarBind& binding)
{
    QString text;
    setValueText(binding, text);
    return text;
}

bool CSnmpMsg::setName(int index, const QString& oid, const QString& suffix)
{
    if (index < 0) return false;
    if (index >= size()) m_bindings.resize(static_cast<std::size_t>(index) + 1);
    const QByteArray text = (suffix.isEmpty() ? oid : oid + u'.' + suffix).toLatin1();
    return binding(index).setName(text.constData());
}

bool CSnmpMsg::setName(int index, const QString& oid, int suffix)
{
    return setName(index, oid, QString::number(suffix));
}

const SnmpVarBind* CSnmpMsg::find(int index) const
{
    return index >= 0 && index < size() ? &m_bindings[static_cast<std::size_t>(index)] : nullptr;
}

smiUINT32 CSnmpMsg::syntax(int index) const
{
    const SnmpVarBind* found = find(index);
    return found != nullptr ? found->syntax() : 0;
}

int CSnmpMsg::integer(int index, qint32& number) const
{
    const SnmpVarBind* found = find(index);
    if (found == nullptr) return snmp::kSnmpInvalidParameter;
    smiINT value = 0;
    const int result = found->getInteger(value);
    if (result == snmp::kSnmpOk) number = value;
    return result;
}

int CSnmpMsg::unsignedNumber(int index, quint32& number) const
{
    const SnmpVarBind* found = find(index);
    if (found == nullptr) return snmp::kSnmpInvalidParameter;
    smiUINT32 value = 0;
    const int result = found->getUnsigned(value);
    if (result == snmp::kSnmpOk) number = value;
    return result;
}

int CSnmpMsg::oid(int index, smiOID& value) const
{
    const SnmpVarBind* found = find(index);
    if (found == nullptr) return snmp::kSnmpInvalidParameter;
    // Read in place: the binding's value points at its own OID, a copy would cost
    // an allocation for every event's trap OID.
    if (found->syntax() != SNMP_SYNTAX_OID) return snmp::kSnmpSyntaxMismatch;
    const smiOID& oid = found->value().value.oid;
    if (oid.len == 0) return snmp::kSnmpValueInvalid;
    value = oid;
    return snmp::kSnmpOk;
}

int CSnmpMsg::oidText(int index, QString& text) const
{
    smiOID value{};
    if (const int result = oid(index, value); result != snmp::kSnmpOk) return result;
    text = dottedText(value);
    return snmp::kSnmpOk;
}

int CSnmpMsg::nameText(int index, QString& text) const
{
    const SnmpVarBind* found = find(index);
    if (found == nullptr) return snmp::kSnmpInvalidParameter;
    text = dottedText(found->name().get());
    return snmp::kSnmpOk;
}

int CSnmpMsg::octetText(int index, QString& text) const
{
    const SnmpVarBind* found = find(index);
    if (found == nullptr) return snmp::kSnmpInvalidParameter;
    std::string octets;
    const int result = found->getOctetsText(octets);
    if (result == snmp::kSnmpOk) text = fromLatin1(octets);
    return result;
}

int CSnmpMsg::octets(int index, smiOCTETS& buffer) const
{
    const SnmpVarBind* found = find(index);
    const int result = found != nullptr ? found->getOctets(buffer) : snmp::kSnmpInvalidParameter;
    if (result != snmp::kSnmpOk) buffer.len = 0;
    return result;
}

int CSnmpMsg::ipAddressOctets(int index, smiOCTETS& buffer) const
{
    const SnmpVarBind* found = find(index);
    const int result = found != nullptr ? found->getIpAddress(buffer) : snmp::kSnmpInvalidParameter;
    if (result != snmp::kSnmpOk) buffer.len = 0;
    return result;
}

int CSnmpMsg::valueText(int index, QString& text) const
{
    const SnmpVarBind* found = find(index);
    if (found == nullptr) return snmp::kSnmpInvalidParameter;
    setValueText(*found, text);
    return snmp::kSnmpOk;
}

bool CSnmpMsg::read(int index, TrapBinding& binding) const
{
    if (index >= count()) return false;
    const SnmpVarBind* found = find(index);
    if (found == nullptr) return false;
    setValueText(*found, binding.text);
    smiINT number = 0;
    binding.integer.reset();
    binding.oid.clear();
    // The name is only wanted for a label lookup.
    if (found->getInteger(number) == snmp::kSnmpOk) {
        binding.integer = number;
        binding.oid = dottedText(found->name().get());
    }
    return true;
}

}  // namespace vexmon
