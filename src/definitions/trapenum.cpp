/*
 * Reads number-to-word tables from ini sections named by an OID and looks up the word for a value.
 * CTrapEnum::load walks the lines through nextEntry and fills labels and values in step, so one
 * index serves both lists. CTrapEnumArray owns the tables in file order and asks those with the
 * wanted OID until one knows the value.
 */
#include "definitions/trapenum.h"

#include "base/profile_reader.h"
#include "definitions/definition_codes.h"

namespace vexmon {

namespace {

// Checks the characters only: "1..2" and an empty text pass as well.
bool isDottedDecimal(const QString& text)
{
    for (QChar c : text) {
        if (!(c == u'.' || (c >= u'0' && c <= u'9'))) return false;
    }
    return true;
}

// The next line that is not a comment: Success with it, EndOfKeys after the last
// one, IllegalLineSyntax for a line without "=".
int nextEntry(const QList<ProfileLine>& lines, qsizetype& position, const ProfileLine*& entry)
{
    while (position < lines.size() && lines.at(position).isComment) ++position;
    if (position == lines.size()) return trapdef_code::EndOfKeys;
    // The position moves on even for a line without "=", but the caller stops there.
    entry = &lines.at(position++);
    return entry->hasEquals ? trapdef_code::Success : trapdef_code::IllegalLineSyntax;
}

}  // namespace

int CTrapEnum::load(const ProfileReader& file, const QString& section)
{
    oid = section;
    labels.clear();
    values.clear();
    if (!isDottedDecimal(section)) return trapdef_code::IllegalOid;

    const QList<ProfileLine> lines = file.sectionLines(section);
    if (lines.isEmpty()) return trapdef_code::EmptySection;

    qsizetype position = 0;
    const ProfileLine* entry = nullptr;
    int result;
    // Both lists grow together; findLabel depends on equal lengths. A section of comments alone
    // gives an empty but successful enumeration.
    while ((result = nextEntry(lines, position, entry)) == trapdef_code::Success) {
        labels.append(entry->key);
        values.append(leadingInt(entry->value));
    }
    // Running out of lines is the normal end, so EndOfKeys becomes Success and only a syntax error
    // is passed on.
    return result == trapdef_code::EndOfKeys ? trapdef_code::Success : result;
}

bool CTrapEnum::findLabel(qint32 value, QString& label) const
{
    const qsizetype index = values.indexOf(value);
    if (index < 0) return false;
    label = labels.at(index);
    return true;
}

bool CTrapEnumArray::findLabel(const QString& oidText, qint32 value, QString& label) const
{
    for (const auto& enumeration : m_items) {
        // A table that lacks the value does not end the search, since a later one with the same
        // OID may have it.
        if (enumeration->oid == oidText && enumeration->findLabel(value, label)) return true;
    }
    return false;
}

void CTrapEnumArray::append(std::unique_ptr<CTrapEnum> enumeration)
{
    m_items.push_back(std::move(enumeration));
}

void CTrapEnumArray::replaceOrAppend(std::unique_ptr<CTrapEnum> enumeration)
{
    for (auto& held : m_items) {
        if (held->oid == enumeration->oid) {
            // Keeps the position, and with it the search order; only the first table of that OID
            // is replaced.
            held = std::move(enumeration);
            return;
        }
    }
    append(std::move(enumeration));
}

void CTrapEnumArray::clear()
{
    m_items.clear();
}

}  // namespace vexmon
