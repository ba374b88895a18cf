// Geometry helpers and thin wrappers of GDI device contexts and objects.
// Wrappers made by FromHandle for a handle the caller owns are temporary:
// they live until the current message has been handled.
#pragma once

#include <utility>

#include "platform/classlib/object.h"

// Adds no fields to SIZE, so its address can be passed where the Windows API expects a SIZE
// pointer.
class CSize : public SIZE {
 public:
  CSize() { cx = cy = 0; }
  CSize(int x, int y) { cx = x; cy = y; }
  CSize(SIZE s) { cx = s.cx; cy = s.cy; }
  bool operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
  bool operator!=(SIZE s) const { return !(*this == s); }
};

class CPoint : public POINT {
 public:
  CPoint() { x = y = 0; }
  CPoint(int px, int py) { x = px; y = py; }
  CPoint(POINT p) { x = p.x; y = p.y; }
  void Offset(int dx, int dy) { x += dx; y += dy; }
  bool operator==(POINT p) const { return x == p.x && y == p.y; }
  bool operator!=(POINT p) const { return !(*this == p); }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  // The difference of two points is a size, while a point minus a size is again a point: (10, 8) -
  // (4, 3) gives the size (6, 5).
  CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
};

// A RECT with helpers and no extra fields. The right and bottom edges lie just outside the area,
// which is why the width is right - left without adding one. Nothing here keeps the edges in
// order; call NormalizeRect when they may be swapped.
class CRect : public RECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& r) { CopyRect(r); }
  // Takes an origin and an extent, not two corners: point (10, 20) with size (30, 40) gives right
  // = 40 and bottom = 60.
  CRect(POINT p, SIZE s) { left = p.x; top = p.y; right = p.x + s.cx; bottom = p.y + s.cy; }
  // Negative when the edges are swapped: left 10 and right 4 give -6.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the half, so edges 0 and 5 have their centre at 2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  // True when the width or height is zero or negative, wherever the rectangle lies. IsRectNull
  // wants all four edges to be zero: (5, 5, 5, 9) is empty but not null.
  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // Points on the left and top edges count as inside, those on the right and bottom edges don't. A
  // rectangle with swapped edges contains no point, so normalize it first.
  BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
  void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
  // Moves every side outwards, so the width grows by twice dx: (10, 10, 20, 20) inflated by 3 and
  // 3 becomes (7, 7, 23, 23), 16 wide instead of 10.
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  // Returns FALSE and sets this rectangle to all zeros when the two don't overlap.
  BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
  // Gives the smallest rectangle that holds both; an empty source is ignored and doesn't stretch
  // the result towards its position.
  BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }
  // Lets a CRect be passed straight to API calls that write their result into a RECT.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  bool operator==(const RECT& r) const { return ::EqualRect(this, &r); }
  bool operator!=(const RECT& r) const { return !(*this == r); }
};

// Owner of one GDI handle. Whatever comes in through Attach is deleted by the destructor, by
// DeleteObject or by the next successful Attach, unless Detach gives it away first. Wrappers from
// FromHandle are the exception: their handle is cleared before they are destroyed. An object must
// not be deleted while it is still selected into a device context.
class CLASSLIB_API CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)

 public:
  CGdiObject() = default;
  ~CGdiObject() override;  // deletes the object it owns

  // Assigning this directly bypasses the deletion of the old object that Attach does.
  HGDIOBJ m_hObject = nullptr;
  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const;  // NULL through a NULL pointer too
  BOOL Attach(HGDIOBJ hObject);
  // The caller becomes responsible for deleting the returned handle.
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectA(m_hObject, nCount, lpObject); }
  BOOL CreateStockObject(int nIndex);

  static CGdiObject* FromHandle(HGDIOBJ hObject);  // temporary wrapper
};

class CLASSLIB_API CPen : public CGdiObject {
 public:
  CPen() = default;
  // A constructor can't return the result of CreatePen; after a failure m_hObject is null.
  CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
  // The new pen is made before Attach deletes the old one, so a failed call returns FALSE and
  // keeps the old pen. The other one-line create functions built on Attach work the same way.
  BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  // The base function creates a plain CGdiObject and the result is only cast. Keep the derived
  // classes free of fields of their own, because such a wrapper would have no room for them.
  static CPen* FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(h)); }
};

class CLASSLIB_API CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
  BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
  // The system owns this brush. Holding it like an owned one works because DeleteObject has no
  // effect on system colour brushes.
  BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
  BOOL CreatePatternBrush(class CBitmap* pBitmap);
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  static CBrush* FromHandle(HBRUSH h) { return static_cast<CBrush*>(CGdiObject::FromHandle(h)); }
};

class CLASSLIB_API CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTA* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }
  BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName, class CDC* pDC = nullptr);
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  int GetLogFont(LOGFONTA* pLogFont) { return GetObject(sizeof(LOGFONTA), pLogFont); }
  static CFont* FromHandle(HFONT h) { return static_cast<CFont*>(CGdiObject::FromHandle(h)); }
};

