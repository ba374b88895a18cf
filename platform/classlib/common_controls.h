// Wrappers of the edit, list and combo boxes, scroll bar and the common
// controls the suite's dialogs use: thin calls of the controls' messages.
#pragma once

#include "platform/classlib/controls.h"

// Typed methods here pack their arguments into the control's message and cast the reply back, so
// state such as text, selection and position lives in the control and not in the C++ object. The
// window must therefore exist before the calls have an effect, and failures come back as the
// control's own codes, often -1. Longer operations are defined out of line. CImageList stands
// apart: it owns a system image list and frees it in its destructor.
class CLASSLIB_API CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)

 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, nChars); }
  void SetSel(int nStart, int nEnd, BOOL bNoScroll = FALSE);
  void GetSel(int& nStart, int& nEnd) const;
  void ReplaceSel(LPCSTR text, BOOL bCanUndo = FALSE) { SendMessage(EM_REPLACESEL, bCanUndo, (LPARAM)text); }
  void SetReadOnly(BOOL bReadOnly = TRUE) { SendMessage(EM_SETREADONLY, bReadOnly); }
};

// Indexes are zero-based, and LB_ERR (-1) reports a bad index or no selection.
class CLASSLIB_API CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)

 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // In a list with the LBS_SORT style the item lands at its sorted place, so use the returned
  // index for SetItemData instead of assuming the end.
  int AddString(LPCSTR text) { return (int)SendMessage(LB_ADDSTRING, 0, (LPARAM)text); }
  // Does not sort, even with LBS_SORT. An index of -1 appends.
  int InsertString(int nIndex, LPCSTR text) { return (int)SendMessage(LB_INSERTSTRING, nIndex, (LPARAM)text); }
  // Returns the number of items left. Items after the deleted one move down by one index.
  int DeleteString(UINT nIndex) { return (int)SendMessage(LB_DELETESTRING, nIndex); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return (int)SendMessage(LB_GETCOUNT); }
  int GetCurSel() const { return (int)SendMessage(LB_GETCURSEL); }
  // Passing -1 clears the selection, and LB_ERR is then returned although nothing failed.
  int SetCurSel(int nSelect) { return (int)SendMessage(LB_SETCURSEL, nSelect); }
  // Stored data of -1 cannot be told from LB_ERR.
  DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(LB_GETITEMDATA, nIndex); }
  int SetItemData(int nIndex, DWORD_PTR data) { return (int)SendMessage(LB_SETITEMDATA, nIndex, (LPARAM)data); }
  // The caller's buffer must hold the whole item and its terminating NUL; the message takes no
  // size. The CString overload sizes its own buffer.
  int GetText(int nIndex, LPSTR buffer) const { return (int)SendMessage(LB_GETTEXT, nIndex, (LPARAM)buffer); }
  void GetText(int nIndex, CString& text) const;
  // Matches a prefix without regard to case, starting after nStartAfter and wrapping round to the
  // top. Passing -1 searches from the first item.
  int FindString(int nStartAfter, LPCSTR text) const { return (int)SendMessage(LB_FINDSTRING, nStartAfter, (LPARAM)text); }
  int FindStringExact(int nStartAfter, LPCSTR text) const {
    return (int)SendMessage(LB_FINDSTRINGEXACT, nStartAfter, (LPARAM)text);
  }
};

