// The unknown-trap inbox and the storm guard on the arrival path, with a real
// receiver on loopback UDP: undefined traps land in the inbox, a definition
// saved for one turns the next into an event, and a burst over the storm limit
// from one address yields the summary events while another address passes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <memory>
#include <string>
#include <vector>

#include "monitor/arrival_test_support.h"
#include "monitor/definition_writer.h"

namespace vexmon {
namespace {

namespace peers = snmp::test;

// A UDP socket bound to a loopback address of its own, so that traps come from it.
class LoopbackSender {
public:
    explicit LoopbackSender(const char* address) : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &local.sin_addr);
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }
    LoopbackSender(const LoopbackSender&) = delete;
    LoopbackSender& operator=(const LoopbackSender&) = delete;
    ~LoopbackSender()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool bound() const { return m_bound; }
    bool send(std::uint16_t port, const QByteArray& octets) const
    {
        const sockaddr_in to = peers::LoopbackPeer::loopback(port);
        return ::sendto(m_fd, octets.constData(), static_cast<std::size_t>(octets.size()), 0,
                        reinterpret_cast<const sockaddr*>(&to), sizeof to) == octets.size();
    }

private:
    int m_fd;
    bool m_bound = false;
};

class ArrivalGuardsTest : public test::ArrivalTestBase {
protected:
    // Any address of the machine: the traps come from two loopback addresses.
    QString listenAddress() const override { return QStringLiteral("0.0.0.0"); }

    bool receive(std::uint64_t total)
    {
        return runUntil([&] { return m_arrival->counters().received >= total; });
    }
};

