// The hover button's pictures, caption and the focus that follows the
// pointer.
#include "utility/ui/hover_button.h"

#include "utility/res/resource.h"
#include "utility/ui/dib_resource.h"

namespace {

// Loads a picture for each button state and creates a caption font, then paints from them each
// time Windows asks for the item to be drawn. LoadBitmaps comes first, once the control has its
// window, because DrawItem shows nothing without the normal picture and the resize needs a handle.
// Pointer movement only takes the focus; the focus then selects the picture and fills or empties
// the companion's text. The button owns its GDI objects and releases them through Free, on a
// reload as well as on destruction.
constexpr int kCaptionWeight = 700;
constexpr COLORREF kDisabledText = RGB(160, 160, 160);
constexpr COLORREF kDisabledShadow = RGB(255, 255, 255);
constexpr DWORD kOwnerDrawBits = 0xB;
constexpr int kPressedShift = 4;  // the caption moves 2 pixels right and down

}  // namespace

BEGIN_MESSAGE_MAP(CHoverButton, CButton)
  ON_WM_MOUSEMOVE()
  ON_WM_SETCURSOR()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CHoverButton::~CHoverButton() { Free(); }

// Each handle is nulled after its deletion, so LoadBitmaps and the destructor can both call this
// without deleting an object twice.
void CHoverButton::Free() {
  for (HBITMAP* bitmap : {&m_normal, &m_pressed, &m_focus, &m_disabled}) {
    if (*bitmap) DeleteObject(*bitmap);
    *bitmap = nullptr;
  }
  if (m_palette) DeleteObject(m_palette);
  if (m_font) DeleteObject(m_font);
  m_palette = nullptr;
  m_font = nullptr;
}

BOOL CHoverButton::LoadBitmaps(UINT normal, UINT pressed, UINT focus, UINT disabled) {
  Free();
  HDC screen = ::GetDC(nullptr);
  bool paletteDevice = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
  ::ReleaseDC(nullptr, screen);

  utility::DibResource picture;
  if (!utility::LoadDibResource(normal, nullptr, paletteDevice, picture)) return FALSE;
  m_normal = picture.bitmap;
  m_palette = picture.palette;

  BOOL all = TRUE;
  struct Optional {
    UINT id;
    HBITMAP* slot;
  } optional[] = {{pressed, &m_pressed}, {focus, &m_focus}, {disabled, &m_disabled}};
  for (const Optional& o : optional) {
    if (!o.id) continue;
    utility::DibResource other;
    if (utility::LoadDibResource(o.id, nullptr, paletteDevice, other)) {
      *o.slot = other.bitmap;
      if (other.palette) DeleteObject(other.palette);  // the normal picture's palette serves
    } else {
      all = FALSE;
    }
  }

  HDC dc = ::GetDC(m_hWnd);
  // A negative height asks for character height instead of cell height: 10 points at 96 dots per
  // inch give -13. The font size is read only here, so a later change of m_nFontSize shows after
  // another LoadBitmaps.
  int height = -MulDiv(m_nFontSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ::ReleaseDC(m_hWnd, dc);
  m_font = CreateFontA(height, 0, 0, 0, kCaptionWeight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");

  if (m_hWnd && (GetStyle() & kOwnerDrawBits)) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, picture.width, picture.height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
  }
  return all;
}

void CHoverButton::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!item || !m_normal) return;  // without pictures the button draws nothing of its own
  HBITMAP picture = m_normal;
  // A pressed button normally has the focus too, so the pressed state is tested first. A state
  // without a picture falls through to the next test and in the end to the normal picture.
  if ((item->itemState & ODS_SELECTED) && m_pressed) {
    picture = m_pressed;
  } else if ((item->itemState & ODS_FOCUS) && m_focus) {
    picture = m_focus;
  } else if ((item->itemState & ODS_DISABLED) && m_disabled) {
    picture = m_disabled;
  }

  HDC dc = item->hDC;
  HDC memory = CreateCompatibleDC(dc);
  HPALETTE oldMemoryPalette = nullptr, oldPalette = nullptr;
  if (m_palette) {
    oldMemoryPalette = SelectPalette(memory, m_palette, FALSE);
    RealizePalette(memory);
    oldPalette = SelectPalette(dc, m_palette, TRUE);
    RealizePalette(dc);
  }
  HGDIOBJ oldBitmap = SelectObject(memory, picture);
  const RECT& r = item->rcItem;
  BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);

  if (m_font) {
    char caption[256] = "";
    ::GetWindowTextA(m_hWnd, caption, sizeof caption);
    RECT text = r;
    if (item->itemState & ODS_SELECTED) {
      // Centring halves the shift of an edge: text between 0 and 80 centres on 40, between 4 and
      // 80 on 42.
      text.left += kPressedShift;
      text.top += kPressedShift;
    }
    HGDIOBJ oldFont = SelectObject(dc, m_font);
    COLORREF oldColor = GetTextColor(dc);
    UINT oldAlign = GetTextAlign(dc);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    const UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (item->itemState & ODS_DISABLED) {
      // The white copy, one pixel right and down, is drawn first so that the grey text lies over
      // it and looks engraved.
      RECT shadow = text;
      OffsetRect(&shadow, 1, 1);
      SetTextColor(dc, kDisabledShadow);
      DrawTextA(dc, caption, -1, &shadow, format);
      SetTextColor(dc, kDisabledText);
    } else {
      SetTextColor(dc, m_textColor);
    }
    DrawTextA(dc, caption, -1, &text, format);
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColor);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
  }

  // The picture and palette outlive the memory context, so both are taken out of it before it is
  // deleted.
  SelectObject(memory, oldBitmap);
  if (oldMemoryPalette) SelectPalette(memory, oldMemoryPalette, FALSE);
  if (oldPalette) SelectPalette(dc, oldPalette, TRUE);
  DeleteDC(memory);
}

void CHoverButton::OnMouseMove(UINT, CPoint) {
  // Windows tells the old focus window of its loss before the new one of its gain, so the help
  // text cleared by one button is then replaced by that of the next.
  SetFocus();
  Default();
}

BOOL CHoverButton::OnSetCursor(CWnd*, UINT, UINT) {
  HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEA(IDC_HAND_POINTER), reinterpret_cast<LPCSTR>(RT_GROUP_CURSOR));
  if (HCURSOR hand = LoadCursorA(module, MAKEINTRESOURCEA(IDC_HAND_POINTER))) ::SetCursor(hand);
  // TRUE ends the processing of the message; otherwise the default handling would put the class
  // cursor back.
  return TRUE;
}

void CHoverButton::ShowHelp(const char* text) {
  if (m_pCompanion && ::IsWindow(m_pCompanion->m_hWnd)) m_pCompanion->SetWindowText(text);
}

void CHoverButton::OnSetFocus(CWnd*) {
  Default();
  ShowHelp(m_strHelpText);
}

void CHoverButton::OnKillFocus(CWnd*) {
  Default();
  ShowHelp("");
}
