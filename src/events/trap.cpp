#include "events/trap.h"

#include <QLocale>

#include <array>
#include <cstring>
#include <optional>

#include "base/date_time_forms.h"
#include "base/reused_text.h"
#include "base/string_table.h"
#include "definitions/display_template.h"
#include "definitions/trapdef.h"
#include "events/trap_msg.h"
#include "snmp/snmpapi.h"

namespace vexmon {

namespace {

// Bindings 0 and 1 are sysUpTime.0 and snmpTrapOID.0, the last snmpTrapEnterprise.0:
// a trap names a port only when the agent sent at least one binding of its own.
constexpr int kPortIndex = 2;
constexpr int kMinBindingsForPort = 4;
constexpr PortSet kPortBits = 32;

// The texts last made in the current default locale. Traps come in bursts and a
// log is read in time order, so most events repeat the date and many the second
// of the one before; formatting through the locale costs more than the rest of
// building an event. Worked out again when the default locale changes.
class DateTimeTexts {
public:
    static DateTimeTexts& current()
    {
        thread_local DateTimeTexts texts;
        const QLocale locale;
        if (!texts.m_valid || !(texts.m_locale == locale)) texts.reset(locale);
        return texts;
    }

    QString text(const QDate& date, const QTime& ofDay)
    {
        const int second = ofDay.msecsSinceStartOfDay() / 1000;
        if (date == m_date && second == m_second) return m_text;
        if (date != m_date) {
            m_date = date;
            m_dateText = m_locale.toString(date, m_dateFormat);
        }
        m_second = second;
        m_text = second == 0 ? m_dateText + QLatin1String(kMidnightText)
                             : m_dateText + u' ' + m_locale.toString(ofDay, m_timeFormat);
        return m_text;
    }

private:
    void reset(const QLocale& locale)
    {
        m_valid = true;
        m_locale = locale;
        m_dateFormat = eventListDateFormat(locale);
        m_timeFormat = eventListTimeFormat(locale);
        m_date = QDate();
        m_second = -1;
    }

    bool m_valid = false;
    QLocale m_locale;
    QString m_dateFormat;
    QString m_timeFormat;
    QDate m_date;
    QString m_dateText;
    int m_second = -1;
    QString m_text;
};

// The severity's text from the string table, whose texts never change: events
// mostly repeat the severity of the one before, so the last text is kept.
QString severityTextOf(qint32 severity)
{
    thread_local std::optional<qint32> last;
    thread_local QString text;
    if (last != severity) {
        text = loadString(severity);
        last = severity;
    }
    return text;
}

PortSet portSetOf(const CTrapMsg& msg)
{
    if (msg.bindingCount() < kMinBindingsForPort) return kPortSetNoPort;
    qint32 port = 0;
    if (msg.integer(kPortIndex, port) != 0) return 0;
    // Port p is bit p - 1; counted in unsigned arithmetic so that 0 names bit 31.
    return PortSet{1} << ((static_cast<PortSet>(port) - 1) % kPortBits);
}

constexpr qsizetype kCacheLine = 64;

void prefetchBytes(const char* bytes, qsizetype size)
{
    for (qsizetype offset = 0; offset < size; offset += kCacheLine) __builtin_prefetch(bytes + offset);
}

}  // namespace

void prefetchEvent(const CTrap& event)
{
    prefetchBytes(reinterpret_cast<const char*>(&event), sizeof(CTrap));
}

void prefetchEventTexts(const CTrap& event)
{
    for (const QString* text : {&event.dateTime, &event.device, &event.description, &event.address}) {
        __builtin_prefetch(text->constData());
    }
    // The log copies the whole message, some three lines.
    prefetchBytes(event.rawMessage.constData(), event.rawMessage.size());
}

QString CTrap::dateTimeText(const QDateTime& time)
{
    if (!time.isValid()) return {};
    // Date and time are formatted apart: the date-time as a whole goes through a
    // time-zone conversion each time. Exactly midnight shows the fixed time text
    // " 12:00:00 AM" whatever the locale.
    return DateTimeTexts::current().text(time.date(), time.time());
}

void CTrap::setTime(const QDateTime& time)
{
    timeStamp = time;
    milliseconds = time.time().msec();
    formatDateTime();
}

void CTrap::formatDateTime()
{
    dateTime = dateTimeText(timeStamp);
}

int CTrap::fill(const CTrapMsg& msg, const QDateTime& time, const QString& deviceName, const QByteArray* rawOctets,
                EventDetail detail)
{
    definition = nullptr;
    note = 0;
    emptyKeepingRoom(description);
    severity = 0;
    severityText.clear();
    portSet = 0;
    if (rawOctets != nullptr) {
        rawMessage = *rawOctets;
    } else {
        std::array<smiBYTE, SNMP_MAX_MESSAGE> buffer;
        smiUINT32 length = 0;
        if (SnmpGetRecvBuffer(buffer.data(), &length) == SNMPAPI_FAILURE) length = 0;
        // Resized and copied into: append goes through QByteArray's general insert.
        emptyKeepingRoom(rawMessage);
        rawMessage.resize(static_cast<qsizetype>(length));
        std::memcpy(rawMessage.data(), buffer.data(), length);
    }

    if (const int result = msg.findDefinition(definition); result != 0) return result;
    if (definition == nullptr) return kNoDefinition;

    device = deviceName;
    severity = definition->severity;
    if (detail == EventDetail::Shown) {
        setTime(time);
        fillDisplayTemplate(definition->display, msg, msg.enumerations(), description);
        severityText = severityTextOf(severity);
    } else {
        timeStamp = time;
        milliseconds = time.time().msec();
        dateTime.clear();
    }
    address = msg.sourceAddress();
    relayAddress = msg.relayAddress();
    community = msg.community();
    portSet = portSetOf(msg);
    return 0;
}

void CTrap::makeNote(int kind, const QDateTime& time)
{
    static constexpr std::array kNoteTexts{kStrNoteStartLogging, kStrNoteStopLogging, kStrNoteLogRolled};
    definition = nullptr;
    note = 1;
    setTime(time);
    device = loadString(kStrAppTitle);
    description = kind >= 0 && kind < static_cast<int>(kNoteTexts.size())
                      ? loadString(kNoteTexts[static_cast<std::size_t>(kind)])
                      : QString();
    severity = kStrSeverityNote;
    severityText = loadString(kStrSeverityNote);
    community.clear();
    address.clear();
    relayAddress.clear();
    portSet = 0;
    rawMessage.clear();
}

}  // namespace vexmon
