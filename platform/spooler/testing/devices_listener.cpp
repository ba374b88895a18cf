// A program of the driver-call tests: a hidden top-level window that waits
// for the spooler's "devices" broadcast from another process. Signals the
// event named on its command line once the window exists; ends with 0 when
// the broadcast came, 2 when it did not come within 30 seconds.
#include <windows.h>

#include "common/clock.h"

namespace {

constexpr DWORD kGiveUpMs = 30000;
constexpr UINT kTimedOut = 2;

LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WININICHANGE && lParam && !lstrcmpiW(reinterpret_cast<LPCWSTR>(lParam), L"devices")) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI GiveUp(void* thread) {
  ClockSleep(kGiveUpMs);
  PostThreadMessageW(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(thread)), WM_QUIT, kTimedOut, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = ListenerProc;
  wc.hInstance = instance;
  wc.lpszClassName = L"K940 devices listener";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr, nullptr,
                                instance, nullptr);
  if (!window) return 1;
  CloseHandle(CreateThread(nullptr, 0, GiveUp, reinterpret_cast<void*>(static_cast<UINT_PTR>(GetCurrentThreadId())),
                           0, nullptr));
  if (argc > 1) {
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
    if (ready) {
      SetEvent(ready);
      CloseHandle(ready);
    }
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return static_cast<int>(msg.wParam);
}
