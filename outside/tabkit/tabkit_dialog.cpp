// The tabbed dialog: class registration, the kit's dialog procedure, page
// switching (a click on a tab, Ctrl+Tab, Tabs_SelectTab) and the kit's own
// create steps.
#include <cstdio>
#include <cstring>
#include <new>

#include "outside/tabkit/tabkit_internal.h"

namespace tabkit {
namespace {

HINSTANCE g_module;
TABKIT_STEPS g_steps;
ATOM g_stateAtom;
ATOM g_stripAtom;
char g_stripClass[64] = "SoftelActiveTab";
constexpr char kPageControlClass[] = "Softel_TabbedControl";
constexpr char kDialogClass[] = "Softel_TabbedDialog";

// Ctrl+Tab reaches no dialog procedure (the dialog manager takes Tab), so
// a message filter of the thread watches for it while tabbed dialogs live.
thread_local HHOOK t_filter;
// Counts this thread's live dialogs: InitDialog installs the filter on the step from 0 to 1, and
// Destroy removes it on the step back to 0.
thread_local int t_dialogs;

TABKIT_STATE* StateOfFocusDialog(HWND window) {
  for (HWND w = window; w; w = GetParent(w)) {
    if (auto* state = Tabs_GetState(w)) return state;
  }
  return nullptr;
}

// Looks in the direction of step, 1 or -1, wrapping at both ends. It tries tabCount - 1 tabs, so
// the current one is never returned and -1 means there is no other enabled tab.
int NextEnabled(const TABKIT_STATE* state, int step) {
  for (int n = 1; n < state->tabCount; ++n) {
    // The second modulo repairs the negative remainder of C++: with 4 tabs, current 0 and step -1,
    // -1 % 4 is -1, and (-1 + 4) % 4 gives tab 3.
    int i = ((state->current + step * n) % state->tabCount + state->tabCount) % state->tabCount;
    if (state->tabs[i].enabled) return i;
  }
  return -1;
}

// Sees messages that a dialog box is about to handle. A nonzero result keeps the dialog manager
// from treating the key as plain Tab navigation; other messages go on to the next hook.
LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (code >= 0 && msg && msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000)) {
    if (TABKIT_STATE* state = StateOfFocusDialog(msg->hwnd)) {
      int next = NextEnabled(state, (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1);
      if (next >= 0) SwitchTo(state, next);
      // The key is swallowed even when no other tab is enabled. SwitchTo may have freed the state
      // by now, so it must not be read here.
      return 1;
    }
  }
  return CallNextHookEx(t_filter, code, wParam, lParam);
}

// Makes the state's own copies of the fonts, plus pens and a brush, so FreeState can delete them
// without touching the dialog's font. Runs before PlaceStrip, which measures normalFont.
void TakeFonts(TABKIT_STATE* state) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(state->dialog, WM_GETFONT, 0, 0));
  LOGFONTA face = {};
  if (font == nullptr || GetObjectA(font, sizeof face, &face) == 0) {
    face.lfHeight = -11;
    face.lfWeight = FW_NORMAL;
    std::string name = KitText(TABKIT_TEXT_FONT);
    lstrcpynA(face.lfFaceName, name.empty() ? "MS Sans Serif" : name.c_str(), LF_FACESIZE);
  }
  state->normalFont = CreateFontIndirectA(&face);
  face.lfWeight = FW_BOLD;
  state->boldFont = CreateFontIndirectA(&face);
  state->lightPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  state->darkPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  state->shadowPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
  state->background = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

void FreeState(TABKIT_STATE* state) {
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(state->normalFont), static_cast<HGDIOBJ>(state->boldFont),
                         static_cast<HGDIOBJ>(state->lightPen), static_cast<HGDIOBJ>(state->darkPen),
                         static_cast<HGDIOBJ>(state->shadowPen), static_cast<HGDIOBJ>(state->background)}) {
    if (object) DeleteObject(object);
  }
  // The bitmap is still selected into this DC, and GDI does not delete a selected bitmap, so the
  // DC goes first.
  if (state->offscreen) DeleteDC(state->offscreen);
  if (state->offscreenBitmap) DeleteObject(state->offscreenBitmap);
  delete state;
}

