// The scanner window's classes, its windows and their teardown, and the
// scanner window's procedure.
#include "scanner/window/frame.h"

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <utility>

#include "outside/tabkit/tabkit.h"
#include "scanner/core/attributes.h"
#include "scanner/core/bitmap_file.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/message_box.h"
#include "scanner/core/session_state.h"
#include "scanner/core/system_paths.h"
#include "scanner/core/ui_helpers.h"
#include "scanner/core/window_link.h"
#include "scanner/window/about_help.h"
#include "scanner/window/children.h"
#include "scanner/window/controls.h"
#include "scanner/window/frame_internal.h"
#include "scanner/window/helpers.h"
#include "scanner/window/preview.h"
#include "scanner/window/preview_math.h"
#include "scanner/window/rulers.h"
#include "scanner/window/tab_adaptations.h"

// Registers the window classes, builds the window tree, handles the main window's messages and
// takes the tree down again. Registration comes first; then UI_CreateMainWindow creates
// UI_MAIN_WND twice, a disabled owner and the scanner window it owns, and OnCreate tells them
// apart by the owner handle in g_store.layout. Window handles, fonts and pens live in that layout,
// while the tab control, accelerators and button brush live in g_frame. The window procedure
// passes clicks and keys on through Window() or g_handlers. UI_DestroyWindows saves the preview if
// wanted, frees the shared objects and clears the stored handles.
ManualTones ManualToneValues;

namespace {

constexpr char kPrescanFile[] = "Prescan.dib";
constexpr int kTabControlId = 101;

// tabDisplay is computed on WM_SIZE and used by OnSelectTab to repaint; buttonBrush stays null
// until UI_ButtonBrush first needs it.
struct FrameState {
  HWND tabControl = nullptr;
  RECT tabDisplay = {};
  HACCEL accelerators = nullptr;
  HBRUSH buttonBrush = nullptr;
};
FrameState g_frame;
// The members are null until SetFrameHandlers is called, so the window procedure's code tests a
// handler before calling it.
FrameHandlers g_handlers = {};

// One row per window class. Without `white` the class gets no background brush, so Windows erases
// nothing and the class's own procedure has to cover the whole client area.
struct FrameClass {
  const char* name;
  UINT style;
  int windowBytes, classBytes;
  bool icon, white;
};
// The window bytes hold the 32-bit window words: 16 bytes are words 0 to 3, enough for the tip,
// help and kind that SetWords writes. UI_PREVIEW also needs its class bytes, because
// UI_CreateMainWindow writes a class long at offset 0.
constexpr FrameClass kFrameClasses[] = {
    {"UI_MAIN_WND", CS_HREDRAW | CS_VREDRAW, 16, 0, true, false},
    {"UI_PREVIEW", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 20, 20, false, false},
    {"UI_DUMMY_PREV", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 16, 20, true, false},
    {"UI_JOB_LIST", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 16, 20, false, false},
    {"UI_X_RULER", CS_HREDRAW | CS_VREDRAW, 16, 0, false, false},
    {"UI_Y_RULER", CS_HREDRAW | CS_VREDRAW, 16, 0, false, false},
    {"UI_HELP_WND", CS_HREDRAW | CS_VREDRAW, 16, 0, false, true},
};

// The job list is served by its own code; until then it paints its
// background.
LRESULT CALLBACK FrameChildProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(w, message, wParam, lParam);
}

// A name without a row here, such as UI_JOB_LIST, falls through to FrameChildProc, so a class
// added to kFrameClasses works at once but with default behaviour.
WNDPROC ClassProcedure(const char* name) {
  const std::pair<const char*, WNDPROC> procedures[] = {{"UI_MAIN_WND", UI_MainWndProc},
                                                        {"UI_HELP_WND", UI_HelpWndProc},
                                                        {"UI_PREVIEW", UI_PreviewWndProc},
                                                        {"UI_DUMMY_PREV", UI_DummyPrevWndProc},
                                                        {"UI_X_RULER", UI_XRulerWndProc},
                                                        {"UI_Y_RULER", UI_YRulerWndProc}};
  for (const auto& [className, procedure] : procedures) {
    if (lstrcmpA(name, className) == 0) return procedure;
  }
  return FrameChildProc;
}

