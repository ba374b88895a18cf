/*
 * Decodes GetVersion, whose low byte is the major version, and drops a prefix by returning a
 * pointer into the caller's string, without allocating.
 */
#include "inkutil/core/windows_version.h"

#include <cstring>

bool IsWindows9x() {
  DWORD version = GetVersion();
  return (version & 0x80000000u) != 0 && LOBYTE(LOWORD(version)) == 4;
}

const char* KernelObjectName(const char* globalName) {
  static const char kPrefix[] = "Global\\";
  const size_t prefixLength = sizeof kPrefix - 1;
  if (LOBYTE(LOWORD(GetVersion())) >= 5) return globalName;
  return std::strncmp(globalName, kPrefix, prefixLength) == 0 ? globalName + prefixLength : globalName;
}
