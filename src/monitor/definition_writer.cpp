/*
 * Builds the starting text of a trap definition and appends an edited one to the definitions file.
 * saveDefinition checks the text against the current file and the loaded list, writes the old
 * bytes plus the new section to a temporary file and loads that as a trial. Only then does it make
 * the backup and rename the temporary file over the old one. The object filled by the trial goes
 * into the loaded list, so file and memory agree. On each earlier return the temporary file's
 * destructor removes it.
 */
#include "monitor/definition_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>

#include "base/profile_reader.h"
#include "base/string_table.h"
#include "definitions/definition_codes.h"
#include "definitions/trapdef.h"
#include "definitions/trapenum.h"
#include "monitor/unknown_traps.h"

namespace vexmon {

namespace {

// A leading digit marks an enumeration section in loadUpTo, so saveDefinition refuses such a name:
// the section would be read as a CTrapEnum and never fill the CTrapDef. Only 0 to 9 count, not the
// digits of other scripts.
bool startsWithDigit(const QString& text)
{
    return !text.isEmpty() && text.front() >= u'0' && text.front() <= u'9';
}

// The name of the text's one section: its first line that is neither blank nor a
// comment must be the header, and no other header may follow. Empty otherwise.
QString sectionNameOf(const QString& text)
{
    QString name;
    bool headerSeen = false;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || (!headerSeen && line.startsWith(u';'))) continue;
        const bool header = line.startsWith(u'[') && line.lastIndexOf(u']') > 0;
        // Two refusals in one test: both false means text before the header, both true means a
        // second header. Keys and comments after the header pass, since header is false for them.
        if (header == headerSeen) return {};
        if (header) {
            // The last ']' ends the name and text behind it is dropped: in "[Door open]" it is at
            // 10, and mid(1, 9) gives "Door open". "[]" gives an empty name, which the caller
            // refuses.
            name = line.mid(1, line.lastIndexOf(u']') - 1).trimmed();
            headerSeen = true;
        }
    }
    return name;
}

// Loads the file's sections as the definitions loader does, up to and including
// `wanted`: 0 and the definition when all of them load, otherwise the failing
// section's code and its name.
int loadUpTo(const ProfileReader& file, const QString& wanted, CTrapDef& definition, QString& failing)
{
    // Sections are taken in file order and the first failure ends the walk, so a bad section ahead
    // of the new one also refuses the save. Each event section is loaded into the same definition;
    // at the return for wanted, that section was the last one loaded. Enumerations are only tried
    // and then discarded.
    for (const QString& section : file.sectionNames()) {
        failing = section;
        int result;
        if (startsWithDigit(section)) {
            CTrapEnum enumeration;
            result = enumeration.load(file, section);
        } else {
            result = definition.load(file, section);
        }
        if (result != trapdef_code::Success) return result;
        if (section == wanted) return trapdef_code::Success;
    }
    // The walk ended without meeting wanted, so it is reported as an empty section under its own
    // name.
    failing = wanted;
    return trapdef_code::EmptySection;
}

}  // namespace

QString definitionName(const QString& trapOid)
{
    return QStringLiteral("Unknown ") + trapOid;
}

QString definitionSection(const UnknownTrap& trap)
{
    QStringList parts;
    // The markers count from 1, as the field keys below do: two bindings give "Trap %0: %1, %2"
    // with field.1 and field.2, and no bindings leave "Trap %0".
    for (std::size_t i = 1; i <= trap.bindings.size(); ++i) parts.append(u'%' + QString::number(i));
    QString display = QStringLiteral("Trap %0");
    if (!parts.isEmpty()) display += QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    QString text = u'[' + definitionName(trap.trapOid) + QStringLiteral("]\n");
    text += QStringLiteral("category = Unknown\n");
    text += QStringLiteral("trapoid = ") + trap.trapOid + u'\n';
    text += QStringLiteral("severity = Warning\n");
    // display is joined with +, not passed through arg(), which would take its %1 and %2 for
    // places to fill.
    text += QStringLiteral("display = ") + display + u'\n';
    text += QStringLiteral("help = Made from a trap that %1 sent.\n").arg(trap.address);
    for (std::size_t i = 0; i < trap.bindings.size(); ++i) {
        text += QStringLiteral("field.%1 = %2\n").arg(i + 1).arg(trap.bindings[i].oid);
    }
    return text;
}

QString definitionBackupPath(const QString& trapDefPath)
{
    return trapDefPath + QStringLiteral(".bak");
}

