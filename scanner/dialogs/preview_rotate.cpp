// The Preview Size dialog and the Rotation & Flip dialog.
#include "scanner/dialogs/preview_rotate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scanner/core/attributes.h"
#include "scanner/core/loc_dialog.h"
#include "scanner/core/message_box.h"
#include "scanner/core/preview_render.h"
#include "scanner/core/status_dialog.h"
#include "scanner/core/window_link.h"
#include "scanner/core/windows_version.h"
#include "scanner/dialogs/dialog_basics.h"
#include "scanner/window/frame.h"
#include "scanner/window/helpers.h"
#include "scanner/window/ui_seams.h"

using namespace dialog_basics;

namespace {

constexpr float kInchPerUnit = 0.00083333335f;  // 1/1200 as a float
// One inch in units of 1/1200. Shorter stored lengths are raised to it when the dialog opens, and
// OK refuses less than an inch too.
constexpr LONG kMinimumLength = 1200;
constexpr int kUnitNameInch = 20138;  // MenuSettingUnitInch; the units follow in command order

// Preview Size dialog state.
LONG g_align = 0;

// Takes v in 1/1200 inch and factor as display units per inch. The value is cut to thousandths,
// not rounded: 1250 units with factor 1 are 1.04166 inches and show as 1.041.
void ShowLength(HWND dialog, int field, LONG v, float factor) {
  char text[32];
  snprintf(text, sizeof text, "%.3f", std::trunc(v * factor * kInchPerUnit * 1000) * 0.001);
  SetDlgItemTextA(dialog, field, text);
}

void InitCustomPreview(HWND dialog) {
  CaptionFrom(dialog, 20050);
  CentreOnScreen(dialog);
  LONG mw = GetAttrInt(ATTR_MAX_WIDTH), mh = GetAttrInt(ATTR_MAX_HEIGHT);
  LONG w = GetAttrInt(ATTR_PREVIEW_WIDTH), h = GetAttrInt(ATTR_PREVIEW_HEIGHT);
  float f = 1;
  GetAttribute(ATTR_UNIT_FACTOR, &f);
  LONG unit = GetAttrInt(ATTR_UNIT);
  g_align = GetAttrInt(ATTR_PREVIEW_ALIGN);
  // The clamped lengths go to the two fields alone; the attributes keep their values until OK.
  w = w < kMinimumLength ? kMinimumLength : (w > mw ? mw : w);
  h = h < kMinimumLength ? kMinimumLength : (h > mh ? mh : h);
  ShowLength(dialog, 342, w, f);
  ShowLength(dialog, 343, h, f);
  // The three buttons stand for 0, 1 and 2 in the order of their ids; a stored value outside that
  // range checks the first.
  CheckRadioButton(dialog, 22222, 22224, 22222 + (g_align >= 0 && g_align <= 2 ? g_align : 0));
  // Command 2021, for instance, gives 20138 + 2 = 20140. An unknown unit command shows the inch
  // name.
  int nameId = kUnitNameInch + (unit >= 2019 && unit <= 2024 ? unit - 2019 : 0);
  SetLocWindowText(GetDlgItem(dialog, 20061), nameId);
  SetLocWindowText(GetDlgItem(dialog, 20062), nameId);
  // The limit holds for what the user types. Text set by ShowLength may be longer, as "11.000" is,
  // and still goes in whole.
  SendDlgItemMessageA(dialog, 342, EM_LIMITTEXT, 5, 0);
  SendDlgItemMessageA(dialog, 343, EM_LIMITTEXT, 5, 0);
}

// Reads one field on OK: 0 when it stands, else the message it corrected.
int CheckLength(HWND dialog, int field, LONG maximum, float f, int tooLarge, LONG* d) {
  char text[9];
  GetDlgItemTextA(dialog, field, text, sizeof text);
  float v = static_cast<float>(atof(text));
  // Turns display units back into 1/1200 inch: "8.5" with f = 1 gives 10200. A factor of zero or
  // below gives 0 here, which avoids the division and is answered further down.
  double length = f > 0 ? std::trunc(v / f * 1200) : 0;
  *d = length < 0 ? -1 : (length > 4294967295.0 ? -1 : static_cast<LONG>(static_cast<DWORD>(length)));
  // Compared unsigned, so the -1 that stands for a negative or oversized length counts as a huge
  // value and takes the same way out as one above the maximum.
  if (static_cast<DWORD>(*d) > static_cast<DWORD>(maximum)) {
    ShowLength(dialog, field, maximum, f);
    return tooLarge;
  }
  // v / f is the length in inches, so this refuses anything under one inch. The factor is tested
  // first, because it is the divisor.
  if (f <= 0 || v / f < 1) {
    char one[32];
    // Adding half a thousandth makes the rounding go upwards, so the text does not fall below one
    // inch. With f = 2.54 the field shows 2.540, which passes the test on the next OK.
    snprintf(one, sizeof one, "%.3f", f + 0.0005);
    SetDlgItemTextA(dialog, field, one);
    return 21030;
  }
  return 0;
}

void OnCustomPreviewOk(HWND dialog) {
  float f = 1;
  GetAttribute(ATTR_UNIT_FACTOR, &f);
  LONG w = 0, h = 0;
  // Both fields are checked before any message, so one OK corrects both texts. If both were wrong,
  // the message of the height is the one shown.
  int first = CheckLength(dialog, 343, GetAttrInt(ATTR_MAX_HEIGHT), f, 21024, &h);
  int second = CheckLength(dialog, 342, GetAttrInt(ATTR_MAX_WIDTH), f, 21025, &w);
  int message = first ? first : second;
  if (message) {
    UI_MessageBox(dialog, message, 21001, MB_OK | MB_ICONEXCLAMATION);
    // The dialog stays open with the corrected lengths on view, and nothing has been stored yet;
    // the user has to press OK again to accept them.
    SetFocus(dialog);
    return;
  }
  SetAttrInt(ATTR_PREVIEW_ALIGN, g_align);
  SetAttrInt(ATTR_PREVIEW_WIDTH, w);
  SetAttrInt(ATTR_PREVIEW_HEIGHT, h);
  UI_InvalidatePreview(0x31, TRUE);
  EndDialog(dialog, 1);
}

// Rotation & Flip dialog state.
RECT g_boxes[8];
// Both index g_boxes, so they must stay within 0..7. g_previous names the box that carries the red
// frame on the screen. A click makes the two differ for a moment, and OnRotateClick sets them
// equal again before it forces the repaint.
int g_chosen = 0, g_previous = 0;

RECT Grown(const RECT& r, int by) {
  RECT g = r;
  InflateRect(&g, by, by);
  return g;
}

// Draws the raised or sunken frames, the red selection and then the thumbnails. The selection is a
// NOT-XOR drawing, so the old one must be gone from the area before this runs: either the
// background was erased or OnRotateClick has already removed it.
void PaintRotate(HWND dialog) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dialog, &ps);
  if (g_chosen != g_previous) {
    const RECT& p = g_boxes[g_previous];
    Dlg_DrawSelectionFrame(dc, p.left, p.top, p.right, p.bottom);
  }
  for (int k = 0; k < 8; ++k) {
    // InitRotate shrank each box by 3 pixels, so growing it by 3 puts the frame back on the
    // outline of the hidden control.
    RECT outer = Grown(g_boxes[k], 3);
    if (k == g_chosen) {
      DrawRaisedFrame(dc, outer.left, outer.top, outer.right, outer.bottom);
      Dlg_DrawSelectionFrame(dc, g_boxes[k].left, g_boxes[k].top, g_boxes[k].right, g_boxes[k].bottom);
    } else {
      DrawSunkenFrame(dc, outer.left, outer.top, outer.right, outer.bottom);
    }
  }
  Dlg_DrawOrientationThumbs(dialog, dc, g_boxes);
  EndPaint(dialog, &ps);
}

