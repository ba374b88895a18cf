// What the ink RPC server removes once the last printer of a driver is
// gone: the driver's settings keys in every hive, the empty "Software\Corvane"
// keys, the driver's files in the system folder, the Printers-folder shell
// extension's registration and the device's USB probe values.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Deletes the key and everything below it; 0 when it cannot be opened.
int DeleteTreeRegKey(HKEY root, const char* path);
// Deletes the key when it has neither subkeys nor values; 1 when deleted.
int DeleteKeyIfEmpty(HKEY root, const char* path);

// "Software\Corvane\<driver>" under HKLM, HKCR and every user's hive (the
// current user's and ".DEFAULT" on systems before Windows 2000), then each
// "Software\Corvane" left empty.
void DeleteDriverSettings(const std::string& driver);

// Deletes the copies in the system folder of the listed files whose names
// begin with "CV". Only a list entry's file-name part is used, so an entry
// never leads out of the system folder.
void DeleteDriverFileCopies(const std::vector<std::string>& dependentFiles);

// Calls DllUnregisterServer of the library registered as the driver's
// copy-hook handler. Any missing piece ends it quietly.
void UnregisterShellExt(const std::string& driver);

// Removes the device's values from the two USB probe keys.
void DeleteUSBRegistryEntries();

// The names of HKEY_USERS' subkeys (the users' hives).
std::vector<std::string> UserHives();

// The probe keys under HKLM (for tests).
extern const char* const kUsbProbeKeys[2];