// The tab list of the request: the TABBEDDIALOG resource of its name, or
// the indirect request's block.
bool ReadRequestLayout(const TABKIT_REQUEST* request, TABKIT_STATE* state, int* initialTab) {
  // cbSize tells the two request forms apart. The indirect form's template list is kept by
  // pointer, so it has to stay valid as long as pages can be switched.
  if (request->cbSize == sizeof(TABKIT_REQUEST_INDIRECT)) {
    auto* indirect = reinterpret_cast<const TABKIT_REQUEST_INDIRECT*>(request);
    state->pageTemplates = indirect->pageTemplates;
    state->pageTemplateCount = indirect->pageTemplates ? indirect->pageCount : 0;
    return ReadTabLayout(indirect->tabLayout, 0x10000, state, initialTab);
  }
  HRSRC found = FindResourceA(request->module, request->name, TABKIT_RESOURCE_TYPE);
  HGLOBAL loaded = found ? LoadResource(request->module, found) : nullptr;
  auto* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  return data && ReadTabLayout(data, SizeofResource(request->module, found), state, initialTab);
}

// Builds the state and hands WM_INITDIALOG on to the page procedure. With a null request or an
// unknown cbSize the dialog stays without a state, and Tabs_DialogProc then answers FALSE to its
// later messages.
INT_PTR InitDialog(HWND dialog, const TABKIT_REQUEST* request) {
  if (request == nullptr || (request->cbSize != sizeof(TABKIT_REQUEST) &&
                             request->cbSize != sizeof(TABKIT_REQUEST_INDIRECT))) {
    return TRUE;
  }
  auto* state = new (std::nothrow) TABKIT_STATE();
  if (state == nullptr) return TRUE;
  state->dialog = dialog;
  state->module = request->module;
  state->proc = request->proc ? request->proc : Tabs_DefPageProc;
  int initial = -1;
  ReadRequestLayout(request, state, &initial);
  // A non-negative tab in the request overrides the one from the layout or INI file. An index out
  // of range falls back to 0: with 3 tabs, 5 selects tab 0.
  if (request->initialTab >= 0) initial = request->initialTab;
  state->current = initial >= 0 && initial < state->tabCount ? initial : 0;
  // Set before the strip and the page controls exist, because code run during their creation may
  // look the state up through Tabs_GetState.
  SetPropA(dialog, MAKEINTATOM(g_stateAtom), state);
  if (t_dialogs++ == 0) t_filter = SetWindowsHookExA(WH_MSGFILTER, MessageFilter, nullptr, GetCurrentThreadId());
  TakeFonts(state);
  state->strip = CreateWindowExA(0, g_stripClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, dialog, nullptr, g_module,
                                 nullptr);
  if (state->strip) SetPropA(state->strip, MAKEINTATOM(g_stripAtom), state);
  PlaceStrip(state);
  if (state->tabCount == 0) return state->proc(dialog, 0, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(request));
  g_steps.createPageControls(dialog, state);
  HWND first = state->pageControlCount ? state->pageControls[0] : nullptr;
  // The procedure gets the first page control in wParam and the request in lParam; SwitchTo passes
  // 0 in lParam, which tells a later page from the opening one. The result goes back to the dialog
  // manager, where nonzero lets it set the default focus.
  return state->proc(dialog, state->tabs[state->current].pageId, WM_INITDIALOG, reinterpret_cast<WPARAM>(first),
                     reinterpret_cast<LPARAM>(request));
}

