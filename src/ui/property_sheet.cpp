/*
 * Runs a tabbed dialog whose pages are checked on leaving and written back on OK or Apply. A tab
 * change, by click or by SetActivePage, arrives at onTabChanged, which asks the old page, moves
 * m_current and notes the new page in m_shown. Apply uses that set with each page's modified mark
 * to choose what to write, and the marks also drive the Apply button.
 */
#include "ui/property_sheet.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/error_box.h"
#include "base/string_table.h"
#include "ui/help_window.h"

namespace vexmon {

CPropertyPage::CPropertyPage(QString title, QWidget* parent) : QWidget(parent), m_title(std::move(title)) {}

void CPropertyPage::SetModified(bool modified)
{
    // Only a real change is signalled, so a page may call this on each keystroke without updating
    // the button every time.
    if (m_modified == modified) return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

CPropertySheet::CPropertySheet(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    m_tabs = new QTabWidget(this);
    m_buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply | QDialogButtonBox::Help, this);
    button(QDialogButtonBox::Help)->setText(loadString(kStrHelpButton));
    // Help opens the topic of the page in front.
    connectHelp(*this, button(QDialogButtonBox::Help), [this] {
        const CPropertyPage* front = page(activeIndex());
        return front != nullptr ? front->title() : QString();
    });
    button(QDialogButtonBox::Apply)->setEnabled(false);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CPropertySheet::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &CPropertySheet::Apply);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPropertySheet::onTabChanged);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    connect(page, &CPropertyPage::modifiedChanged, this, &CPropertySheet::updateApplyButton);
    m_tabs->addTab(page, page->title());
    // The first page needs its OnSetActive too. If adding the tab has already signalled the
    // change, m_current is 0 and nothing is repeated; otherwise it is still -1 and the page is
    // activated here.
    if (m_current < 0) onTabChanged(m_tabs->currentIndex());
}

int CPropertySheet::pageCount() const
{
    return m_tabs->count();
}

CPropertyPage* CPropertySheet::page(int index) const
{
    // An index out of range, such as the -1 of an empty sheet, gives null, which callers test for.
    return qobject_cast<CPropertyPage*>(m_tabs->widget(index));
}

int CPropertySheet::activeIndex() const
{
    return m_current;
}

bool CPropertySheet::SetActivePage(int index)
{
    m_tabs->setCurrentIndex(index);
    // The tab signal runs onTabChanged before setCurrentIndex returns, so m_current already tells
    // whether the old page let go.
    return m_current == index;
}

QPushButton* CPropertySheet::button(QDialogButtonBox::StandardButton which) const
{
    return m_buttons->button(which);
}

void CPropertySheet::onTabChanged(int index)
{
    if (m_switching || index == m_current) return;
    if (CPropertyPage* leaving = page(m_current); leaving != nullptr && !leaving->OnKillActive()) {
        // Back to the page that refused, without asking it again.
        m_switching = true;
        m_tabs->setCurrentIndex(m_current);
        m_switching = false;
        return;
    }
    // Set before OnSetActive, so a page asking for activeIndex() there finds itself.
    m_current = index;
    if (CPropertyPage* entering = page(index); entering != nullptr) {
        m_shown.insert(entering);
        entering->OnSetActive();
    }
}

bool CPropertySheet::Apply()
{
    CPropertyPage* current = page(m_current);
    // Only the page in front needs the check: the others shown passed theirs when they were left.
    if (current != nullptr && !current->OnKillActive()) return false;
    for (int i = 0; i < pageCount(); ++i) {
        CPropertyPage* each = page(i);
        // The mark is cleared by the page, not here: one whose OnApply leaves it set is applied
        // again next time and keeps the Apply button enabled.
        if (m_shown.count(each) != 0 && each->isModified()) each->OnApply();
    }
    updateApplyButton();
    return true;
}

void CPropertySheet::accept()
{
    if (Apply()) QDialog::accept();
}

void CPropertySheet::updateApplyButton()
{
    bool modified = false;
    for (int i = 0; i < pageCount(); ++i) modified = modified || page(i)->isModified();
    button(QDialogButtonBox::Apply)->setEnabled(modified);
}

void refuseOutOfRange(QWidget& field, int low, int high)
{
    ShowMessageText(loadString(kStrIntegerRange).arg(low).arg(high), MB_OK | MB_ICONWARNING);
    field.setFocus();
    // At most one of the two casts matches; a field of another kind just gets the focus.
    if (auto* edit = qobject_cast<QLineEdit*>(&field); edit != nullptr) edit->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(&field); spin != nullptr) spin->selectAll();
}

}  // namespace vexmon
