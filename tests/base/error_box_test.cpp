// The error box's text, title and answer for the kinds of calls the program makes,
// and the diagnostic file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "base/error_box.h"
#include "base/scripted_presenter.h"
#include "base/settings_store.h"

namespace vexmon {
namespace {

using test::ScriptedPresenter;

// Every test runs with its own settings file and current directory, so that the
// "General"/"Log" value and MirandolIP.log are the test's own.
class ErrorBoxTest : public ::testing::Test {
protected:
    // The settings file has to be in place before the log setting is reloaded, as the reload is
    // what picks up the value from it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previousDirectory = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
        setSettingsFile(m_dir.filePath(QStringLiteral("settings.ini")));
        reloadDiagnosticLogSetting();
    }
    void TearDown() override
    {
        setSettingsFile(QString());
        reloadDiagnosticLogSetting();
        // Leaves the temporary directory before m_dir is destroyed and removes it.
        QDir::setCurrent(m_previousDirectory);
    }

    // Storing the value is not enough: the reload makes it count for the boxes shown afterwards.
    void setLogSetting(int value)
    {
        openSettingsStore()->setValue(QStringLiteral("General/Log"), value);
        reloadDiagnosticLogSetting();
    }
    QString diagnosticPath() const { return m_dir.filePath(QStringLiteral("MirandolIP.log")); }