TEST_F(ArrivalGuardsTest, UndefinedTrapsLandInTheInboxAndASavedDefinitionMakesTheNextAnEvent)
{
    LoopbackSender sender("127.0.0.1");
    ASSERT_TRUE(sender.bound());
    std::vector<std::string> printed;
    QObject::connect(&m_arrival->unknownTraps(), &UnknownTrapInbox::recorded, [&printed](const UnknownTrap& trap) {
        std::FILE* line = std::tmpfile();
        printUnknownTrapLine(trap, line);
        std::rewind(line);
        char text[1024] = {};
        if (std::fgets(text, sizeof text, line) != nullptr) printed.emplace_back(text);
        std::fclose(line);
    });
    ASSERT_TRUE(sender.send(m_port, test::undefinedTrap(1)));
    ASSERT_TRUE(sender.send(m_port, test::paperOutTrap(3)));
    ASSERT_TRUE(receive(2));

    const UnknownTrapInbox& inbox = m_arrival->unknownTraps();
    ASSERT_EQ(inbox.size(), 1);
    const UnknownTrap& trap = inbox.at(0);
    EXPECT_EQ(trap.address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(trap.community, QStringLiteral("public"));
    EXPECT_EQ(trap.trapOid, QStringLiteral("1.3.6.1.4.1.32473.0.99"));
    ASSERT_EQ(trap.bindings.size(), 2U);
    EXPECT_EQ(trap.bindings[1].oid, QStringLiteral("1.3.6.1.4.1.32473.7.2"));
    EXPECT_EQ(trap.bindings[1].value, QStringLiteral("Bin 4"));
    ASSERT_EQ(printed.size(), 1U);
    EXPECT_EQ(printed[0], "vexmon: " + unknownTrapLine(trap).toStdString() + "\n");
    EXPECT_EQ(m_arrival->counters().buildFailed, 1U);

    QString error;
    ASSERT_EQ(saveDefinition(path(QStringLiteral("trapdef.ini")), definitionSection(trap), m_config.TrapDefs, error),
              DefinitionSave::Saved)
        << error.toStdString();
    ASSERT_TRUE(sender.send(m_port, test::undefinedTrap(2)));
    ASSERT_TRUE(receive(3));
    m_arrival->deliverPending();
    EXPECT_EQ(inbox.size(), 1);
    EXPECT_EQ(m_shown, (std::vector<QString>{QStringLiteral("Port 3 is Tray 2: ? (?)"),
                                             QStringLiteral("Trap 1.3.6.1.4.1.32473.0.99: 2, Bin 4")}));
}

TEST_F(ArrivalGuardsTest, ABurstOverTheStormLimitIsSummedUpWhileAnotherAddressPasses)
{
    // The storm definition as the sample trapdef.ini has it, added to the fixture's.
    const QByteArray sample = test::readFile(QStringLiteral(VEXMON_SOURCE_DATA_DIR "/trapdef.ini"));
    const qsizetype storm = sample.indexOf("[Trap Storm]");
    ASSERT_GE(storm, 0);
    const QString trapDef = path(QStringLiteral("trapdef.ini"));
    test::writeFile(trapDef, test::readFile(trapDef) + '\n' + sample.mid(storm));
    ASSERT_TRUE(m_config.TrapDefs.load(trapDef, m_config.TrapEnums));

    LoopbackSender stormy("127.0.0.1");
    LoopbackSender quiet("127.0.0.2");
    ASSERT_TRUE(stormy.bound());
    ASSERT_TRUE(quiet.bound());
    constexpr int kLimit = 10;
    constexpr int kBurst = 50;
    m_arrival->setStormLimit(kLimit);
    // The clock stands still: every trap falls into the same second.
    for (int n = 1; n <= kBurst; ++n) {
        ASSERT_TRUE(stormy.send(m_port, test::paperOutTrap(n)));
        if (n % 10 == 0) {
            ASSERT_TRUE(quiet.send(m_port, test::paperOutTrap(100 + n)));
        }
    }
    ASSERT_TRUE(receive(kBurst + 5));
    EXPECT_EQ(m_arrival->counters().suppressed, static_cast<std::uint64_t>(kBurst - kLimit));
    EXPECT_TRUE(m_arrival->stormGuard().storming());

    m_arrival->reportStorms();
    m_arrival->deliverPending();
    ASSERT_EQ(m_shown.size(), static_cast<std::size_t>(kLimit + 5 + 1));
    EXPECT_EQ(m_shown.back(), QStringLiteral("Storm from 127.0.0.1: 40 traps suppressed"));
    int fromQuiet = 0;
    const QRegularExpression quietPort(QStringLiteral("^Port 1[1-5]0 "));
    for (const QString& shown : m_shown) fromQuiet += quietPort.match(shown).hasMatch() ? 1 : 0;
    EXPECT_EQ(fromQuiet, 5);

    // Two more held back; a second later with nothing held the storm ends with their report.
    ASSERT_TRUE(stormy.send(m_port, test::paperOutTrap(1)));
    ASSERT_TRUE(stormy.send(m_port, test::paperOutTrap(2)));
    ASSERT_TRUE(receive(kBurst + 7));
    Clock::setFixed(Clock::now().addSecs(2));
    m_arrival->reportStorms();
    m_arrival->deliverPending();
    EXPECT_EQ(m_shown.back(), QStringLiteral("Storm from 127.0.0.1: 2 traps suppressed"));
    EXPECT_FALSE(m_arrival->stormGuard().storming());
    m_arrival->reportStorms();
    EXPECT_EQ(m_arrival->pendingCount(), 0U);

    // The summaries are logged as events the log reads back like any other.
    ASSERT_EQ(m_document->log().Flush(), 0);
    CTrapLog log;
    ASSERT_EQ(log.Open(m_document->log().GetFilePath(), true), 0);
    const test::LogWalk walked = walk(log);
    std::vector<QString> storms;
    for (const CTrap& event : walked.events) {
        if (event.description.startsWith(QStringLiteral("Storm"))) storms.push_back(event.description);
    }
    EXPECT_EQ(storms, (std::vector<QString>{QStringLiteral("Storm from 127.0.0.1: 40 traps suppressed"),
                                            QStringLiteral("Storm from 127.0.0.1: 2 traps suppressed")}));
}

}  // namespace
}  // namespace vexmon