void SetWords(HWND w, int tip, int help, int kind) {
  // Null is accepted because the magnifier, the help tip and the rulers are passed in without a
  // check that their creation succeeded.
  if (w == nullptr) return;
  UI_SetWord(w, kWordTip, tip);
  UI_SetWord(w, kWordHelp, help);
  UI_SetWord(w, kWordKind, kind);
}

// Height 0 keeps the height of `base`; a negative one such as -12 asks for a character height of
// 12 units. The caller owns the font.
HFONT MakeFont(const LOGFONTA& base, LONG height, LONG weight) {
  LOGFONTA f = base;
  if (height != 0) f.lfHeight = height;
  f.lfWeight = weight;
  return CreateFontIndirectA(&f);
}

bool SystemLanguageIsKorean() {
  char name[64] = {};
  GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SENGLANGUAGE, name, sizeof name);
  return strncmp(name, "Korean", 6) == 0;
}

// Runs for both UI_MAIN_WND windows, since each gets WM_CREATE. Only the scanner window's tab
// control is remembered in g_frame; the disabled owner's is left unrecorded.
void CreateTabControl(HWND main) {
  INITCOMMONCONTROLSEX init = {sizeof init, ICC_TAB_CLASSES};
  InitCommonControlsEx(&init);
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(main, GWLP_HINSTANCE));
  HWND tab = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 10, 10, main,
                             reinterpret_cast<HMENU>(kTabControlId), instance, nullptr);
  if (tab == nullptr) return;
  HFONT font = g_store.layout.controlFont;
  // The Korean font is created once and shared by both tab controls. UI_DestroyWindows deletes it.
  if (SystemLanguageIsKorean() && g_koreanTabFont != nullptr) {
    font = g_koreanTabFont;
  } else if (SystemLanguageIsKorean()) {
    LOGFONTA f = {};
    f.lfHeight = -12;
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = HANGUL_CHARSET;
    f.lfOutPrecision = OUT_STRING_PRECIS;
    // DotumChe in code page 949.
    const char face[] = "\xB5\xB8\xBF\xF2\xC3\xBC";
    memcpy(f.lfFaceName, face, sizeof face);
    font = CreateFontIndirectA(&f);
    g_koreanTabFont = font;
  }
  SendMessageA(tab, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  int i = 0;
  // The insertion order gives the tabs the indexes 0 to 3, the same range that OnSelectTab accepts
  // for CurrentTab.
  for (int key : {22401, 22402, 22403, 22404}) {
    std::string text = LocText(key);
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageA(tab, TCM_INSERTITEMA, i++, reinterpret_cast<LPARAM>(&item));
  }
  if (GetWindowLongPtrA(main, GWL_STYLE) & WS_DISABLED) return;  // the invisible owner
  g_frame.tabControl = tab;
}

void OnCreate(HWND main) {
  CreateTabControl(main);
  if (g_store.layout.ownerWindow == nullptr) return;  // this is the owner
  UI_ShowAbout(main);
  // Set here, before CreateWindowExA has returned, because the first WM_SIZE follows WM_CREATE
  // within that call and positions the tab control only if its window equals mainWindow.
  g_store.layout.mainWindow = main;
  SetAttribute(ATTR_UI_LAYOUT, &g_store.layout);
  if (GetAttrInt(ATTR_KEEP_PREVIEW)) {
    // When the file cannot be read the attribute stays as it was. A loaded block is stored in
    // ATTR_PREVIEW_DIB, from where UI_DestroyWindows frees it.
    if (HGLOBAL dib = ReadDibFile(JoinPath(CurrentDirectory(), kPrescanFile).c_str())) {
      SetAttribute(ATTR_PREVIEW_DIB, &dib);
    }
  }
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(main, GWLP_HINSTANCE));
  g_frame.accelerators = LoadAcceleratorsA(instance, "NALO_ACCE_KEY");
}

