// Reading and writing the exchange file.
#include "propui/devmode_file.h"

#include <cstring>

// Sets up a device mode in memory and moves it to and from disk as one raw block, where a read or
// write that is not complete counts as a failure.
void InitWorkingDevMode(EXTDEVMODE* devMode) {
  memset(devMode, 0, sizeof *devMode);
  devMode->dmCustomPaper.cpSize = sizeof(CustomPaperBlock);
}

bool ReadDevModeFile(EXTDEVMODE* devMode, const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Read into a buffer of our own: a short file must not change the caller's mode.
  BYTE buffer[kExtDevModeSize];
  DWORD total = 0;
  // ReadFile may return fewer bytes than asked, so reading goes on until the buffer is full; zero
  // bytes means the end of the file.
  while (total < sizeof buffer) {
    DWORD got = 0;
    if (!ReadFile(file, buffer + total, sizeof buffer - total, &got, nullptr) || got == 0) break;
    total += got;
  }
  CloseHandle(file);
  if (total != sizeof buffer) return false;
  memcpy(devMode, buffer, sizeof buffer);
  return true;
}

bool WriteDevModeFile(const EXTDEVMODE* devMode, const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, devMode, kExtDevModeSize, &written, nullptr);
  // Closing counts towards success too, since a write error may show only then.
  const BOOL closed = CloseHandle(file);
  return ok && closed && written == kExtDevModeSize;
}