DefinitionSave saveDefinition(const QString& trapDefPath, const QString& sectionText, CTrapDefArray& definitions,
                              QString& error)
{
    const QString name = sectionNameOf(sectionText);
    if (name.isEmpty() || startsWithDigit(name)) {
        error = QStringLiteral(
            "The text must be one event definition: a \"[name]\" line first (a name that does not begin with a "
            "digit), then its keys, and no other section.");
        return DefinitionSave::NotOneSection;
    }

    // The user's file starts empty: it holds only the definitions the user adds.
    QFile current(trapDefPath);
    // Asked once and kept for the whole save: it decides whether there are old bytes to read, a
    // backup to write and permissions to copy.
    const bool existed = current.exists();
    QByteArray old;
    if (existed) {
        if (!current.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("%1 cannot be read: %2").arg(trapDefPath, current.errorString());
            return DefinitionSave::CannotRead;
        }
        old = current.readAll();
        current.close();
    }
    ProfileReader oldFile;
    if (existed) oldFile.open(trapDefPath);
    for (const QString& section : oldFile.sectionNames()) {
        // Case is ignored, so [door] is refused beside [Door].
        if (section.compare(name, Qt::CaseInsensitive) == 0) {
            error = QStringLiteral("%1 already has a section [%2]. Give the definition another name.")
                        .arg(trapDefPath, section);
            return DefinitionSave::NameTaken;
        }
    }
    // A loaded (shipped) definition of the name would be replaced by the new one at the next start.
    for (int i = 0; i < definitions.size(); ++i) {
        if (definitions.at(i).name.compare(name, Qt::CaseInsensitive) == 0) {
            error = QStringLiteral("A definition [%1] is already loaded. Give the definition another name.")
                        .arg(definitions.at(i).name);
            return DefinitionSave::NameTaken;
        }
    }

    QByteArray updated = old;
    // An unfinished last line is ended first, or the new header would be glued to it. The line end
    // added next leaves a blank line between the old text and the section.
    if (!updated.isEmpty() && !updated.endsWith('\n')) updated += '\n';
    updated += '\n' + sectionText.toUtf8();
    if (!updated.endsWith('\n')) updated += '\n';

    const QFileInfo target(trapDefPath);
    if (!QDir().mkpath(target.absolutePath())) {
        error = QStringLiteral("The folder %1 cannot be made.").arg(target.absolutePath());
        return DefinitionSave::CannotWrite;
    }
    // The temporary file lies in the target's own folder, so that the rename below stays within
    // one file system.
    QTemporaryFile candidate(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".XXXXXX")));
    // The flush has to precede the trial load: ProfileReader opens the file by name and would miss
    // bytes still in this object's buffer.
    if (!candidate.open() || candidate.write(updated) != updated.size() || !candidate.flush()) {
        error = QStringLiteral("The new %1 cannot be written in %2: %3")
                    .arg(target.fileName(), target.absolutePath(), candidate.errorString());
        return DefinitionSave::CannotWrite;
    }

    ProfileReader newFile;
    newFile.open(candidate.fileName());
    auto definition = std::make_unique<CTrapDef>();
    QString failing;
    if (const int result = loadUpTo(newFile, name, *definition, failing); result != trapdef_code::Success) {
        error = loadString(kStrTrapDefReadError).arg(failing, loadString(result));
        return DefinitionSave::WouldNotLoad;
    }
    // This check has to wait for the trial load, which is what fills trapOid.
    if (const CTrapDef* holder = definitions.findByTrapOid(definition->trapOid); holder != nullptr) {
        error =
            QStringLiteral("The trap OID %1 already has the definition [%2].").arg(definition->trapOid, holder->name);
        return DefinitionSave::TrapOidTaken;
    }

    if (existed) {
        // The backup gets the bytes the new file was built from, not a second read. It comes
        // before the rename, so a backup that fails stops the save with the definitions file
        // untouched.
        QSaveFile backup(definitionBackupPath(trapDefPath));
        if (!backup.open(QIODevice::WriteOnly) || backup.write(old) != old.size() || !backup.commit()) {
            error = QStringLiteral("The backup %1 cannot be written: %2").arg(backup.fileName(), backup.errorString());
            return DefinitionSave::CannotWrite;
        }
        // QTemporaryFile creates its file for the owner alone; without this step the definitions
        // file would lose the access that others had.
        candidate.setPermissions(current.permissions());
    } else {
        candidate.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther);
    }
    candidate.close();
    // QFile::rename refuses a target that exists, so the C function does the replacing.
    if (std::rename(QFile::encodeName(candidate.fileName()).constData(), QFile::encodeName(trapDefPath).constData()) !=
        0) {
        error = QStringLiteral("%1 cannot be replaced.").arg(trapDefPath);
        return DefinitionSave::CannotWrite;
    }
    // Turned off only after the rename: until then the destructor still has to remove the
    // temporary file.
    candidate.setAutoRemove(false);
    definitions.append(std::move(definition));
    return DefinitionSave::Saved;
}

}  // namespace vexmon
