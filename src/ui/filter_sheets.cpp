/*
 * Assembles the two filter sheets from pages that all work on the caller's settings object,
 * passing FilterKind to tell the device and event pages which filter they edit.
 */
#include "ui/filter_sheets.h"

#include "base/string_table.h"
#include "ui/config_date_time_page.h"
#include "ui/config_dev_page.h"
#include "ui/config_log_page.h"
#include "ui/config_trap_page.h"

namespace vexmon {

CViewSheet::CViewSheet(CConfig& config, QWidget* parent) : CPropertySheet(loadString(kStrViewSheetTitle), parent)
{
    AddPage(new CConfigDateTimePage(config, FilterKind::View, tr("Date && Time")));
    // Kept in a member because devicePage() dereferences it; the other pages are not needed again.
    m_devicePage = new CConfigDevPage(config, FilterKind::View, loadString(kStrViewFilterDevices));
    AddPage(m_devicePage);
    AddPage(new CConfigTrapPage(config, FilterKind::View, loadString(kStrViewFilterEvents)));
}

CLogSheet::CLogSheet(CConfig& config, CAlertDoc* active, QWidget* parent)
    : CPropertySheet(loadString(kStrLogSheetTitle), parent)
{
    AddPage(new CConfigLogPage(config, active));
    // Same page class as in the view sheet; only the kind and the title differ.
    m_devicePage = new CConfigDevPage(config, FilterKind::Log, tr("Log Filter - Devices"));
    AddPage(m_devicePage);
    AddPage(new CConfigTrapPage(config, FilterKind::Log, tr("Log Filter - Events")));
}

}  // namespace vexmon
