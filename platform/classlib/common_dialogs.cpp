// File, font and colour dialogs over the system's common dialogs.
#include "platform/classlib/common_dialogs.h"

namespace {
// Falls back to the main window when the parent is null or has no window yet. With neither, the
// result is null and the dialog opens without an owner.
HWND OwnerOf(CWnd* parent) {
  if (parent && parent->GetSafeHwnd()) return parent->GetSafeHwnd();
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}
}  // namespace

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
  m_pParentWnd = pParentWnd;
  ZeroMemory(&m_ofn, sizeof m_ofn);
  m_ofn.lStructSize = sizeof m_ofn;
  // The structure points into this object's own buffers, so the chosen path arrives in
  // m_szFileName and the object must stay in place while m_ofn is used.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = MAX_PATH;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = MAX_PATH;
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
  if (lpszDefExt) {
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  // Copies at most MAX_PATH - 1 characters and terminates them; a longer name is cut.
  if (lpszFileName) lstrcpynA(m_szFileName, lpszFileName, MAX_PATH);
  if (lpszFilter) {
    // "a|b||" -> "a\0b\0\0"
    m_strFilter = lpszFilter;
    int length = m_strFilter.GetLength();
    LPSTR p = m_strFilter.GetBuffer(length + 1);
    if (p) {
      for (int i = 0; i < length; ++i) {
        if (p[i] == '|') p[i] = 0;
      }
      p[length] = 0;
      // The length is passed explicitly because measuring the string would stop at the first NUL,
      // after "a" in the example.
      m_strFilter.ReleaseBuffer(length);
      // Taken after the edit, since GetBuffer may move the text.
      m_ofn.lpstrFilter = m_strFilter;
    }
  }
}

INT_PTR CFileDialog::DoModal() {
  // Resolved at display time, so a parent window created after this object still counts.
  m_ofn.hwndOwner = OwnerOf(m_pParentWnd);
  BOOL ok = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  // A dialog that fails to open also gives IDCANCEL.
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const {
  CString path = m_szFileName;
  int slash = path.ReverseFind('\\');
  return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  // Searches the name alone, so a dot in a folder does not count: "C:\a.b\readme" has no
  // extension, "C:\a.b\x.tar.gz" gives "gz".
  int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

IMPLEMENT_DYNAMIC(CFontDialog, CDialog)

CFontDialog::CFontDialog(const LOGFONTA* lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd) {
  m_pParentWnd = pParentWnd;
  ZeroMemory(&m_cf, sizeof m_cf);
  ZeroMemory(&m_lf, sizeof m_lf);
  m_cf.lStructSize = sizeof m_cf;
  // The dialog reads its starting font from m_lf and writes the choice back there.
  m_cf.lpLogFont = &m_lf;
  m_cf.Flags = dwFlags;
  if (lplfInitial) {
    m_lf = *lplfInitial;
    // Without this flag the dialog ignores the initial font.
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
  if (pdcPrinter) {
    m_cf.hDC = pdcPrinter->m_hDC;
    m_cf.Flags |= CF_PRINTERFONTS;
  }
}

INT_PTR CFontDialog::DoModal() {
  m_cf.hwndOwner = OwnerOf(m_pParentWnd);
  return ChooseFontA(&m_cf) ? IDOK : IDCANCEL;
}

IMPLEMENT_DYNAMIC(CColorDialog, CDialog)

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) {
  m_pParentWnd = pParentWnd;
  // White is the starting colour of the custom slots. They belong to this object, so colours the
  // user defines last only as long as it does.
  for (auto& c : m_custom) c = RGB(255, 255, 255);
  ZeroMemory(&m_cc, sizeof m_cc);
  m_cc.lStructSize = sizeof m_cc;
  m_cc.rgbResult = clrInit;
  m_cc.lpCustColors = m_custom;
  // Black (0) needs no flag, because the dialog starts at black when CC_RGBINIT is absent.
  m_cc.Flags = dwFlags | (clrInit ? CC_RGBINIT : 0);
}

INT_PTR CColorDialog::DoModal() {
  m_cc.hwndOwner = OwnerOf(m_pParentWnd);
  return ChooseColorA(&m_cc) ? IDOK : IDCANCEL;
}
