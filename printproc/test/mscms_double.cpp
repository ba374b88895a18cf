// A stand-in of the colour-management library for the driver installer's
// test: each call appends one line to the file named by the environment
// value K940_MSCMS_LOG ("install <profile>", "associate <profile> <device>")
// and succeeds; nothing is installed.
#include <windows.h>

#include <cstdio>

namespace {

BOOL Log(const char* what, const char* profile, const char* device) {
  char log[MAX_PATH] = {};
  if (GetEnvironmentVariableA("K940_MSCMS_LOG", log, sizeof log) == 0) return FALSE;
  if (FILE* file = std::fopen(log, "ab")) {
    std::fprintf(file, device ? "%s %s|%s\n" : "%s %s\n", what, profile ? profile : "", device);
    std::fclose(file);
  }
  return TRUE;
}

}  // namespace

extern "C" BOOL WINAPI InstallColorProfileA(PCSTR, PCSTR profile) { return Log("install", profile, nullptr); }

extern "C" BOOL WINAPI AssociateColorProfileWithDeviceA(PCSTR, PCSTR profile, PCSTR device) {
  return Log("associate", profile, device ? device : "");
}