    QTemporaryDir m_dir;
    QString m_previousDirectory;
};

// One call of ShowErrorBox with the button the scripted user presses, and what must come of it:
// the box's text and title and the returned answer.
struct BoxCase {
    const char* name;
    unsigned code1;
    ErrorCategory category1;
    unsigned code2;
    ErrorCategory category2;
    // Empty leaves the Filename line out.
    const char* fileName;
    unsigned style;
    // The button the presenter reports; result is what the caller gets, and in each row the two
    // are equal because the answer is passed on unchanged.
    int answer;
    const char* text;  // nullptr: no box
    const char* title;
    int result;
};

constexpr unsigned kQuestion = MB_YESNO | MB_ICONQUESTION;
constexpr unsigned kWarning = MB_OK | MB_ICONWARNING;

// The text is built line by line: the first code's message, the second's, the file name, the
// codes. For 2501 with file-system code 13 that gives the question, the disk line, the Filename
// line and ( EV2501, FS13 ). A first code without a text of its own falls back to its category's
// general line. Codes print as unsigned numbers behind a category prefix; a code without a
// category prints nothing, which leaves the bare comma in the last row.
const BoxCase kBoxCases[] = {
    {"failed log write asks about the settings", 2501, ErrorCategory::Program, 13, ErrorCategory::FileSystem,
     "/var/log/vexmon/Event3.log", kQuestion, IDYES,
     "Unable to write the event to the event log. Would you like to change your log settings?\n"
     "The disk is full.\nFilename: /var/log/vexmon/Event3.log\nError Codes: ( EV2501, FS13 )",
     "Vexmon", IDYES},
    {"a question with no cause behind it: no codes", 2606, ErrorCategory::Program, 0, ErrorCategory::None, "",
     kQuestion, IDNO, "The end of the events has been reached. Continue searching from the beginning?", "Vexmon", IDNO},
    {"a notice: no codes", 2608, ErrorCategory::Program, 0, ErrorCategory::None, "", MB_OK | MB_ICONINFORMATION, IDOK,
     "The search text was not found.", "Vexmon", IDOK},
    {"an error keeps its codes and the category's title", 2101, ErrorCategory::Program, 0, ErrorCategory::None, "",
     MB_OK | MB_ICONERROR, IDOK, "SNMP Initialization Error - Exit Vexmon\nError Codes: ( EV2101 )", "Vexmon Error",
     IDOK},
    {"sockets code first, message without text second", 10054, ErrorCategory::Sockets, 7008, ErrorCategory::Program, "",
     kWarning, IDOK, "Winsock Error.\nVexmon Error\nError Codes: ( WS10054, EV7008 )", "Windows Sockets Error", IDOK},
    {"socket creation with the sockets error second", 7010, ErrorCategory::Program, 10024, ErrorCategory::Sockets, "",
     kWarning, IDOK, "Cannot create a socket.\nWinsock Error.\nError Codes: ( EV7010, WS10024 )", "Vexmon Error", IDOK},
    // A file that is not there (a dangling link as the active log) is a failure like any other.
    {"the active log not found asks about a roll", 2503, ErrorCategory::Program, 2, ErrorCategory::FileSystem,
     "/logs/Event1.log", kQuestion, IDYES,
     "Unable to open event log. Would you like to roll to the next log file?\nThe file could not be located.\n"
     "Filename: /logs/Event1.log\nError Codes: ( EV2503, FS2 )",
     "Vexmon", IDYES},
    {"the next log not found asks about skipping", 2512, ErrorCategory::Program, 2, ErrorCategory::FileSystem,
     "/logs/Event2.log", kQuestion, IDNO,
     "Unable to roll to the next event log. Would you like to skip to the next sequential log file?\n"
     "The file could not be located.\nFilename: /logs/Event2.log\nError Codes: ( EV2512, FS2 )",
     "Vexmon", IDNO},
    {"second code 2 in another category is shown", 2632, ErrorCategory::Program, 2, ErrorCategory::Snmp, "", kWarning,
     IDOK, "Unable to open the report file.\nGeneral SNMP Error.\nError Codes: ( EV2632, SN2 )", "Vexmon Error", IDOK},
    {"a message with placeholders is replaced", 2102, ErrorCategory::Program, 0, ErrorCategory::None, "", kWarning,
     IDOK, "Vexmon Error\nError Codes: ( EV2102 )", "Vexmon Error", IDOK},
    {"one code, no file", 2508, ErrorCategory::Program, 0, ErrorCategory::None, "", kWarning, IDOK,
     "The active log window is permanent and can't be closed.\nError Codes: ( EV2508 )", "Vexmon Error", IDOK},
    {"next log file exists, answered No", 2624, ErrorCategory::Program, 5, ErrorCategory::FileSystem,
     "/logs/Event4.log", kQuestion, IDNO,
     "The next log file already exists. Would you like to overwrite the events in the log file?\n"
     "The file could not be accessed.\nFilename: /logs/Event4.log\nError Codes: ( EV2624, FS5 )",
     "Vexmon", IDNO},
    {"event log code as file-system text", 2510, ErrorCategory::Program, 103, ErrorCategory::FileSystem, "/logs/x.log",
     kWarning, IDOK,
     "Unable to read event log.\nThe file is not a valid event log.\nFilename: /logs/x.log\n"
     "Error Codes: ( EV2510, FS103 )",
     "Vexmon Error", IDOK},
    {"unknown file-system code leaves its line out", 2511, ErrorCategory::Program, 77, ErrorCategory::FileSystem, "",
     kWarning, IDOK, "Unable to open event log file.\nError Codes: ( EV2511, FS77 )", "Vexmon Error", IDOK},
    {"known SNMP code", 3094, ErrorCategory::Snmp, 0, ErrorCategory::None, "", kWarning, IDOK,
     "Timed out while waiting for response.\nError Codes: ( SN3094 )", "SNMP Error", IDOK},
    {"unknown SNMP code, printed unsigned", 0xFFFFFFFFu, ErrorCategory::Snmp, 0, ErrorCategory::None, "", kWarning,
     IDOK, "General SNMP Error.\nError Codes: ( SN4294967295 )", "SNMP Error", IDOK},
    {"view code without text", 9999, ErrorCategory::View, 0, ErrorCategory::None, "", kWarning, IDOK,
     "View Error\nError Codes: ( VW9999 )", "Customize View Error", IDOK},
    {"NetWare code without text", 9998, ErrorCategory::NetWare, 0, ErrorCategory::None, "", kWarning, IDOK,
     "NetWare Error.\nError Codes: ( NW9998 )", "NetWare Error", IDOK},
    {"file-system code first", 13, ErrorCategory::FileSystem, 0, ErrorCategory::None, "", kWarning, IDOK,
     "The disk is full.\nError Codes: ( FS13 )", "File System Error", IDOK},
    {"no category at all", 5, ErrorCategory::None, 0, ErrorCategory::None, "", kWarning, IDOK,
     "Error\nError Codes: (  )", "Error", IDOK},
    {"a category number out of range counts as none", 5, static_cast<ErrorCategory>(9), 2101, ErrorCategory::Program,
     "", kWarning, IDOK, "Error\nSNMP Initialization Error - Exit Vexmon\nError Codes: ( , EV2101 )", "Error", IDOK},
};

TEST_F(ErrorBoxTest, ComposesTextTitleAndAnswer)
{
    for (const BoxCase& c : kBoxCases) {
        SCOPED_TRACE(c.name);
        // ShowErrorBox is not handed the presenter, so the object must be alive during the call. A
        // new one for each row also starts with an empty list of boxes.
        ScriptedPresenter presenter({c.answer});
        const int result =
            ShowErrorBox(c.code1, c.category1, c.code2, c.category2, QString::fromUtf8(c.fileName), c.style);
        EXPECT_EQ(result, c.result);
        if (c.text == nullptr) {
            EXPECT_TRUE(presenter.boxes.empty());
            continue;
        }
        // Stops the test before the list is indexed, should no box have been shown.
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_EQ(presenter.boxes[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(presenter.boxes[0].title, QString::fromUtf8(c.title));
        // The style reaches the presenter as given, with buttons and icon untouched.
        EXPECT_EQ(presenter.boxes[0].style, c.style);
    }
}

// The kind a style says decides icon and title, whatever the buttons' default.
TEST(MessageKindTest, FollowsTheButtonsThenTheIcon)
{
    struct Case {
        unsigned style;
        MessageKind kind;
    };
    // Yes and No buttons make a question even with a warning icon; only without them does the icon
    // decide. A style with neither counts as an error. The rows with MB_DEFBUTTON2 show that the
    // default button's bits must be masked off before comparing.
    constexpr Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, MessageKind::Question},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, MessageKind::Question},
        {MB_YESNO, MessageKind::Question},
        {MB_YESNOCANCEL | MB_ICONWARNING, MessageKind::Question},
        {MB_OK | MB_ICONQUESTION, MessageKind::Question},
        {MB_OK | MB_ICONINFORMATION, MessageKind::Information},
        {MB_OK | MB_ICONWARNING, MessageKind::Warning},
        {MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, MessageKind::Warning},
        {MB_OK | MB_ICONERROR, MessageKind::Error},
        {MB_OK, MessageKind::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(messageKind(c.style), c.kind);
    }
    // Questions and information carry the program's name whatever the category; warnings and
    // errors carry the category's own title.
    EXPECT_EQ(messageTitle(MessageKind::Question, ErrorCategory::Snmp), QStringLiteral("Vexmon"));
    EXPECT_EQ(messageTitle(MessageKind::Information, ErrorCategory::Program), QStringLiteral("Vexmon"));
    EXPECT_EQ(messageTitle(MessageKind::Warning, ErrorCategory::Snmp), QStringLiteral("SNMP Error"));
    EXPECT_EQ(messageTitle(MessageKind::Error, ErrorCategory::Program), QStringLiteral("Vexmon Error"));
    // Only for a question does the second argument matter here. It matches the box table: the
    // question 2606 has no second code and shows none, while 2501 with file-system code 13 shows
    // both. A warning or an error shows its codes even without a second one.
    EXPECT_FALSE(showsErrorCodes(MessageKind::Question, false));
    EXPECT_TRUE(showsErrorCodes(MessageKind::Question, true));
    EXPECT_FALSE(showsErrorCodes(MessageKind::Information, false));
    EXPECT_TRUE(showsErrorCodes(MessageKind::Warning, false));
    EXPECT_TRUE(showsErrorCodes(MessageKind::Error, false));
}

TEST_F(ErrorBoxTest, PlainMessageKeepsItsTextAndTakesTheProgramTitle)
{
    ScriptedPresenter presenter;
    const QString text = QStringLiteral("Error reading event definition file (trapdef.ini)\nSection = X\nError = Y");
    // MB_OK has no icon and so counts as an error, which gives the title below. The text already
    // has its own line breaks and must come through without a line of codes added.
    EXPECT_EQ(ShowMessageText(text, MB_OK), IDOK);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].text, text);
    EXPECT_EQ(presenter.boxes[0].title, QStringLiteral("Vexmon Error"));
}

