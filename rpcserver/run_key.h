// The server's Run value (HKLM "...\CurrentVersion\Run", "CVTSYSRV"), and
// opening a key whose access list keeps the server out.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The program's full path and its file name, which the server recognises
// in the Run key and in printer drivers' dependent files.
struct ServerIdentity {
  std::string path;
  std::string fileName;
  bool Names(const char* text) const;  // equals either, ignoring case
};
const ServerIdentity& CurrentServerIdentity();
void SetServerIdentity(const std::string& path);  // takes the file name from the path

// A key opened through TakeKeyOwnership: when its access list had to be
// changed, the saved list is written back by CloseOwnedKey.
struct OwnedKey {
  HKEY key = nullptr;
  HKEY root = nullptr;
  std::string path;
  std::vector<BYTE> savedSecurity;  // self-relative descriptor with the old DACL; empty: nothing changed
};

// Opens root\path with access. When access is denied, the key's DACL is
// saved and replaced by one that grants full access to the Administrators
// group and the local system account only (taking ownership for the
// Administrators group first when even that is refused). False, with no key
// and the old DACL back in place, when nothing worked.
bool TakeKeyOwnership(HKEY root, const char* path, REGSAM access, OwnedKey* owned);
// Closes the key and restores a saved DACL.
void CloseOwnedKey(OwnedKey* owned);

extern const char kRunKeyPath[];
extern const char kRunValueName[];

// Writes the Run value unless a value of the key already names the program;
// nonzero when it was written.
int AddSelfToRunKey();
// Deletes the first Run value that names the program.
void RemoveSelfFromRegistry();
