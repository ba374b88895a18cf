// UninstRunner: starts the suite's uninstaller, the command of its uninstall
// entry. Exit code 7 when it was started, 6 when there is no entry, a value
// is missing or the program does not start.
#include <windows.h>

#include "setup/common/uninstall_entry.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  constexpr int kStarted = 7;
  constexpr int kNotStarted = 6;
  return setup::StartUninstaller() ? kStarted : kNotStarted;
}
