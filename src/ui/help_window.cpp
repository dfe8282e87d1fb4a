/*
 * Shows the guide's Markdown pages in a window and ties other windows' help requests to it.
 * connectHelp wires a button and F1 to showHelp, which looks up the topic, finds or makes the
 * asking window's HelpWindow and has it load the address. The load passes through
 * GuideBrowser::doSetSource, which has the page read as Markdown; sourceChanged then adds the
 * heading anchors, and only after that can the fragment be scrolled to.
 */
#include "ui/help_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>

#include "base/error_box.h"
#include "base/help_guide.h"

namespace vexmon {

GuideBrowser::GuideBrowser(QWidget* parent) : QTextBrowser(parent)
{
    // Every load, Back and Forward included, makes the page anew without anchors.
    connect(this, &QTextBrowser::sourceChanged, this, &GuideBrowser::anchorHeadings);
}

void GuideBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    // Only an unknown type is replaced, so a type the caller chose is kept. fileName() leaves out
    // the fragment, so "page.md#setup" is still recognised by its ".md".
    if (type == QTextDocument::UnknownResource && name.fileName().endsWith(QLatin1String(".md"))) {
        type = QTextDocument::MarkdownResource;
    }
    QTextBrowser::doSetSource(name, type);
    // The headings have their anchors only once the page is loaded: the browser's own scroll found none.
    if (name.hasFragment()) scrollToAnchor(name.fragment());
}

void GuideBrowser::anchorHeadings()
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // A block's length counts its separator, so an empty heading has length 1 and is passed
        // over: it has no text to carry an anchor.
        if (block.blockFormat().headingLevel() == 0 || block.length() <= 1) continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({guideAnchor(block.text())});
        // Merging adds the anchor properties only, so the heading keeps its font and size.
        cursor.mergeCharFormat(anchor);
    }
}

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(tr("Vexmon Help"));
    // Closing destroys the window and its history; the next request then finds no child window and
    // makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    m_browser = new GuideBrowser(this);
    auto* bar = new QToolBar(this);
    QAction* back = bar->addAction(QIcon::fromTheme(QStringLiteral("go-previous")), tr("&Back"));
    QAction* forward = bar->addAction(QIcon::fromTheme(QStringLiteral("go-next")), tr("&Forward"));
    QAction* contents = bar->addAction(QIcon::fromTheme(QStringLiteral("go-home")), tr("&Contents"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    // A new browser has no history, so both start disabled; the browser's availability signals
    // switch them from then on.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(contents, &QAction::triggered, this, [this] { m_browser->setSource(m_contents); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_browser);
    resize(760, 640);
}

void HelpWindow::showTopic(const QUrl& url)
{
    // Contents opens the index beside the current topic: "guide/alerts.md#setup" resolves to
    // "guide/index.md", the fragment dropped.
    m_contents = url.resolved(QUrl(QStringLiteral("index.md")));
    m_browser->setSource(url);
}

HelpWindow* showHelp(QWidget& from, const QString& window, const QString& page)
{
    const GuideLookup found = lookUpHelp(window, page);
    if (found.url.isEmpty()) {
        ShowMessageText(found.missingText, MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }
    // A child of the window that asks, so that a modal dialog does not block its own help.
    auto* help = from.findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (help == nullptr) help = new HelpWindow(&from);
    help->showTopic(found.url);
    help->show();
    help->raise();
    help->activateWindow();
    return help;
}

void connectHelp(QWidget& window, QAbstractButton* button, std::function<QString()> page)
{
    // The title and the front page are read when help is asked for, not when it is connected, so a
    // later change of either is followed. The window is held by reference and is also the
    // connections' context object, so they end with it.
    auto open = [&window, page = std::move(page)] {
        showHelp(window, window.windowTitle(), page ? page() : QString());
    };
    if (button != nullptr) {
        button->setEnabled(true);
        QObject::connect(button, &QAbstractButton::clicked, &window, open);
    }
    auto* f1 = new QShortcut(QKeySequence::HelpContents, &window);
    QObject::connect(f1, &QShortcut::activated, &window, open);
}

}  // namespace vexmon
