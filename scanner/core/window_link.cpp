// The do-nothing scanner window the core runs against until the real one
// installs its entries.
#include "scanner/core/window_link.h"

namespace {

// Keeps one live table of function pointers, g_link, through which the core calls the window. It
// starts as a copy of the stub table kNoWindow. SetWindowLink refills it slot by slot, and
// ResetWindowLink copies the stubs back over it. Neither leaves a null slot, so callers of
// Window() can call an entry without testing it.
int RefreshFromJob() { return 0; }
void RefreshJobList(int) {}
void InvalidatePreview(int, BOOL) {}
void RedrawWithTones(BOOL) {}
void ShowSliderValue(HWND) {}
int DoCommand(int) { return 1; }
int OnControlEvent(int, int, HWND) { return 1; }
int SaveJobAs(HWND, ScanJob*) { return 0; }
void PointUnchanged(POINT*) {}
void SetScrollRanges(HWND, int, BOOL) {}
int RegisterClasses(HINSTANCE) { return 0; }
void UnregisterClasses(HINSTANCE) {}
int CreateMainWindow(HINSTANCE, UiLayout*) { return 0; }
int DestroyWindows() { return 0; }
void WatchManagerWindow(BOOL) {}

// The initialisers go by position, so their order must follow the fields of WindowLink; two
// entries of the same signature could be swapped without a compile error. PointUnchanged stands in
// for both coordinate conversions, so a point comes back with the values it had.
const WindowLink kNoWindow = {RefreshFromJob,  RefreshJobList,   InvalidatePreview, RedrawWithTones,
                              ShowSliderValue, DoCommand,        OnControlEvent,    SaveJobAs,
                              PointUnchanged,  PointUnchanged,   SetScrollRanges,   RegisterClasses,
                              UnregisterClasses, CreateMainWindow, DestroyWindows, WatchManagerWindow};

WindowLink g_link = kNoWindow;

template <class F>
void Take(F& slot, F entry, F fallback) {
  slot = entry ? entry : fallback;
}

}  // namespace

const WindowLink& Window() { return g_link; }

// A null entry puts the stub back even where an earlier call had installed a real function. Each
// field of WindowLink needs its own line here, otherwise its slot would keep its old value.
void SetWindowLink(const WindowLink& link) {
  Take(g_link.UI_RefreshFromJob, link.UI_RefreshFromJob, kNoWindow.UI_RefreshFromJob);
  Take(g_link.UI_RefreshJobList, link.UI_RefreshJobList, kNoWindow.UI_RefreshJobList);
  Take(g_link.UI_InvalidatePreview, link.UI_InvalidatePreview, kNoWindow.UI_InvalidatePreview);
  Take(g_link.UI_RedrawWithTones, link.UI_RedrawWithTones, kNoWindow.UI_RedrawWithTones);
  Take(g_link.UI_ShowSliderValue, link.UI_ShowSliderValue, kNoWindow.UI_ShowSliderValue);
  Take(g_link.UI_DoCommand, link.UI_DoCommand, kNoWindow.UI_DoCommand);
  Take(g_link.UI_OnControlEvent, link.UI_OnControlEvent, kNoWindow.UI_OnControlEvent);
  Take(g_link.UI_SaveJobAs, link.UI_SaveJobAs, kNoWindow.UI_SaveJobAs);
  Take(g_link.Prev_DeviceToWindow, link.Prev_DeviceToWindow, kNoWindow.Prev_DeviceToWindow);
  Take(g_link.Prev_WindowToDevice, link.Prev_WindowToDevice, kNoWindow.Prev_WindowToDevice);
  Take(g_link.Prev_SetScrollRanges, link.Prev_SetScrollRanges, kNoWindow.Prev_SetScrollRanges);
  Take(g_link.UI_RegisterClasses, link.UI_RegisterClasses, kNoWindow.UI_RegisterClasses);
  Take(g_link.UI_UnregisterClasses, link.UI_UnregisterClasses, kNoWindow.UI_UnregisterClasses);
  Take(g_link.UI_CreateMainWindow, link.UI_CreateMainWindow, kNoWindow.UI_CreateMainWindow);
  Take(g_link.UI_DestroyWindows, link.UI_DestroyWindows, kNoWindow.UI_DestroyWindows);
  Take(g_link.UI_WatchManagerWindow, link.UI_WatchManagerWindow, kNoWindow.UI_WatchManagerWindow);
}

void ResetWindowLink() { g_link = kNoWindow; }
