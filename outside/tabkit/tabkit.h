// The tab kit: tabbed dialogs whose tab strip is described by a TABBEDDIALOG
// resource and whose pages are dialog templates whose controls are created
// inside the one dialog window. A single dialog procedure gets every message
// with the identifier of the current page (its template number).
//
// Three steps are replaceable (TABKIT_STEPS): creating the tabbed dialog,
// creating the controls of a page and drawing one tab. The kit's own steps
// load templates as they stand and draw captions; a program passes its own
// to Tabs_RegisterClasses.
//
// The kit's texts are the module strings 10300-10308 of the instance given
// to Tabs_RegisterClasses.
#pragma once

#include <windows.h>

#define TABKIT_TEXT_INI_KEY 10300        // "Entry"
#define TABKIT_TEXT_FONT 10301           // "MS Sans Serif"
#define TABKIT_TEXT_STRIP_CLASS 10302    // "SoftelActiveTab"
#define TABKIT_TEXT_NO_ATOM 10303
#define TABKIT_TEXT_NO_CLASS 10304
#define TABKIT_TEXT_NOT_FOUND 10305      // followed by the resource's name
#define TABKIT_TEXT_NOT_LOADED 10306
#define TABKIT_TEXT_NOT_LOCKED 10307
#define TABKIT_TEXT_NO_CONTROL 10308     // "Dialog control %u (class %s) could not be created."

// The template control that holds the tab strip and the page area.
#define TABKIT_PAGE_CONTROL 405
#define TABKIT_RESOURCE_TYPE "TABBEDDIALOG"
#define TABKIT_MAX_TABS 16

typedef INT_PTR(CALLBACK* TABKIT_DIALOGPROC)(HWND dialog, int pageId, UINT message, WPARAM wParam, LPARAM lParam);

// A tabbed dialog from a TABBEDDIALOG resource and the dialog template of
// the same name.
struct TABKIT_REQUEST {
  DWORD cbSize;  // 28
  HINSTANCE module;
  LPCSTR name;   // name or MAKEINTRESOURCE number
  HWND owner;
  int initialTab;  // index into the tab list; -1: the resource's (or its INI file's)
  TABKIT_DIALOGPROC proc;
  DWORD reserved;  // 0
};
static_assert(sizeof(TABKIT_REQUEST) == 28, "the request record is 28 bytes");

// A tabbed dialog from memory (modeless only): the dialog template, a block
// laid out as a TABBEDDIALOG resource, and optionally the pages' templates
// in tab order (null: loaded from the module by their numbers).
struct TABKIT_REQUEST_INDIRECT {
  DWORD cbSize;  // 40
  HINSTANCE module;
  LPCDLGTEMPLATEA dialogTemplate;
  HWND owner;
  int initialTab;
  TABKIT_DIALOGPROC proc;
  DWORD reserved;
  const BYTE* tabLayout;
  const LPCDLGTEMPLATEA* pageTemplates;
  int pageCount;
};
static_assert(sizeof(TABKIT_REQUEST_INDIRECT) == 40, "the indirect request record is 40 bytes");

struct TABKIT_TAB {
  char caption[64];
  BOOL enabled;
  int pageId;    // the page's dialog template number
  int bitmapId;  // the tab's picture
  RECT rect;     // in the strip's client coordinates, as drawn when not current
  int row;
};

// What the draw step sees of a tab strip.
struct TABKIT_STATE {
  HWND dialog;
  HWND strip;      // the "SoftelActiveTab" window
  HINSTANCE module;
  TABKIT_DIALOGPROC proc;
  int tabCount;
  int rows;
  int tabsPerRow;
  int style;       // bit 0: the rows lie above the page area
  int current;
  TABKIT_TAB tabs[TABKIT_MAX_TABS];
  RECT pageArea;   // in the dialog's client coordinates
  int tabHeight;
  HFONT normalFont;
  HFONT boldFont;
  HPEN lightPen;
  HPEN darkPen;
  HPEN shadowPen;
  HBRUSH background;
  HDC offscreen;   // the strip is drawn here, then copied in one BitBlt
  HBITMAP offscreenBitmap;
  const LPCDLGTEMPLATEA* pageTemplates;  // from an indirect request, or null
  int pageTemplateCount;
  HWND pageControls[256];
  int pageControlCount;
};

struct TABKIT_STEPS {
  // Opens the dialog (modal: its result; modeless: its window), 0 on failure.
  INT_PTR (*createDialog)(const TABKIT_REQUEST* request, BOOL modeless);
  // Creates the current page's controls; nonzero when all were created.
  BOOL (*createPageControls)(HWND dialog, TABKIT_STATE* state);
  // Draws tab `index` at `position` in `row` into `dc` (the strip's
  // coordinates), unless it lies outside `clip`.
  void (*drawTab)(TABKIT_STATE* state, HDC dc, int position, int row, int index, const RECT* clip);
};

// Registers the kit's classes and atoms; `steps` (or any of its entries)
// null: the kit's own. FALSE with a message (10303/10304) on failure.
BOOL Tabs_RegisterClasses(HINSTANCE instance, const TABKIT_STEPS* steps);
void Tabs_UnregisterClasses(HINSTANCE instance);

// Through the registered create step; `request` points at a
// TABKIT_REQUEST or a TABKIT_REQUEST_INDIRECT (told by cbSize).
INT_PTR Tabs_CreateDialog(const TABKIT_REQUEST* request, BOOL modeless);
// The kit's dialog procedure; WM_INITDIALOG carries the request.
INT_PTR CALLBACK Tabs_DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// What a page procedure does with a message it does not take.
INT_PTR CALLBACK Tabs_DefPageProc(HWND dialog, int pageId, UINT message, WPARAM wParam, LPARAM lParam);

// Enables or disables the tab of page `pageId`; FALSE when no tab has it.
BOOL Tabs_EnableTab(HWND dialog, int pageId, BOOL enable);
// The current tab's index, -1 for a window that is no tabbed dialog.
int Tabs_GetCurrentTab(HWND dialog);
// Switches to tab `index` as a click would; FALSE when it is missing or disabled.
BOOL Tabs_SelectTab(HWND dialog, int index);

// The kit's geometry: the rectangle of tab `index` in the strip, the
// current tab 2 pixels taller towards the outside; and its outline (filled
// with the state's brush, light, dark and shadow pens, corners rounded on
// the side away from the page).
void Tabs_TabRect(const TABKIT_STATE* state, int index, RECT* rect);
void Tabs_DrawTabFrame(const TABKIT_STATE* state, HDC dc, const RECT* rect);

// The tabbed dialog's kit state (null for other windows).
TABKIT_STATE* Tabs_GetState(HWND dialog);

// Creates the controls of a dialog template inside the page area of the
// tabbed dialog (the template read item by item; rectangles in dialog units
// of the tabbed dialog, moved to the page area; the dialog's font; each
// after the previous in the Z order). A control that cannot be created,
// unless its class is "VBControl", is reported through `report` (text
// 10308 formatted) and ends the creation with FALSE.
typedef void (*TABKIT_REPORT)(HWND dialog, const char* text);
BOOL Tabs_CreateTemplateControls(HWND dialog, TABKIT_STATE* state, LPCDLGTEMPLATEA pageTemplate,
                                 TABKIT_REPORT report);

// A kit text (a string of the kit's module); with `resourceName`, the
// name (a number in decimal) and the resource type follow it.
void Tabs_KitText(UINT id, LPCSTR resourceName, char* text, int size);
