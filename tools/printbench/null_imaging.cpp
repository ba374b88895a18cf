// A qzvjicur.dll that does nothing: every entry answers success at once and
// no print data comes out. With it the back end and its imaging interface
// can be timed on their own. Only the benchmark loads it; never shipped.
#include <windows.h>

#include "backend/imaging/imaging_library.h"

extern "C" {

int IPCAPI IPCcreate_printer(int, IPCJobInfo*) { return 1; }
int IPCAPI IPCcreate_job(int, IPCJobInfo*) { return 1; }
int IPCAPI IPCstart_page(IPCJobInfo*) { return 1; }
BYTE IPCAPI IPCsend_rgb_image(IPCJobInfo*) { return 1; }
BYTE IPCAPI IPCend_page(IPCJobInfo*) { return 1; }
int IPCAPI IPCend_job(IPCJobInfo*) { return 1; }
int IPCAPI IPCdestroy_printer(IPCJobInfo*) { return 1; }

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
