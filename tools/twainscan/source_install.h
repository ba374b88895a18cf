// Puts the data source and its files in place as its installer would: the
// source under the Windows directory's twain_32 folder, the scanner and
// image-file libraries and the text files in the Windows directory, and the
// settings file's version keys.
#pragma once

#include <string>

// Copies what is built beside the calling program (missing files are
// skipped); false, with the reason in *error, when a copy fails.
bool InstallDataSource(std::string* error);

// Takes the installed source out of the twain_32 folder again (the other
// files stay: other programs may use them).
void UninstallDataSource();