TEST_F(ErrorBoxTest, DiagnosticFileCollectsEveryBoxWhenLogIsOne)
{
    // Must come before the first box, since a box shown earlier would not be written.
    setLogSetting(1);
    ScriptedPresenter presenter;
    ShowErrorBox(2508, ErrorCategory::Program, 0, ErrorCategory::None, QString(), kWarning);
    ShowErrorBox(2510, ErrorCategory::Program, 13, ErrorCategory::FileSystem, QStringLiteral("/l/E.log"), kWarning);
    // A question is written as well, not just warnings. It has a file-system code but an empty
    // file name, so no Filename line is expected for it.
    ShowErrorBox(2509, ErrorCategory::Program, 2, ErrorCategory::FileSystem, QString(), kQuestion);

    QFile file(diagnosticPath());
    // Text mode reads either kind of line ending as a plain newline, so the comparison does not
    // depend on it.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // The file holds the box texts in the order shown, each closed by one newline; titles and
    // answers are not part of it.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("The active log window is permanent and can't be closed.\nError Codes: ( EV2508 )\n"
                             "Unable to read event log.\nThe disk is full.\nFilename: /l/E.log\n"
                             "Error Codes: ( EV2510, FS13 )\n"
                             "Unable to open event log. Would you like to continue building the report?\n"
                             "The file could not be located.\nError Codes: ( EV2509, FS2 )\n"));
}

