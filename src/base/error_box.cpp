/*
 * Turns pairs of code and category into the text and title of a message box and passes them to one
 * replaceable presenter, whose answer goes back to the caller. ShowErrorBox first reduces unknown
 * categories to None, then builds the message line by line, appends it to the diagnostic file if
 * that is switched on, and presents it. The style decides the kind of message, and the kind
 * decides the title and whether the codes are listed. The installed presenter and the cached log
 * setting are process-wide state held in function-local statics.
 */
#include "base/error_box.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "base/settings_store.h"
#include "base/string_table.h"

namespace vexmon {
namespace {

// A relative name, so the file is opened in whatever directory is current at the time of each
// write.
constexpr char kDiagnosticFile[] = "MirandolIP.log";

struct SnmpText {
    unsigned code;
    std::string_view text;
};

// Sorted by code for a binary search.
constexpr std::array kSnmpTexts{
    SnmpText{0, "Operation was successful."},
    SnmpText{3, "Context is invalid."},
    SnmpText{3073, "Transport startup failed."},
    SnmpText{3074, "Unable to shut down transport."},
    SnmpText{3075, "Unable to construct an snmp object."},
    SnmpText{3076, "Internal error creating a vbl."},
    SnmpText{3077, "Internal error creating a oid."},
    SnmpText{3078, "Internal error setting a vb."},
    SnmpText{3079, "Internal error creating an entity."},
    SnmpText{3080, "Internal error creating a context."},
    SnmpText{3081, "Internal error creating a pdu."},
    SnmpText{3088, "Error sending request pdu."},
    SnmpText{3089, "Error while receiving a pdu."},
    SnmpText{3090, "Error while getting vbl from pdu."},
    SnmpText{3091, "Bad response pdu, didn't match pdu type."},
    SnmpText{3092, "Response did not match the request id."},
    SnmpText{3093, "Pdus id matched but vb count doesn't."},
    SnmpText{3094, "Timed out while waiting for response."},
    SnmpText{3095, "Snmp engine was busy."},
    SnmpText{3096, "Unable to create a hidden windows class."},
    SnmpText{3097, "Unable to register a snmp window."},
    SnmpText{3104, "Unable to create a pdu container."},
    SnmpText{3105, "The PDU container class is full."},
    SnmpText{3106, "Smi error flag has been set."},
    SnmpText{3107, "Asynch object being used for blocked ( viceversa )."},
    SnmpText{3109, "Blocked mode request rcvd shutdown rqst while waiting."},
    SnmpText{3110, "Failed to register for traps."},
    SnmpText{3111, "Failed to register for a specific trap."},
    SnmpText{3112, "A partial shutdown message was processed."},
    SnmpText{3152, "Value syntax does not match requested type."},
    SnmpText{3153, "Value data not valid - to short, doesn't exist."},
    SnmpText{3154, "Error while getting vb from vbl."},
    SnmpText{3155, "Invalid parameter specified."},
    SnmpText{3156, "Message too large."},
    SnmpText{3157, "No such name."},
    SnmpText{3158, "Bad value."},
    SnmpText{3159, "Read only field."},
    SnmpText{3160, "General error."},
    SnmpText{3161, "User cancelled operation."},
    SnmpText{3329, "Address is invalid."},
    SnmpText{3330, "Data format is invalid."},
    SnmpText{3331, "Port is invalid."},
    SnmpText{3332, "Internal error."},
    SnmpText{3333, "Format is invalid."},
    SnmpText{3334, "Octet is invalid."},
    SnmpText{3335, "Range is invalid."},
};
constexpr char kGeneralSnmpError[] = "General SNMP Error.";

// Runs at compile time through the static_assert below. The comparison is strict, so a duplicate
// code fails the build as well as a misplaced one.
constexpr bool snmpTextsSorted()
{
    for (std::size_t i = 1; i < kSnmpTexts.size(); ++i) {
        if (kSnmpTexts[i - 1].code >= kSnmpTexts[i].code) {
            return false;
        }
    }
    return true;
}
static_assert(snmpTextsSorted(), "SNMP texts must be in ascending code order");

QString snmpText(unsigned code)
{
    // Finds the first entry not below the code, which need not be equal: 3108 lands on 3109 and
    // gets the general text, and a code above 3335 lands on the end, which must not be
    // dereferenced.
    const auto it = std::lower_bound(kSnmpTexts.begin(), kSnmpTexts.end(), code,
                                     [](const SnmpText& t, unsigned wanted) { return t.code < wanted; });
    if (it != kSnmpTexts.end() && it->code == code) {
        return QString::fromLatin1(it->text.data(), static_cast<qsizetype>(it->text.size()));
    }
    return QString::fromLatin1(kGeneralSnmpError);
}

// A numbered message, or the category's fallback when the number has no text or
// the text expects arguments: the box fills no placeholders.
QString numberedText(unsigned code, const QString& fallback)
{
    const QString text = loadString(static_cast<int>(code));
    if (text.isEmpty() || text.contains(QLatin1String("%1")) || text.contains(QLatin1String("%2"))) {
        return fallback;
    }
    return text;
}

// The meaning of a code depends on its category: a string number, a key into the SNMP table, an
// offset from the file-system base (cause 13 loads string kStrFileSystemBase + 13), or, for
// sockets, nothing at all. None gives an empty text, which ShowErrorBox relies on to leave out the
// second reason.
QString codeText(unsigned code, ErrorCategory category)
{
    switch (category) {
    case ErrorCategory::Program: return numberedText(code, loadString(kStrVexmonError));
    case ErrorCategory::View: return numberedText(code, QStringLiteral("View Error"));
    case ErrorCategory::Sockets: return QStringLiteral("Winsock Error.");
    case ErrorCategory::Snmp: return snmpText(code);
    case ErrorCategory::NetWare: return numberedText(code, QStringLiteral("NetWare Error."));
    case ErrorCategory::FileSystem: return loadString(kStrFileSystemBase + static_cast<int>(code));
    case ErrorCategory::None: break;
    }
    return {};
}

QString codePrefix(ErrorCategory category)
{
    switch (category) {
    case ErrorCategory::Program: return QStringLiteral("EV");
    case ErrorCategory::View: return QStringLiteral("VW");
    case ErrorCategory::Sockets: return QStringLiteral("WS");
    case ErrorCategory::Snmp: return QStringLiteral("SN");
    case ErrorCategory::NetWare: return QStringLiteral("NW");
    case ErrorCategory::FileSystem: return QStringLiteral("FS");
    case ErrorCategory::None: break;
    }
    return {};
}

QString codeLabel(unsigned code, ErrorCategory category)
{
    // An empty prefix drops the number too, so a code without a category never appears as a bare
    // figure.
    const QString prefix = codePrefix(category);
    return prefix.isEmpty() ? QString() : prefix + QString::number(code);
}

QString boxTitle(ErrorCategory category)
{
    switch (category) {
    case ErrorCategory::Program: return loadString(kStrVexmonError);
    case ErrorCategory::View: return QStringLiteral("Customize View Error");
    case ErrorCategory::Sockets: return QStringLiteral("Windows Sockets Error");
    case ErrorCategory::Snmp: return QStringLiteral("SNMP Error");
    case ErrorCategory::NetWare: return QStringLiteral("NetWare Error");
    case ErrorCategory::FileSystem: return QStringLiteral("File System Error");
    case ErrorCategory::None: break;
    }
    return QStringLiteral("Error");
}

// Callers may pass any integer as a category; anything unknown counts as none.
ErrorCategory known(ErrorCategory category)
{
    const int value = static_cast<int>(category);
    // The range test relies on the categories being numbered without gaps from Program to
    // FileSystem. A category added after FileSystem would count as None until this bound is moved.
    return (value >= static_cast<int>(ErrorCategory::Program) && value <= static_cast<int>(ErrorCategory::FileSystem))
               ? category
               : ErrorCategory::None;
}

std::optional<bool>& diagnosticLogSetting()
{
    // Three states: empty means not read yet, which is different from read and found off.
    static std::optional<bool> setting;
    return setting;
}

bool diagnosticLogOn()
{
    std::optional<bool>& setting = diagnosticLogSetting();
    if (!setting) {
        const auto store = openSettingsStore();
        bool ok = false;
        const int value = store->value(QStringLiteral("General/Log"), 0).toInt(&ok);
        // A missing value defaults to 0, and one that does not convert to an integer leaves ok
        // false; both count as off, and the result is cached either way.
        setting = ok && value == 1;
    }
    return *setting;
}

void appendToDiagnosticFile(const QString& text)
{
    QFile file(QString::fromLatin1(kDiagnosticFile));
    // A failed open drops the note silently. Reporting it through ShowErrorBox would lead straight
    // back here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        return;
    }
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream out(&file);
    out << text << '\n';
}

QString answerName(int answer)
{
    switch (answer) {
    case IDOK: return QStringLiteral("OK");
    case IDCANCEL: return QStringLiteral("Cancel");
    case IDYES: return QStringLiteral("Yes");
    case IDNO: return QStringLiteral("No");
    default: return QString::number(answer);
    }
}

// Headless: nobody can answer, so the box goes to standard error and takes the
// affirmative button, which keeps the program running, unless the box marks No
// as its default because Yes would destroy data.
class StandardErrorPresenter final : public MessagePresenter {
public:
    int present(const QString& text, const QString& title, unsigned style) override
    {
        // The buttons are compared as a whole masked value because the styles are numbers, not
        // independent flags: MB_YESNOCANCEL (3) contains the bit of MB_OKCANCEL (1).
        const unsigned buttons = style & MB_TYPEMASK;
        const bool question = buttons == MB_YESNO || buttons == MB_YESNOCANCEL;
        // MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124: the low digit 4 makes it a question
        // and the 0x100 bit turns the answer to IDNO. Without a Yes button the answer is IDOK,
        // even for MB_OKCANCEL, and MB_DEFBUTTON2 has no effect.
        const int answer = question ? ((style & MB_DEFBUTTON2) != 0 ? IDNO : IDYES) : IDOK;
        const QString line =
            title + QStringLiteral(": ") + text + QStringLiteral(" [") + answerName(answer) + QStringLiteral("]\n");
        // The converted bytes are a temporary that lives until the end of this statement, so the
        // pointer must not be kept beyond it.
        std::fputs(line.toLocal8Bit().constData(), stderr);
        return answer;
    }
};

MessagePresenter*& installedPresenter()
{
    // Not owned: nothing here deletes the presenter, and null stands for the standard-error
    // fallback.
    static MessagePresenter* presenter = nullptr;
    return presenter;
}

}  // namespace

