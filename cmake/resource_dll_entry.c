/* Entry point of the resource-only libraries: they run no code of their own. */
#include <windows.h>

BOOL WINAPI ResourceDllEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