// The kit's clean-up comes first; the procedure then sees WM_DESTROY with
// the page that was current.
INT_PTR Destroy(HWND dialog, TABKIT_STATE* state, WPARAM wParam, LPARAM lParam) {
  TABKIT_DIALOGPROC proc = state->proc;
  int pageId = state->tabCount ? state->tabs[state->current].pageId : 0;
  // From here Tabs_GetState returns null for the dialog, so the procedure can't reach the freed
  // state. The strip still exists during its parent's WM_DESTROY and would otherwise keep a
  // dangling pointer.
  RemovePropA(dialog, MAKEINTATOM(g_stateAtom));
  if (state->strip) RemovePropA(state->strip, MAKEINTATOM(g_stripAtom));
  FreeState(state);
  if (--t_dialogs == 0 && t_filter) {
    UnhookWindowsHookEx(t_filter);
    t_filter = nullptr;
  }
  return proc(dialog, pageId, WM_DESTROY, wParam, lParam);
}

// The kit's own create step: the dialog template of the request's name as
// it stands.
INT_PTR DefaultCreateDialog(const TABKIT_REQUEST* request, BOOL modeless) {
  if (request == nullptr) return 0;
  if (request->cbSize == sizeof(TABKIT_REQUEST_INDIRECT)) {
    if (!modeless) return 0;
    auto* indirect = reinterpret_cast<const TABKIT_REQUEST_INDIRECT*>(request);
    HWND window = CreateDialogIndirectParamA(indirect->module, indirect->dialogTemplate, indirect->owner,
                                             Tabs_DialogProc, reinterpret_cast<LPARAM>(request));
    return IsWindow(window) ? reinterpret_cast<INT_PTR>(window) : 0;
  }
  if (request->cbSize != sizeof(TABKIT_REQUEST)) return 0;
  if (FindResourceA(request->module, request->name, TABKIT_RESOURCE_TYPE) == nullptr) {
    char text[300];
    Tabs_KitText(TABKIT_TEXT_NOT_FOUND, request->name, text, sizeof text);
    ReportWithMessageBox(request->owner, text);
    return 0;
  }
  if (!modeless) {
    return DialogBoxParamA(request->module, request->name, request->owner, Tabs_DialogProc,
                           reinterpret_cast<LPARAM>(request));
  }
  HWND window = CreateDialogParamA(request->module, request->name, request->owner, Tabs_DialogProc,
                                   reinterpret_cast<LPARAM>(request));
  return IsWindow(window) ? reinterpret_cast<INT_PTR>(window) : 0;
}

// The kit's own page step: the page's template from the request's list or
// from the module as it stands.
BOOL DefaultCreatePageControls(HWND dialog, TABKIT_STATE* state) {
  int index = state->current;
  // The list is indexed by tab position, not by page number. A short list or a null entry falls
  // through to the module's template numbered pageId.
  if (state->pageTemplates && index < state->pageTemplateCount && state->pageTemplates[index]) {
    return Tabs_CreateTemplateControls(dialog, state, state->pageTemplates[index], nullptr);
  }
  LPCSTR name = MAKEINTRESOURCEA(state->tabs[index].pageId);
  HRSRC found = FindResourceA(state->module, name, MAKEINTRESOURCEA(5));
  HGLOBAL loaded = found ? LoadResource(state->module, found) : nullptr;
  auto* pageTemplate = loaded ? static_cast<LPCDLGTEMPLATEA>(LockResource(loaded)) : nullptr;
  return pageTemplate && Tabs_CreateTemplateControls(dialog, state, pageTemplate, nullptr);
}

