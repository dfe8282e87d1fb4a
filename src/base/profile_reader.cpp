#include "base/profile_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <limits>

#include "snmp/eintr.h"

namespace vexmon {

namespace {

// "[name]" with the name between the first "[" and the last "]".
bool sectionHeader(const QString& line, QString& name)
{
    if (!line.startsWith(u'[')) return false;
    const qsizetype close = line.lastIndexOf(u']');
    if (close < 1) return false;
    name = line.mid(1, close - 1).trimmed();
    return true;
}

}  // namespace

ProfileLine makeProfileLine(const QString& trimmedLine)
{
    ProfileLine line;
    line.isComment = trimmedLine.startsWith(u';');
    const qsizetype equals = trimmedLine.indexOf(u'=');
    line.hasEquals = equals >= 0;
    if (line.hasEquals) {
        line.key = trimmedLine.left(equals).trimmed();
        line.value = trimmedLine.mid(equals + 1).trimmed();
        line.text = line.key + u'=' + line.value;
    } else {
        line.key = trimmedLine;
        line.text = trimmedLine;
    }
    return line;
}

bool ProfileReader::open(const QString& path)
{
    m_sections.clear();
    m_index.clear();
    // Only a regular file is read. It is opened without blocking and looked at
    // first: a FIFO or a device named as a definition file reads as missing
    // instead of blocking the program for good.
    const QByteArray encoded = QFile::encodeName(path);
    const int fd =
        snmp::retryOnEintr([&encoded] { return ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) return false;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
    QString content = QString::fromUtf8(file.readAll());
    if (content.startsWith(QChar(0xFEFF))) content.remove(0, 1);
    // A NUL cannot be part of a profile string; it ends the line it is in.
    content.replace(QChar(u'\0'), QChar(u'\n'));

    qsizetype current = -1;
    for (QStringView raw : QStringView(content).split(u'\n')) {
        const QString line = raw.trimmed().toString();
        if (line.isEmpty()) continue;
        QString name;
        if (sectionHeader(line, name)) {
            m_sections.append(Section{name, {}});
            current = m_sections.size() - 1;
            // A repeated name reads as its first section.
            const QString key = name.toLower();
            if (!m_index.contains(key)) m_index.insert(key, static_cast<int>(current));
        } else if (current >= 0) {
            m_sections[current].lines.append(line);
        }
    }
    return true;
}

QStringList ProfileReader::sectionNames() const
{
    // Each name takes its length plus a terminator; the list ends with one more.
    QStringList names;
    qsizetype used = 1;
    for (const Section& section : m_sections) {
        if (section.name.isEmpty()) continue;
        used += section.name.size() + 1;
        if (used > kBufferSize) break;
        names.append(section.name);
    }
    return names;
}

QList<ProfileLine> ProfileReader::sectionLines(const QString& section) const
{
    QList<ProfileLine> lines;
    const auto found = m_index.constFind(section.toLower());
    if (found == m_index.constEnd()) return lines;
    // Lines are "key=value\0" in a buffer ending with one more terminator; a text
    // too long for it is cut, leaving the last line partial.
    qsizetype room = kBufferSize - 1;
    for (const QString& raw : m_sections.at(*found).lines) {
        ProfileLine line = makeProfileLine(raw);
        if (line.text.size() + 1 > room) {
            const QString cut = line.text.left(room - 1).trimmed();
            if (!cut.isEmpty()) lines.append(makeProfileLine(cut));
            break;
        }
        room -= line.text.size() + 1;
        lines.append(std::move(line));
    }
    return lines;
}

int leadingInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    constexpr qint64 limit = qint64{std::numeric_limits<int>::max()} + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit) value = limit;
    }
    if (negative) return static_cast<int>(-value);
    return static_cast<int>(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

QString stripEnclosingQuotes(const QString& value)
{
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) return value.mid(1, value.size() - 2);
    return value;
}

}  // namespace vexmon
