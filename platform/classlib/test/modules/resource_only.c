/*
 * A do-nothing DLL entry point; returning TRUE lets the load succeed.
 */
#include <windows.h>
BOOL WINAPI DllMain(HINSTANCE h, DWORD r, LPVOID p) { (void)h; (void)r; (void)p; return TRUE; }
