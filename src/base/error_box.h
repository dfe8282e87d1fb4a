// The one message box of the program: failures and yes/no questions.
//
// ShowErrorBox composes the text (codes turned into texts, the file name, the
// code labels such as EV2501 or FS13) and the title, and hands them to the
// installed presenter: a QMessageBox in the desktop program, standard error in
// headless mode, a scripted presenter in tests.
//
//   if (ShowErrorBox(2501, ErrorCategory::Program, cause, ErrorCategory::FileSystem,
//                    logPath, MB_YESNO | MB_ICONQUESTION) == IDYES) { ... }
#pragma once

#include <QString>

namespace vexmon {

enum class ErrorCategory : int {
    None = 0,
    Program = 1,  // the program's string number
    View = 2,
    Sockets = 3,
    Snmp = 4,  // the SNMP session layer's codes
    NetWare = 5,
    FileSystem = 6,  // file-system causes 1..14 and the event log's 101..105
};

// Box styles and answers, with the values callers and stored state rely on.
enum MessageBoxStyle : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_TYPEMASK = 0xF,   // the buttons part of a style
    MB_ICONMASK = 0xF0,  // the icon part of a style
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,  // the second button is the default: the answer that loses nothing
};
enum MessageBoxResult : int { IDNONE = 0, IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// What a box says, which decides its icon and title: a question (Yes/No
// buttons or the question icon), a notice (the information icon), a warning
// (the warning icon) or an error (the error icon, or no icon at all).
enum class MessageKind : int { Question, Information, Warning, Error };
MessageKind messageKind(unsigned style);

// The program's name for questions and notices; the first category's title
// ("Vexmon Error", "SNMP Error", ...) for warnings and errors.
QString messageTitle(MessageKind kind, ErrorCategory category);

// Whether the "Error Codes" line is shown: always for warnings and errors; for a
// question or notice only when a second code names a cause behind it.
bool showsErrorCodes(MessageKind kind, bool hasSecondCode);

// Shows a finished text. Returns the button pressed.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual int present(const QString& text, const QString& title, unsigned style) = 0;
};

// The presenter every box goes to; the caller keeps it alive while installed.
// Passing nullptr restores the default, which writes to standard error and answers
// as headless mode does (IDOK, or IDYES to a question; IDNO with MB_DEFBUTTON2).
void setMessagePresenter(MessagePresenter* presenter);
MessagePresenter& messagePresenter();

// A box with two coded reasons; the second pair is absent when its category is None.
// Returns the button pressed, or IDNONE when nothing was shown.
int ShowErrorBox(unsigned code1, ErrorCategory category1, unsigned code2, ErrorCategory category2,
                 const QString& fileName, unsigned style);

// A plain box for a message that carries its own filled-in text (for example a
// definition file's section and error), titled as the program's own messages of its kind.
int ShowMessageText(const QString& text, unsigned style);

// Appends a note to the diagnostic file, as every box text is, when the setting
// "General"/"Log" is 1; nothing is shown. For what the program chose to do on
// its own about a device, which asks nothing of the user.
void writeDiagnosticNote(const QString& text);

// The diagnostic setting ("General"/"Log") is read once, at the first box of a
// run; this makes the next box read it again.
void reloadDiagnosticLogSetting();

}  // namespace vexmon
