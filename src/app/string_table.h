// The program's numbered texts: every message, title, column heading and code
// text a user sees is looked up here by its number.
#pragma once

#include <QString>

namespace vexmon {

// Numbers of the texts, named once. Values are the program's string numbers.
enum StringId : int {
    // (filled by the string table's author; add an id here with its text below)
};

// The text of a numbered string; an empty string when the number has none.
QString loadString(int id);

}  // namespace vexmon
