// Reader for the definition files (trapdef.ini, rptdef.ini) with the semantics of
// a Windows private-profile reader: section names in file order, and one section's
// lines, each taken through a buffer of 10000 characters.
//
//   ProfileReader file;
//   file.open(path);                        // false: no such file, which reads as empty
//   for (const QString& section : file.sectionNames())
//       for (const ProfileLine& line : file.sectionLines(section)) ...
//
// The file is read once into memory. Comment lines (";" first) and lines without "="
// are handed to the caller like any other line: what they mean is the caller's rule.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vexmon {

// One non-blank line of a section.
struct ProfileLine {
    QString text;   // the line, trimmed; for a key line "key=value" with both trimmed
    QString key;    // text before the first "=", trimmed (the whole text when there is no "=")
    QString value;  // text after the first "=", trimmed
    bool hasEquals = false;
    bool isComment = false;  // first character ";"
};

class ProfileReader {
public:
    // Size of the buffers through which the section list and each section's text are
    // read, terminators included: at most 10000 characters of either reach a caller.
    static constexpr int kBufferSize = 10000;

    // Reads the whole file. Returns false when it cannot be read; the reader is then
    // empty, as a missing file reads through the platform's functions.
    bool open(const QString& path);

    // Section names in file order, as far as they fit the buffer. A name that would be
    // cut by the buffer is left out whole, so that no name is handed out that is not
    // in the file; so is an empty name ("[]"), which the platform's list could not hold.
    QStringList sectionNames() const;

    // The lines of the first section of that name (compared without regard to case),
    // in file order; blank lines are left out. The text is cut where the buffer ends, so
    // the last line may be partial. Empty when the section is missing or has no lines.
    QList<ProfileLine> sectionLines(const QString& section) const;

private:
    struct Section {
        QString name;
        QStringList lines;  // trimmed, non-blank
    };
    QList<Section> m_sections;
    QHash<QString, int> m_index;  // lower-case name -> first section of that name
};

// Splits "key = value" at the first "=" with both sides trimmed.
ProfileLine makeProfileLine(const QString& trimmedLine);

// The number at the start of a text as the C library's atoi reads it: blanks, an
// optional sign, then digits; no digits read as 0. Values beyond 32 bits saturate.
int leadingInt(QStringView text);

// Removes one pair of enclosing double quotes: "\"abc\"" gives "abc".
QString stripEnclosingQuotes(const QString& value);

}  // namespace vexmon
