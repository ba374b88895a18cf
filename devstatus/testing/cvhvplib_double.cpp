// A stand-in of the print processor library's job-status export, for the
// device status library's Windows 9x tests only (never shipped): answers
// with the 420-byte record in the file named by K940_JOBSTATUS_FILE, and
// fails when there is none.
#include <windows.h>

#include <cstdio>

#include "common/job_status.h"

extern "C" BOOL WINAPI TSYGetPrintProcessorJobStatus(LPCSTR /*printerName*/, TSYJobStatus* status, DWORD size) {
  char path[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("K940_JOBSTATUS_FILE", path, sizeof path);
  if (!status || size < sizeof(TSYJobStatus) || length == 0 || length >= sizeof path) return FALSE;
  FILE* in = std::fopen(path, "rb");
  if (!in) return FALSE;
  size_t read = std::fread(status, 1, sizeof(TSYJobStatus), in);
  std::fclose(in);
  return read == sizeof(TSYJobStatus);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
