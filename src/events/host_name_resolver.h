// A sender's host name from its address, looked up without ever freezing the caller
// for longer than a bound:
//
//   SystemHostNameResolver resolver;
//   const QString name = resolver.hostName(QStringLiteral("192.0.2.7"));  // empty: none found in time
#pragma once

#include <QString>

#include <chrono>

namespace vexmon {

// Reverse name lookup of a sender, replaceable in tests.
class HostNameResolver {
public:
    virtual ~HostNameResolver() = default;
    // The host name of an IPv4 or IPv6 address text; empty when it has none or the lookup fails.
    virtual QString hostName(const QString& address) = 0;
};

// The system's lookup (getnameinfo) run on a worker thread. The caller waits at
// most the bound; a lookup that takes longer counts as a failure and finishes on
// its own, so a dead name server never freezes the program for longer.
class SystemHostNameResolver final : public HostNameResolver {
public:
    static constexpr std::chrono::milliseconds kDefaultBound{2000};
    explicit SystemHostNameResolver(std::chrono::milliseconds bound = kDefaultBound) : m_bound(bound) {}
    QString hostName(const QString& address) override;

private:
    std::chrono::milliseconds m_bound;
};

}  // namespace vexmon
