/*
 * Turns a graph model into JSON text and back, and moves that text to and from disk. Reading runs
 * from readGphFile into parseGphText, which settles in turn whether the text is ours, whether its
 * version can be read and, through readGraph, whether its fields are right. The graph is built in
 * a local object and handed over only when all of that has passed. Saving makes the complete text
 * first and then lets QSaveFile put it in place of the old file. The functions that return a
 * status also set the message, which is empty on success.
 */
#include "graphs/gph_file.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>

namespace vexmon {

namespace {

// The magic stands within the first bytes of every file we write.
constexpr qsizetype kSignatureLength = 64;

// Writer and reader share these spellings, so changing one would make files saved earlier
// unreadable.
const QString kMagicKey = QStringLiteral("magic");
const QString kVersionKey = QStringLiteral("version");
const QString kTitleKey = QStringLiteral("title");
const QString kKindKey = QStringLiteral("kind");
const QString kLegendKey = QStringLiteral("legend");
const QString kLabelsKey = QStringLiteral("labels");
const QString kGroupsKey = QStringLiteral("groups");
const QString kNameKey = QStringLiteral("name");
const QString kValuesKey = QStringLiteral("values");
const QString kColourKey = QStringLiteral("colour");

bool isColour(const QString& text)
{
    // Anchored as a whole: "$" would also match before a final line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("#[0-9A-Fa-f]{6}")));
    // "#1f77b4" passes; "#fff", "red" and an empty text do not, although QColor would accept the
    // first two.
    return pattern.match(text).hasMatch();
}

// The start of each message, which has to read well without a file name too.
QString subject(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("The graph file") : QStringLiteral("The graph file %1").arg(name);
}

// Reads everything past the magic and version; an empty text when the data is
// whole, otherwise what is wrong.
QString readGraph(const QJsonObject& root, GraphData& graph)
{
    // A missing key yields an undefined value, so one type test catches both a missing field and
    // one of the wrong type. An empty title is accepted.
    if (!root.value(kTitleKey).isString()) return QStringLiteral("it has no title");
    graph.title = root.value(kTitleKey).toString();

    const QJsonValue kind = root.value(kKindKey);
    const std::optional<GraphKind> known = kind.isDouble() ? graphKindFromTypeNumber(kind.toInt(-1)) : std::nullopt;
    // Guards against fractions. For 3.5 toInt falls back to its default, which is -1 for the
    // lookup and 0 in this comparison, and 3.5 is not 0.
    if (!known || kind.toDouble() != kind.toInt()) return QStringLiteral("its graph kind is not one of the fourteen");
    graph.kind = *known;

    if (!root.value(kLegendKey).isBool()) return QStringLiteral("its legend setting is missing");
    graph.legendVisible = root.value(kLegendKey).toBool();

    if (!root.value(kLabelsKey).isArray()) return QStringLiteral("it has no labels");
    // Labels are read before the groups because the number of values in each group is checked
    // against them.
    for (const QJsonValue label : root.value(kLabelsKey).toArray()) {
        if (!label.isString()) return QStringLiteral("a label is not a text");
        graph.labels.append(label.toString());
    }

    if (!root.value(kGroupsKey).isArray()) return QStringLiteral("it has no groups");
    const QJsonArray groups = root.value(kGroupsKey).toArray();
    for (qsizetype g = 0; g < groups.size(); ++g) {
        // toObject gives an empty object for anything that is not one, so the name can be looked
        // up before the isObject test has its say.
        const QJsonObject group = groups[g].toObject();
        // Groups are counted from 1 in messages: the first one, at index 0, is "group 1".
        const QString where = QStringLiteral("group %1").arg(g + 1);
        if (!groups[g].isObject() || !group.value(kNameKey).isString()) return where + QStringLiteral(" has no name");
        GraphSeries series{group.value(kNameKey).toString(), {}, {}};
        if (!group.value(kValuesKey).isArray()) return where + QStringLiteral(" has no values");
        for (const QJsonValue value : group.value(kValuesKey).toArray()) {
            // Only finite JSON numbers count; a number written as a text, "12", is refused.
            if (!value.isDouble() || !std::isfinite(value.toDouble()))
                return where + QStringLiteral(" has a value that is not a number");
            series.values.push_back(value.toDouble());
        }
        // With the labels Jan, Feb and Mar a group must bring exactly three values, so a loaded
        // graph has no gaps and no values without a label.
        if (series.values.size() != static_cast<std::size_t>(graph.labels.size()))
            return where +
                   QStringLiteral(" has %1 values for %2 labels").arg(series.values.size()).arg(graph.labels.size());
        if (group.contains(kColourKey)) {
            // A colour that is present but not a text becomes an empty string here, and isColour
            // then refuses it.
            series.colour = group.value(kColourKey).toString();
            if (!isColour(series.colour)) return where + QStringLiteral(" has a colour that is not #rrggbb");
        }
        graph.series.push_back(std::move(series));
    }
    return QString();
}

}  // namespace

// Gives the text that parseGphText reads back. The magic and version are not put into the JSON
// object but written by hand in front of its other keys.
QByteArray gphText(const GraphData& graph)
{
    QJsonObject root;
    root.insert(kTitleKey, graph.title);
    root.insert(kKindKey, graphTypeNumber(graph.kind));
    root.insert(kLegendKey, graph.legendVisible);
    root.insert(kLabelsKey, QJsonArray::fromStringList(graph.labels));
    QJsonArray groups;
    for (const GraphSeries& series : graph.series) {
        QJsonObject group;
        group.insert(kNameKey, series.name);
        QJsonArray values;
        for (const double value : series.values) values.append(value);
        group.insert(kValuesKey, values);
        // An empty colour means the palette's. It must be left out, as the reader takes a colour
        // key with an empty text for damage.
        if (!series.colour.isEmpty()) group.insert(kColourKey, series.colour);
        groups.append(group);
    }
    root.insert(kGroupsKey, groups);
    // The magic and version lead, whatever the order of the other keys, so that
    // a file cut short is still known as ours.
    const QByteArray rest = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // The indented JSON starts with a brace and a line break; mid drops both, since the
    // hand-written head brings its own brace. The comma after the version relies on at least one
    // key following, which the inserts above ensure. The quoted magic ends at byte 29, well within
    // kSignatureLength.
    return QByteArray("{\n    \"") + kMagicKey.toLatin1() + "\": \"" + kGphMagic + "\",\n    \"" +
           kVersionKey.toLatin1() + "\": " + QByteArray::number(kGphVersion) + ",\n" + rest.mid(rest.indexOf('\n') + 1);
}

GphStatus parseGphText(const QByteArray& text, GraphData& graph, QString& message, const QString& name)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // After a failed parse the document is null and this object empty, so looking up the magic
    // below simply finds nothing.
    const QJsonObject root = document.object();
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        root.value(kMagicKey).toString() != QLatin1String(kGphMagic)) {
        // Our magic at the start of a text that does not parse: ours, cut short or changed.
        const bool ours = text.left(kSignatureLength).contains(QByteArray("\"") + kGphMagic + '"');
        message = ours ? QStringLiteral("%1 is damaged and cannot be opened (%2 at offset %3).")
                             .arg(subject(name), error.errorString())
                             .arg(error.offset)
                       : QStringLiteral("%1 is not a Vexmon graph file.").arg(subject(name));
        return ours ? GphStatus::Damaged : GphStatus::NotGraphFile;
    }
    const QJsonValue version = root.value(kVersionKey);
    // Refuses a version that is missing, not a number, below 1 or fractional, such as 1.5.
    if (!version.isDouble() || version.toInt(0) < 1 || version.toDouble() != version.toInt()) {
        message = QStringLiteral("%1 is damaged and cannot be opened (its version is missing).").arg(subject(name));
        return GphStatus::Damaged;
    }
    // Decided before the fields are read, so that a file with a newer layout is reported as newer
    // and not as damaged.
    if (version.toInt() > kGphVersion) {
        message = QStringLiteral("%1 was saved by a newer version of Vexmon (graph file version %2; this one reads "
                                 "version %3 and older).")
                      .arg(subject(name))
                      .arg(version.toInt())
                      .arg(kGphVersion);
        return GphStatus::NewerVersion;
    }
    // readGraph fills its graph field by field and may stop halfway, so it works on this local
    // one.
    GraphData read;
    const QString wrong = readGraph(root, read);
    if (!wrong.isEmpty()) {
        message = QStringLiteral("%1 is damaged and cannot be opened (%2).").arg(subject(name), wrong);
        return GphStatus::Damaged;
    }
    graph = std::move(read);
    message.clear();
    return GphStatus::Ok;
}

GphStatus readGphFile(const QString& path, GraphData& graph, QString& message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("Unable to open the graph file %1: %2.").arg(path, file.errorString());
        return GphStatus::CannotOpen;
    }
    const QByteArray text = file.readAll();
    // readAll returns what it got even when reading broke off; only the error state tells a
    // partial text from a whole one.
    if (file.error() != QFileDevice::NoError) {
        message = QStringLiteral("Unable to read the graph file %1: %2.").arg(path, file.errorString());
        return GphStatus::CannotOpen;
    }
    return parseGphText(text, graph, message, path);
}

GphStatus saveGphFile(const QString& path, const GraphData& graph, QString& message)
{
    QSaveFile file(path);
    const QByteArray text = gphText(graph);
    // Unbuffered: a buffered write that the disk cuts short still commits, truncated.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(text) == text.size() && file.commit()) {
        message.clear();
        return GphStatus::Ok;
    }
    // The error text is taken before cancelWriting, which sets an error of its own.
    message = QStringLiteral("Unable to save the graph file %1: %2.").arg(path, file.errorString());
    // Drops the temporary file's content; the file at the path has not been touched up to here.
    file.cancelWriting();
    return GphStatus::CannotWrite;
}

}  // namespace vexmon