void OnRotateClick(HWND dialog, LPARAM lParam, BOOL twice) {
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  int hit = -1;
  for (int k = 0; k < 8 && hit < 0; ++k)
    if (PtInRect(&g_boxes[k], p)) hit = k;
  // A click between the boxes changes nothing.
  if (hit < 0) return;
  g_chosen = hit;
  HDC dc = GetDC(dialog);
  const RECT& old = g_boxes[g_previous];
  // The second NOT-XOR drawing takes the red frame off the old box. This is right for a click on
  // the box already chosen as well, because the repaint below draws the frame there again.
  Dlg_DrawSelectionFrame(dc, old.left, old.top, old.right, old.bottom);
  ReleaseDC(dialog, dc);
  // Four pixels reach just past the frame drawn 3 pixels outside the box. The areas are
  // invalidated without erasing, which is why the red frame had to be removed by hand above.
  RECT a = Grown(g_boxes[g_previous], 4), b = Grown(g_boxes[g_chosen], 4);
  InvalidateRect(dialog, &a, FALSE);
  InvalidateRect(dialog, &b, FALSE);
  g_previous = g_chosen;
  // Paints at once, after g_previous has caught up, so PaintRotate finds one selected box and no
  // old frame to remove.
  UpdateWindow(dialog);
  // A double click chooses and confirms. The OK command is posted, so it is handled after this
  // click is finished.
  if (twice) PostMessageA(dialog, WM_COMMAND, 22000, 0);
}

