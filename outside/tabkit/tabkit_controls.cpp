// Creating a page's controls from a classic dialog template inside the
// tabbed dialog's page area.
#include <cstdio>
#include <cstring>
#include <string>

#include "outside/tabkit/tabkit_internal.h"

namespace {

// Walks a dialog template front to back with one moving pointer and makes each item a child window
// of the tabbed dialog. The field readers advance that pointer past what they consume, so they
// must be called in the template's field order. Created windows are appended to the state's
// control list, whose last entry also tells the next call where to continue the Z order.
constexpr WORD kOrdinalMark = 0xFFFF;

WORD ReadWord(const BYTE*& p) {
  WORD w;
  memcpy(&w, p, 2);
  p += 2;
  return w;
}

// Skips an empty, ordinal or text field.
void SkipField(const BYTE*& p) {
  // An empty field is a lone zero word (2 bytes), an ordinal takes 4 bytes, and text runs through
  // its zero word.
  WORD first = ReadWord(p);
  if (first == kOrdinalMark) {
    p += 2;
    return;
  }
  while (first != 0) first = ReadWord(p);
}

std::string WideToAnsi(const BYTE*& p) {
  std::wstring wide;
  for (WORD c = ReadWord(p); c != 0; c = ReadWord(p)) wide.push_back(static_cast<wchar_t>(c));
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  // The length includes the terminator, which the resize below drops; a failed conversion gives an
  // empty string.
  std::string text(n > 0 ? n : 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text.data(), n, nullptr, nullptr);
  text.resize(strlen(text.c_str()));
  return text;
}

std::string ClassField(const BYTE*& p) {
  WORD first;
  // Peeks without moving the pointer, because WideToAnsi must read this word again as the first
  // character.
  memcpy(&first, p, 2);
  if (first != kOrdinalMark) return WideToAnsi(p);
  p += 2;
  switch (ReadWord(p)) {
    case 0x80: return "button";
    case 0x81: return "edit";
    case 0x83: return "listbox";
    case 0x84: return "scrollbar";
    case 0x85: return "combobox";
    default: return "static";
  }
}

std::string TitleField(const BYTE*& p) {
  WORD first;
  memcpy(&first, p, 2);
  // An ordinal title is skipped, mark and number, and the control gets no text.
  if (first == kOrdinalMark) {
    p += 4;
    return std::string();
  }
  return WideToAnsi(p);
}

// Pads relative to the template's start, not the memory address: offset 38 becomes 40.
void AlignDword(const BYTE*& p, const BYTE* start) {
  while ((p - start) % 4) ++p;
}

}  // namespace

BOOL Tabs_CreateTemplateControls(HWND dialog, TABKIT_STATE* state, LPCDLGTEMPLATEA pageTemplate,
                                 TABKIT_REPORT report) {
  if (state == nullptr || pageTemplate == nullptr) return FALSE;
  const BYTE* start = reinterpret_cast<const BYTE*>(pageTemplate);
  const BYTE* p = start;
  DWORD style;
  memcpy(&style, p, 4);
  p += 8;
  WORD count = ReadWord(p);
  p += 8;  // x, y, cx, cy
  SkipField(p);  // menu
  SkipField(p);  // class
  SkipField(p);  // title
  if (style & DS_SETFONT) {
    p += 2;
    SkipField(p);
  }
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  HWND previous = state->pageControlCount > 0 ? state->pageControls[state->pageControlCount - 1]
                                               : GetDlgItem(dialog, TABKIT_PAGE_CONTROL);
  for (WORD i = 0; i < count; ++i) {
    AlignDword(p, start);
    DWORD itemStyle, itemExStyle;
    memcpy(&itemStyle, p, 4);
    memcpy(&itemExStyle, p + 4, 4);
    p += 8;
    // Signed, so 0xFFFF is -1 rather than 65535.
    SHORT x = static_cast<SHORT>(ReadWord(p)), y = static_cast<SHORT>(ReadWord(p));
    SHORT cx = static_cast<SHORT>(ReadWord(p)), cy = static_cast<SHORT>(ReadWord(p));
    WORD id = ReadWord(p);
    std::string className = ClassField(p);
    std::string title = TitleField(p);
    WORD extra = ReadWord(p);
    const BYTE* creationData = extra ? p : nullptr;
    p += extra;

    RECT r = {x, y, x + cx, y + cy};
    MapDialogRect(dialog, &r);
    // The page area is in pixels, so the shift must follow the conversion from dialog units.
    OffsetRect(&r, state->pageArea.left, state->pageArea.top);
    // WS_CHILD makes the menu argument count as the control's identifier.
    HWND control = CreateWindowExA(itemExStyle, className.c_str(), title.c_str(), (itemStyle | WS_CHILD) & ~WS_POPUP,
                                   r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), state->module,
                                   const_cast<BYTE*>(creationData));
    if (control == nullptr) {
      // The pointer is already past this item and `previous` is unchanged, so the next control
      // follows the last one created.
      if (lstrcmpiA(className.c_str(), "VBControl") == 0) continue;
      std::string format = tabkit::KitText(TABKIT_TEXT_NO_CONTROL);
      if (format.empty()) format = "Dialog control %u (class %s) could not be created.";
      char text[512];
      snprintf(text, sizeof text, format.c_str(), static_cast<unsigned>(id), className.c_str());
      (report ? report : tabkit::ReportWithMessageBox)(dialog, text);
      // Controls made before the failure stay open and listed in the state.
      return FALSE;
    }
    if (font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Placing each control behind its predecessor makes the Tab key follow template order.
    if (previous) SetWindowPos(control, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = control;
    if (state->pageControlCount < static_cast<int>(sizeof state->pageControls / sizeof state->pageControls[0]))
      state->pageControls[state->pageControlCount++] = control;
  }
  return TRUE;
}
