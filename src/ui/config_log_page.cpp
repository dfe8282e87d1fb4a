/*
 * Shows the log retention settings, checks them on leaving the page and writes them to the shared
 * CConfig on applying, and runs three actions on the active log. The constructor copies the stored
 * limits into members; OnKillActive reads the chosen policy's field back into its member, and
 * OnApply writes out the members, so it relies on an OnKillActive that returned true. The
 * directory has no member copy: its text is compared with m_config.LogFileDirectory, and a change
 * is either stored or handed to OnRollLog. The action buttons work at once, without waiting for
 * OnApply.
 */
#include "ui/config_log_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/error_box.h"
#include "base/string_table.h"
#include "config/config.h"
#include "eventlog/alert_doc.h"
#include "eventlog/log_settings_actions.h"
#include "eventlog/trap_log.h"

namespace vexmon {
namespace {

// Wider than the range, so that a typed value outside it gets the range message.
constexpr int kSpinLimit = 999999;

// QSpinBox clamps what it is given, so a stored size outside 0 to kSpinLimit shows as the nearer
// bound, while the page's member keeps the stored number until the field is read back.
QSpinBox* sizeSpin(int value, QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, kSpinLimit);
    spin->setSingleStep(kLogSizeStep);
    spin->setValue(value);
    return spin;
}

}  // namespace

