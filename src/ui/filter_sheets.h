// The two filter sheets. CViewSheet edits the view filter (command 702), CLogSheet
// the log settings and the log filter (command 701). Each builds its own pages on
// the settings object; the caller clears config.Modified before and, when it is
// set afterwards, saves the settings and brings the windows up to date.
//
//   config.Modified = false;
//   CViewSheet sheet(config, frame);
//   sheet.exec();
//   if (config.Modified) { config.save(); ...refill every event window... }
#pragma once

#include "ui/property_sheet.h"

namespace vexmon {

class CAlertDoc;
class CConfig;
class CConfigDevPage;

// Date & Time, View Filter - Devices, View Filter - Events.
class CViewSheet final : public CPropertySheet {
    Q_OBJECT
public:
    explicit CViewSheet(CConfig& config, QWidget* parent = nullptr);
    CConfigDevPage& devicePage() const { return *m_devicePage; }

private:
    CConfigDevPage* m_devicePage = nullptr;
};

// Log Settings, Log Filter - Devices, Log Filter - Events. active: the active
// log's document, for the log page's actions.
class CLogSheet final : public CPropertySheet {
    Q_OBJECT
public:
    CLogSheet(CConfig& config, CAlertDoc* active, QWidget* parent = nullptr);
    CConfigDevPage& devicePage() const { return *m_devicePage; }

private:
    CConfigDevPage* m_devicePage = nullptr;
};

}  // namespace vexmon
