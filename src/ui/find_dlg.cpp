/*
 * Steps through event rows from the current selection, compares each row's joined text with the
 * search text and selects the first hit. The dialog gathers the choices into a FindOptions and
 * hands it to FindNext with freshly fetched rows. Because a hit becomes the selection, the next
 * press continues from there without any stored position. The same options travel between the
 * fields and the settings when the dialog opens and closes.
 */
#include "ui/find_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStringList>
#include <QVBoxLayout>

#include <utility>

#include "base/error_box.h"
#include "base/settings_store.h"
#include "base/string_table.h"
#include "events/trap.h"
#include "ui/event_rows.h"
#include "ui/help_window.h"

namespace vexmon {
namespace {

// load() and save() share these keys, so changing one leaves values already stored under the old
// key unread.
constexpr char kKeySearchText[] = "Find/SearchText";
constexpr char kKeyDirection[] = "Find/Direction";
constexpr char kKeyMatchCase[] = "Find/MatchCase";
constexpr char kKeyMatchWholeWord[] = "Find/MatchWholeWord";
constexpr char kKeyWrapSearch[] = "Find/WrapSearch";

void showNotFound()
{
    ShowErrorBox(kStrTextNotFound, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                 MB_OK | MB_ICONINFORMATION);
}

// Any answer but Yes counts as declining; FindNext then stops and leaves the selection as it was.
bool askToWrap(FindOptions::Direction direction)
{
    const int question = direction == FindOptions::Direction::Forward ? kStrWrapForward : kStrWrapBackward;
    return ShowErrorBox(question, ErrorCategory::Program, 0, ErrorCategory::None, QString(),
                        MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

FindOptions FindOptions::load(const QSettings& store)
{
    FindOptions options;
    options.searchText = store.value(QLatin1String(kKeySearchText)).toString();
    // Only the stored value 1 means Backward; any other number, such as 7, falls back to Forward.
    options.direction = readInt(store, QLatin1String(kKeyDirection), 0) == static_cast<int>(Direction::Backward)
                            ? Direction::Backward
                            : Direction::Forward;
    options.matchCase = readInt(store, QLatin1String(kKeyMatchCase), 0) != 0;
    options.matchWholeWord = readInt(store, QLatin1String(kKeyMatchWholeWord), 0) != 0;
    options.wrapSearch = readInt(store, QLatin1String(kKeyWrapSearch), 0) != 0;
    return options;
}

void FindOptions::save(QSettings& store) const
{
    store.setValue(QLatin1String(kKeySearchText), searchText);
    store.setValue(QLatin1String(kKeyDirection), static_cast<int>(direction));
    // The flags are written as 1 or 0, and load() takes any nonzero number as set.
    store.setValue(QLatin1String(kKeyMatchCase), matchCase ? 1 : 0);
    store.setValue(QLatin1String(kKeyMatchWholeWord), matchWholeWord ? 1 : 0);
    store.setValue(QLatin1String(kKeyWrapSearch), wrapSearch ? 1 : 0);
}

// A search text can span neighbouring columns because they form one string. An empty column still
// adds its separator, leaving two spaces in a row.
QString findRowText(const CTrap& event)
{
    return QStringList{event.dateTime, event.device, event.description, event.severityText, event.address}.join(
        QLatin1Char(' '));
}

// For whole words the characters on either side of the hit decide. Searching "port" in "port 7"
// gives at 0 and end 4, where a space follows, so it matches; in "ports 7" the "s" at 4 rejects
// it. The start and end of the row text count as word boundaries.
bool findMatches(const QString& rowText, const QString& searchText, bool wholeWord)
{
    const qsizetype at = rowText.indexOf(searchText);
    if (at < 0) return false;
    if (!wholeWord) return true;
    const qsizetype end = at + searchText.size();
    const bool wordBefore = at > 0 && rowText.at(at - 1).isLetterOrNumber();
    const bool wordAfter = end < rowText.size() && rowText.at(end).isLetterOrNumber();
    return !wordBefore && !wordAfter;
}

// Walks the rows in a circle, at most one full round. With 5 rows, row 3 selected and Forward, it
// tries 4, 0, 1, 2 and 3, then meets 4 again and reports not found. The selected row is thus tried
// last.
FindResult FindNext(EventRows* rows, const FindOptions& options)
{
    if (rows == nullptr) return FindResult::Stopped;
    const int count = rows->rowCount();
    if (count == 0) {
        showNotFound();
        return FindResult::NotFound;
    }
    const bool forward = options.direction == FindOptions::Direction::Forward;
    // Without Match Case both sides are upper-cased, here once and below for each row, so "link"
    // finds "Link down".
    const QString searchText = options.matchCase ? options.searchText : options.searchText.toUpper();

    int row = rows->firstSelectedRow();
    // With nothing selected the start lies just outside the list, so the first step lands on row 0
    // going forward or on the last row going backward.
    if (row < 0) row = forward ? -1 : count;
    int firstReached = -1;
    for (;;) {
        bool wrapped = false;
        row += forward ? 1 : -1;
        if (row >= count) {
            row = 0;
            wrapped = true;
        } else if (row < 0) {
            row = count - 1;
            wrapped = true;
        }
        // The full-round test comes before the wrap question. A search that started at row 0 and
        // returns there therefore ends as not found without asking, and one press asks at most
        // once.
        if (firstReached < 0) {
            firstReached = row;
        } else if (row == firstReached) {
            showNotFound();
            return FindResult::NotFound;
        }
        if (wrapped && !options.wrapSearch && !askToWrap(options.direction)) return FindResult::Stopped;

        const CTrap* event = rows->eventAt(row);
        // Skipping is harmless to the loop's end, since firstReached was set before the event is
        // looked up.
        if (event == nullptr) continue;
        const QString text = options.matchCase ? findRowText(*event) : findRowText(*event).toUpper();
        if (findMatches(text, searchText, options.matchWholeWord)) {
            rows->selectOnly(row);
            return FindResult::Found;
        }
    }
}

CFindDlg::CFindDlg(RowsProvider rows, QWidget* parent) : QDialog(parent), m_rows(std::move(rows))
{
    setWindowTitle(QStringLiteral("Find"));
    buildLayout();
    // Must follow buildLayout(), because setOptions() writes into the widgets created there.
    setOptions(FindOptions::load(*openSettingsStore()));
}

void CFindDlg::buildLayout()
{
    auto* label = new QLabel(QStringLiteral("&Search For:"), this);
    m_searchText = new QLineEdit(this);
    label->setBuddy(m_searchText);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(label);
    searchRow->addWidget(m_searchText, 1);

    auto* directionBox = new QGroupBox(QStringLiteral("Direction"), this);
    // Both radio buttons share directionBox as parent, which makes them exclusive: checking one
    // clears the other, and options() needs to read only m_backward.
    m_forward = new QRadioButton(QStringLiteral("&Forward"), directionBox);
    m_backward = new QRadioButton(QStringLiteral("&Backward"), directionBox);
    auto* directionLayout = new QVBoxLayout(directionBox);
    directionLayout->addWidget(m_forward);
    directionLayout->addWidget(m_backward);

    m_matchCase = new QCheckBox(QStringLiteral("Match &Case"), this);
    m_matchWholeWord = new QCheckBox(QStringLiteral("Match &Whole Word"), this);
    m_wrapSearch = new QCheckBox(QStringLiteral("Wra&p at beginning/end"), this);
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_matchCase);
    checks->addWidget(m_matchWholeWord);
    checks->addWidget(m_wrapSearch);
    checks->addStretch();

    auto* choices = new QHBoxLayout;
    choices->addLayout(checks, 1);
    choices->addWidget(directionBox);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    // ActionRole emits neither accepted nor rejected, so a press searches and leaves the dialog
    // open.
    QPushButton* findNext = buttons->addButton(QStringLiteral("Find &Next"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connectHelp(*this, buttons->addButton(loadString(kStrHelpButton), QDialogButtonBox::HelpRole));
    findNext->setDefault(true);
    connect(findNext, &QPushButton::clicked, this, [this] { OnFindNext(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* fields = new QVBoxLayout;
    fields->addLayout(searchRow);
    fields->addLayout(choices);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addWidget(buttons);
}

void CFindDlg::setOptions(const FindOptions& options)
{
    m_searchText->setText(options.searchText);
    // Selecting the remembered text lets the user's first keystroke replace it.
    m_searchText->selectAll();
    (options.direction == FindOptions::Direction::Backward ? m_backward : m_forward)->setChecked(true);
    m_matchCase->setChecked(options.matchCase);
    m_matchWholeWord->setChecked(options.matchWholeWord);
    m_wrapSearch->setChecked(options.wrapSearch);
}

FindOptions CFindDlg::options() const
{
    FindOptions options;
    options.searchText = m_searchText->text();
    options.direction = m_backward->isChecked() ? FindOptions::Direction::Backward : FindOptions::Direction::Forward;
    options.matchCase = m_matchCase->isChecked();
    options.matchWholeWord = m_matchWholeWord->isChecked();
    options.wrapSearch = m_wrapSearch->isChecked();
    return options;
}

// accept() and reject() both end here, so Cancel also stores the current fields rather than
// discarding them.
void CFindDlg::done(int result)
{
    options().save(*openSettingsStore());
    QDialog::done(result);
}

FindResult CFindDlg::OnFindNext()
{
    // An empty provider is treated like a missing event list, since calling an empty std::function
    // would throw.
    return FindNext(m_rows ? m_rows() : nullptr, options());
}

}  // namespace vexmon
