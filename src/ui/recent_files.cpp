/*
 * Keeps a short list of absolute paths, newest first, and moves it to and from the settings.
 * Adding goes through remove(), which compares files rather than spellings, so a reopened file
 * moves to the top instead of appearing twice.
 */
#include "ui/recent_files.h"

#include <QDir>
#include <QFileInfo>

namespace vexmon {
namespace {

constexpr char kSection[] = "Recent File List";

QString key(int number)
{
    return QStringLiteral("%1/File%2").arg(QLatin1String(kSection)).arg(number);
}

// One name for one file: links and "." or ".." resolved where the file exists.
QString sameFile(const QString& path)
{
    const QFileInfo info(path);
    // Empty for a file that doesn't exist; the cleaned absolute path then stands in, so a deleted
    // file can still be found and removed.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

void RecentFiles::load(const QSettings& store)
{
    m_paths.clear();
    for (int number = 1; number <= kMostFiles; ++number) {
        const QString path = store.value(key(number)).toString();
        if (!path.isEmpty() && !m_paths.contains(path)) m_paths.append(path);
    }
}

void RecentFiles::save(QSettings& store) const
{
    // Clearing the section first keeps a list that shrank from five to three from leaving old
    // File4 and File5 values behind.
    store.remove(QLatin1String(kSection));
    for (int i = 0; i < m_paths.size(); ++i) store.setValue(key(i + 1), m_paths[i]);
}

void RecentFiles::add(const QString& path)
{
    remove(path);
    m_paths.prepend(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    while (m_paths.size() > kMostFiles) m_paths.removeLast();
}

void RecentFiles::remove(const QString& path)
{
    const QString file = sameFile(path);
    m_paths.removeIf([&file](const QString& listed) { return sameFile(listed) == file; });
}

QString recentFileMenuText(int index, const QString& path)
{
    QString shown = QDir::toNativeSeparators(path);
    if (shown.size() > kLongestMenuPath) {
        const QChar separator = QDir::separator();
        // The search starts at 1 to pass a leading slash: /home/ann/logs/x.log becomes
        // /home/.../x.log. A file directly in the first folder has nothing to cut and stays whole.
        const qsizetype firstFolderEnd = shown.indexOf(separator, 1);
        const qsizetype nameStart = shown.lastIndexOf(separator);
        if (firstFolderEnd > 0 && firstFolderEnd < nameStart)
            shown = shown.left(firstFolderEnd + 1) + QStringLiteral("...") + shown.mid(nameStart);
    }
    // An ampersand of the path is shown, not taken for a mnemonic.
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

}  // namespace vexmon
