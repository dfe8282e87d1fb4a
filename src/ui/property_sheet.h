// Property sheets: a dialog of pages on tabs with OK, Cancel, Apply and Help.
// A page is checked when it is left (another tab, OK, Apply) and stays in front
// when the check fails; OK and Apply then apply every page that was shown and
// changed. A page the user never opened is never applied.
//
//   CPropertySheet sheet(loadString(kStrLogSheetTitle), parent);
//   sheet.AddPage(new CConfigLogPage(config, active));       // the sheet owns its pages
//   config.Modified = false;
//   sheet.exec();
//   if (config.Modified) ...save, bring the windows up to date...
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QString>
#include <QWidget>

#include <set>

class QPushButton;
class QTabWidget;

namespace vexmon {

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyPage(QString title, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    bool isModified() const { return m_modified; }
    void SetModified(bool modified = true);

    // Brought to the front.
    virtual void OnSetActive() {}
    // Leaving the page: false keeps it in front (the page has shown why).
    virtual bool OnKillActive() { return true; }
    // Writes the page into what it edits.
    virtual void OnApply() = 0;

signals:
    void modifiedChanged(bool modified);

private:
    QString m_title;
    bool m_modified = false;
};

class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit CPropertySheet(const QString& title, QWidget* parent = nullptr);

    // The sheet takes the page; pages keep the order they were added in.
    void AddPage(CPropertyPage* page);
    int pageCount() const;
    CPropertyPage* page(int index) const;
    int activeIndex() const;
    // Leaves the page in front (its check may refuse) and shows another.
    bool SetActivePage(int index);
    QPushButton* button(QDialogButtonBox::StandardButton which) const;

    // OK without closing: checks the page in front, then applies the pages shown
    // and changed. False when the check refused.
    bool Apply();

public slots:
    void accept() override;

private:
    void onTabChanged(int index);
    void updateApplyButton();

    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    std::set<CPropertyPage*> m_shown;
    int m_current = -1;
    bool m_switching = false;
};

// A range check's refusal as the pages show it: the limits in the message, the
// field (an edit or a spin box) focused with its text selected.
void refuseOutOfRange(QWidget& field, int low, int high);

}  // namespace vexmon
