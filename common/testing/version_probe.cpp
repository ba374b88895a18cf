// Prints what GetVersion reports, as the exit code: major * 100 + minor,
// plus 10000 when the high bit (the Windows 9x family) is set.
#include <windows.h>

int main() {
  DWORD v = GetVersion();
  int code = LOBYTE(LOWORD(v)) * 100 + HIBYTE(LOWORD(v));
  if (v & 0x80000000u) code += 10000;
  return code;
}
