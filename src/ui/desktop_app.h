// The desktop program: the shared start-up of Monitor with the main window put
// between its steps, the progress dialog and the message boxes, plus the
// program's own commands (Open, About, the management utility, the reports).
//
//   DesktopApp app(overrides);
//   if (!app.start()) return 1;                      // messages already shown
//   connect(instance, &SingleInstance::comeForwardAsked, &app, &DesktopApp::comeForward);
//   return QApplication::exec();                     // until the real close
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "monitor/monitor.h"
#include "ui/message_box_presenter.h"

namespace vexmon {

class CMainFrame;
class CWaitDialog;

// The About box (dialog 200): the program icon, name, version and the maker's notice.
inline constexpr char kAboutVersion[] = "Version 1.5";

class DesktopApp : public QObject {
    Q_OBJECT
public:
    explicit DesktopApp(TransportOverrides overrides = {}, QObject* parent = nullptr);
    ~DesktopApp() override;
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // Settings, main window, network, receiver (2101 on failure, runs on), the
    // active log's window, the Report menu. False: the start stopped.
    bool start();

    // A second copy asked this one to come forward.
    void comeForward();

    // 57601: a file chosen with the Open dialog.
    void OnFileOpen();
    // Opens a chosen file by its extension; false when it could not be opened.
    bool openDocument(const QString& path);
    // 57664
    void OnAppAbout();
    // 101: the stored path, then the relative path, then a file dialog (2113).
    void OnStartMirandol();
    // Starts the program at path; false when it could not be started.
    static bool startProgram(const QString& path);

    CMainFrame* frame() const { return m_frame.get(); }
    Monitor& monitor() { return m_monitor; }

private:
    void onProgramCommand(int id);

    Monitor m_monitor;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CWaitDialog> m_waitDialog;
    std::unique_ptr<MessageBoxPresenter> m_presenter;
    QString m_managementUtilityPath;
};

// Runs the desktop monitor until its window closes for real; the exit status.
int runDesktop(const TransportOverrides& overrides);

}  // namespace vexmon
