/*
 * Shows a definition section as editable text and passes it to saveDefinition together with the
 * file's path and the loaded definitions. The dialog closes as accepted only when that call
 * answers Saved. The definitions are held by reference, so the caller's array must outlive the
 * dialog.
 */
#include "ui/definition_editor.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "base/error_box.h"
#include "monitor/definition_writer.h"
#include "ui/help_window.h"

namespace vexmon {

DefinitionEditorDlg::DefinitionEditorDlg(const QString& sectionText, QString trapDefPath, CTrapDefArray& definitions,
                                         QWidget* parent)
    : QDialog(parent), m_path(std::move(trapDefPath)), m_definitions(definitions)
{
    setWindowTitle(tr("Make a Definition"));
    connectHelp(*this, nullptr);
    // The file names are put in apart: the help text itself shows "%1" and "%2" as they are.
    const QString help = tr("display: %1 is the first binding the agent sent, %2 the second, ..., %0 the trap OID. "
                            "severity: Urgent, Warning, Informational or Debug.");
    // Both names go into one arg() call, which fills the markers in a single pass, so a "%2"
    // inside the path is not taken for the second marker.
    auto* note = new QLabel(tr("Save adds this section to your own definitions, %1 (an earlier copy is kept as %2), "
                               "which are read after the program's own; later traps of its OID become events.")
                                    .arg(m_path, definitionBackupPath(m_path)) +
                                u'\n' + help,
                            this);
    note->setWordWrap(true);
    // Left to guess, the label could take a path or help text that looks like markup for rich
    // text.
    note->setTextFormat(Qt::PlainText);
    m_editor = new QPlainTextEdit(sectionText, this);
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Without wrapping, a line on the screen is a line of the file.
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &DefinitionEditorDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(m_editor, 1);
    layout->addWidget(buttons);
    resize(640, 360);
}

void DefinitionEditorDlg::accept()
{
    QString error;
    if (saveDefinition(m_path, m_editor->toPlainText(), m_definitions, error) != DefinitionSave::Saved) {
        ShowMessageText(error, MB_OK | MB_ICONERROR);
        return;
    }
    QDialog::accept();
}

}  // namespace vexmon