void OnSelectTab() {
  InvalidateRect(g_store.layout.mainWindow, &g_frame.tabDisplay, TRUE);
  // Forces the repaint now instead of leaving it queued, so the tab area is redrawn before
  // UI_ShowTabControls changes what is shown on it.
  UpdateWindow(g_store.layout.mainWindow);
  const int selected = static_cast<int>(SendMessageA(g_frame.tabControl, TCM_GETCURSEL, 0, 0));
  // TCM_GETCURSEL gives -1 when no tab is selected; CurrentTab then keeps its value, so -1 is
  // never used as an index.
  if (selected >= 0 && selected <= 3) CurrentTab = selected;
  UI_ShowTabControls();
}

void PaintBackground(HWND w) {
  PAINTSTRUCT ps;
  // BeginPaint and EndPaint run even if the picture cannot be loaded; without them the area would
  // stay invalid and WM_PAINT would keep coming.
  HDC dc = BeginPaint(w, &ps);
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE));
  if (HBITMAP picture = LoadBitmapA(instance, MAKEINTRESOURCEA(887))) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(dc, 0, 0, 545, 412, memory, 0, 0, SRCCOPY);
    // The old bitmap goes back first, because a bitmap cannot be deleted properly while it is
    // selected into a device context.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(picture);
  }
  EndPaint(w, &ps);
}

// Maps a button's command id to its event index, or -1 for other ids. The indexes do not follow
// the ids: 9002 gives 1, 9003 gives 12 and 9006 gives 11.
int ButtonEventIndex(int id) {
  switch (id) {
    case 9001: return 0;
    case 9002: return 1;
    case 9003: return 12;
    case 9004: return 13;
    case 9005: return 27;
    case 9006: return 11;
    case 9007: return 31;
    default: return -1;
  }
}

void OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  const int button = ButtonEventIndex(id);
  // A control sends its handle in lParam, while menus and accelerators send 0. So 9003 from a
  // button becomes push-button event 12, but 9003 from an accelerator goes to UI_DoCommand.
  if (button >= 0 && lParam != 0) {
    Window().UI_OnControlEvent(kEventPushButton, button, reinterpret_cast<HWND>(lParam));
    return;
  }
  // The high word is 0 for a menu choice and 1 for an accelerator. Edit fields send EN_UPDATE
  // instead and are passed to the handler, if one is set.
  if (code == 0 || code == 1) {
    Window().UI_DoCommand(id);
  } else if (code == EN_UPDATE && g_handlers.editChanged != nullptr) {
    g_handlers.editChanged(reinterpret_cast<HWND>(lParam));
  }
}

void OnShowWindow() {
  HMENU shortcut = g_store.layout.shortcutMenu;
  if (shortcut == nullptr) return;
  EnableMenuItem(shortcut, 2068, MF_BYCOMMAND | MF_GRAYED);
  // With MF_OWNERDRAW the last argument is not a string: Windows hands 20106 back as the item data
  // in WM_MEASUREITEM and WM_DRAWITEM.
  ModifyMenuA(shortcut, 2064, MF_BYCOMMAND | MF_OWNERDRAW, 2064,
              reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(20106)));
}

// Clearing the slot lets teardown run again, or run after a partial creation, without deleting a
// handle twice.
void DeleteObjectAndClear(HGDIOBJ* object) {
  if (*object != nullptr) DeleteObject(*object);
  *object = nullptr;
}

// Only sets the menu word to 0; it destroys no menu itself. The words are cleared before
// UI_DestroyChildMenus runs, so no button handled here keeps a handle to a menu that is gone.
void DestroyMenuWord(HWND button) {
  if (button == nullptr) return;
  UI_SetWord(button, kWordMenu, 0);
}

