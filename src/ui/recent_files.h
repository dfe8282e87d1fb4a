// The File menu's recent-file list: the files last opened, newest first, kept
// in the settings (section "Recent File List", values "File1" to "File5") and
// shown as numbered entries above Exit. An entry opens its file as File Open
// does; one that can no longer be opened leaves the list.
//
//   RecentFiles recent;
//   recent.load(*openSettingsStore());
//   if (openDocument(path)) recent.add(path); else recent.remove(path);
//   recent.save(*openSettingsStore());
//   frame.setRecentFiles(recent.paths());
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

namespace vexmon {

class RecentFiles {
public:
    static constexpr int kMostFiles = 5;

    // Entries that are missing or empty are left out; the rest keep their order.
    void load(const QSettings& store);
    // Rewrites the section: "File1" is the newest.
    void save(QSettings& store) const;

    // The file goes to the top, by its absolute path; the same file named
    // another way (a relative path, a link) is not listed twice. The oldest
    // beyond kMostFiles leaves.
    void add(const QString& path);
    void remove(const QString& path);

    const QStringList& paths() const { return m_paths; }

private:
    QStringList m_paths;
};

// An entry's menu text: "&1 " and the path; a path longer than
// kLongestMenuPath keeps its first folder and its file name around "...".
inline constexpr int kLongestMenuPath = 60;
QString recentFileMenuText(int index, const QString& path);

}  // namespace vexmon
