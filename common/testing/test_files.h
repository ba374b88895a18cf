// Small file and registry helpers that several test programs use.
#pragma once

#include <windows.h>
#include <string>

// The whole file as bytes; empty when it cannot be read.
std::string ReadText(const std::string& path);

// Creates or truncates the file with exactly these bytes; false when it
// cannot be written whole. No wait for the disk: a test's scratch file.
bool WriteBytes(const std::string& path, const void* bytes, size_t size);

// Deletes the files of a folder (not its subfolders); a missing folder is no error.
void ClearFolder(const std::string& folder);

// Deletes a registry key with all its subkeys; a missing key is no error.
void DeleteTree(HKEY parent, const std::string& path);
