// The program's numbered texts: every message, title, column heading and code
// text a user sees is looked up here by its number.
//
//   ShowMessageText(loadString(kStrTrapDefReadError).arg(section, loadString(code)), MB_OK);
#pragma once

#include <QString>

namespace vexmon {

// Numbers of the texts, named once. Values are the program's string numbers.
enum StringId : int {
    // Status bar panes, sized by these texts.
    kStrPaneLogEvents = 100,
    kStrManageDeviceTip = 101,
    kStrPaneCacheEvents = 102,
    kStrPaneViewEvents = 103,

    // Definition-file error texts (event definitions).
    kStrEndOfKeys = 2006,
    kStrUnrecognizedKey = 2007,
    kStrSectionEmpty = 2008,
    kStrIllegalLineSyntax = 2009,
    kStrUnrecognizedSeverity = 2010,
    kStrRequiredMissing = 2011,
    kStrIllegalOid = 2020,

    // Severity names; the numbers double as the severity codes.
    kStrSeverityUrgent = 2012,
    kStrSeverityWarning = 2013,
    kStrSeverityInformational = 2014,
    kStrSeverityDebug = 2015,
    kStrSeverityCleared = 2016,
    kStrNoNewEvents = 2018,
    kStrHelpButton = 2028,
    kStrSeverityNote = 2030,

    // Note texts written to the log.
    kStrNoteStartLogging = 2031,
    kStrNoteStopLogging = 2032,
    kStrLoadingEvents = 2033,
    kStrNoteLogRolled = 2038,
    kStrActiveLogTitle = 2041,

    // Event list column titles.
    kStrColumnDateTime = 2043,
    kStrColumnDevice = 2044,
    kStrColumnDescription = 2045,
    kStrColumnSeverity = 2046,
    kStrColumnAddress = 2047,

    // Report definition error texts.
    kStrReportUnrecognizedKey = 2051,
    kStrReportSectionEmpty = 2052,
    kStrReportKeyMissing = 2054,
    kStrReportKeyTwice = 2055,

    // Sheet and page titles, progress texts, button texts.
    kStrViewSheetTitle = 2065,
    kStrViewFilterDevices = 2066,
    kStrViewFilterEvents = 2067,
    kStrReportWizardTitle = 2069,
    kStrReportFilterDevices = 2070,
    kStrReportFilterEvents = 2071,
    kStrDateTimePageTitle = 2072,
    kStrReportEventsProcessed = 2073,
    kStrLogEventsProcessed = 2077,
    kStrLogSheetTitle = 2078,
    kStrMulticastDiscovery = 2079,
    kStrBinderyDiscovery = 2080,
    kStrSapBroadcast = 2081,
    kStrBroadcast = 2082,

    // Start-up, definition files, product names.
    kStrSnmpInitError = 2101,
    kStrTrapDefReadError = 2102,
    kStrVexmonError = 2103,
    kStrVendorCode = 2104,
    kStrNoteEventName = 2105,
    kStrNoteInformation = 2106,
    kStrReportDefReadError = 2107,
    kStrOemCode = 2108,
    kStrNoReportDefs = 2109,
    kStrNoTrapDefs = 2112,
    kStrManageDeviceError = 2113,
    kStrCompanyKey = 2117,
    kStrTrapDefFile = 2118,
    kStrReportDefFile = 2119,
    kStrLogMagic = 2120,
    kStrWindowClass = 2125,
    kStrNetWareOemCode = 2126,

    // Event log and document messages.
    kStrCreateSaveFileError = 2500,
    kStrLogWriteError = 2501,
    kStrOpenActiveLogError = 2503,
    kStrSaveFileWriteError = 2506,
    kStrPermanentWindow = 2508,
    kStrReportOpenLogError = 2509,
    kStrReadLogError = 2510,
    kStrOpenLogFileError = 2511,
    kStrRollLogError = 2512,
    kStrLogEventsSkipped = 2513,

