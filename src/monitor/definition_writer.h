// A definition for an unknown trap: the new trapdef.ini section an editor
// starts from, and its save. The edited text is checked the way the
// definitions loader reads the file before anything is written; a text that
// would not load is refused and nothing changes. A save writes the whole new
// file through a temporary file beside it, keeps the old file as
// "trapdef.ini.bak", and adds the new definition to the loaded ones, so that
// later traps of its OID become events.
//
//   QString text = definitionSection(inbox.at(row));     // the editor's start
//   QString error;
//   if (saveDefinition(userDataFile("trapdef.ini"), text, config.TrapDefs, error) != DefinitionSave::Saved)
//       ShowMessageText(error, MB_OK | MB_ICONERROR);
#pragma once

#include <QString>

namespace vexmon {

class CTrapDefArray;
struct UnknownTrap;

enum class DefinitionSave : int {
    Saved = 0,
    NotOneSection,  // the text is not one event definition section
    NameTaken,      // trapdef.ini has a section of that name
    WouldNotLoad,   // the loader refuses the section, or an earlier one stops it
    TrapOidTaken,   // a loaded definition already has the trap OID
    CannotRead,     // trapdef.ini cannot be read
    CannotWrite,    // the new file or its backup cannot be written
};

// The section name for a trap OID: "Unknown 1.3.6.1.4.1.32473.0.9".
QString definitionName(const QString& trapOid);

// The section of a new definition for the trap: its name from the OID, the
// category "Unknown", severity Warning, a display text naming every binding
// (%1, %2, ...) and each binding's OID as its field name.
QString definitionSection(const UnknownTrap& trap);

// The backup of a definition file: the same path with ".bak" added.
QString definitionBackupPath(const QString& trapDefPath);

// Checks the section text, then saves it at the end of trapDefPath and appends
// the definition to definitions. Anything but Saved leaves the file, its backup
// and the definitions as they were, with the reason in error.
DefinitionSave saveDefinition(const QString& trapDefPath, const QString& sectionText, CTrapDefArray& definitions,
                              QString& error);

}  // namespace vexmon
