// Stand-in for the device maker's colour library qzvjclr.dll. The imaging
// library stand-in loads it from the path in the job block; that the load
// succeeds is all it needs.
#include <windows.h>

extern "C" DWORD __cdecl CLRversion() { return 1; }