// A 24-bit bottom-up DIB of side n; null when memory fails.
BITMAPINFOHEADER ThumbHeader(int n) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = n;
  h.biHeight = n;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  // DIB rows are padded to a multiple of 4 bytes. For n = 50 a row has 150 bytes, padded to 152,
  // and the image takes 7600.
  h.biSizeImage = static_cast<DWORD>(((3 * n + 3) & ~3) * n);
  return h;
}

// Draws the preview image's frame into the square (0, 0, n, n) of `memory`;
// nothing for a frame without width or height.
void DrawFrameImage(HWND dialog, HDC memory, HGLOBAL image, int n, const RECT& box0) {
  RECT frame{}, preview{};
  GetAttribute(ATTR_FRAME, &frame);
  GetAttribute(ATTR_PREVIEW_RECT, &preview);
  LONG fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  // A frame under one device unit wide or high (a settings file, an
  // application's layout) has no shape to fit: the thumbnails stay blank.
  if (fw <= 0 || fh <= 0) return;
  // The frame keeps its proportions: the longer side fills n and the shorter is centred. With n =
  // 100, a frame of 10200 x 13200 gets the width 77 and lies between x = 11 and x = 88. The 64-bit
  // products keep large frames from overflowing.
  RECT fitted{0, 0, n, n};
  if (fw > fh) {
    int a = static_cast<int>(static_cast<long long>(n) * fh / fw);
    fitted.top = (n - a) / 2;
    fitted.bottom = fitted.top + a;
  } else if (fh > fw) {
    int a = static_cast<int>(static_cast<long long>(fw) * n / fh);
    fitted.left = (n - a) / 2;
    fitted.right = fitted.left + a;
  }
  int width = fitted.right - fitted.left, height = fitted.bottom - fitted.top;
  // A very narrow frame can shrink to no pixels at all in the integer division.
  if (width <= 0 || height <= 0) return;
  // Whole pixels per inch for each direction. In the example above, 77 pixels for 8.5 inches and
  // 100 for 11 inches both give 9. The smaller one serves both directions, and a frame so long
  // that it gets less than one pixel an inch is not drawn.
  LONG rx = static_cast<LONG>(width / (fw * kInchPerUnit)), ry = static_cast<LONG>(height / (fh * kInchPerUnit));
  LONG r = rx < ry ? rx : ry;
  if (r <= 0) return;
  PaintRequest request{};
  request.dib = image;
  request.stepCount = r;
  // The place of the frame within the preview, turned from 1/1200 inch into pixels at r per inch:
  // an offset of 2400 with r = 9 is 18 pixels.
  request.sourceX = (frame.left - preview.left) * r / 1200;
  request.sourceY = (frame.top - preview.top) * r / 1200;
  request.sourceRight = request.sourceX + width;
  request.sourceBottom = request.sourceY + height;
  if (GetWindowsKind() == 1) {
    // Win32s: drawn on the dialog inside box 0's square, then copied.
    HDC dc = GetDC(dialog);
    request.dc = dc;
    request.destination = {box0.left + fitted.left, box0.top + fitted.top, box0.left + fitted.right,
                           box0.top + fitted.bottom};
    PaintDib(request);
    BitBlt(memory, fitted.left, fitted.top, width, height, dc, request.destination.left, request.destination.top,
           SRCCOPY);
    ReleaseDC(dialog, dc);
    return;
  }
  request.dc = memory;
  request.destination = fitted;
  PaintDib(request);
}

