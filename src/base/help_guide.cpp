/*
 * Maps a window title and page title to a page of the guide and an anchor on it, and builds the
 * URL that Help opens. A lookup first finds the guide's directory, then the topic, then checks
 * that the topic's page exists, falling back a step at a time from page to window to contents.
 * Only a guide found nowhere yields a text instead of a URL. Titles lose their mnemonic marks
 * before they are compared, so the table holds plain ones.
 */
#include "base/help_guide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "base/string_table.h"

namespace vexmon {
namespace {

// A window (or one page of a sheet or wizard) and the heading of the guide that
// describes it. An empty page is the window's own topic; an empty heading the
// top of the file.
struct HelpTopicEntry {
    const char* window;
    const char* page;
    const char* file;
    const char* heading;
};

// Searched from the top with exact, case-sensitive comparison, so a changed window title must be
// changed here too or Help falls back to a more general topic. The headings pass through
// guideAnchor() and must match the guide's own wording.
constexpr HelpTopicEntry kHelpTopics[] = {
    {kHelpContents, "", "index.md", ""},
    {kHelpUsingHelp, "", "using-help.md", ""},
    {kHelpEventWindow, "", "events.md", ""},
    {"Event Details", "", "events.md", "Event Details"},
    {"Find", "", "events.md", "Find"},
    {"Log Settings", "", "log-settings.md", ""},
    {"Log Settings", "Log Settings", "log-settings.md", "Log Settings"},
    {"Log Settings", "Log Filter - Devices", "filters.md", "Log Filter - Devices"},
    {"Log Settings", "Log Filter - Events", "filters.md", "Log Filter - Events"},
    {"View Event Filter", "", "filters.md", ""},
    {"View Event Filter", "Date & Time", "filters.md", "Date & Time"},
    {"View Event Filter", "View Filter - Devices", "filters.md", "View Filter - Devices"},
    {"View Event Filter", "View Filter - Events", "filters.md", "View Filter - Events"},
    {"Enter Trap Community Name", "", "filters.md", "Enter Trap Community Name"},
    {"Preferences", "", "preferences.md", "Preferences"},
    {kHelpReportWindow, "", "reports.md", "Report Windows"},
    {"Event Report Wizard", "", "reports.md", "Event Report Wizard"},
    {"Event Report Wizard", "Select Event Logs", "reports.md", "Select Event Logs"},
    {"Event Report Wizard", "Date & Time", "filters.md", "Date & Time"},
    {"Event Report Wizard", "Report Filter - Devices", "filters.md", "Report Filter - Devices"},
    {"Event Report Wizard", "Report Filter - Events", "filters.md", "Report Filter - Events"},
    {"Event Report Wizard", "Select Report", "reports.md", "Select Report"},
    {"Select Report", "", "printing.md", "Select Report"},
    {kHelpGraphWindow, "", "graphs.md", "Graph Windows"},
    {"Select Graph Information", "", "graphs.md", "Select Graph Information"},
    {"Graph Editor", "", "graphs.md", "Graph Editor"},
    {"Add/Update Device", "", "devices.md", "Add/Update Device"},
    {"Unknown Traps", "", "unknown-traps.md", "Unknown Traps"},
    {"Make a Definition", "", "unknown-traps.md", "Make a Definition"},
    {"SNMPv3 Users", "", "snmpv3.md", "SNMPv3 Users"},
};

constexpr char kContentsFile[] = "index.md";

QString& guideDirectory()
{
    // Empty means no override, so guidePlaces() lists the default places.
    static QString directory;
    return directory;
}

const HelpTopicEntry* findEntry(const QString& window, const QString& page)
{
    for (const HelpTopicEntry& entry : kHelpTopics) {
        if (window == QLatin1String(entry.window) && page == QLatin1String(entry.page)) return &entry;
    }
    return nullptr;
}

}  // namespace

GuideTopic helpTopicFor(const QString& window, const QString& page)
{
    const QString plainWindow = withoutMnemonics(window);
    const HelpTopicEntry* entry = findEntry(plainWindow, withoutMnemonics(page));
    // An unlisted page of "Log Settings" thus opens the top of log-settings.md, not the contents.
    if (entry == nullptr) entry = findEntry(plainWindow, {});
    if (entry == nullptr) return {QString::fromLatin1(kContentsFile), {}};
    return {QString::fromLatin1(entry->file), guideAnchor(QString::fromUtf8(entry->heading))};
}

void setGuideDirectory(const QString& directory)
{
    guideDirectory() = directory;
}

QStringList guidePlaces()
{
    if (!guideDirectory().isEmpty()) return {guideDirectory()};
    const QString programDir = QCoreApplication::applicationDirPath();
    return {
        QDir(programDir).filePath(QStringLiteral("guide")),
        QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("../share/doc/vexmon/guide"))),
        QString::fromUtf8(VEXMON_INSTALL_GUIDEDIR),
    };
}

QString findGuideDirectory()
{
    for (const QString& place : guidePlaces()) {
        // The contents page marks a directory as the guide: one without it is passed over even if
        // it holds other pages. This is what lets lookUpHelp() fall back to the contents page when
        // a topic's page is gone.
        if (QFileInfo(QDir(place).filePath(QLatin1String(kContentsFile))).isFile()) return QDir::cleanPath(place);
    }
    return {};
}

GuideLookup lookUpHelp(const QString& window, const QString& page)
{
    GuideLookup found;
    const QString directory = findGuideDirectory();
    if (directory.isEmpty()) {
        // Lists the places actually searched, one to a line, which is just the override when one
        // is set.
        found.missingText = loadString(kStrGuideMissing).arg(guidePlaces().join(u'\n'));
        return found;
    }
    const GuideTopic topic = helpTopicFor(window, page);
    const QString path = QDir(directory).filePath(topic.page);
    // A page lost from an installed guide: its contents still help more than nothing.
    if (!QFileInfo(path).isFile()) {
        found.url = QUrl::fromLocalFile(QDir(directory).filePath(QLatin1String(kContentsFile)));
        return found;
    }
    found.url = QUrl::fromLocalFile(path);
    // Set separately because fromLocalFile() takes its argument as a path, where a "#" would
    // become part of the file name.
    if (!topic.anchor.isEmpty()) found.url.setFragment(topic.anchor);
    return found;
}

QString guideAnchor(const QString& heading)
{
    QString anchor;
    for (const QChar c : heading.toLower()) {
        // Runs of "-" are not merged, and a dropped character leaves no gap: "Add/Update Device"
        // gives "addupdate-device".
        if (c.isLetterOrNumber() || c == u'-' || c == u'_') {
            anchor += c;
        } else if (c == u' ') {
            anchor += u'-';
        }
    }
    return anchor;
}

QString withoutMnemonics(const QString& title)
{
    QString plain;
    for (qsizetype i = 0; i < title.size(); ++i) {
        // Skips the mark and copies the next character unexamined, which is how "&&" yields one
        // "&". An "&" at the very end is kept. Strip a title only once: "A&&B" gives "A&B", and a
        // second pass would make it "AB".
        if (title[i] == u'&' && i + 1 < title.size() && title[i + 1] != u' ') ++i;
        plain += title[i];
    }
    return plain;
}

}  // namespace vexmon