// The list part follows the same conventions as CListBox, with CB_ERR (-1) as the failure value.
class CLASSLIB_API CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)

 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int AddString(LPCSTR text) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)text); }
  int InsertString(int nIndex, LPCSTR text) { return (int)SendMessage(CB_INSERTSTRING, nIndex, (LPARAM)text); }
  int DeleteString(UINT nIndex) { return (int)SendMessage(CB_DELETESTRING, nIndex); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
  int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
  // Selecting by message does not send CBN_SELCHANGE to the parent, so callers that rely on that
  // handler must run its work themselves. Passing -1 clears the selection.
  int SetCurSel(int nSelect) { return (int)SendMessage(CB_SETCURSEL, nSelect); }
  DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, nIndex); }
  int SetItemData(int nIndex, DWORD_PTR data) { return (int)SendMessage(CB_SETITEMDATA, nIndex, (LPARAM)data); }
  // As with the list box, the buffer must have room for the item and its NUL.
  int GetLBText(int nIndex, LPSTR buffer) const { return (int)SendMessage(CB_GETLBTEXT, nIndex, (LPARAM)buffer); }
  void GetLBText(int nIndex, CString& text) const;
  int FindString(int nStartAfter, LPCSTR text) const { return (int)SendMessage(CB_FINDSTRING, nStartAfter, (LPARAM)text); }
  // Matches the whole string, still ignoring case, where FindString accepts a prefix.
  int FindStringExact(int nStartAfter, LPCSTR text) const {
    return (int)SendMessage(CB_FINDSTRINGEXACT, nStartAfter, (LPARAM)text);
  }
  BOOL LimitText(int nMaxChars) { return (BOOL)SendMessage(CB_LIMITTEXT, nMaxChars); }
  void ShowDropDown(BOOL bShow = TRUE) { SendMessage(CB_SHOWDROPDOWN, bShow); }
  BOOL GetDroppedState() const { return (BOOL)SendMessage(CB_GETDROPPEDSTATE); }
};

// SB_CTL makes these calls address the scroll bar control itself, not the standard bars at a
// window's edge.
class CLASSLIB_API CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)

 public:
  int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
  // Returns the previous position. The system keeps the position within the current range, so set
  // the range first.
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
  void SetScrollRange(int nMin, int nMax, BOOL bRedraw = TRUE) { ::SetScrollRange(m_hWnd, SB_CTL, nMin, nMax, bRedraw); }
};

class CLASSLIB_API CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)

 public:
  int GetPos() const { return (int)SendMessage(TBM_GETPOS); }
  // The TRUE redraws the slider at the new position.
  void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
  // Both ends share one LPARAM, 16 bits each, so values outside that width are cut.
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) { SendMessage(TBM_SETRANGE, bRedraw, MAKELPARAM(nMin, nMax)); }
  int GetRangeMin() const { return (int)SendMessage(TBM_GETRANGEMIN); }
  int GetRangeMax() const { return (int)SendMessage(TBM_GETRANGEMAX); }
  // Takes effect only on a slider created with TBS_AUTOTICKS.
  void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, nFreq); }
  int SetPageSize(int nSize) { return (int)SendMessage(TBM_SETPAGESIZE, 0, nSize); }
};

class CLASSLIB_API CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)

 public:
  // The position is the low word and the high word carries an error flag. The cast through short
  // restores the sign: 0xFFFB becomes -5, not 65531.
  int GetPos() const { return (int)(short)LOWORD(SendMessage(UDM_GETPOS)); }
  int SetPos(int nPos) { return (int)SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0)); }
  // The message wants the upper limit in the low word, hence the swapped order: SetRange(0, 100)
  // packs 100 low and 0 high. An upper limit below the lower one reverses the arrows' direction.
  void SetRange(int nLower, int nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
  CWnd* SetBuddy(CWnd* pWndBuddy) {
    // Returns the previous buddy, not the new one.
    return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, (WPARAM)pWndBuddy->GetSafeHwnd())));
  }
  CWnd* GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }
};

class CLASSLIB_API CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)

 public:
  // Packs both limits into 16-bit halves; SetRange32 passes each in its own parameter for larger
  // values.
  void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
  void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, nLower, nUpper); }
  int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
  int SetPos(int nPos) { return (int)SendMessage(PBM_SETPOS, nPos); }
  int SetStep(int nStep) { return (int)SendMessage(PBM_SETSTEP, nStep); }
  // Advances by the amount given to SetStep, 10 if none was set, and returns the previous
  // position.
  int StepIt() { return (int)SendMessage(PBM_STEPIT); }
};

