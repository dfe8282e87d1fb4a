// Shared by the report tests: definitions whose traps carry a port, a byte
// counter and a signed change, traps built to order, and logs written from them.
#pragma once

#include <gtest/gtest.h>

#include <QLocale>

#include <memory>
#include <optional>
#include <vector>

#include "eventlog/log_test_support.h"
#include "reports/trap_report.h"

namespace vexmon::test {

inline constexpr char kReportTrapDef[] = R"ini([Paper Out]
category = Printer
trapoid = 1.3.6.1.4.1.32473.0.12
display = Port %1
field.1 = port
field.2 = bytes
field.3 = delta

[Link Down]
category = Network
trapoid = 1.3.6.1.6.3.1.1.5.3
display = Interface %1 down
field.1 = port
)ini";

// The value of one binding of a trap; absent bindings are left out.
using Value = std::optional<ber::Bytes>;

// Each value gets an OID whose last arc is its position in the list plus one. An absent value
// leaves a gap and does not move the later ones up: a port, nullopt and a delta are bound under
// arcs 1 and 3.
inline QByteArray trapMessage(std::int64_t generic, std::int64_t specific, const std::vector<Value>& values)
{
    std::vector<ber::Bytes> list;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto arc = static_cast<smiUINT32>(i + 1);
        if (values[i]) list.push_back(ber::binding({1, 3, 6, 1, 4, 1, 32473, 1, arc}, *values[i]));
    }
    const ber::Bytes bytes = ber::message(ber::v1TrapPdu(generic, specific, ber::bindings(list)));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Generic 6 means enterprise-specific, so the specific number 12 selects the definition whose
// trapoid ends in 0.12.
inline QByteArray paperOut(std::int64_t port, Value bytes, Value delta)
{
    return trapMessage(6, 12, {ber::integer(port), std::move(bytes), std::move(delta)});
}

// The generic linkDown trap, number 2, has the standard OID that ends in 5.3, one higher than its
// number.
inline QByteArray linkDown(std::int64_t port)
{
    return trapMessage(2, 0, {ber::integer(port)});
}

inline ber::Bytes counter(std::int64_t value)
{
    return ber::integer(value, SNMP_SYNTAX_CNTR32);
}

inline QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 5, day), QTime(hour, minute, second));
}

// One logged item: an event, or a note when the message is empty.
struct Logged {
    QDateTime time;
    QString device;
    QByteArray message;
};

class ReportTestBase : public LogTestBase {
protected:
    void SetUp() override
    {
        LogTestBase::SetUp();
        // The expected report texts hold dates such as 5/6/24 1:00:00 PM, so the default locale is
        // fixed whatever the machine uses.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString trapDef = path(QStringLiteral("report-trapdef.ini"));
        writeFile(trapDef, kReportTrapDef);
        ASSERT_TRUE(m_config.TrapDefs.load(trapDef, m_config.TrapEnums));
        m_decoder = std::make_unique<CTrapMsg>(m_config);
    }
    void TearDown() override
    {
        m_decoder.reset();
        // The default locale is process-wide and would otherwise reach tests that run later.
        QLocale::setDefault(QLocale::c());
        LogTestBase::TearDown();
    }

    // Returns the index of the new definition, which the engine's run methods take to select the
    // report. The name is built before the append, so its number equals that index.
    int addReport(const QString& key, const QStringList& columns, const QStringList& events = {})
    {
        auto definition = std::make_unique<CReportDef>();
        definition->name = QStringLiteral("Report %1").arg(m_config.ReportDefs.size());
        definition->key = key;
        definition->columns = columns;
        definition->events = events;
        m_config.ReportDefs.append(std::move(definition));
        return m_config.ReportDefs.size() - 1;
    }

    // Failures are recorded with EXPECT because ASSERT cannot be used in a function that returns a
    // value; the path comes back even then.
    QString writeLog(const QString& name, const std::vector<Logged>& items)
    {
        const QString file = path(name);
        CTrapLog log;
        EXPECT_EQ(log.Create(file), 0);
        for (const Logged& item : items) {
            // For a note only the time is used; the device is ignored.
            if (item.message.isEmpty()) {
                EXPECT_EQ(log.WriteNote(LogRecordType::StartLogging, item.time), 0);
            } else {
                EXPECT_EQ(log.WriteEvent(event(item.time, item.device, QStringLiteral("192.0.2.7"), item.message)), 0);
            }
        }
        EXPECT_EQ(log.Close(), 0);
        return file;
    }

    // No progress callback is attached, so a test that wants to cancel builds its own
    // ReportDecoder.
    ReportDecoder decoder() { return ReportDecoder{*m_decoder, m_session, nullptr}; }

    std::unique_ptr<CTrapMsg> m_decoder;
};

}  // namespace vexmon::test