CConfigLogPage::CConfigLogPage(CConfig& config, CAlertDoc* active, QWidget* parent)
    : CPropertyPage(tr("Log Settings"), parent), m_config(config), m_active(active),
      m_overwriteDays(config.OverwriteDays), m_overwriteKbytes(config.OverwriteSize),
      m_rollPeriod(kRollPeriodRange.clamp(config.RollPeriod)), m_rollKbytes(config.LogRollSize)
{
    m_modeGroup = new QButtonGroup(this);
    const char* const modeTexts[] = {"&Overwrite records older than ", "O&verwrite records when log file reaches",
                                     "&Roll to the next log file each",
                                     "Roll &to the next log file when log file reaches"};
    // The button ids double as the LogMode numbers that checkedId() yields, so the order of the
    // texts here, and of the fields and units below, must follow that enum.
    for (int mode = 0; mode < static_cast<int>(m_modes.size()); ++mode) {
        m_modes[static_cast<std::size_t>(mode)] = new QRadioButton(tr(modeTexts[mode]), this);
        m_modeGroup->addButton(m_modes[static_cast<std::size_t>(mode)], mode);
    }
    m_days = new QLineEdit(QString::number(m_overwriteDays), this);
    m_overwriteSize = sizeSpin(m_overwriteKbytes, this);
    m_period = new QComboBox(this);
    m_period->addItems({tr("Day"), tr("Week"), tr("Month")});
    // The list index is the stored value (Day 0, Week 1, Month 2), so reordering the entries would
    // change the meaning of saved settings.
    m_period->setCurrentIndex(m_rollPeriod);
    m_rollSize = sizeSpin(m_rollKbytes, this);

    auto* policies = new QGridLayout;
    const std::array<QWidget*, 4> fields = {m_days, m_overwriteSize, m_period, m_rollSize};
    const std::array<QString, 4> units = {tr("days."), tr("Kbytes."), QString(), tr("Kbytes.")};
    for (int row = 0; row < 4; ++row) {
        const auto i = static_cast<std::size_t>(row);
        policies->addWidget(m_modes[i], row, 0);
        policies->addWidget(fields[i], row, 1);
        if (!units[i].isEmpty()) policies->addWidget(new QLabel(units[i], this), row, 2);
    }
    policies->setColumnStretch(3, 1);
    auto* note = new QLabel(tr("Note: Log file sizes are rounded to the next 64 Kbyte increment."), this);

    m_currentLog = new QLineEdit(this);
    m_currentLog->setReadOnly(true);
    m_directory = new QLineEdit(config.LogFileDirectory, this);
    m_browse = new QPushButton(tr("..."), this);
    m_browse->setToolTip(loadString(kStrBrowseLogDirectory));
    auto* files = new QGridLayout;
    files->addWidget(new QLabel(tr("Current Log File:"), this), 0, 0);
    files->addWidget(m_currentLog, 0, 1, 1, 2);
    auto* directoryLabel = new QLabel(tr("&Change Directory:"), this);
    directoryLabel->setBuddy(m_directory);
    files->addWidget(directoryLabel, 1, 0);
    files->addWidget(m_directory, 1, 1);
    files->addWidget(m_browse, 1, 2);

    m_roll = new QPushButton(tr("Roll To &Next Log File"), this);
    m_delete = new QPushButton(tr("&Delete Events In Log"), this);
    m_reset = new QPushButton(tr("Reset &Log Number"), this);
    auto* actions = new QHBoxLayout;
    for (QPushButton* action : {m_roll, m_delete, m_reset}) {
        // Qt makes push buttons in a dialog auto-default, which would let Enter in a field trigger
        // a roll or a deletion.
        action->setAutoDefault(false);
        action->setEnabled(m_active != nullptr);
        actions->addWidget(action);
    }
    actions->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(policies);
    layout->addWidget(note);
    layout->addSpacing(8);
    layout->addLayout(files);
    layout->addLayout(actions);
    layout->addStretch();

    // The stored mode is clamped before it indexes m_modes, and a button must be checked before
    // updateEnabling() reads checkedId().
    m_modes[static_cast<std::size_t>(kLogModeRange.clamp(config.LogMode))]->setChecked(true);
    showCurrentLog();
    updateEnabling();

    connect(m_modeGroup, &QButtonGroup::idClicked, this, [this] {
        SetModified();
        updateEnabling();
    });
    connect(m_days, &QLineEdit::textEdited, this, [this] { SetModified(); });
    for (QSpinBox* spin : {m_overwriteSize, m_rollSize}) {
        // Unlike textEdited, valueChanged also fires on setValue(), so the rounding in
        // OnKillActive marks the page modified too; OnApply clears the mark at its end.
        connect(spin, &QSpinBox::valueChanged, this, [this] { SetModified(); });
    }
    connect(m_period, &QComboBox::activated, this, [this] { SetModified(); });
    // textChanged is needed to notice a directory set by browseDirectory(). The comparison keeps
    // OnRollLog from marking the page when it puts the stored directory back.
    connect(m_directory, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != m_config.LogFileDirectory) SetModified();
    });
    connect(m_browse, &QPushButton::clicked, this, &CConfigLogPage::browseDirectory);
    connect(m_roll, &QPushButton::clicked, this, &CConfigLogPage::OnRollLog);
    connect(m_delete, &QPushButton::clicked, this, &CConfigLogPage::OnDeleteEvents);
    connect(m_reset, &QPushButton::clicked, this, &CConfigLogPage::OnResetLogNumber);
}

// Leaves just the chosen policy's field open. The disabled ones keep their contents, but
// OnKillActive does not read them.
void CConfigLogPage::updateEnabling()
{
    const int mode = m_modeGroup->checkedId();
    m_days->setEnabled(mode == static_cast<int>(LogMode::OverwriteByAge));
    m_overwriteSize->setEnabled(mode == static_cast<int>(LogMode::OverwriteBySize));
    m_period->setEnabled(mode == static_cast<int>(LogMode::RollByPeriod));
    m_rollSize->setEnabled(mode == static_cast<int>(LogMode::RollBySize));
}

void CConfigLogPage::showCurrentLog()
{
    m_currentLog->setText(m_active != nullptr ? m_active->log().GetFilePath() : QString());
}

void CConfigLogPage::browseDirectory()
{
    // Cancelling yields an empty string, which must not wipe the field. A chosen directory is
    // checked later, in OnKillActive or OnRollLog.
    const QString chosen =
        QFileDialog::getExistingDirectory(this, loadString(kStrBrowseLogDirectory), m_directory->text());
    if (!chosen.isEmpty()) m_directory->setText(chosen);
}

