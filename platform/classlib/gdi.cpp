// Device contexts and GDI objects: ownership, temporary wrappers, the few
// drawing helpers that are more than one call.
#include "platform/classlib/gdi.h"

#include "platform/classlib/module_state.h"
#include "platform/classlib/thread_state.h"
#include "platform/classlib/wnd.h"

namespace {
template <class T>
bool IsNull(const T* p) {
  const volatile void* v = p;
  return v == nullptr;
}

// FromHandle hands this to AfxAddTemp as the release function. The wrapper doesn't own its handle,
// so m_hObject is cleared first; otherwise the destructor would delete an object that its real
// owner still uses.
void ReleaseTempGdi(CObject* object) {
  auto* gdi = static_cast<CGdiObject*>(object);
  gdi->m_hObject = nullptr;
  delete gdi;
}

// Both handles are cleared before the delete for the same reason as in ReleaseTempGdi: ~CDC calls
// DeleteDC on whatever m_hDC still holds.
void ReleaseTempDC(CObject* object) {
  auto* dc = static_cast<CDC*>(object);
  dc->m_hDC = dc->m_hAttribDC = nullptr;
  delete dc;
}
}  // namespace

IMPLEMENT_DYNAMIC(CGdiObject, CObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

HGDIOBJ CGdiObject::GetSafeHandle() const { return IsNull(this) ? nullptr : m_hObject; }

// Takes ownership of hObject and deletes the object held before. A null handle, such as the result
// of a failed create call, returns FALSE and leaves the old object in place.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (!hObject) return FALSE;
  DeleteObject();
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach empties the wrapper before the system call, so m_hObject is null afterwards even when
  // the deletion fails.
  BOOL ok = ::DeleteObject(Detach());
  return ok;
}

BOOL CGdiObject::CreateStockObject(int nIndex) {
  HGDIOBJ h = ::GetStockObject(nIndex);
  if (!h) return FALSE;
  DeleteObject();
  m_hObject = h;  // deleting a stock object does nothing
  return TRUE;
}

// Looks for a temporary wrapper of this handle first, so repeated calls can return the same
// object. The new wrapper gets the handle by direct assignment because it must not own it.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) {
  if (!hObject) return nullptr;
  if (CObject* temp = AfxFindTemp(kTempGdi, hObject)) return static_cast<CGdiObject*>(temp);
  auto* gdi = new CGdiObject;
  gdi->m_hObject = hObject;
  AfxAddTemp(kTempGdi, hObject, gdi, &ReleaseTempGdi);
  return gdi;
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  return pBitmap && Attach(::CreatePatternBrush(static_cast<HBITMAP>(pBitmap->m_hObject)));
}

// nPointSize is in tenths of a point, and 720 is 72 points per inch times ten. A size of 90 at 96
// pixels per inch gives 90 * 96 / 720 = 12, stored as -12; the minus sign asks for character
// height instead of cell height.
BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC) {
  HDC dc = pDC ? pDC->m_hDC : ::GetDC(nullptr);
  LOGFONTA lf = {};
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, lpszFaceName ? lpszFaceName : "", LF_FACESIZE);
  // Tenths of a point to logical units of the context.
  lf.lfHeight = -MulDiv(nPointSize, ::GetDeviceCaps(dc, LOGPIXELSY), 720);
  if (!pDC) ::ReleaseDC(nullptr, dc);
  return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  HINSTANCE module = AfxFindResourceHandle(lpszResourceName, reinterpret_cast<LPCSTR>(RT_BITMAP));
  return Attach(::LoadBitmapA(module, lpszResourceName));
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEA(nIDResource)); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return pDC && Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

IMPLEMENT_DYNAMIC(CDC, CObject)

CDC::~CDC() { DeleteDC(); }

HDC CDC::GetSafeHdc() const { return IsNull(this) ? nullptr : m_hDC; }

CDC* CDC::FromHandle(HDC hDC) {
  if (!hDC) return nullptr;
  if (CObject* temp = AfxFindTemp(kTempDC, hDC)) return static_cast<CDC*>(temp);
  auto* dc = new CDC;
  dc->m_hDC = dc->m_hAttribDC = hDC;
  AfxAddTemp(kTempDC, hDC, dc, &ReleaseTempDC);
  return dc;
}

// Unlike CGdiObject::Attach this refuses when a context is already held, so call Detach or
// DeleteDC first.
BOOL CDC::Attach(HDC hDC) {
  if (!hDC || m_hDC) return FALSE;
  m_hDC = m_hAttribDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

// Returns a temporary wrapper of the object that was selected before, or null on failure. To keep
// that object beyond the current message, store its handle and not the wrapper.
CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
  if (!pObject || !pObject->m_hObject) return nullptr;
  return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject->m_hObject));
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground) {
  if (!pPalette) return nullptr;
  return CPalette::FromHandle(::SelectPalette(m_hDC, static_cast<HPALETTE>(pPalette->m_hObject), bForceBackground));
}

CPoint CDC::MoveTo(int x, int y) {
  POINT old = {};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old);
}

// Draws no text: with ETO_OPAQUE and a count of zero ExtTextOutA just fills the rectangle with the
// background colour. That needs no brush, but the colour has to be put back afterwards.
void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
  COLORREF old = ::SetBkColor(m_hDC, c);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c) {
  RECT r = {x, y, x + cx, y + cy};
  FillSolidRect(&r, c);
}

// Draws four one-pixel strips, the bottomRight ones last and at full length. For (0, 0, 10, 5) the
// top strip covers x 0 to 8 and the left one y 0 to 3, while the right strip at x = 9 and the
// bottom strip at y = 4 take the top-right and bottom-left corners.
void CDC::Draw3dRect(LPCRECT r, COLORREF topLeft, COLORREF bottomRight) {
  int x = r->left, y = r->top, cx = r->right - r->left, cy = r->bottom - r->top;
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
  FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const {
  SIZE s = {};
  ::GetTextExtentPoint32A(m_hDC, text, count, &s);
  return CSize(s);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC() {
  // Detaching leaves nothing for ~CDC, which would otherwise call DeleteDC on a context that has
  // to be ended with EndPaint.
  Detach();
  ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

// Detach supplies the handle and empties the wrapper in one step, so the context goes back through
// ReleaseDC and the base destructor finds nothing to delete.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
