// The user guide (Markdown pages, one per topic) and which of its topics Help
// opens for a window. Every window, sheet page and wizard page with Help is
// listed once, in the table of help_guide.cpp, by the title the user sees.
//
//   const GuideLookup found = lookUpHelp(QStringLiteral("Log Settings"), QStringLiteral("Log Filter - Devices"));
//   if (found.url.isEmpty()) ShowMessageText(found.missingText, MB_OK | MB_ICONINFORMATION);
//   else browser.setSource(found.url);   // file:///.../filters.md#log-filter---devices
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace vexmon {

// The contexts of the main window and of its workbook's windows, which have no
// title of their own to be known by.
inline constexpr char kHelpContents[] = "Contents";
inline constexpr char kHelpUsingHelp[] = "Using Help";
inline constexpr char kHelpEventWindow[] = "Event List";
inline constexpr char kHelpReportWindow[] = "Report Windows";
inline constexpr char kHelpGraphWindow[] = "Graph Windows";

struct GuideTopic {
    QString page;    // a file of the guide, "filters.md"
    QString anchor;  // a heading's anchor on that page; empty for the page's top
};

// The topic of a window: `window` its title, `page` the title of the page in
// front in a sheet or wizard (empty for a plain dialog). Mnemonic marks ("&")
// are ignored. A page without a topic of its own gets its window's; an unknown
// window gets the guide's contents.
GuideTopic helpTopicFor(const QString& window, const QString& page = {});

// A directory given here (tests, a portable copy) is the only place searched;
// an empty text restores the default search.
void setGuideDirectory(const QString& directory);
// The places searched for the guide, in order: beside the program (guide/, where
// the build puts it), then the installed documentation (../share/doc/vexmon/guide
// beside the program, then under the prefix the program was built for).
QStringList guidePlaces();
// The first place that holds the guide's contents page; empty when none does.
QString findGuideDirectory();

struct GuideLookup {
    QUrl url;             // the page's file URL with the heading's anchor; empty when the guide is missing
    QString missingText;  // what Help says when the guide is missing
};
GuideLookup lookUpHelp(const QString& window, const QString& page = {});

// A heading's anchor as the guide's links write it: lower case, letters, digits,
// "-" and "_" kept, each space a "-", anything else dropped ("Date & Time" gives
// "date--time").
QString guideAnchor(const QString& heading);

// A title without its mnemonic marks: "Date && Time" gives "Date & Time", "&Help" gives "Help".
// An "&" before a space is the character itself, as in a title that has no marks ("Date & Time").
QString withoutMnemonics(const QString& title);

}  // namespace vexmon
