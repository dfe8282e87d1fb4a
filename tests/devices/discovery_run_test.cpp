// Which discovery the preferences choose and what keeps it from running: the
// one rule that start-up discovery, the device page and `vexmon discover` share.
#include <gtest/gtest.h>

#include "base/core_application.h"
#include "base/scripted_presenter.h"
#include "devices/discovery_run.h"
#include "devices/network_environment.h"
#include "events/trap_msg.h"

namespace vexmon {
namespace {

// The protocol picks a pair of methods and the mode picks one of the pair. A mode that is neither
// broadcast nor multicast turns discovery off under both protocols, so 2 and -1 must give Off and
// not fall back to a default method.
TEST(DiscoveryRunTest, ProtocolAndModeChooseTheMethod)
{
    struct Case {
        int protocol;
        int mode;
        DiscoveryMethod method;
    };
    const Case cases[] = {
        {0, kDiscoveryBroadcast, DiscoveryMethod::IpBroadcast},
        {0, kDiscoveryMulticast, DiscoveryMethod::IpMulticast},
        {kProtocolIpx, kDiscoveryBroadcast, DiscoveryMethod::Sap},
        {kProtocolIpx, kDiscoveryMulticast, DiscoveryMethod::Bindery},
        {0, 2, DiscoveryMethod::Off},
        {kProtocolIpx, 2, DiscoveryMethod::Off},
        {kProtocolIpx, -1, DiscoveryMethod::Off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.protocol << "/" << c.mode);
        EXPECT_EQ(discoveryMethod(c.protocol, c.mode), c.method);
    }
}

TEST(DiscoveryRunTest, WhatIsMissingIsNamedInTheProgramsWords)
{
    test::ensureApplication();
    // With all three flags set, only the peer list can decide the outcome of a row.
    constexpr std::uint32_t kEverything = kNetUdp | kNetIpx | kNetNetWareClient;
    struct Case {
        const char* name;
        DiscoveryMethod method;
        std::uint32_t flags;
        bool peers;
        DiscoveryObstacle obstacle;
        // A null text means that no box may appear.
        const char* text;  // of the box shown for it
    };
    // Each row with an obstacle withholds one thing its method needs and grants the rest. Bindery
    // needs both the client and IPX, so it has a row for each, while SAP needs IPX and peers. The
    // IP rows show that the peer flag plays no part there.
    const Case cases[] = {
        {"IP with UDP", DiscoveryMethod::IpBroadcast, kNetUdp, false, DiscoveryObstacle::None, nullptr},
        {"IP without UDP", DiscoveryMethod::IpMulticast, kNetIpx, true, DiscoveryObstacle::NoTcpIp,
         "Cannot initialize TCP/IP on the network;"},
        {"SAP with peers", DiscoveryMethod::Sap, kNetIpx, true, DiscoveryObstacle::None, nullptr},
        {"SAP without the tunnel", DiscoveryMethod::Sap, kNetUdp, true, DiscoveryObstacle::NoIpx,
         "Cannot initialize IPX on the network;"},
        {"SAP without peers", DiscoveryMethod::Sap, kEverything, false, DiscoveryObstacle::NoIpxPeers,
         "No IPX peers in the settings (Access/IpxPeers): a SAP query would reach no one."},
        {"bindery needs no peers", DiscoveryMethod::Bindery, kEverything, false, DiscoveryObstacle::None, nullptr},
        {"bindery without a client", DiscoveryMethod::Bindery, kNetUdp | kNetIpx, true, DiscoveryObstacle::NoNetWare,
         "Cannot initialize NetWare on the network;"},
        {"bindery without the tunnel", DiscoveryMethod::Bindery, kNetUdp | kNetNetWareClient, true,
         DiscoveryObstacle::NoIpx, "Cannot initialize IPX on the network;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(discoveryObstacle(c.method, c.flags, c.peers), c.obstacle);
        // A fresh presenter for each row starts with no boxes, so a box from an earlier row cannot
        // satisfy a later one.
        test::ScriptedPresenter presenter;
        showDiscoveryObstacle(c.obstacle);
        if (c.text == nullptr) {
            EXPECT_TRUE(presenter.boxes.empty());
            continue;
        }
        // The count is asserted because the next line would index an empty list if no box had been
        // shown.
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_EQ(presenter.boxes[0].text, QString::fromLatin1(c.text));
    }
}

}  // namespace
}  // namespace vexmon
