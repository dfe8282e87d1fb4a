// The help window: the user guide's Markdown pages shown by Qt's own Markdown
// reader, with Back, Forward and Contents. Which page and heading a window's Help
// opens is decided by the guide lookup (base/help_guide.h); this only displays.
//
//   connectHelp(*this, buttons->button(QDialogButtonBox::Help));          // a dialog's Help button and F1
//   connectHelp(sheet, helpButton, [&sheet] { return sheet.page(sheet.activeIndex())->title(); });
//   showHelp(frame, QString::fromLatin1(kHelpContents));                  // a menu command
#pragma once

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace vexmon {

// A browser that gives every heading of a loaded page its anchor, so that links
// to "page.md#heading" land on the heading.
class GuideBrowser final : public QTextBrowser {
    Q_OBJECT
public:
    explicit GuideBrowser(QWidget* parent = nullptr);

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    void anchorHeadings();
};

class HelpWindow final : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    void showTopic(const QUrl& url);
    GuideBrowser* browser() const { return m_browser; }

private:
    GuideBrowser* m_browser = nullptr;
    QUrl m_contents;
};

// Opens the guide at the topic of `window` (its title; `page` the page in front
// of a sheet or wizard) in the help window that belongs to `from`, made at the
// first request and raised at the next. When the guide is missing, a message
// says so and null is returned.
HelpWindow* showHelp(QWidget& from, const QString& window, const QString& page = {});

// `button` (may be null: F1 only) and F1 in `window` open its topic; `page`
// names the page in front, for sheets and wizards.
void connectHelp(QWidget& window, QAbstractButton* button, std::function<QString()> page = {});

}  // namespace vexmon
