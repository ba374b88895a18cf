// Driver9x.dll: its code lives in the k940_driver9x library.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