class CLASSLIB_API CBitmap : public CGdiObject {
 public:
  BOOL LoadBitmap(UINT nIDResource);  // from the resource search order
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  // Pass a screen or window context for a colour bitmap. A new memory context has a monochrome
  // bitmap selected, and a bitmap made compatible with it is monochrome too.
  BOOL CreateCompatibleBitmap(class CDC* pDC, int nWidth, int nHeight);
  BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
  }
  int GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  static CBitmap* FromHandle(HBITMAP h) { return static_cast<CBitmap*>(CGdiObject::FromHandle(h)); }
};

class CLASSLIB_API CPalette : public CGdiObject {
 public:
  BOOL CreatePalette(LPLOGPALETTE lpLogPalette) { return Attach(::CreatePalette(lpLogPalette)); }
  operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
  static CPalette* FromHandle(HPALETTE h) { return static_cast<CPalette*>(CGdiObject::FromHandle(h)); }
};

// Holds a device context and by default ends it with DeleteDC, which is right for those from
// CreateCompatibleDC. Contexts obtained from a window need a different release call, so the
// classes for them detach the handle in their own destructors before ~CDC runs.
class CLASSLIB_API CDC : public CObject {
  DECLARE_DYNAMIC(CDC)

 public:
  CDC() = default;
  ~CDC() override;  // deletes a DC it created

  HDC m_hDC = nullptr;
  // Attach, Detach and FromHandle keep this equal to m_hDC; the drawing and query members of this
  // class go through m_hDC.
  HDC m_hAttribDC = nullptr;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const;  // NULL through a NULL pointer too
  static CDC* FromHandle(HDC hDC);  // temporary wrapper
  BOOL Attach(HDC hDC);
  HDC Detach();
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();

  int SaveDC() { return ::SaveDC(m_hDC); }
  // Takes the number returned by SaveDC, or -1 for the latest saved state. Restoring an older
  // state also drops those saved after it.
  BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
  CGdiObject* SelectObject(CGdiObject* pObject);
  // The cast picks the CGdiObject overload; without it the call would resolve to this same
  // function and recurse without end. The former pen comes back as a temporary wrapper, to be
  // selected again before the new pen is destroyed.
  CPen* SelectObject(CPen* pPen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pPen))); }
  CBrush* SelectObject(CBrush* pBrush) { return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(pBrush))); }
  CFont* SelectObject(CFont* pFont) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(pFont))); }
  CBitmap* SelectObject(CBitmap* pBitmap) {
    return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(pBitmap)));
  }
  CGdiObject* SelectStockObject(int nIndex);
  CPalette* SelectPalette(CPalette* pPalette, BOOL bForceBackground);
  UINT RealizePalette() { return ::RealizePalette(m_hDC); }

  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  CPoint MoveTo(int x, int y);
  // Draws up to but not including the end point, then makes it the current position.
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
  BOOL Ellipse(LPCRECT r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
  BOOL Polygon(const POINT* pts, int n) { return ::Polygon(m_hDC, pts, n); }
  BOOL Polyline(const POINT* pts, int n) { return ::Polyline(m_hDC, pts, n); }
  // pBrush is read without a null test, so a brush is required here, unlike in SelectObject.
  void FillRect(LPCRECT r, CBrush* pBrush) { ::FillRect(m_hDC, r, static_cast<HBRUSH>(pBrush->m_hObject)); }
  void FillSolidRect(LPCRECT r, COLORREF c);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
  void FrameRect(LPCRECT r, CBrush* pBrush) { ::FrameRect(m_hDC, r, static_cast<HBRUSH>(pBrush->m_hObject)); }
  void Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight);
  BOOL DrawEdge(LPRECT r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
  // Drawn with XOR, so a second call with the same rectangle removes the focus frame again.
  BOOL DrawFocusRect(LPCRECT r) { return ::DrawFocusRect(m_hDC, r); }
  BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
  int DrawText(LPCSTR text, int count, LPRECT r, UINT format) { return ::DrawTextA(m_hDC, text, count, r, format); }
  BOOL TextOut(int x, int y, LPCSTR text, int count) { return ::TextOutA(m_hDC, x, y, text, count); }
  CSize GetTextExtent(LPCSTR text, int count) const;
  BOOL GetTextMetrics(LPTEXTMETRICA tm) const { return ::GetTextMetricsA(m_hDC, tm); }
  UINT SetTextAlign(UINT flags) { return ::SetTextAlign(m_hDC, flags); }
  // src may be null for raster operations that use no source, such as BLACKNESS.
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, DWORD rop) {
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, rop);
  }
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int xs, int ys, int ws, int hs, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, xs, ys, ws, hs, rop);
  }
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
  // Can only shrink the clipping area; bracket it with SaveDC and RestoreDC to get the old area
  // back.
  int IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
  int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
};

// For use while handling WM_PAINT: construction calls BeginPaint, which also validates the update
// region, and destruction calls EndPaint. m_ps must stay unchanged in between because EndPaint
// needs it.
class CLASSLIB_API CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps = {};

 protected:
  HWND m_hWnd;
};

// Context of the client area, or of the whole screen when pWnd is null. m_hWnd keeps the window
// handle because ReleaseDC needs the one that was passed to GetDC.
class CLASSLIB_API CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

// Covers the whole window including its frame and caption, with the origin at the window's top
// left corner instead of the client area's.
class CLASSLIB_API CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};
