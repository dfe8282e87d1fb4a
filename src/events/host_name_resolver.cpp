#include "events/host_name_resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace vexmon {

QString SystemHostNameResolver::hostName(const QString& address)
{
    // Room for either family; the length given to the lookup is the family's own.
    sockaddr_in6 sender{};
    socklen_t senderLength = 0;
    const QByteArray text = address.toLatin1();
    auto* const ipv4 = reinterpret_cast<sockaddr_in*>(&sender);
    if (::inet_pton(AF_INET, text.constData(), &ipv4->sin_addr) == 1) {
        ipv4->sin_family = AF_INET;
        senderLength = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, text.constData(), &sender.sin6_addr) == 1) {
        sender.sin6_family = AF_INET6;
        senderLength = sizeof sender;
    } else {
        return {};
    }

    // Shared with the worker, which may outlive this call when the lookup is slow.
    struct Lookup {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::string name;
    };
    const auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, sender, senderLength] {
            char host[NI_MAXHOST] = {};
            const int result = ::getnameinfo(reinterpret_cast<const sockaddr*>(&sender), senderLength, host,
                                             sizeof host, nullptr, 0, NI_NAMEREQD);
            const std::lock_guard lock(lookup->mutex);
            if (result == 0) lookup->name = host;
            lookup->done = true;
            lookup->finished.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        return {};  // no thread to spare: counts as a failed lookup
    }
    std::unique_lock lock(lookup->mutex);
    if (!lookup->finished.wait_for(lock, m_bound, [&lookup] { return lookup->done; })) return {};
    return QString::fromStdString(lookup->name);
}

}  // namespace vexmon
