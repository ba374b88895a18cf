// Where the data source finds the files it keeps in the Windows directory
// (the localisation file, the scanner library, the settings files, the raw
// scan and batch files) and the current directory. Every such path is built
// here, so a test can point the whole data source at a private folder.
#pragma once

#include <string>

// The Windows directory (GetWindowsDirectoryA), or the folder a test set.
std::string WindowsDirectory();
// The current directory (GetCurrentDirectoryA), or the folder a test set.
std::string CurrentDirectory();

// folder + name with one backslash between them (none added when the folder
// already ends in one). An empty folder gives the name alone.
std::string JoinPath(const std::string& folder, const std::string& name);

// Full path of a file in the Windows directory.
inline std::string WindowsFilePath(const std::string& name) { return JoinPath(WindowsDirectory(), name); }

// Test seam: an empty text goes back to the system's folders.
void SetWindowsDirectoryOverride(const std::string& folder);
void SetCurrentDirectoryOverride(const std::string& folder);
