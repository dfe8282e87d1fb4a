#include "ui/wait_dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "base/string_table.h"
#include "base/wait_event.h"

namespace vexmon {

// The text line: the text centred at the top, drawn twice, highlighted left of
// the percentage's split point and plain right of it.
class WaitTextLine final : public QWidget {
public:
    explicit WaitTextLine(CWaitEvent& wait, QWidget* parent) : QWidget(parent), m_wait(wait)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        fitText();
    }

    // Wide enough for the current text, never narrower than the idle one's line.
    void fitText()
    {
        const int textWidth = fontMetrics().horizontalAdvance(m_wait.text()) + 2 * kMargin;
        setMinimumSize(std::max(kMinimumWidth, textWidth), fontMetrics().height() + kMargin);
    }

    int split() const { return m_wait.percentage() * width() / 100; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect whole = rect();
        const QRect done(0, 0, split(), height());
        const QRect rest(done.right() + 1, 0, width() - done.width(), height());
        drawPart(painter, rest, palette().color(QPalette::Window), palette().color(QPalette::WindowText), whole);
        drawPart(painter, done, palette().color(QPalette::Highlight), palette().color(QPalette::HighlightedText),
                 whole);
    }

private:
    static constexpr int kMinimumWidth = 260;
    static constexpr int kMargin = 8;

    void drawPart(QPainter& painter, const QRect& part, const QColor& back, const QColor& fore, const QRect& whole)
    {
        if (part.isEmpty()) return;
        painter.save();
        painter.setClipRect(part);
        painter.fillRect(part, back);
        painter.setPen(fore);
        painter.drawText(whole, Qt::AlignHCenter | Qt::AlignTop, m_wait.text());
        painter.restore();
    }

    CWaitEvent& m_wait;
};

CWaitDialog::CWaitDialog(CWaitEvent& wait, QWidget* fallbackCentre)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_wait(wait), m_fallbackCentre(fallbackCentre)
{
    setWindowTitle(QStringLiteral("Please Wait"));
    setModal(false);
    m_text = new WaitTextLine(wait, this);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_wait.cancel(); });

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_cancel);
    buttonRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttonRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The pointer says "busy" over the dialog, but not over the button that ends the wait.
    setCursor(Qt::WaitCursor);
    m_cancel->setCursor(Qt::ArrowCursor);

    connect(&m_wait, &CWaitEvent::changed, this, &CWaitDialog::follow);
    connect(&m_wait, &CWaitEvent::ownerEnabled, this, &CWaitDialog::setOwnerEnabled);
    follow();
}

CWaitDialog::~CWaitDialog() = default;

int CWaitDialog::progressSplit() const
{
    return m_text->split();
}

void CWaitDialog::follow()
{
    if (m_wait.isShown() && !isVisible()) {
        m_text->fitText();
        centre();
        show();
        raise();
        activateWindow();
        m_cancel->setFocus();
        m_text->repaint();
        return;
    }
    if (!m_wait.isShown() && isVisible()) hide();
    m_text->fitText();
    m_text->update();
}

void CWaitDialog::centre()
{
    auto* centreOn = qobject_cast<QWidget*>(m_wait.centreWindow());
    if (centreOn == nullptr) centreOn = m_fallbackCentre.data();
    adjustSize();
    QRect area;
    if (centreOn != nullptr && centreOn->isVisible()) {
        area = QRect(centreOn->mapToGlobal(QPoint(0, 0)), centreOn->size());
        // Kept above the window it stands for without being its child widget.
        winId();
        if (windowHandle() != nullptr) windowHandle()->setTransientParent(centreOn->window()->windowHandle());
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) move(area.center() - rect().center());
}

void CWaitDialog::setOwnerEnabled(QObject* owner, bool enabled)
{
    auto* window = qobject_cast<QWidget*>(owner);
    if (window == nullptr) return;
    window->setEnabled(enabled);
    // A window hidden in the tray stays hidden; a visible one gets the focus back.
    if (enabled && window->isVisible()) window->activateWindow();
}

void CWaitDialog::closeEvent(QCloseEvent* event)
{
    // Closing only asks the wait to stop; the dialog goes when the wait ends.
    m_wait.cancel();
    event->ignore();
}

void CWaitDialog::reject()
{
    m_wait.cancel();
}

}  // namespace vexmon