void DrawNoPreview(HDC memory, int n) {
  HBITMAP picture = LoadBitmapA(LocModule(), MAKEINTRESOURCEA(886));
  if (!picture) return;
  BITMAP info{};
  GetObjectA(picture, sizeof info, &info);
  HDC source = CreateCompatibleDC(memory);
  if (source) {
    HGDIOBJ old = SelectObject(source, picture);
    // Centred from top to bottom and set against the left edge; a picture taller than n starts at
    // the top instead of above it.
    int y = (n - info.bmHeight) / 2;
    BitBlt(memory, 0, y < 0 ? 0 : y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    // The picture must leave the device context before DeleteObject can free it.
    SelectObject(source, old);
    DeleteDC(source);
  }
  DeleteObject(picture);
}

void InitRotate(HWND dialog) {
  CaptionFrom(dialog, 22290);
  CentreOnScreen(dialog);
  for (int k = 0; k < 8; ++k) {
    // Controls 530 to 537 serve as place holders: they are hidden, and their rectangles become the
    // boxes of orientations 0 to 7.
    HideControl(dialog, 530 + k);
    g_boxes[k] = ControlRect(dialog, 530 + k);
    InflateRect(&g_boxes[k], -3, -3);
  }
  g_chosen = GetAttrInt(ATTR_ORIENTATION);
  // The value indexes g_boxes, so anything outside 0..7 falls back to the normal orientation.
  if (g_chosen < 0 || g_chosen > 7) g_chosen = 0;
  g_previous = g_chosen;
}

}  // namespace

INT_PTR CALLBACK Dlg_CustomPreviewProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitCustomPreview(dialog);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == 342 || id == 343) {
        // Setting the text from code also sends a change notification; whatever FieldModified does
        // not report as a change is dropped here.
        if (!FieldModified(dialog, id)) return TRUE;
        char text[11];
        GetDlgItemTextA(dialog, id, text, sizeof text);
        if (!UI_FilterNumericText(text, FALSE)) {
          UI_Beep();
          SetFieldCaretAtEnd(dialog, id, text);
        }
      } else if (id >= 22222 && id <= 22224) {
        // Kept in g_align until OK, so Cancel leaves the stored alignment alone.
        g_align = id - 22222;
        CheckRadioButton(dialog, 22222, 22224, id);
      } else if (id == 22000) {
        OnCustomPreviewOk(dialog);
      } else if (id == 22001) {
        EndDialog(dialog, 2);
      }
      return TRUE;
    }
    default:
      return CloseOrColour(dialog, message, wParam);
  }
}

int Dlg_CustomPreview() {
  OpenModal("IDD_CUSTOM_PREVIEW", Dlg_CustomPreviewProc);
  return 1;
}

