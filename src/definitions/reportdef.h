// Report definitions of rptdef.ini: one section per report, named as the user
// sees it; "key" says what makes the rows, "column" what is counted, "event" which
// event definitions take part.
//
//   CReportDefArray reports;
//   if (!reports.load(findDataFile("rptdef.ini"))) ...start-up fails...
//   ReportSpec key = parseReportSpec(reports.at(i).key);
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "base/string_table.h"

namespace vexmon {

class ProfileReader;

namespace reportdef_code {
inline constexpr int Success = 0;
inline constexpr int UnrecognizedKey = kStrReportUnrecognizedKey;
inline constexpr int EmptySection = kStrReportSectionEmpty;
inline constexpr int MissingKey = kStrReportKeyMissing;
inline constexpr int DuplicateKey = kStrReportKeyTwice;
}  // namespace reportdef_code

// Loaded reports beyond this number are refused with message 2602.
inline constexpr int kMaxReportDefinitions = 50;

// A "key" or "column" value split into name, label and the third part (the key's
// modifier or the column's divisor, upper-cased). Without a comma the label is the name.
struct ReportSpec {
    QString name;
    QString label;
    QString extra;
};
ReportSpec parseReportSpec(const QString& spec);

class CReportDef {
public:
    // Reads one section. Returns 0 or UnrecognizedKey (2051), EmptySection (2052),
    // MissingKey (2054), DuplicateKey (2055).
    int parse(const ProfileReader& file, const QString& section);

    QStringList events;   // event definition names; empty: every definition may take part
    QStringList columns;  // column lines in file order
    QString key;          // the key line: what makes the rows
    QString name;         // the section name
};

class CReportDefArray {
public:
    // Loads rptdef.ini (cleared first). A failing section shows message 2107 with its
    // name and error text and ends loading, earlier reports staying loaded; a 51st
    // report shows 2602 and is not loaded, nor anything after it. Returns true when at
    // least one report was loaded; otherwise shows 2109 and returns false, which fails
    // the settings load.
    bool load(const QString& path);

    void append(std::unique_ptr<CReportDef> definition);
    void clear();
    int size() const { return static_cast<int>(m_items.size()); }
    const CReportDef& at(int index) const { return *m_items.at(static_cast<size_t>(index)); }

private:
    std::vector<std::unique_ptr<CReportDef>> m_items;
};

}  // namespace vexmon
