#include "monitor/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>

#include "base/settings_store.h"

namespace vexmon {

namespace {

// The other copy may be busy in a long loop; the kernel accepts for it meanwhile.
constexpr int kConnectTimeoutMs = 1000;
// Hex digits of the settings' hash in the socket's name: short enough for a
// socket path, long enough that two stores never meet.
constexpr qsizetype kSettingsHashDigits = 16;

}  // namespace

QString settingsInUse()
{
    const QFileInfo file(openSettingsStore()->fileName());
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

SingleInstance::SingleInstance(const QString& windowClass, const QString& settings, QObject* parent)
    : QObject(parent),
      // The temporary folder is shared by every user: the name says whose copy it is.
      m_name(QStringLiteral("%1-%2-%3")
                 .arg(windowClass)
                 .arg(::getuid())
                 .arg(QString::fromLatin1(QCryptographicHash::hash(settings.toUtf8(), QCryptographicHash::Sha256)
                                              .toHex()
                                              .left(kSettingsHashDigits))))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::serveConnection);
}

bool SingleInstance::askRunningCopy()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
    // The connection itself is the request.
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    if (m_server.listen(m_name)) return true;
    // Nobody answered askRunningCopy, so a socket file still there is stale.
    QLocalServer::removeServer(m_name);
    return m_server.listen(m_name);
}

void SingleInstance::serveConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        emit comeForwardAsked();
    }
}

}  // namespace vexmon
