// The command "Manage Device" runs for an address, without a window or a process.
#include <gtest/gtest.h>

#include "devices/utility_command.h"

namespace vexmon {
namespace {

using Kind = DeviceUtilityLaunch::Kind;

// Each text goes to isHostAddress(), and a refused one also to deviceUtilityLaunch(), so that the
// check and the launch agree on what is no address.
TEST(UtilityCommandTest, OnlyAnAddressIsOpened)
{
    struct Case {
        const char* text;
        bool address;
    };
    // The whole text must be an address: a blank, a path or an option beside it spoils it. A zone
    // is accepted after an IPv6 address only, and neither an empty zone nor one with a semicolon
    // passes.
    constexpr Case cases[] = {
        {"192.0.2.7", true},
        {"2001:db8::7", true},
        {"::1", true},
        {"::ffff:192.0.2.7", true},
        {"fe80::1%eth0", true},
        {"", false},
        {"192.0.2", false},
        {"192.0.2.256", false},
        {" 192.0.2.7", false},
        {"192.0.2.7%eth0", false},
        {"fe80::1%", false},
        {"fe80::1%eth0;rm", false},
        {"00000001-0000C0000207", false},  // an IPX device has no web page
        {"printer.example", false},
        {"192.0.2.7 -o x", false},
        {"2001:db8::7]/evil", false},
        {"\xc3\xa9::1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isHostAddress(QString::fromUtf8(c.text)), c.address);
        // An empty command normally means the browser, so a refused text must win over that
        // choice.
        if (!c.address) EXPECT_EQ(deviceUtilityLaunch(QString(), QString::fromUtf8(c.text)).kind, Kind::NotAnAddress);
    }
}

TEST(UtilityCommandTest, TheCommandIsSplitBeforeTheAddressGoesIn)
{
    struct Case {
        const char* label;
        const char* command;
        const char* address;
        Kind kind;
        // Expected for Program and NoProgram as well. IPv6 goes in brackets here and the % of its
        // zone becomes %25, while %a in an argument gets the address without brackets.
        const char* url;
        const char* program;
        QStringList arguments;
    };
    const Case cases[] = {
        {"no command: the browser, IPv4", "", "192.0.2.7", Kind::Browser, "http://192.0.2.7/", "", {}},
        {"blanks only: the browser", "   ", "192.0.2.7", Kind::Browser, "http://192.0.2.7/", "", {}},
        {"IPv6 in brackets", "", "2001:db8::7", Kind::Browser, "http://[2001:db8::7]/", "", {}},
        {"IPv6 zone encoded", "", "fe80::1%eth0", Kind::Browser, "http://[fe80::1%25eth0]/", "", {}},
        {"address as an argument",
         "telnet %a 23",
         "192.0.2.7",
         Kind::Program,
         "http://192.0.2.7/",
         "telnet",
         {"192.0.2.7", "23"}},
        {"address inside an argument",
         "ssh admin@%a",
         "2001:db8::7",
         Kind::Program,
         "http://[2001:db8::7]/",
         "ssh",
         {"admin@2001:db8::7"}},
        {"quoted argument stays one",
         "\"/opt/my tool/run\" --title \"Device %a\"",
         "192.0.2.7",
         Kind::Program,
         "http://192.0.2.7/",
         "/opt/my tool/run",
         {"--title", "Device 192.0.2.7"}},
        {"%% is a percent sign, other % stays",
         "tool 100%% %b %a",
         "192.0.2.7",
         Kind::Program,
         "http://192.0.2.7/",
         "tool",
         {"100%", "%b", "192.0.2.7"}},
        {"shell characters are plain text",
         "tool %a;reboot $(id)",
         "192.0.2.7",
         Kind::Program,
         "http://192.0.2.7/",
         "tool",
         {"192.0.2.7;reboot", "$(id)"}},
        {"an empty quoted program", "\"\" %a", "192.0.2.7", Kind::NoProgram, "http://192.0.2.7/", "", {}},
        {"the address in the program's place", "%a --help", "192.0.2.7", Kind::NoProgram, "http://192.0.2.7/", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const DeviceUtilityLaunch launch =
            deviceUtilityLaunch(QString::fromUtf8(c.command), QString::fromUtf8(c.address));
        EXPECT_EQ(launch.kind, c.kind);
        EXPECT_EQ(launch.url, QString::fromUtf8(c.url));
        EXPECT_EQ(launch.program, QString::fromUtf8(c.program));
        EXPECT_EQ(launch.arguments, c.arguments);
    }
}

}  // namespace
}  // namespace vexmon
