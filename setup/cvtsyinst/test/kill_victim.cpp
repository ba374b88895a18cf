// A program that waits to be ended: it signals the event named on its
// command line once it runs, then sleeps.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, commandLine);
  if (ready) SetEvent(ready);
  Sleep(60000);
  return 0;
}
