// Reads a printer's status through CVGetSt.dll, for the tests that run it
// as if on another Windows version: "devstatus_probe <printer> <out file>
// [calls]" writes the last record's fields as one line of numbers
// (result job total page percent elapsed jobstatus devicestatus software
// hardware warn softwarewarn) to the file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "common/devstatus.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  int calls = argc > 3 ? std::atoi(argv[3]) : 1;
  DEVSTATUS status = {};
  int result = 0;
  for (int i = 0; i < calls; ++i) result = DEVSTATUS_GetStatusInfo(&status, argv[1]);
  FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 3;
  std::fprintf(out, "%d %lu %lu %lu %lu %lu %lu %lu %lu %lu %lu %lu\n", result, status.dwJobId, status.dwTotalPages,
               status.dwPrintingPageNumber, status.nPercentageCompleted, status.dwElapsedSeconds,
               status.dwPrintJobStatus, status.dwDeviceStatus, status.dwSoftware, status.dwHardware, status.dwWarn,
               status.dwSoftwareWarn);
  std::fclose(out);
  return 0;
}
