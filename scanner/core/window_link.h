// The scanner window's functions the data source core calls. The core is
// built and tested without the window: every entry does nothing until the
// scanner window installs its own (SetWindowLink), so the core never links
// against the window's code.
#pragma once

#include <windows.h>

struct ScanJob;
struct UiLayout;

struct WindowLink {
  int (*UI_RefreshFromJob)();
  void (*UI_RefreshJobList)(int flag);
  void (*UI_InvalidatePreview)(int flags, BOOL erase);
  void (*UI_RedrawWithTones)(BOOL erase);
  void (*UI_ShowSliderValue)(HWND slider);
  int (*UI_DoCommand)(int id);
  int (*UI_OnControlEvent)(int kind, int index, HWND window);
  int (*UI_SaveJobAs)(HWND owner, ScanJob* job);
  void (*Prev_DeviceToWindow)(POINT* point);
  void (*Prev_WindowToDevice)(POINT* point);
  void (*Prev_SetScrollRanges)(HWND window, int dz, BOOL rulers);
  int (*UI_RegisterClasses)(HINSTANCE instance);
  void (*UI_UnregisterClasses)(HINSTANCE instance);
  int (*UI_CreateMainWindow)(HINSTANCE instance, UiLayout* layout);
  int (*UI_DestroyWindows)();
  // The watch over the source manager's dialog (on from the image
  // information to the memory transfer for the one application that needs it).
  void (*UI_WatchManagerWindow)(BOOL on);
};

// The current entries (the do-nothing ones until the window sets its own).
const WindowLink& Window();
// Installs the scanner window's entries; an empty entry keeps doing nothing.
void SetWindowLink(const WindowLink& link);
// Back to the do-nothing entries.
void ResetWindowLink();
