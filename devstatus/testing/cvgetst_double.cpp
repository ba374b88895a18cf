// A stand-in of the device status library for the tests of its callers (the
// status page, the small status window): never shipped, built into a bin
// folder of its own (bin/statustest/) so it never replaces the real library.
//
// DEVSTATUS_GetStatusInfo copies the 312-byte file named by K940_DEVSTATUS_FILE
// into the record (zeroed, and 0 returned, when the file is missing or short)
// and counts its calls in "<file>.polls" (the count as text).
// DEVSTATUS_JobControl appends a line "<job> <command> <printer>" to
// "<file>.calls" and returns 1.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/devstatus.h"

namespace {

std::string StatusFile() {
  char path[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("K940_DEVSTATUS_FILE", path, sizeof path);
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

// Other threads and processes may poll at once: the counter file is changed
// under a named mutex.
void CountPoll(const std::string& file) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "K940 devstatus double");
  if (mutex) WaitForSingleObject(mutex, 5000);
  std::string polls = file + ".polls";
  unsigned long count = 0;
  if (FILE* in = std::fopen(polls.c_str(), "rb")) {
    if (std::fscanf(in, "%lu", &count) != 1) count = 0;
    std::fclose(in);
  }
  if (FILE* out = std::fopen(polls.c_str(), "wb")) {
    std::fprintf(out, "%lu", count + 1);
    std::fclose(out);
  }
  if (mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
}

}  // namespace

extern "C" int DEVSTATUS_GetStatusInfo(DEVSTATUS* status, const char* /*printerName*/) {
  if (!status) return 0;
  std::memset(status, 0, sizeof *status);
  std::string file = StatusFile();
  if (file.empty()) return 0;
  CountPoll(file);
  DEVSTATUS record;
  FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return 0;
  size_t read = std::fread(&record, 1, sizeof record, in);
  std::fclose(in);
  if (read != sizeof record) return 0;
  *status = record;
  return 1;
}

extern "C" int DEVSTATUS_JobControl(DWORD jobId, DWORD command, const char* printerName) {
  std::string file = StatusFile();
  if (file.empty()) return 1;
  if (FILE* out = std::fopen((file + ".calls").c_str(), "ab")) {
    std::fprintf(out, "%lu %lu %s\n", static_cast<unsigned long>(jobId), static_cast<unsigned long>(command),
                 printerName ? printerName : "");
    std::fclose(out);
  }
  return 1;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
