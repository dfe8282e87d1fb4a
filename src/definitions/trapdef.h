// Event definitions of trapdef.ini: what each trap means (name, category,
// severity, display template, help, names of its bindings), plus the user's
// per-definition Log, Display and Report flags kept in the settings section "Traps".
//
//   CTrapDefArray defs;
//   CTrapEnumArray enums;
//   if (!defs.load(findDataFile("trapdef.ini"), userDataFile("trapdef.ini"), enums)) ...start-up fails...
//   defs.loadFlags(settings);
//   const CTrapDef* def = defs.findByTrapOid("1.3.6.1.6.3.1.1.5.3");
#pragma once

#include <QHash>
#include <QMap>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/string_table.h"

class QSettings;

namespace vexmon {

class CTrapEnumArray;
class ProfileReader;

// Severity codes of an event definition; each is also the number of its text.
enum TrapSeverity : int {
    SeverityUrgent = kStrSeverityUrgent,
    SeverityWarning = kStrSeverityWarning,
    SeverityInformational = kStrSeverityInformational,
    SeverityDebug = kStrSeverityDebug,
};

class CTrapDef {
public:
    // Reads one definition section. Returns 0 or UnrecognizedKey (2007), EmptySection
    // (2008), UnrecognizedSeverity (2010), MissingParameters (2011). The flags are
    // not touched: they come from the settings (loadFlags).
    int load(const ProfileReader& file, const QString& section);

    // The string-table text of the severity ("Urgent", "Warning", ...).
    QString severityText() const;

    // Settings names of the flags, "<category>-<name>-Log" and so on.
    QString logFlagName() const;
    QString displayFlagName() const;
    QString reportFlagName() const;

    // The name given to binding n with "field.n", empty when there is none.
    QString fieldName(int n) const;
    // The lowest binding number whose field name equals name exactly, or -1.
    int fieldNumber(const QString& name) const;

    QString name;
    QString category;
    QString trapOid;
    qint32 severity = SeverityInformational;
    QString display;
    QString help;
    qint32 logFlag = 1;
    qint32 displayFlag = 1;
    qint32 reportFlag = 1;
    // Field names by binding number. A map rather than an array: "field.99999999"
    // must not allocate a hundred million entries.
    QMap<int, QString> fieldNames;
};

class CTrapDefArray {
public:
    // Loads trapdef.ini: definitions into this array, enumerations into enums (both
    // cleared first). A failing section is reported with message 2102 (its name and
    // the text of its code) and ends loading; the sections before it stay loaded.
    // Returns true when at least one event definition was loaded; otherwise shows
    // message 2112 and returns false, which fails the settings load.
    bool load(const QString& path, CTrapEnumArray& enums);
    // The same with the user's own definitions read after the shipped ones: a
    // user section (definition or enumeration) of a shipped section's name
    // replaces it in place, any other is added. A missing user file, or one at
    // the shipped path, adds nothing; a failing user section is reported as
    // above, with the user file's path, and ends only the user file's loading.
    bool load(const QString& path, const QString& userPath, CTrapEnumArray& enums);

    // The first definition in file order whose trap OID text equals trapOid exactly,
    // or nullptr. Answered from an index, whatever the number of definitions.
    const CTrapDef* findByTrapOid(const QString& trapOid) const;
    // Changes whenever definitions are loaded, added or cleared, and differs from
    // every other array's: a lookup remembered with it stays right while it is the same.
    std::uint64_t stamp() const { return m_stamp; }

    // The Log, Display and Report flags of every definition, in section "Traps" of
    // the settings; a missing or non-numeric value reads as 1.
    void loadFlags(QSettings& settings);
    void saveFlags(QSettings& settings) const;

    void append(std::unique_ptr<CTrapDef> definition);
    void clear();
    int size() const { return static_cast<int>(m_items.size()); }
    CTrapDef& at(int index) { return *m_items.at(static_cast<size_t>(index)); }
    const CTrapDef& at(int index) const { return *m_items.at(static_cast<size_t>(index)); }

private:
    std::vector<std::unique_ptr<CTrapDef>> m_items;
    QHash<QString, int> m_byTrapOid;  // trap OID text -> first definition with it
    std::uint64_t m_stamp = nextStamp();

    static std::uint64_t nextStamp();
    // Reads one file's sections and reports the first failing one. A user file's
    // sections replace the loaded ones of their names, and its report names the file.
    void loadFile(const QString& path, CTrapEnumArray& enums, bool userFile);
    void rebuildIndex();
};

}  // namespace vexmon
