// Reading a small file whole into memory, with a ceiling on its size so a
// damaged or hostile file cannot make the caller allocate without bound.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The whole file into *bytes. False when it cannot be opened or read to
// its end, or when it is larger than maxBytes (nothing is allocated then).
bool ReadWholeFile(const std::string& path, DWORD maxBytes, std::vector<BYTE>* bytes);
