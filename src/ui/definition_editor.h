// The editor of a new event definition for an unknown trap: the trapdef.ini
// section made from the trap, which the user edits and saves into the user's
// own trapdef.ini (named in the dialog). Save checks the
// text as the definitions loader reads it; a text that would not load is
// refused with the reason and the editor stays open with nothing changed.
//
//   DefinitionEditorDlg editor(definitionSection(trap), userDataFile("trapdef.ini"), config.TrapDefs, this);
//   if (editor.exec() == QDialog::Accepted) ...later traps of the OID are events...
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace vexmon {

class CTrapDefArray;

class DefinitionEditorDlg final : public QDialog {
    Q_OBJECT
public:
    DefinitionEditorDlg(const QString& sectionText, QString trapDefPath, CTrapDefArray& definitions,
                        QWidget* parent = nullptr);

    // Saves the text into the definition file; on a refusal the reason is shown
    // in an error box and the dialog stays open.
    void accept() override;

    QPlainTextEdit* editor() const { return m_editor; }

private:
    QString m_path;
    CTrapDefArray& m_definitions;
    QPlainTextEdit* m_editor = nullptr;
};

}  // namespace vexmon
