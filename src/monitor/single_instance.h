// One running copy per settings store: the first copy listens on a local socket
// named after the main window class, the user and the settings in use (the
// settings file's canonical path, or the native store's file); a later copy on
// the same settings connects, asks it to come forward and ends. Copies on other
// settings (another log folder, another trap port) run side by side.
//
//   SingleInstance instance(windowClass, settingsInUse());
//   if (instance.askRunningCopy()) return 0;        // it comes forward instead
//   instance.listen();
//   QObject::connect(&instance, &SingleInstance::comeForwardAsked, ...);
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace vexmon {

// The settings store in use as one path: the settings file's canonical path
// (its absolute path while it does not exist yet), or the native store's file.
QString settingsInUse();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    SingleInstance(const QString& windowClass, const QString& settings, QObject* parent = nullptr);

    // True when another copy on the same settings answered and was asked to come forward.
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