// Rows and columns are zero-based, and sub-item 0 is the item's own label.
class CLASSLIB_API CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)

 public:
  int InsertColumn(int nCol, LPCSTR heading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  // Creates the row with its label only. Other columns are filled afterwards with SetItemText,
  // using the index returned here, since a sorted list may place the row elsewhere.
  int InsertItem(int nItem, LPCSTR text);
  int InsertItem(const LVITEMA* pItem) { return (int)SendMessage(LVM_INSERTITEMA, 0, (LPARAM)pItem); }
  BOOL SetItemText(int nItem, int nSubItem, LPCSTR text);
  CString GetItemText(int nItem, int nSubItem) const;
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR data);
  BOOL DeleteItem(int nItem) { return (BOOL)SendMessage(LVM_DELETEITEM, nItem); }
  BOOL DeleteAllItems() { return (BOOL)SendMessage(LVM_DELETEALLITEMS); }
  int GetItemCount() const { return (int)SendMessage(LVM_GETITEMCOUNT); }
  UINT GetSelectedCount() const { return (UINT)SendMessage(LVM_GETSELECTEDCOUNT); }
  // Searches after nItem, so -1 starts at the first row. To walk the selection, pass LVNI_SELECTED
  // and feed each result back in until -1 returns.
  int GetNextItem(int nItem, int nFlags) const { return (int)SendMessage(LVM_GETNEXTITEM, nItem, MAKELPARAM(nFlags, 0)); }
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  // A zero wParam means no mask: the whole extended style is replaced, so include the bits to
  // keep. Returns the previous style.
  DWORD SetExtendedStyle(DWORD dwNewStyle) { return (DWORD)SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, dwNewStyle); }
  BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return (BOOL)SendMessage(LVM_ENSUREVISIBLE, nItem, bPartialOK); }
};

class CLASSLIB_API CDateTimeCtrl : public CWnd {
  DECLARE_DYNAMIC(CDateTimeCtrl)

 public:
  // Returns GDT_VALID when pTime was filled, or GDT_NONE when the control's check box is clear.
  // Check it before using the time.
  DWORD GetTime(LPSYSTEMTIME pTime) const { return (DWORD)SendMessage(DTM_GETSYSTEMTIME, 0, (LPARAM)pTime); }
  // A null time clears the check box, which works only in a control with the DTS_SHOWNONE style.
  BOOL SetTime(const SYSTEMTIME* pTime) {
    return (BOOL)SendMessage(DTM_SETSYSTEMTIME, pTime ? GDT_VALID : GDT_NONE, (LPARAM)pTime);
  }
  BOOL SetRange(const SYSTEMTIME* pMin, const SYSTEMTIME* pMax);
  // A null format restores the control's default display.
  BOOL SetFormat(LPCSTR format) { return (BOOL)SendMessage(DTM_SETFORMATA, 0, (LPARAM)format); }
};

class CLASSLIB_API CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)

 public:
  int GetItemCount() const { return (int)SendMessage(TCM_GETITEMCOUNT); }
  int GetRowCount() const { return (int)SendMessage(TCM_GETROWCOUNT); }
  // Returns -1 when no tab is selected.
  int GetCurSel() const { return (int)SendMessage(TCM_GETCURSEL); }
};

// Sole owner of its handle. Copying is deleted because two objects with one handle would both
// destroy it.
class CLASSLIB_API CImageList {
 public:
  CImageList() = default;
  ~CImageList() { DeleteImageList(); }
  HIMAGELIST m_hImageList = nullptr;
  // Lends the handle for API calls; ownership stays here, so the result must not outlive this
  // object.
  operator HIMAGELIST() const { return m_hImageList; }
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask);  // bitmap from the resource search
  BOOL DeleteImageList();
  // The pixels are copied into the list, so the caller still owns the bitmaps. Returns the index
  // of the first new image, or -1 on failure.
  int Add(HBITMAP hbmImage, HBITMAP hbmMask) { return ImageList_Add(m_hImageList, hbmImage, hbmMask); }
  int Add(HBITMAP hbmImage, COLORREF crMask) { return ImageList_AddMasked(m_hImageList, hbmImage, crMask); }
  int Add(HICON hIcon) { return ImageList_AddIcon(m_hImageList, hIcon); }
  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    return ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle);
  }

 private:
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
};
