// The engine's notification target on Qt's event loop: it stands for the
// window that sockets report to and that messages are posted to.
//
//   QtNotificationTarget target;
//   target.setHandler([&](std::uint32_t message, std::uintptr_t, std::intptr_t) {
//       if (message == kTrapMessage) receiveOneTrap();
//   });
//   HSNMP_SESSION session = SnmpOpen(&target, kTrapMessage);
//
// Messages are delivered as posted events whose type is the message number,
// so they must be valid user event types (QEvent::User to QEvent::MaxUser).
// A socket's notifier is switched off when its message is posted and switched
// on again only when the owner reads the socket (socketRead, called by the
// transport), as with an asynchronous select: a handler that just notes the
// arrival and reads after returning leaves no second message behind, and a
// read of one datagram is answered by the next message only if more data waits.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "snmp/notification_target.h"

namespace vexmon {

class QtNotificationTarget final : public QObject, public snmp::NotificationTarget {
    Q_OBJECT
public:
    using Handler = std::function<void(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)>;
    // The event code of a socket's message, as FD_READ of an asynchronous select.
    static constexpr std::intptr_t kReadEvent = 1;

    explicit QtNotificationTarget(QObject* parent = nullptr);

    void setHandler(Handler handler);

    bool watchSocket(int fd, std::uint32_t message) override;
    void unwatchSocket(int fd) override;
    void socketRead(int fd) override;
    void postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

protected:
    bool event(QEvent* event) override;

private:
    struct Watch {
        std::unique_ptr<QSocketNotifier> notifier;
        std::uint32_t message = 0;
    };

    void socketActivated(int fd);

    Handler m_handler;
    std::map<int, Watch> m_watches;
};

}  // namespace vexmon