// Returning false refuses the page and puts the user back at the offending field. Each member is
// assigned only after its value has passed, so a refused value never reaches OnApply.
bool CConfigLogPage::OnKillActive()
{
    switch (static_cast<LogMode>(m_modeGroup->checkedId())) {
    case LogMode::OverwriteByAge: {
        const auto days = parseInRange(m_days->text(), kOverwriteDaysRange);
        if (!days) {
            refuseOutOfRange(*m_days, kOverwriteDaysRange.low, kOverwriteDaysRange.high);
            return false;
        }
        m_overwriteDays = *days;
        break;
    }
    case LogMode::OverwriteBySize:
    case LogMode::RollBySize: {
        // Both size policies share the check; this flag picks the field to read and, below, the
        // member to fill.
        const bool overwrite = m_modeGroup->checkedId() == static_cast<int>(LogMode::OverwriteBySize);
        QSpinBox& field = overwrite ? *m_overwriteSize : *m_rollSize;
        if (!kLogSizeRange.contains(field.value())) {
            refuseOutOfRange(field, kLogSizeRange.low, kLogSizeRange.high);
            return false;
        }
        // The range is tested on the typed value, before rounding. Going by the 64 Kbyte note on
        // the page, 1000 becomes 1024, and the field is updated to show what will be stored.
        const int rounded = roundUpLogSize(field.value());
        (overwrite ? m_overwriteKbytes : m_rollKbytes) = rounded;
        field.setValue(rounded);
        break;
    }
    case LogMode::RollByPeriod: m_rollPeriod = m_period->currentIndex(); break;
    }
    // An unchanged directory is not checked again, so it cannot block a change to the other
    // settings.
    if (m_directory->text() != m_config.LogFileDirectory && !checkLogDirectory(m_directory->text())) {
        m_directory->setFocus();
        m_directory->selectAll();
        return false;
    }
    return true;
}

void CConfigLogPage::OnApply()
{
    // All the limits are stored, including those of policies not chosen, which still hold their
    // earlier values.
    m_config.Modified = true;
    m_config.LogMode = m_modeGroup->checkedId();
    m_config.OverwriteDays = m_overwriteDays;
    m_config.OverwriteSize = m_overwriteKbytes;
    m_config.RollPeriod = m_rollPeriod;
    m_config.LogRollSize = m_rollKbytes;
    if (m_directory->text() != m_config.LogFileDirectory) {
        // Without an active log there is nothing to roll, so the question is skipped and the
        // directory is simply stored, as it is on No. On Yes, OnRollLog passes the new directory
        // on together with m_config.
        if (m_active != nullptr && ShowErrorBox(kStrRollForNewDirectory, ErrorCategory::Program, 0, ErrorCategory::None,
                                                QString(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            OnRollLog();
        } else {
            m_config.LogFileDirectory = m_directory->text();
        }
    }
    SetModified(false);
}

// Rolls into the directory now in the field, even one not yet applied, so it makes its own check
// instead of counting on OnKillActive.
void CConfigLogPage::OnRollLog()
{
    if (m_active == nullptr) return;
    if (!checkLogDirectory(m_directory->text())) {
        m_directory->setFocus();
        return;
    }
    rollToDirectory(*m_active, m_config, m_directory->text());
    // A roll that failed has brought the previous directory back.
    m_directory->setText(m_config.LogFileDirectory);
    // The roll may have changed the active file, so the path shown is read again from the log.
    showCurrentLog();
}

void CConfigLogPage::OnDeleteEvents()
{
    if (m_active == nullptr) return;
    if (ShowErrorBox(kStrDeleteEventsQuestion, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                     MB_OKCANCEL | MB_ICONQUESTION) == IDOK) {
        deleteEventsInLog(*m_active);
    }
}

// Yes resets the number and rolls, No only resets it, and any other answer does nothing. The reset
// comes first so that the roll already runs with the number reset.
void CConfigLogPage::OnResetLogNumber()
{
    const int answer = ShowErrorBox(kStrResetLogNumber, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                                    MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer != IDYES && answer != IDNO) return;
    CTrapLog::ResetLogNumber();
    if (answer == IDYES) OnRollLog();
}

}  // namespace vexmon
