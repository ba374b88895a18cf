// Transparent pictures and the grey-out pattern.
#include "scanner/window/ui_paint.h"

#include "scanner/core/loc_strings.h"

int UI_DrawTransparentBitmap(HDC dc, int left, int top, int right, int bottom, int bitmapId, BOOL naturalSize) {
  HINSTANCE module = LocModule();
  if (module == nullptr || dc == nullptr) return 0;
  HBITMAP picture = LoadBitmapA(module, MAKEINTRESOURCEA(LOWORD(bitmapId)));
  if (picture == nullptr) return 0;
  BITMAP info = {};
  GetObjectA(picture, sizeof info, &info);
  int pw = info.bmWidth, ph = info.bmHeight;
  int w = naturalSize ? pw : right - left;
  int h = naturalSize ? ph : bottom - top;
  int x = left + (right - left - w) / 2;
  int y = top + (bottom - top - h) / 2;

  HDC pictureDc = CreateCompatibleDC(dc);
  HDC maskDc = CreateCompatibleDC(dc);
  HDC backDc = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(pw, ph, 1, 1, nullptr);
  HBITMAP back = CreateCompatibleBitmap(dc, w > 0 ? w : 1, h > 0 ? h : 1);
  HGDIOBJ oldPicture = SelectObject(pictureDc, picture);
  HGDIOBJ oldMask = SelectObject(maskDc, mask);
  HGDIOBJ oldBack = SelectObject(backDc, back);

  // The mask: white where the key colour is.
  SetBkColor(pictureDc, kPictureKeyColour);
  BitBlt(maskDc, 0, 0, pw, ph, pictureDc, 0, 0, SRCCOPY);
  // The picture with black where the key colour was.
  SetBkColor(pictureDc, RGB(255, 255, 255));
  SetTextColor(pictureDc, RGB(0, 0, 0));
  BitBlt(pictureDc, 0, 0, pw, ph, maskDc, 0, 0, 0x00220326);  // destination AND NOT source
  // The background under the picture, cleared where the picture is, then the picture ORed in.
  BitBlt(backDc, 0, 0, w, h, dc, x, y, SRCCOPY);
  SetBkColor(backDc, RGB(255, 255, 255));
  SetTextColor(backDc, RGB(0, 0, 0));
  SetStretchBltMode(backDc, COLORONCOLOR);
  StretchBlt(backDc, 0, 0, w, h, maskDc, 0, 0, pw, ph, SRCAND);
  StretchBlt(backDc, 0, 0, w, h, pictureDc, 0, 0, pw, ph, SRCPAINT);
  BitBlt(dc, x, y, w, h, backDc, 0, 0, SRCCOPY);

  SelectObject(pictureDc, oldPicture);
  SelectObject(maskDc, oldMask);
  SelectObject(backDc, oldBack);
  DeleteDC(pictureDc);
  DeleteDC(maskDc);
  DeleteDC(backDc);
  DeleteObject(mask);
  DeleteObject(back);
  DeleteObject(picture);
  return 1;
}

void UI_GreyOut(HDC dc, const RECT* rect, COLORREF background, COLORREF text) {
  HINSTANCE module = LocModule();
  if (dc == nullptr || rect == nullptr || module == nullptr) return;
  HBITMAP pattern = LoadBitmapA(module, MAKEINTRESOURCEA(kGreyPatternBitmap));
  if (pattern == nullptr) return;
  HBRUSH brush = CreatePatternBrush(pattern);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  int oldMix = SetROP2(dc, R2_MERGEPEN);
  COLORREF oldBack = SetBkColor(dc, background);
  COLORREF oldText = SetTextColor(dc, text);
  // A rectangle without a pen fills one pixel short on the right and bottom.
  Rectangle(dc, rect->left - 1, rect->top - 1, rect->right + 2, rect->bottom + 2);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBack);
  SetROP2(dc, oldMix);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
  DeleteObject(pattern);
}
