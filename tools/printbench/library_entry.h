// An entry of a loaded library as a function pointer of the given type.
#pragma once

#include <windows.h>

template <class T>
T LibraryEntry(HMODULE library, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}