void setMessagePresenter(MessagePresenter* presenter)
{
    installedPresenter() = presenter;
}

MessagePresenter& messagePresenter()
{
    // Static because a reference to it is returned and must stay valid after the call.
    static StandardErrorPresenter fallback;
    MessagePresenter* presenter = installedPresenter();
    return presenter ? *presenter : fallback;
}

int ShowErrorBox(unsigned code1, ErrorCategory category1, unsigned code2, ErrorCategory category2,
                 const QString& fileName, unsigned style)
{
    // Done before anything else, because the checks below compare with None directly and an
    // unknown category would slip past them.
    category1 = known(category1);
    category2 = known(category2);

    QString text1 = codeText(code1, category1);
    if (category1 == ErrorCategory::None) {
        text1 = QStringLiteral("Error");
    }
    const QString text2 = codeText(code2, category2);
    const QString label1 = codeLabel(code1, category1);
    const QString label2 = codeLabel(code2, category2);

    // Each part ends with its own line break. With codes 2501 (Program) and 13 (FileSystem), a
    // file name a.log and an error style, the lines are the two texts, "Filename: a.log" and
    // "Error Codes: ( EV2501, FS13 )".
    QString message = text1 + QLatin1Char('\n');
    if (!text2.isEmpty()) {
        message += text2 + QLatin1Char('\n');
    }
    if (!fileName.isEmpty()) {
        message += QStringLiteral("Filename: ") + fileName + QLatin1Char('\n');
    }
    const MessageKind kind = messageKind(style);
    // Asks for the second category, not its text, so a cause that has no text still shows its
    // label.
    if (showsErrorCodes(kind, category2 != ErrorCategory::None)) {
        message += QStringLiteral("Error Codes: ( ") + label1;
        if (!label2.isEmpty()) {
            message += QStringLiteral(", ") + label2;
        }
        message += QStringLiteral(" )");
    } else {
        message.chop(1);  // the line break before the codes line
    }

    // Written before the box is presented, so the text is on file while the box still waits for an
    // answer. The title and the answer are not recorded.
    if (diagnosticLogOn()) {
        appendToDiagnosticFile(message);
    }
    return messagePresenter().present(message, messageTitle(kind, category1), style);
}