// Does nothing unless keeping is switched on and a preview has been taken. OnCreate looks for the
// picture under the same name in the current directory, so both sides must build the path alike.
void KeepPreview() {
  if (!GetAttrInt(ATTR_KEEP_PREVIEW) || !GetAttrInt(ATTR_PREVIEW_TAKEN)) return;
  HGLOBAL dib = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &dib);
  WriteDibFile(JoinPath(CurrentDirectory(), kPrescanFile).c_str(), dib);
  RECT r = {};
  GetAttribute(ATTR_PREVIEW_RECT, &r);
  const std::string ini = WindowsFilePath("bvds32.ini");
  const std::pair<const char*, LONG> keys[] = {
      {"PrescanTop", r.top}, {"PrescanLeft", r.left}, {"PrescanBottom", r.bottom}, {"PrescanRight", r.right}};
  for (const auto& [key, value] : keys) {
    char text[16];
    // An unsigned 32-bit value has at most ten digits, so sixteen bytes hold it with its
    // terminator.
    snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    WritePrivateProfileStringA("system", key, text, ini.c_str());
  }
}

}  // namespace

HFONT g_koreanTabFont = nullptr;

// Replaces the whole set, unlike InstallDialogLinks: a null member here removes the handler that
// was there.
void SetFrameHandlers(const FrameHandlers& handlers) { g_handlers = handlers; }

HWND UI_TabControl() { return g_frame.tabControl; }
HACCEL UI_Accelerators() { return g_frame.accelerators; }

// Returns 0 at the first failure and leaves the classes registered so far in place. The tone
// values are set only when every registration has succeeded.
int UI_RegisterClasses(HINSTANCE instance) {
  for (const FrameClass& entry : kFrameClasses) {
    WNDCLASSA wc = {};
    wc.style = entry.style;
    wc.lpfnWndProc = ClassProcedure(entry.name);
    wc.cbWndExtra = entry.windowBytes;
    wc.cbClsExtra = entry.classBytes;
    wc.hInstance = instance;
    wc.hIcon = entry.icon ? LoadIconA(instance, MAKEINTRESOURCEA(700)) : nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = entry.white ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)) : nullptr;
    wc.lpszClassName = entry.name;
    if (!RegisterClassA(&wc)) return 0;
  }
  if (!UI_RegisterControlClasses(instance)) return 0;
  if (!Tabs_RegisterClasses(instance, UI_TabSteps())) return 0;
  // The tone values remembered for the automatic adjustment.
  const bool gammaSet = (g_store.info.caps.features & kFeatureGammaSet) != 0;
  // With the feature bit set the values are 150, 120, 105 and 90; without it they are 150, 100,
  // 100 and 100.
  const LONG gammas[4] = {150, gammaSet ? 120 : 100, gammaSet ? 105 : 100, gammaSet ? 90 : 100};
  for (int c = 0; c < 4; ++c) {
    ManualToneValues.highlight[c] = 255;
    ManualToneValues.shadow[c] = 0;
    ManualToneValues.gamma[c] = gammas[c];
  }
  return 1;
}

void UI_UnregisterClasses(HINSTANCE instance) {
  // Results are ignored, so the loop also copes with a registration that stopped half way.
  for (const FrameClass& entry : kFrameClasses) UnregisterClassA(entry.name, instance);
  UI_UnregisterControlClasses(instance);
  Tabs_UnregisterClasses(instance);
  UI_UnregisterAboutClass(instance);
}

// Clamps the system's size to 15 to 21 pixels, so the fixed layout works with a known range: 12
// becomes 15, 17 stays and 30 becomes 21.
int UI_ScrollBarSize() {
  const int s = GetSystemMetrics(SM_CXHSCROLL);
  return s < 15 ? 15 : s > 21 ? 21 : s;
}

// For a 1024 x 768 screen, caption 19 and s 17, the height is 437, left is 497 / 2 = 248 and top
// is 312 / 2 = 156. On 640 x 480 the top is 12, less 5 for the small screen, so 7.
WindowPlacement UI_MainWindowPlacement(int screenWidth, int screenHeight, int captionHeight, int s) {
  const int height = s + 420;
  WindowPlacement p = {(screenWidth - 527) / 2, (screenHeight - height - captionHeight) / 2, 542, height};
  if (screenWidth < 800 && screenHeight < 600) p.top -= 5;
  return p;
}

