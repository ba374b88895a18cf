// The flat look's machinery: a per-thread window-procedure hook that notices
// dialogs as they initialise (dialog mode) or child windows as they are made
// (creation mode), the choice of a painter by window class and style, the
// maps of subclassed controls and dialogs, and the 100 ms hover timer that
// tracks the control under the mouse.
//
// One thread of the program uses the look; the maps are process-wide and
// not locked.
#pragma once

#include <windows.h>

class CFlatCtrl;

// The subclass of a dialog: it passes children created later to the look and
// releases itself when the dialog goes.
class CFlatDialog {
 public:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual ~CFlatDialog() = default;

  HWND m_hWnd = nullptr;
  WNDPROC m_oldProc = nullptr;
};

class CFlatLookHook {
 public:
  static constexpr int kDialogMode = 1;
  static constexpr int kCreationMode = 0;
  static constexpr DWORD kCurrentThread = static_cast<DWORD>(-1);
  static constexpr UINT kHoverMs = 100;

  CFlatLookHook();
  virtual ~CFlatLookHook();

  static void Install(DWORD thread, int mode);
  static void Remove(DWORD thread);
  static void SubclassDialog(HWND dialog);
  // 1 when a painter was attached.
  static int SubclassControl(HWND window, const char* className);
  static void ReleaseControl(HWND window);

  // For painters and tests.
  static CFlatCtrl* PainterOf(HWND window);
  static bool IsDialogSubclassed(HWND dialog);
  static HWND HotWindow();
  static UINT_PTR TimerId();
  static int Mode();
  // One tick of the hover timer.
  static void HoverTick();
};
