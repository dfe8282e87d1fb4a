/*
 * Loads report definitions from the sections of a profile file and splits comma-separated specs
 * into their parts. load() has parse() fill one definition per section, and takes ownership of
 * those that succeed. Result codes from parse() double as string numbers, which load() turns into
 * the message shown.
 */
#include "definitions/reportdef.h"

#include "base/error_box.h"
#include "base/profile_reader.h"

namespace vexmon {

// "a, b, c,d" gives name "a", label "b" and extra "C,D". Without a comma the name also serves as
// label.
ReportSpec parseReportSpec(const QString& spec)
{
    ReportSpec parts;
    const qsizetype first = spec.indexOf(u',');
    if (first < 0) {
        parts.name = spec.trimmed();
        parts.label = parts.name;
        return parts;
    }
    parts.name = spec.left(first).trimmed();
    const QString rest = spec.mid(first + 1);
    const qsizetype second = rest.indexOf(u',');
    if (second < 0) {
        parts.label = rest.trimmed();
        return parts;
    }
    parts.label = rest.left(second).trimmed();
    parts.extra = rest.mid(second + 1).trimmed().toUpper();  // later commas stay in it
    return parts;
}

int CReportDef::parse(const ProfileReader& file, const QString& section)
{
    *this = CReportDef();
    name = section;
    const QList<ProfileLine> lines = file.sectionLines(section);
    if (lines.isEmpty()) return reportdef_code::EmptySection;

    // Kept apart from key being empty, so a second "key" line is a duplicate even when the first
    // had no value.
    bool keySeen = false;
    for (const ProfileLine& line : lines) {
        if (line.isComment) continue;
        if (!line.hasEquals) break;  // ends the section silently
        const QString lowerKey = line.key.toLower();
        const QString value = stripEnclosingQuotes(line.value);
        if (lowerKey == u"event") {
            events.append(value);
        } else if (lowerKey == u"column") {
            columns.append(value);
        } else if (lowerKey == u"key") {
            if (keySeen) return reportdef_code::DuplicateKey;
            key = value;
            keySeen = true;
        } else {
            return reportdef_code::UnrecognizedKey;
        }
    }
    // Also reached after a line without "=", so a key placed below such a line counts as missing.
    return key.isEmpty() ? reportdef_code::MissingKey : reportdef_code::Success;
}

bool CReportDefArray::load(const QString& path)
{
    clear();
    ProfileReader file;
    file.open(path);  // a missing file has no sections and ends in message 2109
    const QStringList sections = file.sectionNames();
    for (qsizetype i = 0; i < sections.size(); ++i) {
        auto definition = std::make_unique<CReportDef>();
        const int result = definition->parse(file, sections.at(i));
        if (result == reportdef_code::Success) append(std::move(definition));
        // Warns only when sections remain; a file that exactly fills the list loads silently.
        if (size() == kMaxReportDefinitions && i + 1 < sections.size()) {
            ShowErrorBox(kStrTooManyReports, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                         MB_OK | MB_ICONWARNING);
            break;
        }
        // The first bad section ends the loading, but definitions before it are kept, and load()
        // still returns true if there are any.
        if (result != reportdef_code::Success) {
            ShowMessageText(loadString(kStrReportDefReadError).arg(sections.at(i), loadString(result)), MB_OK);
            break;
        }
    }
    if (m_items.empty()) {
        ShowErrorBox(kStrNoReportDefs, ErrorCategory::Program, 0, ErrorCategory::None, QString(), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void CReportDefArray::append(std::unique_ptr<CReportDef> definition)
{
    m_items.push_back(std::move(definition));
}

void CReportDefArray::clear()
{
    m_items.clear();
}

}  // namespace vexmon