void Dlg_DrawSelectionFrame(HDC dc, int left, int top, int right, int bottom) {
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  // NOT-XOR is its own inverse. Light grey C0C0C0 becomes C03F3F under the red pen, and the same
  // drawing turns C03F3F back into C0C0C0. The empty brush leaves the inside of the rectangle
  // untouched.
  int oldRop = SetROP2(dc, R2_NOTXORPEN);
  Rectangle(dc, left, top, right + 1, bottom + 1);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// A box of 62 x 52 at (0, 0) first shrinks to 60 x 50 at (1, 1), then becomes the square from x =
// 6 to x = 56, 50 pixels on a side.
void Dlg_SquareInRect(RECT* r) {
  InflateRect(r, -1, -1);
  int w = r->right - r->left, h = r->bottom - r->top;
  if (w > h) {
    r->left += (w - h) / 2;
    r->right = r->left + h;
  } else {
    r->top += (h - w) / 2;
    r->bottom = r->top + w;
  }
}

// Rows are counted in memory order, so callers with bottom-up images must flip y themselves. Both
// images share one stride, and no bounds are checked.
void Dlg_CopyPixel24(BYTE* destination, int dx, int dy, const BYTE* source, int sx, int sy, int stride) {
  memcpy(destination + dy * stride + dx * 3, source + sy * stride + sx * 3, 3);
}

// Maps from the result back to the source, so each result pixel gets exactly one value. Codes 1 to
// 3 are clockwise quarter turns, 4 mirrors left to right, 5 top to bottom, and 6 and 7 mirror
// across the two diagonals. With n = 50, code 1 fetches (0, 0) from (0, 49): the lower left corner
// moves to the upper left.
POINT Dlg_OrientationSource(int code, int x, int y, int n) {
  switch (code) {
    case 1: return {y, n - 1 - x};
    case 2: return {n - 1 - x, n - 1 - y};
    case 3: return {n - 1 - y, x};
    case 4: return {n - 1 - x, y};
    case 5: return {x, n - 1 - y};
    case 6: return {n - 1 - y, n - 1 - x};
    case 7: return {y, x};
    default: return {x, y};
  }
}

void Dlg_DrawOrientationThumbs(HWND dialog, HDC dc, const RECT boxes[8]) {
  RECT square[8];
  for (int k = 0; k < 8; ++k) {
    square[k] = boxes[k];
    Dlg_SquareInRect(&square[k]);
  }
  // All thumbnails use the side of the first square, so the boxes are expected to be of one size.
  int n = square[0].right - square[0].left;
  if (n <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  // Made to match dc, not memory: a new memory context holds a monochrome bitmap, and a bitmap
  // made to match that would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, n, n);
  if (!bitmap) {
    DeleteDC(memory);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  RECT all{0, 0, n, n};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  HGLOBAL image = nullptr;
  if (GetAttrInt(ATTR_COLOR_MATCH))
    GetAttribute(ATTR_MATCHED_PREVIEW_DIB, &image);
  else
    GetAttribute(ATTR_PREVIEW_DIB, &image);
  if (image)
    DrawFrameImage(dialog, memory, image, n, square[0]);
  else
    DrawNoPreview(memory, n);
  BitBlt(dc, square[0].left, square[0].top, n, n, memory, 0, 0, SRCCOPY);
  BITMAPINFOHEADER header = ThumbHeader(n);
  int stride = static_cast<int>(header.biSizeImage / n);
  BYTE* normal = static_cast<BYTE*>(malloc(header.biSizeImage));
  // If either buffer cannot be had, the normal thumbnail still stands and the seven turned ones
  // are left out.
  BYTE* turned = normal ? static_cast<BYTE*>(malloc(header.biSizeImage)) : nullptr;
  if (normal) {
    BITMAPINFO info{};
    info.bmiHeader = header;
    // GetDIBits needs a bitmap that is not selected into a device context. Clearing oldBitmap
    // afterwards records that the selection has already been undone.
    SelectObject(memory, oldBitmap);
    GetDIBits(memory, bitmap, 0, n, normal, &info, DIB_RGB_COLORS);
    oldBitmap = nullptr;
  }
  if (oldBitmap) SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  if (turned) {
    BITMAPINFO info{};
    info.bmiHeader = header;
    for (int code = 1; code < 8; ++code) {
      // The rows are bottom-up; the orientations are told top-down.
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          POINT s = Dlg_OrientationSource(code, x, y, n);
          Dlg_CopyPixel24(turned, x, n - 1 - y, normal, s.x, n - 1 - s.y, stride);
        }
      SetDIBitsToDevice(dc, square[code].left, square[code].top, n, n, 0, 0, 0, n, turned, &info, DIB_RGB_COLORS);
    }
  }
  free(turned);
  free(normal);
}

INT_PTR CALLBACK Dlg_RotateFlipProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitRotate(dialog);
      return TRUE;
    case WM_PAINT:
      PaintRotate(dialog);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnRotateClick(dialog, lParam, message == WM_LBUTTONDBLCLK);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 22000:
          // Clicks change g_chosen alone; the attribute is written here, so Cancel needs nothing
          // restored.
          SetAttrInt(ATTR_ORIENTATION, g_chosen);
          EndDialog(dialog, 1);
          break;
        case 22001: EndDialog(dialog, 2); break;
        case 22003: UI_ShowHelp(nullptr, 5110); break;
        default: break;
      }
      return TRUE;
    default:
      return CloseOrColour(dialog, message, wParam);
  }
}

// The answer is 1 whichever way the dialog was closed.
int Dlg_RotateFlip() {
  OpenModal("IDD_ROTATE_FLIP", Dlg_RotateFlipProc);
  return 1;
}
