/*
 * Copies the texts of one event into read-only fields and steps that event through the rows of an
 * EventRows. No row number is kept here: Fill, OnNextEvent and OnPreviousEvent each ask for the
 * first selected row again, so the selection in the rows is the dialog's only position. A step
 * goes through moveTo, which selects the new row first and then lets Fill read it back. The
 * constructor builds the widgets before the first Fill, which writes into them.
 */
#include "ui/trap_details_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/string_table.h"
#include "definitions/trapdef.h"
#include "events/trap.h"
#include "ui/event_rows.h"
#include "ui/help_window.h"

namespace vexmon {

TrapDetailsTexts detailsOf(const CTrap& event)
{
    TrapDetailsTexts texts;
    // The note test comes first, so a note gets the fixed texts even if it has a definition. With
    // neither a note nor a definition, name and information stay empty.
    if (event.note != 0) {
        texts.eventName = loadString(kStrNoteEventName);
        texts.information = loadString(kStrNoteInformation);
    } else if (event.definition != nullptr) {
        texts.eventName = event.definition->name;
        texts.information = event.definition->help;
    }
    texts.dateTime = event.dateTime;
    texts.device = event.device;
    // With a relay address the line reads "A (relayed by B)", where A is the event's address and B
    // the relay's; otherwise it is the address alone.
    texts.address = event.relayAddress.isEmpty()
                        ? event.address
                        : CTrapDetailsDlg::tr("%1 (relayed by %2)").arg(event.address, event.relayAddress);
    texts.severity = event.severityText;
    texts.description = event.description;
    return texts;
}

CTrapDetailsDlg::CTrapDetailsDlg(EventRows& rows, QWidget* parent) : QDialog(parent), m_rows(rows)
{
    setWindowTitle(QStringLiteral("Event Details"));
    buildLayout();
    Fill();
}

void CTrapDetailsDlg::buildLayout()
{
    auto* form = new QFormLayout;
    // "&&": a single ampersand in a label marks a mnemonic.
    const char* const lineLabels[] = {"Event Name:", "Date && Time:", "Device:", "Address:", "Severity:"};
    // The index ties each label to its box, and Fill uses the same order for its texts. A new line
    // has to be added in both places and in the size of m_lines.
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        m_lines[i] = new QLineEdit(this);
        m_lines[i]->setReadOnly(true);
        form->addRow(QString::fromLatin1(lineLabels[i]), m_lines[i]);
    }
    auto makeText = [this] {
        auto* text = new QPlainTextEdit(this);
        text->setReadOnly(true);
        // Tab would otherwise be taken by the text box and keyboard users could not move on to the
        // next field.
        text->setTabChangesFocus(true);
        return text;
    };
    m_description = makeText();
    m_information = makeText();
    form->addRow(QStringLiteral("Description:"), m_description);
    form->addRow(QStringLiteral("Information:"), m_information);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    m_previous = buttons->addButton(QStringLiteral("&Previous Event"), QDialogButtonBox::ActionRole);
    m_next = buttons->addButton(QStringLiteral("&Next Event"), QDialogButtonBox::ActionRole);
    connectHelp(*this, buttons->addButton(loadString(kStrHelpButton), QDialogButtonBox::HelpRole));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_previous, &QPushButton::clicked, this, &CTrapDetailsDlg::OnPreviousEvent);
    connect(m_next, &QPushButton::clicked, this, &CTrapDetailsDlg::OnNextEvent);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(480, 360);
}

void CTrapDetailsDlg::Fill()
{
    const int row = m_rows.firstSelectedRow();
    // Without a selection, the texts shown before stay; on the first call the boxes stay empty.
    if (row < 0) return;
    m_rows.selectOnly(row);
    const CTrap* event = m_rows.eventAt(row);
    if (event == nullptr) return;
    m_texts = detailsOf(*event);
    const QString* lineTexts[] = {&m_texts.eventName, &m_texts.dateTime, &m_texts.device, &m_texts.address,
                                  &m_texts.severity};
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        m_lines[i]->setText(*lineTexts[i]);
        // Puts the start of a text too long for its box in view, rather than its end.
        m_lines[i]->setCursorPosition(0);
    }
    m_description->setPlainText(m_texts.description);
    m_information->setPlainText(m_texts.information);
}

void CTrapDetailsDlg::moveTo(int row)
{
    m_rows.selectOnly(row);
    Fill();
}

void CTrapDetailsDlg::OnNextEvent()
{
    const int row = m_rows.firstSelectedRow();
    if (row < 0) {
        // With nothing selected, Next starts at the first row, while Previous does nothing.
        if (m_rows.rowCount() > 0) moveTo(0);
        return;
    }
    // With 5 rows, row 3 moves to 4, and row 4 stays because 5 < 5 fails.
    if (row + 1 < m_rows.rowCount()) moveTo(row + 1);
}

void CTrapDetailsDlg::OnPreviousEvent()
{
    const int row = m_rows.firstSelectedRow();
    if (row > 0) moveTo(row - 1);
}

}  // namespace vexmon
