// Calls one function of CVTSYINST.dll in a process of its own, so a test can
// have Wine report another Windows version to it: "default" for
// TSY_SetDefaultPrinter, "kill <program>" for TSY_KillSpecificAppUsingFilePath.
// The exit code is 100 + the function's result (1 when the call was not made).
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  HMODULE library = LoadLibraryA("CVTSYINST.dll");
  if (!library) return 1;
  if (std::strcmp(argv[1], "default") == 0) {
    auto entry = reinterpret_cast<int(__cdecl*)()>(reinterpret_cast<void*>(GetProcAddress(library, "TSY_SetDefaultPrinter")));
    return entry ? 100 + entry() : 1;
  }
  if (std::strcmp(argv[1], "kill") == 0 && argc >= 3) {
    auto entry = reinterpret_cast<int(__cdecl*)(const char*)>(
        reinterpret_cast<void*>(GetProcAddress(library, "TSY_KillSpecificAppUsingFilePath")));
    return entry ? 100 + entry(argv[2]) : 1;
  }
  return 1;
}
