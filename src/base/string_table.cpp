/*
 * Maps message numbers to the program's fixed texts and hands them out as QString. The texts sit
 * in one constant array, which sortedAndUnique checks while compiling, so that find can search it
 * by halves and loadString can decode the entry found. Nothing is built at startup and no lookup
 * changes any state, so loadString also works while other static objects are still being
 * initialized. The numbers come from the header as named constants, which means that renumbering
 * one there can stop this source from compiling until its entry is moved.
 */
#include "base/string_table.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vexmon {
namespace {

// One row of the table. Both members can be built in a constant expression, which lets the whole
// array be constexpr and its order be tested by static_assert. A QString member would rule that
// out, which is why the decoding waits until loadString.
struct Entry {
    // The search key. It must be unique, while texts need not be: the date and time column and the
    // date and time page have different numbers for the same words, so each can be reworded alone.
    int id;
    // A view of a string literal, which lives as long as the program, so nothing is copied or
    // freed. The bytes are read as UTF-8. Some texts are more than words on the screen:
    // openSettingsStore uses the one under kStrCompanyKey as the organization name of the native
    // store, so rewording it would make the program look for its settings in another place.
    std::string_view text;
};

// Kept sorted by number so that a lookup is a binary search; the check below
// stops the build when an entry lands out of order or twice.
constexpr std::array kStrings{
    Entry{kStrPaneLogEvents, " Log Events: 0000000"},
    Entry{kStrManageDeviceTip, "Open the selected device's management page."},
    Entry{kStrPaneCacheEvents, " Cache Events: 000000"},
    Entry{kStrPaneViewEvents, " View Events: 000000"},
    Entry{kStrEndOfKeys, "End of keys in event section."},
    Entry{kStrUnrecognizedKey, "Unrecognized key in event definition."},
    Entry{kStrSectionEmpty, "Event definition section is empty."},
    Entry{kStrIllegalLineSyntax, "Illegal line syntax in event definition."},
    Entry{kStrUnrecognizedSeverity, "Unrecognized severity in event definition."},
    Entry{kStrRequiredMissing, "Required parameters are missing from the event definition."},
    Entry{kStrSeverityUrgent, "Urgent"},
    Entry{kStrSeverityWarning, "Warning"},
    Entry{kStrSeverityInformational, "Informational"},
    Entry{kStrSeverityDebug, "Debug"},
    Entry{kStrSeverityCleared, "Cleared"},
    Entry{kStrNoNewEvents, "No new events"},
    Entry{kStrIllegalOid, "Illegal OID in section name."},
    Entry{kStrHelpButton, "&Help"},
    Entry{kStrSeverityNote, "Note"},
    Entry{kStrNoteStartLogging, "Start Logging"},
    Entry{kStrNoteStopLogging, "Stop Logging"},
    Entry{kStrLoadingEvents, "Loading Events... %d"},
    Entry{kStrNoteLogRolled, "Log Rolled"},
    Entry{kStrActiveLogTitle, "Active Log - %s"},
    Entry{kStrColumnDateTime, "Date & Time"},
    Entry{kStrColumnDevice, "Device"},
    Entry{kStrColumnDescription, "Description"},
    Entry{kStrColumnSeverity, "Severity"},
    Entry{kStrColumnAddress, "Address"},
    Entry{kStrReportUnrecognizedKey, "Unrecognized key in report definition."},
    Entry{kStrReportSectionEmpty, "Report definition section empty."},
    Entry{kStrReportKeyMissing,
          "Required parameters are missing from the event definition. Check that the key value/pair exists."},
    Entry{kStrReportKeyTwice, "Report key already defined. Only one report key is allowed for each report."},
    Entry{kStrViewSheetTitle, "View Event Filter"},
    Entry{kStrViewFilterDevices, "View Filter - Devices"},
    Entry{kStrViewFilterEvents, "View Filter - Events"},
    Entry{kStrReportWizardTitle, "Event Report Wizard"},
    Entry{kStrReportFilterDevices, "Report Filter - Devices"},
    Entry{kStrReportFilterEvents, "Report Filter - Events"},
    Entry{kStrDateTimePageTitle, "Date & Time"},
    Entry{kStrReportEventsProcessed, "Report Events Processed... %d"},
    Entry{kStrLogEventsProcessed, "Log Events Processed... %d"},
    Entry{kStrLogSheetTitle, "Log Settings"},
    Entry{kStrMulticastDiscovery, "M&ulticast discovery"},
    Entry{kStrBinderyDiscovery, "&NetWare Bindery Discovery"},
    Entry{kStrSapBroadcast, "SAP &Broadcast"},
    Entry{kStrBroadcast, "&Broadcast"},
    Entry{kStrSnmpInitError, "SNMP Initialization Error - Exit Vexmon"},
    Entry{kStrTrapDefReadError, "Error reading event definition file (trapdef.ini)\nSection = %1\nError = %2"},
    Entry{kStrVexmonError, "Vexmon Error"},
    Entry{kStrVendorCode, "KVR"},
    Entry{kStrNoteEventName, "Vexmon Note"},
    Entry{kStrNoteInformation,
          "This note is placed into the log by Vexmon and does not represent an event received through the "
          "network."},
    Entry{kStrReportDefReadError, "Error reading report definition file (rptdef.ini)\nSection = %1\nError = %2"},
    Entry{kStrOemCode, "ZEP"},
    Entry{kStrNoReportDefs, "No report definitions loaded. Check the existence and format of the rptdef.ini file."},
    Entry{kStrNoTrapDefs, "No event definitions loaded. Check the existence and format of the trapdef.ini file."},
    Entry{kStrManageDeviceError, "An error occurred while opening the device's management page or program."},
    Entry{kStrCompanyKey, "Brontel Group, Inc. - Brontel Wireless"},
    Entry{kStrTrapDefFile, "trapdef.ini"},
    Entry{kStrReportDefFile, "rptdef.ini"},
    Entry{kStrLogMagic, "KVRTrapLog"},
    Entry{kStrWindowClass, "BrontelVexmon"},
    Entry{kStrNetWareOemCode, "ZEP"},
    Entry{kStrCreateSaveFileError, "Unable to create save file."},
    Entry{kStrLogWriteError, "Unable to write the event to the event log. Would you like to change your log settings?"},
    Entry{kStrOpenActiveLogError, "Unable to open event log. Would you like to roll to the next log file?"},
    Entry{kStrSaveFileWriteError, "Unable to save the information to the file."},
    Entry{kStrPermanentWindow, "The active log window is permanent and can't be closed."},
    Entry{kStrReportOpenLogError, "Unable to open event log. Would you like to continue building the report?"},
    Entry{kStrReadLogError, "Unable to read event log."},
    Entry{kStrOpenLogFileError, "Unable to open event log file."},
    Entry{kStrRollLogError,
          "Unable to roll to the next event log. Would you like to skip to the next sequential log file?"},
    Entry{kStrLogEventsSkipped,
          "Events skipped in %s because they could not be decoded: %d. Check the event definitions in the "
          "trapdef.ini file."},
    Entry{kStrStartPastEnd, "The start time is past the end time, therefore, no events will pass this filter."},
    Entry{kStrTooManyReports,
          "The maximum number of report definitions has been exceeded. The report definition file can contain up "
          "to 50 reports. "},
    Entry{kStrWrapForward, "The end of the events has been reached. Continue searching from the beginning?"},
    Entry{kStrWrapBackward, "The beginning of the events has been reached. Continue searching from the end?"},
    Entry{kStrTextNotFound, "The search text was not found."},
    Entry{kStrNoCommunityNames,
          "Community name filtering is selected but there are no community names, therefore, no events will pass "
          "this filter."},
    Entry{kStrNoSelectedDevices,
          "Device name filtering is selected but there are no selected devices, therefore, no events will pass "
          "this filter."},
    Entry{kStrSelectItemsFirst, "You must first select one or more items from the list."},
    Entry{kStrPaneLogEventsFormat, " Log Events: %ld"},
    Entry{kStrNoEventsMatched, "No events matched the report filter."},
    Entry{kStrSelectLogFile, "You must select at least one log file."},
    Entry{kStrDuplicateLogFile, "The same log file is selected multiple times."},
    Entry{kStrDuplicateLogDir, "The same log directory is selected multiple times."},
    Entry{kStrPaneCacheEventsFormat, " Cache Events: %d"},
    Entry{kStrPaneViewEventsFormat, " View Events: %d"},
    Entry{kStrBrowseLogDirectory, "Browse for Log File Directory"},
    Entry{kStrDeleteEventsQuestion,
          "This operation will permanently remove all the events from the current log. Are you sure you want to "
          "delete the events?"},
    Entry{kStrNextLogExists,
          "The next log file already exists. Would you like to overwrite the events in the log file?"},
    Entry{kStrDuplicateInBothLists,
          "A duplicate log file '%s' which is in both the filename and directory lists will be skipped. Would you "
          "like to continue building the report? "},
    Entry{kStrNeedOneColumn, "At least one data column must be selected for this report type."},
    Entry{kStrNeedTwoColumns, "At least two data columns must be selected for this report type."},
    Entry{kStrRollForNewDirectory,
          "The new directory setting will take effect the next time the event log rolls. Would you like to roll "
          "the event log now?"},
    Entry{kStrResetLogNumber,
          "This operation sets the log number back to one. The new log number will take effect the next time the "
          "event log rolls. Would you like to roll the event log now?"},
    Entry{kStrCommunityInList, "The trap community name is already contained in the list."},
    Entry{kStrAddressInList, "The IP address is already contained in the device list and will be updated."},
    Entry{kStrReportFileOpenError, "Unable to open the report file."},
    Entry{kStrReportFileFormat, "The report file is not formatted correctly."},
    Entry{kStrPrintServerNotFound, "The print server cannot be found."},
    Entry{kStrNoDeviceSelected, "No device was selected."},
    Entry{kStrOneColumnOnly, "Only one data column can be selected for this report type."},
    Entry{kStrCannotInitNetwork, "Cannot initialize %s on the network;"},
    Entry{kStrTcpIp, "TCP/IP"},
    Entry{kStrIpx, "IPX"},
    Entry{kStrNetWare, "NetWare"},
    Entry{kStrNoIpxPeers, "No IPX peers in the settings (Access/IpxPeers): a SAP query would reach no one."},
    Entry{kStrLogDirectoryUnusable,
          "The log directory does not exist or cannot be written.\nChoose a directory in which the event log can "
          "be created."},
    Entry{kStrDeleteEventsFailed, "The events could not be deleted from the current log."},
    Entry{kStrRollKeptOldDirectory,
          "The event log could not be rolled into the new directory. The previous log directory is kept."},
    Entry{kStrRollKeptPreviousLog,
          "The event log could not be rolled to the next log file. Events are logged to the previous log file."},
    Entry{kStrUnreadableFilterTimes,
          "These filter times in the settings cannot be read:\n%1\nEach such bound is left open, as if \"First "
          "event\" or \"Last event\" were ticked. Choose the time again on the filter's Date & Time page."},
    Entry{kStrSaveGraphChanges, "The graph \"%1\" has changes that are not saved. Save them?"},
    Entry{kStrSalvageLogQuestion,
          "The event log \"%1\" is damaged and cannot be opened. Salvage the records it still holds into a new "
          "log, \"%2\"?\nThe damaged file is left as it is."},
    Entry{kStrLogSalvaged, "%1 records were salvaged from %2 blocks into \"%3\"."},
    Entry{kStrNothingSalvaged, "No intact record was found in \"%1\". No log was made."},
    Entry{kStrGuideMissing,
          "The user guide cannot be found, so Help cannot be shown. Vexmon looks for it in:\n%1\nInstall Vexmon "
          "again to put the guide back."},
    Entry{kStrInvalidIpAddress,
          "Please enter a valid IP address.\nFormat: nnn.nnn.nnn.nnn where nnn is from 0 to 255."},
    Entry{kStrPleaseWait, "Please Wait..."},
    Entry{kStrIntegerRange, "Please enter an integer between %1 and %2."},
    Entry{kStrInvalidHexField, "Please enter no more than %1 hexadecimal digits (0 to 9, A to F)."},
    Entry{kStrFileSystemBase + 0, "No error occurred."},
    Entry{kStrFileSystemBase + 1, "An unspecified error occurred."},
    Entry{kStrFileSystemBase + 2, "The file could not be located."},
    Entry{kStrFileSystemBase + 3, "All or part of the path is invalid."},
    Entry{kStrFileSystemBase + 4, "The permitted number of open files was exceeded."},
    Entry{kStrFileSystemBase + 5, "The file could not be accessed."},
    Entry{kStrFileSystemBase + 6, "There was an attempt to use an invalid file descriptor."},
    Entry{kStrFileSystemBase + 7, "The file or its device is busy."},
    Entry{kStrFileSystemBase + 8, "There are no more directory entries."},
    Entry{kStrFileSystemBase + 9, "There was an error trying to set the file pointer."},
    Entry{kStrFileSystemBase + 10, "There was a hardware error."},
    Entry{kStrFileSystemBase + 11,
          "The file is in use as the active event log of a running copy of Vexmon, which keeps it locked."},
    Entry{kStrFileSystemBase + 12, "The file could not be locked: no lock is available, or it would deadlock."},
    Entry{kStrFileSystemBase + 13, "The disk is full."},
    Entry{kStrFileSystemBase + 14, "The end of file was reached."},
    Entry{kStrFileSystemBase + 100, "Unable to get the event buffer."},
    Entry{kStrFileSystemBase + 101, "The event log is full."},
    Entry{kStrFileSystemBase + 102, "Unable to encode the event before adding it to the event log."},
    Entry{kStrFileSystemBase + 103, "The file is not a valid event log."},
    Entry{kStrFileSystemBase + 104, "The event log is formatted with an unsupported version."},
    Entry{kStrFileSystemBase + 105, "Unable to decode an event that was retrieved from the event log."},
    Entry{kStrWinsockInit, "Winsock cannot be initialized."},
    Entry{kStrWinsockVersion, "This winsock version is not supported."},
    Entry{kStrWinsockSockets, "Winsock doesn't support the minimum number of sockets."},
    Entry{kStrWinSnmpInit, "Cannot initialize WinSNMP."},
    Entry{kStrWinSnmpVersion, "This verison of WinSNMP is not supported."},
    Entry{kStrWinSnmpTranslateMode, "Cannot set the WinSNMP translate mode."},
    Entry{kStrSocketCreate, "Cannot create a socket."},
    Entry{kStrSocketBind, "Cannot bind the socket."},
    Entry{kStrSocketBroadcast, "Cannot set the socket for broadcasts."},
    Entry{kStrSocketAsyncSelect, "Cannot set the socket for asynchronous select."},
    Entry{kStrDiscoverySendError, "Error sending discovery request."},
    Entry{kStrSearchBindery, "Searching network (NetWare Bindery) ..."},
    Entry{kStrSearchMulticast, "Searching network (IP Multicast) ..."},
    Entry{kStrSearchSpecific, "Searching specific servers..."},
    Entry{kStrSearchBroadcast, "Searching network (IP Broadcast) ..."},
    Entry{kStrSearchSap, "Search network (SAP Broadcast)"},
    Entry{kStrUpdatingServer, "Updating server information..."},
    Entry{kStrReadingServer, "Reading server information..."},
    Entry{kStrReplyTooNew,
          "The print server answered with a newer discovery reply format. Upgrade Vexmon to configure this print "
          "server."},
    Entry{kStrRutilUnknownModel,
          "The print server %1 (model %2) is listed without its port status: this version of Vexmon does not know "
          "how that model reports it."},
    Entry{kStrAppTitle, "Vexmon"},
};

// Comparing neighbours is enough, because ascending order carries over: if the first number is
// below the second and the second below the third, the first is below the third as well. One pass
// therefore also finds duplicates that stand far apart, since they cannot both fit into a strictly
// ascending row.
constexpr bool sortedAndUnique()
{
    // Starts at 1 because each step looks back at i - 1; from 0 the unsigned index would wrap
    // round to a huge value.
    for (std::size_t i = 1; i < kStrings.size(); ++i) {
        // The comparison includes equality so that a repeated number fails like a misplaced one.
        // With kStrFileSystemBase + 3 written ahead of kStrFileSystemBase + 2, the left number is
        // greater and the result is false; with kStrFileSystemBase + 2 written twice, the two are
        // equal and the result is false again.
        if (kStrings[i - 1].id >= kStrings[i].id) {
            return false;
        }
    }
    // Reached when no pair failed; a table of a single entry would get here without entering the
    // loop.
    return true;
}
// This costs nothing at run time. It guards the precondition of the binary search in find: in a
// table out of order, the search could pass over an entry that is present, and its text would
// silently come back empty. The message does not say which entry is wrong, so look first at the
// ones just added or renumbered.
static_assert(sortedAndUnique(), "string table entries must be in ascending order, each number once");

// Gives a pointer into the constant table, or nullptr for a number that has no entry. The pointer
// stays valid for the whole run and the caller must not free it.
const Entry* find(int id)
{
    // Finds the first entry whose number is not below the wanted one, which is either the match or
    // the place where it would stand. The comparison takes an entry on the left and a plain number
    // on the right, the order in which lower_bound passes them, so no dummy Entry has to be made
    // for the search.
    const auto it = std::lower_bound(kStrings.begin(), kStrings.end(), id,
                                     [](const Entry& e, int wanted) { return e.id < wanted; });
    // Both tests are needed, in this order. A number above the last entry gives end(), which must
    // not be dereferenced. A number in a gap gives the next higher entry: kStrFileSystemBase + 50
    // lands on kStrFileSystemBase + 100, because the entries jump from + 14 to + 100, and without
    // the comparison the caller would be told that the event buffer is unavailable.
    return (it != kStrings.end() && it->id == id) ? &*it : nullptr;
}

}  // namespace

// Texts come back exactly as stored, with leading spaces, "&" signs and placeholders in place.
// Filling the placeholders is up to the caller, and they come in two styles: %d, %ld and %s as in
// printf, and %1, %2 and %3 as in QString::arg. Changing the style of a text, or the number or
// order of its placeholders, therefore means changing the code that fills it too.
QString loadString(int id)
{
    const Entry* entry = find(id);
    // The length is passed along because a string_view does not promise a terminating zero; it
    // counts bytes, not characters, and is cast since Qt's sizes are signed. Each call decodes
    // into a new QString, so the caller can change its result without touching the table. An
    // unknown number gives a null QString and no warning. As no entry has an empty text, an empty
    // result means that the number is not in the table.
    return entry ? QString::fromUtf8(entry->text.data(), static_cast<qsizetype>(entry->text.size())) : QString();
}

}  // namespace vexmon