int ShowMessageText(const QString& text, unsigned style)
{
    return messagePresenter().present(text, messageTitle(messageKind(style), ErrorCategory::Program), style);
}

MessageKind messageKind(unsigned style)
{
    const unsigned buttons = style & MB_TYPEMASK;
    // Buttons outrank the icon: MB_YESNO | MB_ICONWARNING is a question, so it gets the program's
    // name as title and no codes line unless there is a second code.
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) return MessageKind::Question;
    // The icon is also compared as a whole value: MB_ICONWARNING (0x30) holds the bits of both the
    // error (0x10) and the question icon (0x20), so testing single bits would confuse them.
    switch (style & MB_ICONMASK) {
    case MB_ICONQUESTION: return MessageKind::Question;
    case MB_ICONINFORMATION: return MessageKind::Information;
    case MB_ICONWARNING: return MessageKind::Warning;
    default: return MessageKind::Error;
    }
}

QString messageTitle(MessageKind kind, ErrorCategory category)
{
    if (kind == MessageKind::Question || kind == MessageKind::Information) return loadString(kStrAppTitle);
    // Checked again here because this function can be called directly with a category that has not
    // passed through ShowErrorBox. None gets the plain title "Error".
    return boxTitle(known(category));
}

bool showsErrorCodes(MessageKind kind, bool hasSecondCode)
{
    return kind == MessageKind::Warning || kind == MessageKind::Error || hasSecondCode;
}

void writeDiagnosticNote(const QString& text)
{
    if (diagnosticLogOn()) appendToDiagnosticFile(text);
}

void reloadDiagnosticLogSetting()
{
    // Only empties the cache; the settings store is opened when diagnosticLogOn() next runs.
    diagnosticLogSetting().reset();
}

}  // namespace vexmon
