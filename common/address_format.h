// Web page addresses from the string library: the text carries one numeric
// placeholder for the user's locale identifier. The text comes from a
// library file, so it is never handed to printf as a format.
#pragma once

#include <windows.h>

// Puts lcid into pattern in place of its first "%d", "%u", "%ld" or "%lu";
// "%%" gives one '%', any other '%' stays as it is. The result is cut to
// size - 1 characters and always terminated (size must be at least 1).
void FormatAddress(const char* pattern, DWORD lcid, char* out, int size);
