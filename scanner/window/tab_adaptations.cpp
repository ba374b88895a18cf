// The data source's steps of the tab kit.
#include "scanner/window/tab_adaptations.h"

#include "scanner/core/loc_dialog.h"
#include "scanner/core/message_box.h"
#include "scanner/window/ui_paint.h"

namespace tab_steps {
namespace {

// Gives the tab kit three steps through one table: creating the tabbed dialog, building the
// current page's controls and painting a tab. Tabs_CreateDialog hands the request pointer to
// Tabs_DialogProc as the creation parameter, while the other two steps work from the TABKIT_STATE
// they are given. Problems with the dialog's resource are shown in a message box through Report,
// which also goes to the kit as the callback for errors while page controls are made.
constexpr COLORREF kGreyOutColour = RGB(192, 192, 192);
constexpr int kCurrentShift = 2;

void Report(HWND owner, const char* text) { ShowMessageBox(owner, text, "Error", MB_OK | MB_ICONEXCLAMATION); }

void ReportKitText(HWND owner, UINT id, LPCSTR resourceName) {
  char text[300];
  Tabs_KitText(id, resourceName, text, sizeof text);
  Report(owner, text);
}

}  // namespace

INT_PTR Tabs_CreateDialog(const TABKIT_REQUEST* request, BOOL modeless) {
  if (request == nullptr) return 0;
  // The size field tells the two request layouts apart, so the cast below holds only after this
  // match.
  if (request->cbSize == sizeof(TABKIT_REQUEST_INDIRECT)) {
    if (!modeless) return 0;
    auto* indirect = reinterpret_cast<const TABKIT_REQUEST_INDIRECT*>(request);
    HWND window = CreateDialogIndirectParamA(indirect->module, indirect->dialogTemplate, indirect->owner,
                                             Tabs_DialogProc, reinterpret_cast<LPARAM>(request));
    return IsWindow(window) ? reinterpret_cast<INT_PTR>(window) : 0;
  }
  if (request->cbSize != sizeof(TABKIT_REQUEST)) return 0;
  HRSRC found = FindResourceA(request->module, request->name, TABKIT_RESOURCE_TYPE);
  if (found == nullptr) {
    ReportKitText(request->owner, TABKIT_TEXT_NOT_FOUND, request->name);
    return 0;
  }
  HGLOBAL loaded = LoadResource(request->module, found);
  if (loaded == nullptr) {
    ReportKitText(request->owner, TABKIT_TEXT_NOT_LOADED, nullptr);
    return 0;
  }
  // Only the success of the lock counts here; the pointer is dropped, and the dialog procedure
  // gets the request instead.
  if (LockResource(loaded) == nullptr) {
    ReportKitText(request->owner, TABKIT_TEXT_NOT_LOCKED, nullptr);
    return 0;
  }
  INT_PTR result;
  if (modeless) {
    HWND window = LocCreateDialogParam(request->module, request->name, request->owner, Tabs_DialogProc,
                                       reinterpret_cast<LPARAM>(request));
    // IsWindow turns both a null handle and a window already destroyed during its creation into 0.
    result = IsWindow(window) ? reinterpret_cast<INT_PTR>(window) : 0;
  } else {
    result = LocDialogBoxParam(request->module, request->name, request->owner, Tabs_DialogProc,
                               reinterpret_cast<LPARAM>(request));
  }
  FreeResource(loaded);
  return result;
}

BOOL Tabs_CreatePageControls(HWND dialog, TABKIT_STATE* state) {
  int index = state->current;
  if (index < 0 || index >= state->tabCount) return FALSE;
  // The template array may be shorter than the tab list or have null slots. With five tabs and
  // three templates, index 4 falls through to the localised template.
  if (state->pageTemplates && index < state->pageTemplateCount && state->pageTemplates[index]) {
    return Tabs_CreateTemplateControls(dialog, state, state->pageTemplates[index], Report);
  }
  HGLOBAL block = LoadLocDialogTemplate(state->module, MAKEINTRESOURCEA(state->tabs[index].pageId));
  if (block == nullptr) return FALSE;
  auto* pageTemplate = static_cast<LPCDLGTEMPLATEA>(GlobalLock(block));
  // A failed lock gives FALSE without reaching the kit, and the block is unlocked and freed on
  // either result.
  BOOL created = pageTemplate && Tabs_CreateTemplateControls(dialog, state, pageTemplate, Report);
  GlobalUnlock(block);
  GlobalFree(block);
  return created;
}

void Tabs_DrawTab(TABKIT_STATE* state, HDC dc, int, int, int index, const RECT* clip) {
  RECT rect, common;
  Tabs_TabRect(state, index, &rect);
  // A null clip draws the tab unconditionally; common only receives the overlap and is not used
  // further.
  if (clip && !IntersectRect(&common, &rect, clip)) return;
  Tabs_DrawTabFrame(state, dc, &rect);
  RECT label = rect;
  InflateRect(&label, -3, -3);
  bool current = index == state->current;
  HGDIOBJ oldFont = SelectObject(dc, current ? state->boldFont : state->normalFont);
  // The current tab's picture moves right and up. A tab of (0, 0, 100, 30) has the label (3, 3,
  // 97, 27), which becomes (5, 1, 99, 25).
  if (current) OffsetRect(&label, kCurrentShift, -kCurrentShift);
  UI_DrawTransparentBitmap(dc, label.left, label.top, label.right, label.bottom, state->tabs[index].bitmapId, TRUE);
  SelectObject(dc, oldFont);
  // Greying comes after the picture because it works on what is already drawn, and it uses the
  // shifted label so that it covers the same area.
  if (!state->tabs[index].enabled) UI_GreyOut(dc, &label, kGreyOutColour, RGB(0, 0, 0));
}

}  // namespace tab_steps

const TABKIT_STEPS* UI_TabSteps() {
  // The table is static, so the returned pointer stays valid after the call. The entries are
  // positional and must follow the member order of TABKIT_STEPS.
  static const TABKIT_STEPS steps = {tab_steps::Tabs_CreateDialog, tab_steps::Tabs_CreatePageControls,
                                     tab_steps::Tabs_DrawTab};
  return &steps;
}
