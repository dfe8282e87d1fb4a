// The "Log Settings" page of the log sheet: the retention policy with its limit,
// the active log's path, the log directory, and three actions on the active log
// (Roll To Next Log File, Delete Events In Log, Reset Log Number).
//
//   CPropertySheet sheet(loadString(kStrLogSheetTitle), parent);
//   sheet.AddPage(new CConfigLogPage(config, monitor.activeDocument()));
#pragma once

#include <array>

#include "ui/property_sheet.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vexmon {

class CAlertDoc;
class CConfig;

class CConfigLogPage final : public CPropertyPage {
    Q_OBJECT
public:
    // active: the active log's document; without one the three actions are off.
    CConfigLogPage(CConfig& config, CAlertDoc* active, QWidget* parent = nullptr);

    // A directory that does not exist or cannot be written is refused (2690),
    // as is a value of the chosen policy outside its range.
    bool OnKillActive() override;
    // Stores the five values; a new directory asks 2628 whether to roll now.
    void OnApply() override;

    QRadioButton* modeButton(int mode) const { return m_modes.at(static_cast<std::size_t>(mode)); }
    QLineEdit* daysField() const { return m_days; }
    QSpinBox* overwriteSizeField() const { return m_overwriteSize; }
    QComboBox* periodList() const { return m_period; }
    QSpinBox* rollSizeField() const { return m_rollSize; }
    QLineEdit* currentLogField() const { return m_currentLog; }
    QLineEdit* directoryField() const { return m_directory; }
    QPushButton* rollButton() const { return m_roll; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* resetButton() const { return m_reset; }

    // The three actions, as their buttons run them.
    void OnRollLog();
    void OnDeleteEvents();
    void OnResetLogNumber();

private:
    void updateEnabling();
    void browseDirectory();
    void showCurrentLog();

    CConfig& m_config;
    CAlertDoc* m_active;
    // The values as the page keeps them; only the chosen policy's field is read back.
    int m_overwriteDays;
    int m_overwriteKbytes;
    int m_rollPeriod;
    int m_rollKbytes;

    QButtonGroup* m_modeGroup = nullptr;
    std::array<QRadioButton*, 4> m_modes{};
    QLineEdit* m_days = nullptr;
    QSpinBox* m_overwriteSize = nullptr;
    QComboBox* m_period = nullptr;
    QSpinBox* m_rollSize = nullptr;
    QLineEdit* m_currentLog = nullptr;
    QLineEdit* m_directory = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_roll = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_reset = nullptr;
};

}  // namespace vexmon
