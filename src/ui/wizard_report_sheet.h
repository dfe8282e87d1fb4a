// The report wizard (command 514): the event logs, by file and by folder, the
// report filter's date and time, devices and events, then the report. Finish
// applies the pages in order into the settings, which keep the choices for the
// next run, and sets config.Modified only when a page changed something; the
// caller then saves them and builds the report. A cancelled wizard changes
// nothing.
//
//   CWizardReportSheet wizard(config, frame);
//   if (wizard.exec() == QDialog::Accepted) { if (config.Modified) config.save(); reports.runOnReportLogs(); }
#pragma once

#include <QWizard>
#include <QWizardPage>

#include <vector>

class QListWidget;

namespace vexmon {

class CConfig;
class CConfigDateTimePage;
class CConfigDevPage;
class CConfigTrapPage;
class CPropertyPage;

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
    // "ReportFiles" and "ReportDirs" become the non-empty entries, in list order;
    // config.Modified is set when that changed them.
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

    // "ReportSelection" becomes the selected report's index (config.Modified when
    // it changed).
    void apply();
    QListWidget& reports() { return *m_reports; }

private:
    CConfig& m_config;
    QListWidget* m_reports;
};

// Pages 2 to 4: a filter page of the settings sheets as a wizard page. Leaving
// it forwards runs the page's own check, which keeps it in front when it fails.
class FilterWizardPage final : public QWizardPage {
    Q_OBJECT
public:
    // Takes the page; its title becomes the wizard page's.
    explicit FilterWizardPage(CPropertyPage* page, QWidget* parent = nullptr);

    bool validatePage() override;
    // Brought to the front by the wizard.
    void enter();
    // Writes the page into the settings when it was shown and changed.
    void applyIfChanged();

    bool wasShown() const { return m_shown; }

private:
    CPropertyPage* m_page;
    bool m_shown = false;
};

class CWizardReportSheet final : public QWizard {
    Q_OBJECT
public:
    explicit CWizardReportSheet(CConfig& config, QWidget* parent = nullptr);

    // Finish: the pages apply in page order; a filter page only when it was
    // shown and changed.
    void accept() override;

    CWizardSelectEventLogsPage& logsPage() { return *m_logs; }
    CConfigDateTimePage& dateTimePage() { return *m_dateTime; }
    CConfigDevPage& devicePage() { return *m_devices; }
    CConfigTrapPage& eventPage() { return *m_events; }
    CWizardSelectReportsPage& reportsPage() { return *m_reports; }

private:
    CWizardSelectEventLogsPage* m_logs;
    CConfigDateTimePage* m_dateTime;
    CConfigDevPage* m_devices;
    CConfigTrapPage* m_events;
    CWizardSelectReportsPage* m_reports;
    std::vector<FilterWizardPage*> m_filterPages;
};

}  // namespace vexmon
