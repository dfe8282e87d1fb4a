/*
 * Turns the sections of one or two ini files into event definitions and value enumerations, and
 * keeps three flags per definition in the settings. Loading empties both arrays, then reads the
 * shipped file and after it the user's; a section name starting with a digit makes an enumeration,
 * any other a definition. m_items owns the definitions in order, m_byTrapOid maps a trap OID to a
 * position in m_items, and m_stamp is renewed when the set changes. The flags are read into
 * definitions already held, so loadFlags has to follow load.
 */
#include "definitions/trapdef.h"

#include <QFileInfo>
#include <QSettings>

#include <array>
#include <atomic>
#include <optional>

#include "base/error_box.h"
#include "base/profile_reader.h"
#include "base/settings_store.h"
#include "definitions/definition_codes.h"
#include "definitions/trapenum.h"

namespace vexmon {

namespace {

struct SeverityWord {
    QStringView word;
    TrapSeverity code;
};
// Matched against a lower-cased value, so a new word must be entered in lower case. Several
// spellings may share a code: "warn" and "warning" both give SeverityWarning.
constexpr std::array<SeverityWord, 7> kSeverityWords = {{
    {u"urgent", SeverityUrgent},
    {u"warn", SeverityWarning},
    {u"warning", SeverityWarning},
    {u"info", SeverityInformational},
    {u"information", SeverityInformational},
    {u"informational", SeverityInformational},
    {u"debug", SeverityDebug},
}};

std::optional<TrapSeverity> severityFromWord(const QString& lowerWord)
{
    for (const SeverityWord& entry : kSeverityWords) {
        if (entry.word == lowerWord) return entry.code;
    }
    return std::nullopt;
}

constexpr QStringView kFieldPrefix = u"field.";
constexpr QLatin1StringView kTrapsGroup("Traps");
constexpr QLatin1StringView kLogSuffix("-Log");
constexpr QLatin1StringView kDisplaySuffix("-Display");
constexpr QLatin1StringView kReportSuffix("-Report");

// Only 0 to 9 count; a name starting with another script's digit is loaded as a definition. The
// empty check comes first because front() needs a character.
bool startsWithAsciiDigit(const QString& text)
{
    return !text.isEmpty() && text.front() >= u'0' && text.front() <= u'9';
}

constexpr int kFlagDefault = 1;

}  // namespace

// The reset also puts the three flags back to 1, so stored flags must be read afterwards. A
// failure returns at once and leaves the object half filled; loadFile then drops it.
int CTrapDef::load(const ProfileReader& file, const QString& section)
{
    *this = CTrapDef();
    name = section;
    const QList<ProfileLine> lines = file.sectionLines(section);
    if (lines.isEmpty()) return trapdef_code::EmptySection;

    for (const ProfileLine& line : lines) {
        if (line.isComment) continue;
        if (!line.hasEquals) break;  // ends the section silently; the keys before it count
        // Keys match in any case while values keep theirs. When a key is repeated, the later line
        // overwrites the earlier one.
        const QString key = line.key.toLower();
        const QString value = stripEnclosingQuotes(line.value);
        if (key == u"category") {
            category = value;
        } else if (key == u"trapoid" || key == u"trap oid") {
            trapOid = value;
        } else if (key == u"severity") {
            const std::optional<TrapSeverity> code = severityFromWord(value.toLower());
            if (!code) return trapdef_code::UnrecognizedSeverity;
            severity = *code;
        } else if (key == u"display") {
            display = value;
        } else if (key == u"help") {
            help = value;
        } else if (key.size() > kFieldPrefix.size() && key.startsWith(kFieldPrefix)) {
            // "Field.3 = Port" is lower-cased to "field.3", and the text after the six prefix
            // characters gives binding 3 the name Port. A bare "field." is not longer than the
            // prefix and ends as an unrecognized key.
            fieldNames.insert(leadingInt(QStringView(key).mid(kFieldPrefix.size())), value);
        } else {
            return trapdef_code::UnrecognizedKey;
        }
    }
    // An empty value counts as missing. Severity and help may be left out: severity then stays
    // informational and help empty.
    if (name.isEmpty() || category.isEmpty() || trapOid.isEmpty() || display.isEmpty())
        return trapdef_code::MissingParameters;
    return trapdef_code::Success;
}

QString CTrapDef::severityText() const
{
    // The severity code doubles as the string number, so no translation table is needed.
    return loadString(severity);
}

// Category "Printer" and name "Jam" give "Printer-Jam-Log". Changing either one in the ini file
// changes the settings name, and the flag then starts from its default again.
QString CTrapDef::logFlagName() const
{
    return category + u'-' + name + kLogSuffix;
}

QString CTrapDef::displayFlagName() const
{
    return category + u'-' + name + kDisplaySuffix;
}

QString CTrapDef::reportFlagName() const
{
    return category + u'-' + name + kReportSuffix;
}

QString CTrapDef::fieldName(int n) const
{
    return fieldNames.value(n);
}

int CTrapDef::fieldNumber(const QString& fieldName) const
{
    // QMap iterates in ascending key order, which makes the first match the lowest binding number.
    for (auto it = fieldNames.cbegin(); it != fieldNames.cend(); ++it) {
        if (it.value() == fieldName) return it.key();
    }
    return -1;
}

bool CTrapDefArray::load(const QString& path, CTrapEnumArray& enums)
{
    return load(path, QString(), enums);
}

bool CTrapDefArray::load(const QString& path, const QString& userPath, CTrapEnumArray& enums)
{
    clear();
    enums.clear();
    loadFile(path, enums, false);
    if (!userPath.isEmpty() && QFileInfo::exists(userPath) &&
        QFileInfo(userPath).absoluteFilePath() != QFileInfo(path).absoluteFilePath()) {
        loadFile(userPath, enums, true);
    }
    // Only definitions are counted: enumerations alone do not make the load succeed, while a user
    // file can supply the definitions when the shipped one gave none.
    if (m_items.empty()) {
        ShowErrorBox(kStrNoTrapDefs, ErrorCategory::Program, 0, ErrorCategory::None, QString(), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void CTrapDefArray::loadFile(const QString& path, CTrapEnumArray& enums, bool userFile)
{
    ProfileReader file;
    file.open(path);  // a missing file has no sections and ends in message 2112
    // Names are compared as the reader compares section names: without regard to case.
    QHash<QString, std::size_t> byName;
    // Taken before the user file is read, so it holds only what was loaded earlier. The positions
    // stay right during the loop because replacing and appending never shift an element.
    if (userFile) {
        for (std::size_t i = 0; i < m_items.size(); ++i) byName.insert(m_items[i]->name.toLower(), i);
    }
    for (const QString& section : file.sectionNames()) {
        int result;
        if (startsWithAsciiDigit(section)) {
            auto enumeration = std::make_unique<CTrapEnum>();
            result = enumeration->load(file, section);
            if (result == trapdef_code::Success) {
                if (userFile)
                    enums.replaceOrAppend(std::move(enumeration));
                else
                    enums.append(std::move(enumeration));
            }
        } else {
            auto definition = std::make_unique<CTrapDef>();
            result = definition->load(file, section);
            if (result == trapdef_code::Success) {
                const auto shipped = userFile ? byName.constFind(section.toLower()) : byName.constEnd();
                if (shipped != byName.constEnd()) {
                    // The new definition takes over the old position and so its rank among those
                    // sharing a trap OID. The old object is destroyed, and pointers to it from
                    // findByTrapOid become invalid.
                    m_items[*shipped] = std::move(definition);
                } else {
                    append(std::move(definition));
                }
            }
        }
        // A result code is also the string number of its error text, so new codes need a matching
        // string. The two-argument arg() fills both places in one pass, so a percent sign in the
        // section name is not taken for a placeholder.
        if (result != trapdef_code::Success) {
            QString text = loadString(kStrTrapDefReadError).arg(section, loadString(result));
            if (userFile) text += QStringLiteral("\nFile = ") + path;
            ShowMessageText(text, MB_OK);
            break;
        }
    }
    // A replacement may carry another trap OID than the one it displaced, which append cannot
    // correct in the index. If definitions 0 and 1 share an OID and 0 is replaced with a different
    // one, the shared OID must now lead to 1. This runs after a failed section too.
    if (userFile) rebuildIndex();
}

void CTrapDefArray::rebuildIndex()
{
    m_byTrapOid.clear();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // The first definition of a trap OID answers for it.
        if (!m_byTrapOid.contains(m_items[i]->trapOid)) m_byTrapOid.insert(m_items[i]->trapOid, static_cast<int>(i));
    }
    m_stamp = nextStamp();
}

// The vector holds pointers, so a returned definition stays where it is when others are appended;
// it lives until it is replaced or the array is cleared.
const CTrapDef* CTrapDefArray::findByTrapOid(const QString& trapOid) const
{
    const auto found = m_byTrapOid.constFind(trapOid);
    return found == m_byTrapOid.constEnd() ? nullptr : m_items[static_cast<size_t>(*found)].get();
}

void CTrapDefArray::loadFlags(QSettings& settings)
{
    settings.beginGroup(kTrapsGroup);
    for (auto& definition : m_items) {
        definition->logFlag = readInt(settings, definition->logFlagName(), kFlagDefault);
        definition->displayFlag = readInt(settings, definition->displayFlagName(), kFlagDefault);
        definition->reportFlag = readInt(settings, definition->reportFlagName(), kFlagDefault);
    }
    settings.endGroup();
}

// Writes every flag, defaults included. Entries of definitions no longer loaded are left in the
// settings.
void CTrapDefArray::saveFlags(QSettings& settings) const
{
    settings.beginGroup(kTrapsGroup);
    for (const auto& definition : m_items) {
        settings.setValue(definition->logFlagName(), definition->logFlag);
        settings.setValue(definition->displayFlagName(), definition->displayFlag);
        settings.setValue(definition->reportFlagName(), definition->reportFlag);
    }
    settings.endGroup();
}

void CTrapDefArray::append(std::unique_ptr<CTrapDef> definition)
{
    // The first definition of a trap OID answers for it.
    if (!m_byTrapOid.contains(definition->trapOid))
        m_byTrapOid.insert(definition->trapOid, static_cast<int>(m_items.size()));
    m_items.push_back(std::move(definition));
    m_stamp = nextStamp();
}

void CTrapDefArray::clear()
{
    m_items.clear();
    m_byTrapOid.clear();
    m_stamp = nextStamp();
}

// Counts up from 1 across all arrays, so 0 is never handed out in practice and clearing an array
// also outdates lookups remembered for it.
std::uint64_t CTrapDefArray::nextStamp()
{
    // Arrays are changed on the user-interface thread only, but a counter shared
    // by all of them costs nothing to make safe.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace vexmon
