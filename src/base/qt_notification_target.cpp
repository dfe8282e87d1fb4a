/*
 * Turns socket readiness and posted messages into events of one private class, queued for this
 * object and handed to a single handler. watchSocket ties a descriptor to a message number,
 * socketActivated queues that number when data arrives, and event unpacks it on a later turn of
 * the loop. The handler therefore does not run inside postMessage. Once a socket's message is
 * queued, that descriptor stays silent until socketRead or another watchSocket switches its
 * notifier on.
 */
#include "base/qt_notification_target.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace vexmon {
namespace {

bool isUserEventType(std::uint32_t message)
{
    return message >= static_cast<std::uint32_t>(QEvent::User) &&
           message <= static_cast<std::uint32_t>(QEvent::MaxUser);
}

// A message in flight.
class MessageEvent final : public QEvent {
public:
    MessageEvent(std::uint32_t message, std::uintptr_t w, std::intptr_t l)
        : QEvent(static_cast<QEvent::Type>(message)), wParam(w), lParam(l)
    {
    }

    const std::uintptr_t wParam;
    const std::intptr_t lParam;
};

}  // namespace

QtNotificationTarget::QtNotificationTarget(QObject* parent) : QObject(parent) {}

void QtNotificationTarget::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

bool QtNotificationTarget::watchSocket(int fd, std::uint32_t message)
{
    if (fd < 0 || !isUserEventType(message)) return false;
    // Creates the entry on first use and finds it afterwards, so watching a descriptor again keeps
    // its notifier and just changes the message number.
    Watch& watch = m_watches[fd];
    watch.message = message;
    if (!watch.notifier) {
        watch.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(watch.notifier.get(), &QSocketNotifier::activated, this, [this, fd] { socketActivated(fd); });
    }
    watch.notifier->setEnabled(true);
    return true;
}

void QtNotificationTarget::unwatchSocket(int fd)
{
    // Destroys the notifier with its entry. A message already queued for this descriptor is still
    // delivered.
    m_watches.erase(fd);
}

void QtNotificationTarget::socketRead(int fd)
{
    if (const auto found = m_watches.find(fd); found != m_watches.end()) found->second.notifier->setEnabled(true);
}

void QtNotificationTarget::postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (!isUserEventType(message)) {
        qWarning("QtNotificationTarget: message %u is not a user event type; dropped", message);
        return;
    }
    // The event queue takes ownership and deletes the event after delivery, so it must come from
    // new.
    QCoreApplication::postEvent(this, new MessageEvent(message, wParam, lParam));
}

void QtNotificationTarget::socketActivated(int fd)
{
    const auto found = m_watches.find(fd);
    if (found == m_watches.end()) return;
    // Off until the owner reads: the data stays readable until then, and a
    // level-triggered notifier would otherwise post again and again.
    found->second.notifier->setEnabled(false);
    QCoreApplication::postEvent(this,
                                new MessageEvent(found->second.message, static_cast<std::uintptr_t>(fd), kReadEvent));
}

bool QtNotificationTarget::event(QEvent* event)
{
    // The class decides, not the type number: another event with a number in the user range goes
    // on to QObject::event.
    const auto* message = dynamic_cast<const MessageEvent*>(event);
    if (message == nullptr) return QObject::event(event);

    if (m_handler) m_handler(static_cast<std::uint32_t>(message->type()), message->wParam, message->lParam);
    return true;
}

}  // namespace vexmon
