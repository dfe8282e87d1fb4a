// Remote-utility replies as byte fixtures, laid out by hand at the offsets the
// print servers use, and a scripted channel that hands them to the records.
//
//   GenInfoFixture reply(1);
//   reply.text(115, "Lobby").node({0, 0xC0, 0xF0, 1, 2, 3}).ports({{2, 1, "LPT1"}});
//   ScriptedChannel channel({reply.bytes});
//   CRutilGenInfo info;
//   info.Read(channel);
#pragma once

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "devices/rutil_records.h"
#include "reply_fixture.h"

namespace vexmon::test {

using Bytes = std::vector<std::uint8_t>;

// A general-information reply. Offsets given to the helpers are those of B:
// R + 2, or R + 4 once extraValue() has been called.
struct GenInfoFixture {
    explicit GenInfoFixture(std::uint8_t status) : bytes(512, 0) { bytes[0] = status; }

    GenInfoFixture& text(int offset, const std::string& value)
    {
        std::memcpy(bytes.data() + b + offset, value.data(), value.size());
        return *this;
    }
    GenInfoFixture& octets(int offset, std::initializer_list<std::uint8_t> values)
    {
        std::copy(values.begin(), values.end(), bytes.begin() + b + offset);
        return *this;
    }
    // R[2] = 1 and the value at R[4..5]: B moves to R + 4.
    GenInfoFixture& extraValue(std::uint8_t low, std::uint8_t high)
    {
        bytes[2] = 1;
        bytes[4] = low;
        bytes[5] = high;
        b = 4;
        return *this;
    }
    GenInfoFixture& access(const std::string& text1, const std::string& text2)
    {
        const auto one = scramble(text1, bytes[static_cast<std::size_t>(b + 56)]);
        const auto two = scramble(text2, bytes[static_cast<std::size_t>(b + 55)]);
        std::copy(one.begin(), one.end(), bytes.begin() + b + 167);
        std::copy(two.begin(), two.end(), bytes.begin() + b + 199);
        return *this;
    }
    GenInfoFixture& ports(const std::vector<PortEntry>& entries, int announced = -1)
    {
        bytes[static_cast<std::size_t>(b + 311)] =
            static_cast<std::uint8_t>(announced < 0 ? static_cast<int>(entries.size()) : announced);
        int at = b + 312;
        for (const PortEntry& entry : entries) {
            bytes[static_cast<std::size_t>(at)] = entry.stateClass;
            bytes[static_cast<std::size_t>(at) + 1] = entry.condition;
            std::memcpy(bytes.data() + at + 2, entry.name.data(), std::min<std::size_t>(entry.name.size(), 16));
            at += 18;
        }
        return *this;
    }
    Bytes cut(int length) const { return {bytes.begin(), bytes.begin() + length}; }

    Bytes bytes;
    int b = 2;
};

// Replies in order, one per transaction, and the requests that came.
class ScriptedChannel : public RutilChannel {
public:
    struct Step {
        int result = kRutilOk;
        Bytes reply;
    };
    ScriptedChannel(std::initializer_list<Bytes> replies)
    {
        for (const Bytes& reply : replies) m_steps.push_back({kRutilOk, reply});
    }
    explicit ScriptedChannel(std::vector<Step> steps) : m_steps(steps.begin(), steps.end()) {}

    int Transact(std::span<const std::uint8_t> request, std::span<std::uint8_t> reply, std::size_t& received) override
    {
        requests.emplace_back(request.begin(), request.end());
        replySizes.push_back(reply.size());
        if (m_steps.empty()) return kRutilFailed;
        const Step step = m_steps.front();
        m_steps.pop_front();
        received = std::min(step.reply.size(), reply.size());
        std::copy_n(step.reply.begin(), received, reply.begin());
        return step.result;
    }
    QByteArray getOctetString(const char* oid, const QByteArray& community) override
    {
        asked.push_back({oid, community});
        return printerName;
    }

    std::vector<Bytes> requests;
    std::vector<std::size_t> replySizes;
    struct Get {
        std::string oid;
        QByteArray community;
    };
    std::vector<Get> asked;
    QByteArray printerName;

private:
    std::deque<Step> m_steps;
};

}  // namespace vexmon::test
