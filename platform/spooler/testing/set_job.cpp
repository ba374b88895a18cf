// spooler_setjob.exe <printer> <job id> <pause|resume|cancel>: SetJob from
// a process of its own, for the tests of control from other processes.
#include <windows.h>
#include <winspool.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  DWORD command = 0;
  if (!strcmp(argv[3], "pause")) command = JOB_CONTROL_PAUSE;
  else if (!strcmp(argv[3], "resume")) command = JOB_CONTROL_RESUME;
  else if (!strcmp(argv[3], "cancel")) command = JOB_CONTROL_CANCEL;
  else return 2;
  HANDLE h = nullptr;
  if (!OpenPrinterA(argv[1], &h, nullptr)) return 3;
  const BOOL ok = SetJobA(h, static_cast<DWORD>(strtoul(argv[2], nullptr, 10)), 0, nullptr, command);
  ClosePrinter(h);
  return ok ? 0 : 1;
}
