// The report wizard (command 514): the event logs, by file and by folder, then
// the report. Finish applies the pages in order into the settings, which keep
// the choices for the next run; the caller then saves them and builds the
// report. A cancelled wizard changes nothing.
//
//   CWizardReportSheet wizard(config, frame);
//   if (wizard.exec() == QDialog::Accepted) { if (config.Modified) config.save(); reports.runOnReportLogs(); }
#pragma once

#include <QWizard>
#include <QWizardPage>

class QListWidget;

namespace vexmon {

class CConfig;

// A list of paths with Add (a browse dialog) and Remove; entries are kept sorted.
class PathListEditor final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Files, Folders };
    PathListEditor(Kind kind, const QString& title, QWidget* parent = nullptr);

    QStringList paths() const;
    void setPaths(const QStringList& paths);
    void addPath(const QString& path);
    QListWidget& list() { return *m_list; }

private:
    void browse();

    Kind m_kind;
    QListWidget* m_list;
};

// Page 1 (dialog 410): the log files and the folders of logs.
class CWizardSelectEventLogsPage final : public QWizardPage {
    Q_OBJECT
public:
    explicit CWizardSelectEventLogsPage(CConfig& config, QWidget* parent = nullptr);

    // 2617 without any entry, 2618 for a file listed twice, 2619 for a folder
    // listed twice (texts compared exactly); each a warning that keeps the page.
    bool validatePage() override;
    // "ReportFiles" and "ReportDirs" become the non-empty entries, in list order.
    void apply();

    PathListEditor& files() { return *m_files; }
    PathListEditor& folders() { return *m_folders; }

private:
    CConfig& m_config;
    PathListEditor* m_files;
    PathListEditor* m_folders;
};

// Page 5 (dialog 411): the report definitions in definition order.
class CWizardSelectReportsPage final : public QWizardPage {
    Q_OBJECT
public:
    explicit CWizardSelectReportsPage(CConfig& config, QWidget* parent = nullptr);

    // "ReportSelection" becomes the selected report's index.
    void apply();
    QListWidget& reports() { return *m_reports; }

private:
    CConfig& m_config;
    QListWidget* m_reports;
};

class CWizardReportSheet final : public QWizard {
    Q_OBJECT
public:
    explicit CWizardReportSheet(CConfig& config, QWidget* parent = nullptr);

    // Finish: every page applies, in page order.
    void accept() override;

    CWizardSelectEventLogsPage& logsPage() { return *m_logs; }
    CWizardSelectReportsPage& reportsPage() { return *m_reports; }

private:
    CWizardSelectEventLogsPage* m_logs;
    CWizardSelectReportsPage* m_reports;
};

}  // namespace vexmon
