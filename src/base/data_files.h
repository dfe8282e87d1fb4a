// Where the program's data files (trapdef.ini, rptdef.ini) are found.
#pragma once

#include <QString>

namespace vexmon {

// The directory given with --data-dir; an empty text restores the default search.
void setDataDirectory(const QString& directory);

// The path of a data file. With a data directory set, the file is taken from there
// only. Otherwise the program's directory is searched, then the installed data
// directory (<prefix>/share/vexmon, found beside the program as ../share/vexmon or
// at the prefix the program was built for). When the file is nowhere, the path in
// the first place searched is returned, so that the loader reports it as missing.
QString findDataFile(const QString& name);

// The path of the user's own copy of a data file, which the program may write:
// in the data directory when one is set (then the same file as findDataFile's),
// otherwise in the user's data folder (QStandardPaths::AppDataLocation). The
// shipped files stay read-only; the user's definitions are read after them.
QString userDataFile(const QString& name);

}  // namespace vexmon
