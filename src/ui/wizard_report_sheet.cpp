/*
 * Builds the report wizard's pages and carries their choices into a shared CConfig. The log and
 * report pages fill their widgets from the settings when they are built and hold edits there until
 * their apply() writes them back. The filter pages are property pages wrapped in FilterWizardPage,
 * which turns the wizard's page changes into OnSetActive(), OnKillActive() and OnApply().
 * CWizardReportSheet::accept() drives the writing, so the settings object must outlive the wizard.
 */
#include "ui/wizard_report_sheet.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "base/error_box.h"
#include "base/string_table.h"
#include "config/config.h"
#include "ui/config_date_time_page.h"
#include "ui/config_dev_page.h"
#include "ui/config_trap_page.h"
#include "ui/help_window.h"

namespace vexmon {

namespace {

// Whether a text occurs twice, compared exactly.
bool hasRepeat(const QStringList& texts)
{
    QSet<QString> seen;
    for (const QString& text : texts) {
        if (seen.contains(text)) return true;
        seen.insert(text);
    }
    return false;
}

QStringList nonEmpty(const QStringList& texts)
{
    QStringList kept;
    for (const QString& text : texts) {
        if (!text.isEmpty()) kept.append(text);
    }
    return kept;
}

void warn(int stringId)
{
    ShowErrorBox(static_cast<unsigned>(stringId), ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                 MB_OK | MB_ICONWARNING);
}

}  // namespace

PathListEditor::PathListEditor(Kind kind, const QString& title, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_list(new QListWidget(this))
{
    // Each added item goes to its sorted place, so row order is text order and not the order of
    // adding.
    m_list->setSortingEnabled(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* label = new QLabel(title, this);
    // The buddy makes the label's & letter work: Alt+F for "Log &Files:" moves the focus to the
    // list.
    label->setBuddy(m_list);
    // The two lists share a page: each pair of buttons takes letters of its own.
    const bool files = kind == Kind::Files;
    auto* add = new QPushButton(files ? tr("&Add Files...") : tr("Add Dir&ectory..."), this);
    auto* remove = new QPushButton(files ? tr("&Remove Files") : tr("Re&move Directories"), this);
    connect(add, &QPushButton::clicked, this, &PathListEditor::browse);
    // selectedItems() returns a separate list, and deleting an item takes it out of the widget, so
    // the loop does not walk a list that changes under it.
    connect(remove, &QPushButton::clicked, this, [this] { qDeleteAll(m_list->selectedItems()); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(label);
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(remove);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(m_list);
}

QStringList PathListEditor::paths() const
{
    QStringList texts;
    for (int i = 0; i < m_list->count(); ++i) texts.append(m_list->item(i)->text());
    return texts;
}

void PathListEditor::setPaths(const QStringList& paths)
{
    m_list->clear();
    for (const QString& path : paths) addPath(path);
}

void PathListEditor::addPath(const QString& path)
{
    m_list->addItem(path);
}

void PathListEditor::browse()
{
    if (m_kind == Kind::Folders) {
        const QString folder = QFileDialog::getExistingDirectory(this);
        if (!folder.isEmpty()) addPath(folder);
        return;
    }
    const QStringList chosen = QFileDialog::getOpenFileNames(this, QString(), QString(),
                                                             tr("Event Log Files (.log) (*.log);;All Files (*.*) (*)"));
    // Cancelling the dialog gives an empty list, so nothing is added; several files may be picked
    // at once.
    for (const QString& file : chosen) addPath(file);
}

CWizardSelectEventLogsPage::CWizardSelectEventLogsPage(CConfig& config, QWidget* parent)
    : QWizardPage(parent), m_config(config),
      m_files(new PathListEditor(PathListEditor::Kind::Files, tr("Log &Files:"), this)),
      m_folders(new PathListEditor(PathListEditor::Kind::Folders, tr("Log &Directories:"), this))
{
    setTitle(tr("Select Event Logs"));
    auto* intro = new QLabel(tr("Select the event logs that you would like to include in the report. You can select "
                                "individual event logs or directories which contain several event logs."),
                             this);
    intro->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(new QLabel(tr("Select specific event logs:"), this));
    layout->addWidget(m_files);
    layout->addWidget(new QLabel(tr("Select directories that contain one or more event logs:"), this));
    layout->addWidget(m_folders);
    m_files->setPaths(config.ReportFiles);
    m_folders->setPaths(config.ReportDirs);
}

bool CWizardSelectEventLogsPage::validatePage()
{
    const QStringList files = m_files->paths();
    const QStringList folders = m_folders->paths();
    const bool anyFile = !files.isEmpty() && !files.front().isEmpty();
    const bool anyFolder = !folders.isEmpty() && !folders.front().isEmpty();
    int problem = 0;
    // One filled list is enough. Only the first problem found is reported, so a repeated file
    // hides a repeated folder until it is removed. The two lists are not compared with each other.
    if (!anyFile && !anyFolder) {
        problem = kStrSelectLogFile;
    } else if (hasRepeat(files)) {
        problem = kStrDuplicateLogFile;
    } else if (hasRepeat(folders)) {
        problem = kStrDuplicateLogDir;
    }
    if (problem != 0) warn(problem);
    return problem == 0;
}

void CWizardSelectEventLogsPage::apply()
{
    QStringList files = nonEmpty(m_files->paths());
    QStringList folders = nonEmpty(m_folders->paths());
    // An unchanged choice returns before Modified is touched. This method raises the flag but does
    // not clear it, so a change already pending from elsewhere survives.
    if (files == m_config.ReportFiles && folders == m_config.ReportDirs) return;
    m_config.ReportFiles = std::move(files);
    m_config.ReportDirs = std::move(folders);
    m_config.Modified = true;
}

CWizardSelectReportsPage::CWizardSelectReportsPage(CConfig& config, QWidget* parent)
    : QWizardPage(parent), m_config(config), m_reports(new QListWidget(this))
{
    setTitle(tr("Select Report"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Select the report that you would like to generate:"), this));
    layout->addWidget(m_reports);
    // Rows stand for indexes into ReportDefs, because apply() stores the row number; sorting this
    // list would make it point at another report.
    for (int i = 0; i < config.ReportDefs.size(); ++i) m_reports->addItem(config.ReportDefs.at(i).name);
    if (m_reports->count() > 0) {
        // A stored index outside the list falls back to the first row: with 3 reports, 2 selects
        // the last one, while 3 or -1 selects row 0.
        m_reports->setCurrentRow(
            config.ReportSelection >= 0 && config.ReportSelection < m_reports->count() ? config.ReportSelection : 0);
    }
}

void CWizardSelectReportsPage::apply()
{
    // currentRow() is -1 when no row is current, as in an empty list; 0 is stored then.
    const int selection = std::max(0, m_reports->currentRow());
    if (selection == m_config.ReportSelection) return;
    m_config.ReportSelection = selection;
    m_config.Modified = true;
}

FilterWizardPage::FilterWizardPage(CPropertyPage* page, QWidget* parent) : QWizardPage(parent), m_page(page)
{
    setTitle(page->title());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes this wrapper the page's parent in place of the wizard, so the page is
    // destroyed together with its wrapper.
    layout->addWidget(page);
}

bool FilterWizardPage::validatePage()
{
    // QWizard asks this on the way forward but not on Back, so a user can go back from a page that
    // fails its check.
    return m_page->OnKillActive();
}

void FilterWizardPage::enter()
{
    // Runs at each visit, also when the user comes back; the flag stays true from the first visit
    // on.
    m_shown = true;
    m_page->OnSetActive();
}

void FilterWizardPage::applyIfChanged()
{
    if (m_shown && m_page->isModified()) m_page->OnApply();
}

CWizardReportSheet::CWizardReportSheet(CConfig& config, QWidget* parent)
    : QWizard(parent), m_logs(new CWizardSelectEventLogsPage(config, this)),
      m_dateTime(new CConfigDateTimePage(config, FilterKind::Report, loadString(kStrDateTimePageTitle), this)),
      m_devices(new CConfigDevPage(config, FilterKind::Report, loadString(kStrReportFilterDevices), this)),
      m_events(new CConfigTrapPage(config, FilterKind::Report, loadString(kStrReportFilterEvents), this)),
      m_reports(new CWizardSelectReportsPage(config, this))
{
    setWindowTitle(loadString(kStrReportWizardTitle));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::HaveHelpButton);
    setButtonText(QWizard::HelpButton, loadString(kStrHelpButton));
    connectHelp(*this, button(QWizard::HelpButton),
                [this] { return currentPage() != nullptr ? currentPage()->title() : QString(); });
    addPage(m_logs);
    // addPage() hands out rising ids and the wizard steps through them in that order: logs 0, date
    // and time 1, devices 2, events 3, reports 4. m_filterPages keeps the same order for accept().
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{m_dateTime, m_devices, m_events}) {
        m_filterPages.push_back(new FilterWizardPage(page, this));
        addPage(m_filterPages.back());
    }
    addPage(m_reports);
    connect(this, &QWizard::currentIdChanged, this, [this] {
        // The cast gives null for the log and report pages and when there is no current page, so
        // only wrapped pages are entered.
        if (auto* filter = qobject_cast<FilterWizardPage*>(currentPage()); filter != nullptr) filter->enter();
    });
}

void CWizardReportSheet::accept()
{
    m_logs->apply();
    for (FilterWizardPage* filter : m_filterPages) filter->applyIfChanged();
    m_reports->apply();
    // Must come last: it ends exec(), after which the caller reads the settings.
    QWizard::accept();
}

}  // namespace vexmon
