// "Find": searches the rows of the active event window for a text and selects
// the next matching row; each "Find Next" moves on while the dialog stays open.
// The choices are kept in the settings section "Find" between uses.
//
// The search itself (FindNext) needs no window: it walks an EventRows, asks its
// wrap questions and reports "not found" through the error box.
//
//   CFindDlg find([this] { return activeEventRows(); }, this);   // null: not an event list
//   find.exec();
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSettings;

namespace vexmon {

class CTrap;
class EventRows;

struct FindOptions {
    enum class Direction : int { Forward = 0, Backward = 1 };

    QString searchText;
    Direction direction = Direction::Forward;
    bool matchCase = false;
    bool matchWholeWord = false;
    bool wrapSearch = false;

    // Section "Find": "SearchText", "Direction", "MatchCase", "MatchWholeWord", "WrapSearch".
    static FindOptions load(const QSettings& store);
    void save(QSettings& store) const;
};

enum class FindResult {
    Found,     // the row is selected
    NotFound,  // message 2608 was shown
    Stopped,   // the user declined to wrap, or there is no event list
};

// The event's texts as the search sees them: date and time, device, description,
// severity and address, joined by single spaces.
QString findRowText(const CTrap& event);

// Whether the row text holds the search text. Both are compared as given: the
// caller upper-cases them for a search without Match Case. With whole words only
// the first occurrence counts, and it must not touch a letter or digit.
bool findMatches(const QString& rowText, const QString& searchText, bool wholeWord);

// One "Find Next" press over the rows (null when the active window is not an event list).
FindResult FindNext(EventRows* rows, const FindOptions& options);

class CFindDlg : public QDialog {
    Q_OBJECT
public:
    // The rows of the active event window, asked anew on every press.
    using RowsProvider = std::function<EventRows*()>;

    explicit CFindDlg(RowsProvider rows, QWidget* parent = nullptr);

    FindOptions options() const;
    void setOptions(const FindOptions& options);
    // The fields' state is written to the settings whenever the dialog closes.
    void done(int result) override;

    // "Find Next"
    FindResult OnFindNext();

private:
    void buildLayout();

    RowsProvider m_rows;
    QLineEdit* m_searchText = nullptr;
    QRadioButton* m_forward = nullptr;
    QRadioButton* m_backward = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_matchWholeWord = nullptr;
    QCheckBox* m_wrapSearch = nullptr;
};

}  // namespace vexmon