void DefaultDrawTab(TABKIT_STATE* state, HDC dc, int, int, int index, const RECT* clip) {
  RECT rect, common;
  Tabs_TabRect(state, index, &rect);
  if (clip && !IntersectRect(&common, &rect, clip)) return;
  Tabs_DrawTabFrame(state, dc, &rect);
  HGDIOBJ old = SelectObject(dc, index == state->current ? state->boldFont : state->normalFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(state->tabs[index].enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextA(dc, state->tabs[index].caption, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);
}

bool RegisterClassNamed(HINSTANCE instance, const char* name, WNDPROC proc, int dialogExtra) {
  WNDCLASSA wc = {};
  // CS_GLOBALCLASS lets dialog templates of other modules in the process use the class, and
  // CS_DBLCLKS is why StripProc also handles double clicks.
  wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = dialogExtra;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

const TABKIT_STEPS& Steps() { return g_steps; }
HINSTANCE KitModule() { return g_module; }
ATOM StateAtom() { return g_stateAtom; }
ATOM StripAtom() { return g_stripAtom; }
const char* StripClass() { return g_stripClass; }

std::string KitText(UINT id) {
  char text[256] = {};
  if (g_module == nullptr || LoadStringA(g_module, id, text, sizeof text) <= 0) return std::string();
  return text;
}

void ReportWithMessageBox(HWND dialog, const char* text) {
  MessageBoxA(dialog, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// Leaves alone an index that is out of range or already current, but does not test enabled; the
// filter, the strip and Tabs_SelectTab do that beforehand.
void SwitchTo(TABKIT_STATE* state, int index) {
  if (index < 0 || index >= state->tabCount || index == state->current) return;
  HWND dialog = state->dialog;
  HWND focus = GetFocus();
  for (int i = 0; i < state->pageControlCount; ++i) {
    // Destroying the control with the focus would drop it, so the strip takes the focus first.
    if (state->pageControls[i] == focus) SetFocus(state->strip);
    DestroyWindow(state->pageControls[i]);
  }
  state->pageControlCount = 0;
  state->proc(dialog, state->tabs[state->current].pageId, WM_DESTROY, 0, 0);
  // The procedure may have closed the dialog meanwhile.
  if (Tabs_GetState(dialog) != state) return;
  // Changes only now, so the old page's WM_DESTROY carried its own number and the default page
  // step picks the new template.
  state->current = index;
  g_steps.createPageControls(dialog, state);
  HWND first = state->pageControlCount ? state->pageControls[0] : nullptr;
  state->proc(dialog, state->tabs[index].pageId, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0);
  // Tested again since WM_INITDIALOG may also have closed the dialog and freed the state.
  if (Tabs_GetState(dialog) == state && state->strip) InvalidateRect(state->strip, nullptr, FALSE);
}

}  // namespace tabkit

using namespace tabkit;

// Must run before a tabbed dialog is created. Each step the caller leaves null gets the kit's
// default on its own, so a caller can replace just one.
BOOL Tabs_RegisterClasses(HINSTANCE instance, const TABKIT_STEPS* steps) {
  g_module = instance;
  g_steps.createDialog = steps && steps->createDialog ? steps->createDialog : DefaultCreateDialog;
  g_steps.createPageControls =
      steps && steps->createPageControls ? steps->createPageControls : DefaultCreatePageControls;
  g_steps.drawTab = steps && steps->drawTab ? steps->drawTab : DefaultDrawTab;
  std::string stripClass = KitText(TABKIT_TEXT_STRIP_CLASS);
  if (!stripClass.empty()) lstrcpynA(g_stripClass, stripClass.c_str(), sizeof g_stripClass);
  if (g_stateAtom == 0) g_stateAtom = GlobalAddAtomA("SoftelTabbedDialogState");
  if (g_stripAtom == 0) g_stripAtom = GlobalAddAtomA("SoftelActiveTabState");
  if (g_stateAtom == 0 || g_stripAtom == 0) {
    ReportWithMessageBox(nullptr, KitText(TABKIT_TEXT_NO_ATOM).c_str());
    return FALSE;
  }
  if (!RegisterClassNamed(instance, g_stripClass, StripProc, 0) ||
      !RegisterClassNamed(instance, kPageControlClass, PageFrameProc, 0) ||
      !RegisterClassNamed(instance, kDialogClass, DefDlgProcA, DLGWINDOWEXTRA)) {
    ReportWithMessageBox(nullptr, KitText(TABKIT_TEXT_NO_CLASS).c_str());
    return FALSE;
  }
  return TRUE;
}

// Call only after the tabbed dialogs are gone: Windows refuses to unregister a class with live
// windows, and once the atoms are 0 Tabs_GetState returns null, so a remaining dialog's WM_DESTROY
// would not reach Destroy.
void Tabs_UnregisterClasses(HINSTANCE instance) {
  UnregisterClassA(g_stripClass, instance);
  UnregisterClassA(kPageControlClass, instance);
  UnregisterClassA(kDialogClass, instance);
  if (g_stateAtom) GlobalDeleteAtom(g_stateAtom);
  if (g_stripAtom) GlobalDeleteAtom(g_stripAtom);
  g_stateAtom = g_stripAtom = 0;
}

INT_PTR Tabs_CreateDialog(const TABKIT_REQUEST* request, BOOL modeless) {
  if (g_steps.createDialog == nullptr) return 0;
  return g_steps.createDialog(request, modeless);
}

// Messages before WM_INITDIALOG and after WM_DESTROY find no state and get default handling.
// Others go to the request's procedure with the current page number added.
INT_PTR CALLBACK Tabs_DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return InitDialog(dialog, reinterpret_cast<const TABKIT_REQUEST*>(lParam));
  TABKIT_STATE* state = Tabs_GetState(dialog);
  if (state == nullptr) return FALSE;
  if (message == WM_DESTROY) return Destroy(dialog, state, wParam, lParam);
  int pageId = state->tabCount ? state->tabs[state->current].pageId : 0;
  return state->proc(dialog, pageId, message, wParam, lParam);
}

// Stands in when the request names no procedure. In a modal dialog IDOK or IDCANCEL becomes the
// result of DialogBoxParamA.
INT_PTR CALLBACK Tabs_DefPageProc(HWND dialog, int, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Changes every tab with this page number and returns whether one was found, not the earlier
// setting. Disabling the current tab does not leave its page.
BOOL Tabs_EnableTab(HWND dialog, int pageId, BOOL enable) {
  TABKIT_STATE* state = Tabs_GetState(dialog);
  if (state == nullptr) return FALSE;
  BOOL found = FALSE;
  for (int i = 0; i < state->tabCount; ++i) {
    if (state->tabs[i].pageId != pageId) continue;
    state->tabs[i].enabled = enable ? TRUE : FALSE;
    found = TRUE;
  }
  if (found && state->strip) InvalidateRect(state->strip, nullptr, FALSE);
  return found;
}

int Tabs_GetCurrentTab(HWND dialog) {
  TABKIT_STATE* state = Tabs_GetState(dialog);
  return state ? state->current : -1;
}

BOOL Tabs_SelectTab(HWND dialog, int index) {
  TABKIT_STATE* state = Tabs_GetState(dialog);
  if (state == nullptr || index < 0 || index >= state->tabCount || !state->tabs[index].enabled) return FALSE;
  SwitchTo(state, index);
  return TRUE;
}

// Null for a closed window, an ordinary dialog or before registration, so callers use it both as a
// lookup and as a test that the dialog still lives.
TABKIT_STATE* Tabs_GetState(HWND dialog) {
  if (g_stateAtom == 0 || !IsWindow(dialog)) return nullptr;
  return static_cast<TABKIT_STATE*>(GetPropA(dialog, MAKEINTATOM(g_stateAtom)));
}

// Appends the resource's name and type to the text; a numeric name such as 120 is written as its
// digits. The result is cut to size - 1 characters, and with size 0 or less the buffer is left
// untouched.
void Tabs_KitText(UINT id, LPCSTR resourceName, char* text, int size) {
  if (size <= 0) return;
  std::string out = KitText(id);
  if (resourceName) {
    char number[16];
    if (IS_INTRESOURCE(resourceName)) snprintf(number, sizeof number, "%u", static_cast<unsigned>(LOWORD(resourceName)));
    out += IS_INTRESOURCE(resourceName) ? number : resourceName;
    out += " (" TABKIT_RESOURCE_TYPE ")";
  }
  lstrcpynA(text, out.c_str(), size);
}
