// The command numbers of the menus, the toolbar and the tray menu, each named
// once: the tray menu's commands are the main frame's own.
#pragma once

namespace vexmon {

enum Command : int {
    kCmdManageDevice = 101,
    kCmdTrayOpen = 106,
    kCmdPreferences = 111,
    kCmdTrayExit = 112,
    kCmdFind = 512,
    kCmdDetails = 513,
    kCmdReportWizard = 514,
    kCmdWorkbook = 515,
    kCmdClearEvent = 516,
    kCmdClearAllEvents = 517,
    kCmdLoadLogEvents = 518,
    kCmdUnknownTraps = 519,
    kCmdLogSettings = 701,
    kCmdGraphWizard = 710,
    kCmdFilterSettings = 702,
    kCmdClose = 712,
    kCmdCloseAll = 713,
    kCmdFirstReport = 1000,
    kCmdOpen = 57601,
    kCmdSave = 57603,
    kCmdSaveAs = 57604,
    kCmdPrint = 57607,
    kCmdPrintPreview = 57609,
    // The recent-file list's entries, newest first (RecentFiles::kMostFiles of them).
    kCmdFirstRecentFile = 57616,
    kCmdAbout = 57664,
    kCmdExit = 57665,
    kCmdHelpTopics = 57667,
    kCmdUsingHelp = 57668,
};
// The Report menu's commands, one per report definition, from kCmdFirstReport.
inline constexpr int kMostReports = 50;

}  // namespace vexmon
