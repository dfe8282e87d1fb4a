// The visible "Please Wait" dialog: a view on the program's CWaitEvent. It
// shows and hides as the wait object says, draws its text with the percentage
// as a bar behind it, turns Cancel and the close box into CWaitEvent::cancel(),
// and disables and re-enables the owner window the wait names.
//
//   CWaitEvent& wait = monitor.wait();
//   CWaitDialog waitDialog(wait, &mainFrame);   // hidden until a wait lasts 300 ms
#pragma once

#include <QDialog>
#include <QPointer>

class QPushButton;

namespace vexmon {

class CWaitEvent;
class WaitTextLine;

class CWaitDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog is a window of its own, centred on the wait's centre window or
    // on `fallbackCentre`: a child of the owner would be disabled with it.
    explicit CWaitDialog(CWaitEvent& wait, QWidget* fallbackCentre = nullptr);
    ~CWaitDialog() override;

    QPushButton* cancelButton() const { return m_cancel; }
    // The bar's split point in the text line, 0..width.
    int progressSplit() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void follow();
    void setOwnerEnabled(QObject* owner, bool enabled);
    void centre();

    CWaitEvent& m_wait;
    QPointer<QWidget> m_fallbackCentre;
    WaitTextLine* m_text = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace vexmon