TEST_F(ErrorBoxTest, DiagnosticFileIsAppendedToNotReplaced)
{
    {
        // The inner block closes this file, and so writes its content out, before the box adds its
        // own text.
        QFile earlier(diagnosticPath());
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("from an earlier run\n");
    }
    setLogSetting(1);
    ScriptedPresenter presenter;
    ShowErrorBox(2508, ErrorCategory::Program, 0, ErrorCategory::None, QString(), kWarning);

    QFile file(diagnosticPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // The earlier line must still stand first: opening the file for a new run may not empty it.
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("from an earlier run\n"
                             "The active log window is permanent and can't be closed.\nError Codes: ( EV2508 )\n"));
}

TEST_F(ErrorBoxTest, NoDiagnosticFileUnlessLogIsOne)
{
    // Only the value 1 turns the file on. Another number such as 2 does not count as on, and
    // neither does a word.
    for (const char* value : {"0", "2", "yes"}) {
        SCOPED_TRACE(value);
        // Stored as text, as it would stand in a settings file edited by hand; setLogSetting takes
        // only numbers.
        openSettingsStore()->setValue(QStringLiteral("General/Log"), QString::fromLatin1(value));
        reloadDiagnosticLogSetting();
        ScriptedPresenter presenter;
        ShowErrorBox(2508, ErrorCategory::Program, 0, ErrorCategory::None, QString(), kWarning);
        // The setting governs the file alone: the box is shown all the same.
        EXPECT_EQ(presenter.boxes.size(), 1u);
        // The three values share one directory, so a file made by an earlier value would fail the
        // later ones too.
        EXPECT_FALSE(QFile::exists(diagnosticPath()));
    }
}

TEST_F(ErrorBoxTest, DefaultPresenterAnswersWithoutAUser)
{
    // No ScriptedPresenter lives in this test, so the answer comes from the presenter in place by
    // default, and any scripted one from an earlier test must have withdrawn when it was
    // destroyed.
    struct AnswerCase {
        unsigned style;
        int answer;
    };
    // The answer is the agreeing button of each set: Yes where there is one, otherwise OK, and
    // never Cancel or No. A caller that runs without a user therefore goes on as if the question
    // had been accepted.
    constexpr AnswerCase kCases[] = {
        {MB_OK | MB_ICONWARNING, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
    };
    for (const AnswerCase& c : kCases) {
        SCOPED_TRACE(c.style);
        // The code stays the same in each row, so only the style can account for the different
        // answers.
        EXPECT_EQ(ShowErrorBox(2508, ErrorCategory::Program, 0, ErrorCategory::None, QString(), c.style), c.answer);
    }
}

}  // namespace
}  // namespace vexmon
