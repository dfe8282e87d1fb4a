// One running copy per user: the first copy listens on a local socket named
// after the main window class; a later copy connects, asks it to come forward
// and ends.
//
//   SingleInstance instance;
//   if (instance.askRunningCopy()) return 0;        // it comes forward instead
//   instance.listen();
//   QObject::connect(&instance, &SingleInstance::comeForwardAsked, ...);
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace vexmon {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);

    // True when another copy answered and was asked to come forward.
    bool askRunningCopy();
    // Serves later copies; a socket left behind by a copy that died is taken over.
    bool listen();

signals:
    void comeForwardAsked();

private:
    void serveConnection();

    QString m_name;
    QLocalServer m_server;
};

}  // namespace vexmon
