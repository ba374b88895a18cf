// The control wrappers that are more than one message.
#include "platform/classlib/common_controls.h"

#include "platform/classlib/module_state.h"

// Each wrapper turns typed arguments into one control message, or a short series of them, sent to
// the window the object holds. Text readers go through CString buffers, and list view calls fill a
// zeroed structure whose mask or sub-item tells the control which fields count. The creators pass
// a system window class name to CWnd::Create. CImageList is the exception: it holds an image list
// handle instead of a window, and both ways of creating one first destroy the list already held.
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::SetSel(int nStart, int nEnd, BOOL bNoScroll) {
  SendMessage(EM_SETSEL, nStart, nEnd);
  // EM_SETSEL moves the selection without scrolling, so the caret has to be brought into view
  // separately.
  if (!bNoScroll) SendMessage(EM_SCROLLCARET);
}

void CEdit::GetSel(int& nStart, int& nEnd) const {
  // The message writes two 32-bit values through these pointers, so DWORD locals receive them
  // before the conversion to int.
  DWORD start = 0, end = 0;
  SendMessage(EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  nStart = (int)start;
  nEnd = (int)end;
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CListBox::GetText(int nIndex, CString& text) const {
  // Emptied first, so a bad index leaves an empty string and not the caller's old text.
  text.Empty();
  int length = (int)SendMessage(LB_GETTEXTLEN, nIndex);
  if (length == LB_ERR) return;
  LPSTR buffer = text.GetBuffer(length);
  if (!buffer) return;
  int got = (int)SendMessage(LB_GETTEXT, nIndex, (LPARAM)buffer);
  // An item that fails to read after its length was obtained ends as an empty string, since LB_ERR
  // is negative and no valid length.
  text.ReleaseBuffer(got == LB_ERR ? 0 : got);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create("COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

// The same two steps as CListBox::GetText: ask for the length, then read into a buffer of that
// size. The text is empty on failure.
void CComboBox::GetLBText(int nIndex, CString& text) const {
  text.Empty();
  int length = (int)SendMessage(CB_GETLBTEXTLEN, nIndex);
  if (length == CB_ERR) return;
  LPSTR buffer = text.GetBuffer(length);
  if (!buffer) return;
  int got = (int)SendMessage(CB_GETLBTEXT, nIndex, (LPARAM)buffer);
  text.ReleaseBuffer(got == CB_ERR ? 0 : got);
}

int CListCtrl::InsertColumn(int nCol, LPCSTR heading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_FMT;
  column.fmt = nFormat;
  column.pszText = const_cast<LPSTR>(heading);
  // A width or sub-item of -1 means "not given": its mask bit stays clear and the control ignores
  // the field.
  if (nWidth != -1) {
    column.mask |= LVCF_WIDTH;
    column.cx = nWidth;
  }
  if (nSubItem != -1) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = nSubItem;
  }
  return (int)SendMessage(LVM_INSERTCOLUMNA, nCol, (LPARAM)&column);
}

int CListCtrl::InsertItem(int nItem, LPCSTR text) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT;
  item.iItem = nItem;
  item.pszText = const_cast<LPSTR>(text);
  return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR text) {
  LVITEMA item = {};
  // LVM_SETITEMTEXTA takes the row in wParam and reads only the sub-item and text here, so no mask
  // is needed.
  item.iSubItem = nSubItem;
  item.pszText = const_cast<LPSTR>(text);
  return (BOOL)SendMessage(LVM_SETITEMTEXTA, nItem, (LPARAM)&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  CString text;
  // The message reports only how many characters it copied, so a full buffer may mean cut text.
  // Sizes run 256, 1024, 4096, 16384, 65536: a result of 255 at size 256 retries with 1024, while
  // 254 ends the loop. Text beyond the last size is returned cut.
  for (int size = 256; size <= 65536; size *= 4) {
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.cchTextMax = size;
    item.pszText = text.GetBuffer(size);
    if (!item.pszText) return CString();
    int got = (int)SendMessage(LVM_GETITEMTEXTA, nItem, (LPARAM)&item);
    text.ReleaseBuffer(got);
    if (got < size - 1) break;
  }
  return text;
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  // Zeroed, so a failed read returns 0, which looks the same as an item whose data is 0.
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  SendMessage(LVM_GETITEMA, 0, (LPARAM)&item);
  return (DWORD_PTR)item.lParam;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR data) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  item.lParam = (LPARAM)data;
  return (BOOL)SendMessage(LVM_SETITEMA, 0, (LPARAM)&item);
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEMA item = {};
  // Only the bits set in nMask change. An nItem of -1 applies the change to every item.
  item.state = nState;
  item.stateMask = nMask;
  return (BOOL)SendMessage(LVM_SETITEMSTATE, nItem, (LPARAM)&item);
}

BOOL CDateTimeCtrl::SetRange(const SYSTEMTIME* pMin, const SYSTEMTIME* pMax) {
  // A null bound leaves its flag clear, so that side has no limit and its zeroed entry is not
  // used.
  SYSTEMTIME range[2] = {};
  DWORD flags = 0;
  if (pMin) {
    range[0] = *pMin;
    flags |= GDTR_MIN;
  }
  if (pMax) {
    range[1] = *pMax;
    flags |= GDTR_MAX;
  }
  return (BOOL)SendMessage(DTM_SETRANGE, flags, (LPARAM)range);
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  DeleteImageList();
  m_hImageList = ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
  return m_hImageList != nullptr;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
  DeleteImageList();
  // The numeric ID travels as a string pointer, the form in which both the module search and the
  // loader take resource IDs.
  LPCSTR name = MAKEINTRESOURCEA(nBitmapID);
  HINSTANCE module = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_BITMAP));
  m_hImageList = ImageList_LoadImageA(module, name, cx, nGrow, crMask, IMAGE_BITMAP, 0);
  return m_hImageList != nullptr;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  BOOL ok = ImageList_Destroy(m_hImageList);
  // Cleared even if the destroy fails, so a second call, or the destructor after an explicit
  // delete, returns FALSE without touching the old handle.
  m_hImageList = nullptr;
  return ok;
}