    // Filter, find, report and device messages.
    kStrStartPastEnd = 2601,
    kStrTooManyReports = 2602,
    kStrWrapForward = 2606,
    kStrWrapBackward = 2607,
    kStrTextNotFound = 2608,
    kStrNoCommunityNames = 2611,
    kStrNoSelectedDevices = 2612,
    kStrSelectItemsFirst = 2613,
    kStrPaneLogEventsFormat = 2615,
    kStrNoEventsMatched = 2616,
    kStrSelectLogFile = 2617,
    kStrDuplicateLogFile = 2618,
    kStrDuplicateLogDir = 2619,
    kStrPaneCacheEventsFormat = 2620,
    kStrPaneViewEventsFormat = 2621,
    kStrBrowseLogDirectory = 2622,
    kStrDeleteEventsQuestion = 2623,
    kStrNextLogExists = 2624,
    kStrDuplicateInBothLists = 2625,
    kStrNeedOneColumn = 2626,
    kStrNeedTwoColumns = 2627,
    kStrRollForNewDirectory = 2628,
    kStrResetLogNumber = 2629,
    kStrCommunityInList = 2630,
    kStrAddressInList = 2631,
    kStrReportFileOpenError = 2632,
    kStrReportFileFormat = 2633,
    kStrPrintServerNotFound = 2640,
    kStrNoDeviceSelected = 2641,
    kStrOneColumnOnly = 2642,
    kStrCannotInitNetwork = 2646,
    kStrTcpIp = 2647,
    kStrIpx = 2648,
    kStrNetWare = 2649,
    kStrNoIpxPeers = 2650,
    kStrLogDirectoryUnusable = 2690,
    kStrDeleteEventsFailed = 2691,
    kStrRollKeptOldDirectory = 2692,
    kStrRollKeptPreviousLog = 2693,
    kStrUnreadableFilterTimes = 2694,
    // Help without its user guide ("%1": the places searched, one a line).
    kStrGuideMissing = 2720,
    // A graph changed in the Graph Editor and not saved, when its window closes (%1 its title).
    kStrSaveGraphChanges = 2695,
    // A log that cannot be opened for its damage: the offer to salvage it (%1 the log, %2 the new
    // log), what was salvaged (%1 records, %2 blocks, %3 the new log), and a log with nothing to salvage.
    kStrSalvageLogQuestion = 2696,
    kStrLogSalvaged = 2697,
    kStrNothingSalvaged = 2698,

    // Address validation and the progress dialog.
    kStrInvalidIpAddress = 5008,
    kStrPleaseWait = 5012,
    // A typed value outside its field's range ("%1" and "%2" filled in by the caller).
    kStrIntegerRange = 5020,
    kStrInvalidHexField = 5022,

    // File-system texts: 5100 + the cause (1 to 14) or the event log's code (100 to 105).
    kStrFileSystemBase = 5100,

    // Network environment and discovery.
    kStrWinsockInit = 7000,
    kStrWinsockVersion = 7001,
    kStrWinsockSockets = 7002,
    kStrWinSnmpInit = 7005,
    kStrWinSnmpVersion = 7006,
    kStrWinSnmpTranslateMode = 7007,
    kStrSocketCreate = 7010,
    kStrSocketBind = 7011,
    kStrSocketBroadcast = 7012,
    kStrSocketAsyncSelect = 7013,
    kStrDiscoverySendError = 7018,
    kStrSearchBindery = 7019,
    kStrSearchMulticast = 7020,
    kStrSearchSpecific = 7021,
    kStrSearchBroadcast = 7022,
    kStrSearchSap = 7024,
    kStrUpdatingServer = 7025,
    kStrReadingServer = 7027,
    kStrReplyTooNew = 7028,
    kStrRutilUnknownModel = 7029,

    // The program's title.
    kStrAppTitle = 0xE000,
};

// The text of a numbered string; an empty string when the number has none.
QString loadString(int id);

}  // namespace vexmon
