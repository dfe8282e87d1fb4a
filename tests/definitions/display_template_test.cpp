#include <gtest/gtest.h>

#include <QList>

#include "definitions/definition_test_support.h"
#include "definitions/display_template.h"
#include "definitions/trapdef.h"
#include "definitions/trapenum.h"

namespace vexmon {
namespace {

constexpr char kPortStatusOid[] = "1.3.6.1.4.1.32473.6.2.3.0";

// A received trap: sysUpTime.0, snmpTrapOID.0, the agent's bindings, snmpTrapEnterprise.0.
class FakeTrap : public TrapBindingSource {
public:
    explicit FakeTrap(QList<TrapBinding> own, QList<int> unreadable = {}) : m_unreadable(std::move(unreadable))
    {
        m_bindings.append({"1.3.6.1.2.1.1.3.0", "1 days 0 secs", std::nullopt});
        m_bindings.append({"1.3.6.1.6.3.1.1.4.1.0", "1.3.6.1.4.1.32473.0.3", std::nullopt});
        m_bindings.append(own);
        m_bindings.append({"1.3.6.1.6.3.1.1.4.3.0", "1.3.6.1.4.1.32473", std::nullopt});
    }
    int count() const override { return static_cast<int>(m_bindings.size()); }
    bool read(int index, TrapBinding& binding) const override
    {
        if (index < 0 || index >= count() || m_unreadable.contains(index)) return false;
        binding = m_bindings.at(index);
        return true;
    }

private:
    QList<TrapBinding> m_bindings;
    QList<int> m_unreadable;
};

TrapBinding integer(const char* oid, qint32 value)
{
    return {QString::fromLatin1(oid), QString::number(value), value};
}
TrapBinding text(const QString& value)
{
    return {QStringLiteral("1.3.6.1.4.1.32473.6.2.2.0"), value, std::nullopt};
}

class DisplayTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto status = std::make_unique<CTrapEnum>();
        status->oid = kPortStatusOid;
        status->labels = {"Online", "Offline"};
        status->values = {1, 2};
        m_enums.append(std::move(status));
    }
    CTrapEnumArray m_enums;
};

TEST_F(DisplayTemplateTest, Placeholders)
{
    QList<TrapBinding> eleven;
    for (int i = 1; i <= 11; ++i) eleven.append(text(QStringLiteral("b%1").arg(i)));

    struct Case {
        const char* label;
        const char* displayTemplate;
        QList<TrapBinding> own;
        const char* expected;
        QList<int> unreadable = {};
    };
    const Case cases[] = {
        {"one binding, %2 past it",
         "Toner low on %1 (%2)",
         {integer("1.3.6.1.4.1.32473.6.2.1.0", 3)},
         "Toner low on 3 (?)"},
        {"%10 is the tenth binding", "%10|%1|%11", eleven, "b10|b1|b11"},
        {"%10 with fewer bindings", "%10", {text("b1")}, "?"},
        {"%0 is the trap OID", "trap %0", {}, "trap 1.3.6.1.4.1.32473.0.3"},
        {"a % without digits stays", "100% % 1 %x %", {text("b1")}, "100% % 1 %x %"},
        {"%% then a placeholder", "%%1", {text("b1")}, "%b1"},
        {"label from the enumeration", "Port is %1", {integer(kPortStatusOid, 2)}, "Port is Offline"},
        {"value without a label", "Port is %1", {integer(kPortStatusOid, 7)}, "Port is 7"},
        {"label of another OID not used", "%1", {integer("1.3.6.1.4.1.32473.6.2.3.1", 2)}, "2"},
        {"a text binding is never labelled", "%1", {{kPortStatusOid, "2", std::nullopt}}, "2"},
        {"inserted % is not expanded", "%1 and %2", {text("%2"), text("x")}, "%2 and x"},
        {"unreadable binding", "%1/%2", {text("a"), text("b")}, "?/b", {2}},
        {"huge number", "%99999999999999999999999 end", {text("a")}, "? end"},
        {"a leading zero: %0 is replaced, the 1 stays", "%01", {text("a")}, "a1"},
        {"leading zeros: one character per digit of n", "%001|%0010", eleven, "b101|b1010"},
        {"%00 is %0 then 0", "%00", {}, "1.3.6.1.4.1.32473.0.30"},
        {"non-ASCII digit is no placeholder", "%\u0663", {text("a")}, "%\u0663"},
        {"empty template", "", {text("a")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const FakeTrap trap(c.own, c.unreadable);
        EXPECT_EQ(fillDisplayTemplate(QString::fromUtf8(c.displayTemplate), trap, m_enums),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(DisplayTemplateTest, NoBindingsAtAll)
{
    class Empty : public TrapBindingSource {
    public:
        int count() const override { return 0; }
        bool read(int, TrapBinding&) const override { return false; }
    };
    EXPECT_EQ(fillDisplayTemplate("%0 %1", Empty(), m_enums), "? ?");
}

using SampleTemplateTest = test::DefinitionFileTest;

// The shipped Printer MIB alert, filled from a trap of device 1, alert 1.
TEST_F(SampleTemplateTest, PrinterAlertUsesTheSampleLabels)
{
    CTrapDefArray defs;
    CTrapEnumArray enums;
    ASSERT_TRUE(defs.load(QStringLiteral(VEXMON_SOURCE_DATA_DIR "/trapdef.ini"), enums));
    const CTrapDef* alert = defs.findByTrapOid("1.3.6.1.2.1.43.18.2.0.1");
    ASSERT_NE(alert, nullptr);
    const FakeTrap trap({
        integer("1.3.6.1.2.1.43.18.1.1.1.1.1", 1),
        integer("1.3.6.1.2.1.43.18.1.1.2.1.1", 3),
        integer("1.3.6.1.2.1.43.18.1.1.4.1.1", 8),
        integer("1.3.6.1.2.1.43.18.1.1.5.1.1", 2),
        integer("1.3.6.1.2.1.43.18.1.1.6.1.1", 0),
        integer("1.3.6.1.2.1.43.18.1.1.7.1.1", 808),
    });
    EXPECT_EQ(fillDisplayTemplate(alert->display, trap, enums),
              "Printer alert 1: inputMediaSupplyEmpty (critical), group input entry 2, location 0");

    const CTrapDef* offline = defs.findByTrapOid("1.3.6.1.4.1.32473.0.3");
    ASSERT_NE(offline, nullptr);
    const FakeTrap portTrap({integer("1.3.6.1.4.1.32473.6.2.1.0", 2), text("LPT2"), integer(kPortStatusOid, 2)});
    EXPECT_EQ(fillDisplayTemplate(offline->display, portTrap, enums), "Printer on port 2 (LPT2) is Offline");
}

}  // namespace
}  // namespace vexmon
