// The owner-drawn items of the scanner window's menus: measured by their
// command, drawn with their localised text or live value, embossed when
// disabled, a dot for the checked item.
#include <cstdio>
#include <cstring>
#include <string>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_strings.h"
#include "scanner/core/system_paths.h"
#include "scanner/window/frame_internal.h"

// Sizes and paints owner-drawn menu items. UI_MeasureMenuItem gives an item its height and a width
// fixed by its command range, and UI_DrawMenuItem later fills that rectangle with the text from
// UI_MenuItemText. The text comes from a live setting for the custom values, otherwise from the
// string whose identifier is the item's data, with stored printer names as a fallback. Nothing is
// kept between calls, so a changed setting shows at the next draw. Command 0 marks a separator.
std::string UI_MenuItemText(UINT id, ULONG_PTR textId) {
  char text[260] = {};
  if ((id >= 2146 && id <= 2148) || (id >= 2195 && id <= 2197)) {
    LONG values[9] = {};
    GetAttribute(ATTR_CUSTOM_RES, values);
    const int n = static_cast<int>(id >= 2195 ? id - 2195 : id - 2146);
    const int first = GetAttrInt(ATTR_RES_UNIT) == 2207 ? 3 : 0;
    snprintf(text, sizeof text, "%d", static_cast<int>(values[first + n]));
    return text;
  }
  if (id >= 2217 && id <= 2219) {
    LONG values[9] = {};
    GetAttribute(ATTR_CUSTOM_VALUES_2, values);
    snprintf(text, sizeof text, "%d", static_cast<int>(values[id - 2217]));
    return text;
  }
  if (textId != 0 && !LoadLocString(static_cast<int>(textId), text, sizeof text)) text[0] = '\0';
  if (text[0] == '\0' && id >= 2302 && id <= 2499) {
    char key[32];
    snprintf(key, sizeof key, "PrinterName%u", id - 2302);
    GetPrivateProfileStringA("NCM", key, "", text, 101, WindowsFilePath("bvds32.ini").c_str());
  }
  std::string result = text;
  if (!result.empty() && result[0] == '&') result.erase(0, 1);
  return result;
}

void UI_MeasureMenuItem(HWND window, MEASUREITEMSTRUCT* item) {
  // A separator keeps the size already in the structure.
  if (item->itemID == 0) return;
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
  SIZE size = {};
  // A sample with a capital and descenders gives all items one height, whatever their own text.
  GetTextExtentPoint32A(dc, "Agj", 3, &size);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  item->itemHeight = size.cy + 2;
  const UINT id = item->itemID;
  const int width = id >= 2061 && id <= 2064 ? 180 : id >= 2241 && id <= 2249 ? 93 : 113;
  // Windows adds the check mark's width to an owner-drawn item, so it is taken off here to keep
  // the intended total.
  item->itemWidth = width - GetSystemMetrics(SM_CXMENUCHECK);
}

void UI_DrawMenuItem(const DRAWITEMSTRUCT* item) {
  if (item->CtlType != ODT_MENU) return;
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  if (item->itemID == 0) {
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    const int middle = (r.top + r.bottom) / 2;
    // A black line with a white one just below it makes the separator look engraved.
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, r.left, middle, nullptr);
    LineTo(dc, r.right, middle);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    MoveToEx(dc, r.left, middle + 1, nullptr);
    LineTo(dc, r.right, middle + 1);
    SelectObject(dc, old);
    return;
  }
  const std::string text = UI_MenuItemText(item->itemID, item->itemData);
  const int check = GetSystemMetrics(SM_CXMENUCHECK);
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  const int x = r.left + check;
  const int y = r.top + (r.bottom - r.top - size.cy) / 2;
  SetBkMode(dc, TRANSPARENT);
  // Disabled items return from here, so they get neither the selection colours nor the dot. The
  // white copy is drawn first, one pixel down and right, so that the grey text lies over it.
  if (item->itemState & (ODS_DISABLED | ODS_GRAYED)) {
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutA(dc, x + 1, y + 1, text.c_str(), static_cast<int>(text.size()));
    SetTextColor(dc, 0x808080);
    TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
    return;
  }
  // A change of focus alone alters nothing in the picture and needs no repaint.
  if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(selected ? GRAY_BRUSH : LTGRAY_BRUSH)));
  SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
  TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
  if (item->itemState & ODS_CHECKED) {
    const int cx = r.left + check / 2, cy = (r.top + r.bottom) / 2;
    HGDIOBJ brush = SelectObject(dc, GetStockObject(selected ? WHITE_BRUSH : BLACK_BRUSH));
    HGDIOBJ pen = SelectObject(dc, GetStockObject(selected ? WHITE_PEN : BLACK_PEN));
    // The right and bottom bounds are exclusive, so the dot is 7 pixels across and centred on cx,
    // cy.
    Ellipse(dc, cx - 3, cy - 3, cx + 4, cy + 4);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
  }
}
