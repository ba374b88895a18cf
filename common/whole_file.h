// Reading a small file whole into memory, with a ceiling on its size so a
// damaged or hostile file cannot make the caller allocate without bound; and
// replacing a file whole, so a failed write never leaves it cut short.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The whole file into *bytes. False when it cannot be opened or read to
// its end, or when it is larger than maxBytes (nothing is allocated then).
bool ReadWholeFile(const std::string& path, DWORD maxBytes, std::vector<BYTE>* bytes);

// Writes the bytes to a new file beside path ("<path>.new") and puts it in
// place of path only when every byte is written; false (path untouched) else.
bool ReplaceWholeFile(const std::string& path, const std::vector<BYTE>& bytes);
