// "Event Details": every text of the selected event of a list, with Previous and
// Next stepping through the list's rows in its current order. The dialog works
// on the list's own selection, so the row it shows stays selected when it closes.
//
//   ItemViewEventRows rows(view, eventOfRow);
//   CTrapDetailsDlg(rows, this).exec();
#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vexmon {

class CTrap;
class EventRows;

// The seven texts the dialog shows.
struct TrapDetailsTexts {
    QString eventName;
    QString dateTime;
    QString device;
    QString address;
    QString severity;
    QString description;
    QString information;
};

// A note's name and information are fixed texts; an event's come from its definition.
TrapDetailsTexts detailsOf(const CTrap& event);

class CTrapDetailsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTrapDetailsDlg(EventRows& rows, QWidget* parent = nullptr);

    // On the last row, or the first, nothing happens.
    void OnNextEvent();
    void OnPreviousEvent();

    const TrapDetailsTexts& texts() const { return m_texts; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* previousButton() const { return m_previous; }

private:
    void buildLayout();
    // Shows the first selected row's event, leaving it the only selected row.
    void Fill();
    void moveTo(int row);

    EventRows& m_rows;
    TrapDetailsTexts m_texts;
    std::array<QLineEdit*, 5> m_lines{};
    QPlainTextEdit* m_description = nullptr;
    QPlainTextEdit* m_information = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_previous = nullptr;
};

}  // namespace vexmon