// `layout` has to be g_store.layout, because OnCreate, running inside the CreateWindowExA calls,
// reads and writes that object. A return of 0 rolls nothing back: what was made so far stays in
// the layout. Failures of the magnifier, help tip, rulers or work block do not stop the creation.
int UI_CreateMainWindow(HINSTANCE instance, UiLayout* layout) {
  const int s = UI_ScrollBarSize();
  const int h = s + 420;
  // The rulers are as thick as a scroll bar (the preview's transforms and
  // the rulers' layout read it).
  SetAttrInt(ATTR_RULER_SIZE, s);
  // 1: fonts and pens.
  LOGFONTA base = {};
  GetLocFont(&base);
  layout->controlFont = MakeFont(base, 0, 500);
  layout->tipFont = MakeFont(base, -12, 500);
  layout->boldFont = MakeFont(base, 0, 800);
  layout->lightPen = CreatePen(PS_SOLID, 1, 0xDFDFDF);
  layout->darkPen = CreatePen(PS_SOLID, 1, 0x808080);
  // 2: the invisible owner.
  char product[80] = {};
  UI_LoadString(2, product, sizeof product);
  // Must be null while the owner is being created and set before the scanner window is: OnCreate
  // takes a null owner handle to mean that the window is the owner, and skips the About window and
  // the preview loading.
  layout->ownerWindow = nullptr;
  HWND owner = CreateWindowExA(0, "UI_MAIN_WND", product, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_DISABLED, -100, -100,
                               50, 20, nullptr, nullptr, instance, nullptr);
  if (owner == nullptr) return 0;
  layout->ownerWindow = owner;
  SetWords(owner, 0, 0, 15);
  // 3: the scanner window.
  const WindowPlacement p = UI_MainWindowPlacement(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                                   GetSystemMetrics(SM_CYCAPTION), s);
  // Created without WS_VISIBLE, so nothing appears until the children exist and have been laid
  // out.
  HWND main = CreateWindowExA(0, "UI_MAIN_WND", LocText(20116).c_str(), WS_DLGFRAME | WS_SYSMENU, p.left, p.top,
                              p.width, p.height, owner, nullptr, instance, nullptr);
  if (main == nullptr) return 0;
  layout->mainWindow = main;
  SetWords(main, 20451, 0, 15);
  // 4: the preview pane, 5: the preview window.
  HWND pane = CreateWindowExA(0, "UI_DUMMY_PREV", LocText(20115).c_str(), WS_CHILD, 11, 0, 254, h - 66, main, nullptr,
                              instance, nullptr);
  if (pane == nullptr) return 0;
  layout->previewPane = pane;
  EnableMenuItem(GetSystemMenu(pane, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  SetWords(pane, 0, 0, 23);
  // The preview fills the pane below its top 34 pixels: with s 17, h is 437, the pane is 371 high
  // and the preview 337, and 34 + 337 = 371. Change these offsets together.
  HWND preview = CreateWindowExA(0, "UI_PREVIEW", nullptr,
                                 WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0, 34, 253, h - 100,
                                 pane, nullptr, instance, nullptr);
  if (preview == nullptr) return 0;
  layout->previewWindow = preview;
  SetWords(preview, 20450, 0, 16);
  // Class memory is shared by all windows of the class, so this clears the value for UI_PREVIEW as
  // a whole, not for one window.
  SetClassLongA(preview, 0, 0);
  // 6: the controls.
  if (!UI_CreateChildren(instance, layout)) return 0;
  // 7: the magnifier, 8: the help tip.
  layout->magnifier = CreateWindowExA(0, "UI_MICRO_WND", "Magnification", WS_CHILD | WS_CLIPSIBLINGS, 133, 334, 53,
                                      33, pane, nullptr, instance, nullptr);
  SetWords(layout->magnifier, 20453, 9030, 17);
  layout->helpWindow =
      CreateWindowExA(WS_EX_TOPMOST, "UI_HELP_WND", nullptr, WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, instance, nullptr);
  SetWords(layout->helpWindow, 0, 0, 17);
  // 9: the work block.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 32 * 1024);
  if (block == nullptr) {
    ShowMessageBox(main, LocText(21003), LocText(21002), MB_OK);
  } else {
    SetAttribute(ATTR_WORK_BUFFER, &block);
  }
  // 10: the rulers; 11: D.
  layout->xRuler = CreateWindowExA(0, "UI_X_RULER", "X-Ruler", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, s + 254, s - 1,
                                   preview, nullptr, instance, nullptr);
  SetWords(layout->xRuler, 20470, 0, 18);
  layout->yRuler = CreateWindowExA(0, "UI_Y_RULER", "Y-Ruler", WS_CHILD | WS_CLIPSIBLINGS, 0, s - 5, s - 1, s + 420,
                                   preview, nullptr, instance, nullptr);
  SetWords(layout->yRuler, 20471, 0, 18);
  // OnCreate set this attribute when the layout held little more than the two top windows; it is
  // set again now that the children and rulers are filled in, before the rulers are laid out.
  SetAttribute(ATTR_UI_LAYOUT, layout);
  UI_LayoutRulers();
  // 12: shown, the pane with the focus.
  ShowWindow(main, SW_SHOW);
  ShowWindow(pane, SW_SHOW);
  ShowWindow(preview, SW_SHOW);
  ShowWindow(layout->magnifier, SW_HIDE);
  const bool rulers = GetAttrInt(ATTR_SHOW_RULER) != 0;
  ShowWindow(layout->xRuler, rulers ? SW_SHOW : SW_HIDE);
  ShowWindow(layout->yRuler, rulers ? SW_SHOW : SW_HIDE);
  // The About window shown at creation goes at once, as by a click.
  UI_CloseAboutAtEnable();
  SetFocus(pane);
  return 1;
}

int UI_DestroyWindows() {
  UiLayout& l = g_store.layout;
  for (const ControlSlot& slot : l.commandMenuButtons) DestroyMenuWord(slot.window);
  for (int i : {0, 1, 3}) DestroyMenuWord(l.optionButtons[i].window);
  UI_DestroyChildMenus();
  l.shortcutMenu = nullptr;
  DeleteObjectAndClear(reinterpret_cast<HGDIOBJ*>(&l.controlFont));
  DeleteObjectAndClear(reinterpret_cast<HGDIOBJ*>(&l.tipFont));
  DeleteObjectAndClear(reinterpret_cast<HGDIOBJ*>(&l.boldFont));
  DeleteObjectAndClear(reinterpret_cast<HGDIOBJ*>(&l.lightPen));
  DeleteObjectAndClear(reinterpret_cast<HGDIOBJ*>(&l.darkPen));
  DeleteObjectAndClear(reinterpret_cast<HGDIOBJ*>(&g_frame.buttonBrush));
  HGLOBAL dib = nullptr;
  GetAttribute(ATTR_PREVIEW_DIB, &dib);
  if (dib != nullptr) {
    // Has to come before GlobalFree, since it fetches the same block from the attribute to write
    // it to disk.
    KeepPreview();
    GlobalFree(dib);
    dib = nullptr;
    // Stores null so that a later reader of the attribute does not get the freed handle; the work
    // block below is handled the same way.
    SetAttribute(ATTR_PREVIEW_DIB, &dib);
  }
  // The colour-matched previews go with it.
  FreeMatchedPreviews();
  HGLOBAL block = nullptr;
  GetAttribute(ATTR_WORK_BUFFER, &block);
  if (block != nullptr) {
    GlobalFree(block);
    block = nullptr;
    SetAttribute(ATTR_WORK_BUFFER, &block);
  }
  // Goes from the innermost window outwards. IsWindow skips a handle whose window has already been
  // destroyed, for example together with its parent.
  for (HWND* w : {&l.previewWindow, &l.previewPane, &l.mainWindow}) {
    if (*w != nullptr && IsWindow(*w)) DestroyWindow(*w);
  }
  l.previewWindow = l.previewPane = l.mainWindow = nullptr;
  // These are children of the preview and the pane and were destroyed with them, so only the
  // handles need clearing.
  l.xRuler = l.yRuler = l.magnifier = nullptr;
  g_frame.tabControl = nullptr;
  if (g_koreanTabFont != nullptr) DeleteObject(g_koreanTabFont);
  g_koreanTabFont = nullptr;
  return 0;
}

// Sets the text background to the brush's grey so that captions show no box of another colour. The
// brush is cached because Windows does not free a brush returned from WM_CTLCOLORBTN; a new one
// for each message would leak.
HBRUSH UI_ButtonBrush(HDC dc) {
  SetBkColor(dc, 0xC0C0C0);
  if (g_frame.buttonBrush == nullptr) g_frame.buttonBrush = CreateSolidBrush(0xC0C0C0);
  return g_frame.buttonBrush;
}

LRESULT CALLBACK UI_MainWndProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: OnCreate(w); return 0;
    case WM_SIZE:
      // Lets the scanner window through and not the owner, which uses this procedure too and has
      // no recorded tab control.
      if (w == g_store.layout.mainWindow && g_frame.tabControl != nullptr) {
        GetClientRect(w, &g_frame.tabDisplay);
        // With FALSE the message turns a tab control's window rectangle into its display area;
        // here it starts from the main window's client rectangle, and the result is what
        // OnSelectTab invalidates.
        SendMessageA(g_frame.tabControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&g_frame.tabDisplay));
        MoveWindow(g_frame.tabControl, 277, 11, 248, 360, TRUE);
      }
      return 0;
    case WM_PAINT: PaintBackground(w); return 0;
    // Only passes the request on. Returning 0 keeps DefWindowProcA from destroying the window,
    // which is left to UI_DestroyWindows.
    case WM_CLOSE: NotifyCloseDSReq(); return 0;
    case WM_DESTROY: Tabs_UnregisterClasses(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE))); return 0;
    case WM_SHOWWINDOW: OnShowWindow(); break;
    case WM_MEASUREITEM:
      // wParam is 0 when a menu sent the message; an owner-drawn control sends its id and gets the
      // default handling.
      if (wParam == 0) {
        UI_MeasureMenuItem(w, reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
      }
      break;
    case WM_DRAWITEM:
      if (wParam == 0) {
        UI_DrawMenuItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      }
      break;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(g_store.layout.controlFont);
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code == static_cast<UINT>(TCN_SELCHANGE) && header->hwndFrom == g_frame.tabControl) OnSelectTab();
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_F1) {
        // A CurrentTab outside 0 to 3 falls back to entry 0, so the help table is not read out of
        // bounds.
        UI_ShowHelp(nullptr, kTabHelpContext[CurrentTab >= 0 && CurrentTab <= 3 ? CurrentTab : 0]);
        return 0;
      }
      break;
    case WM_SYSKEYDOWN:
      // Alt with a letter arrives here as the capital's key code, whatever the Shift state. J and
      // S act as push button 1 and P as push button 0, the same events that ids 9002 and 9001
      // raise.
      if (wParam == 'J' || wParam == 'S') {
        Window().UI_OnControlEvent(kEventPushButton, 1, g_store.layout.pushButtons[1].window);
        return 0;
      }
      if (wParam == 'P') {
        Window().UI_OnControlEvent(kEventPushButton, 0, g_store.layout.pushButtons[0].window);
        return 0;
      }
      break;
    case WM_COMMAND: OnCommand(wParam, lParam); return 0;
    case WM_MOUSEMOVE: UI_HelpTipHover(w); return 0;
    case WM_CTLCOLORBTN: return reinterpret_cast<LRESULT>(UI_ButtonBrush(reinterpret_cast<HDC>(wParam)));
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
      // Windows sends the palette messages to top-level windows only, so the preview, a child, has
      // to get them from here; its answer is returned as this window's own.
      if (g_store.layout.previewWindow != nullptr) {
        return SendMessageA(g_store.layout.previewWindow, message, wParam, lParam);
      }
      return 0;
    case UIM_NEXT_JOB:
      if (g_handlers.nextJob != nullptr) g_handlers.nextJob();
      return 0;
    default: break;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}
