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

}  // namespace vexmon
