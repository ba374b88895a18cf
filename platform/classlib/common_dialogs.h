// The system's file, font and colour dialogs, owned by the parent given (or
// the main window).
#pragma once

#include "platform/classlib/dialog.h"

#include <commdlg.h>

class CLASSLIB_API CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)

 public:
  // lpszFilter: pairs of "description|pattern|", ended by a second "|".
  explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;  // IDOK or IDCANCEL
  CString GetPathName() const { return m_szFileName; }
  CString GetFileName() const;
  CString GetFileExt() const;

  OPENFILENAMEA m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  CString m_strDefExt;
  CString m_strFilter;  // with NULs in place of the bars
  char m_szFileName[MAX_PATH] = {};
  char m_szFileTitle[MAX_PATH] = {};
};

class CLASSLIB_API CFontDialog : public CDialog {
  DECLARE_DYNAMIC(CFontDialog)

 public:
  explicit CFontDialog(const LOGFONTA* lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                       CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  void GetCurrentFont(LOGFONTA* lplf) const { *lplf = m_lf; }
  CString GetFaceName() const { return m_lf.lfFaceName; }
  int GetSize() const { return m_cf.iPointSize; }  // tenths of a point
  COLORREF GetColor() const { return m_cf.rgbColors; }

  CHOOSEFONTA m_cf;
  LOGFONTA m_lf;
};

class CLASSLIB_API CColorDialog : public CDialog {
  DECLARE_DYNAMIC(CColorDialog)

 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }

  CHOOSECOLORA m_cc;

 private:
  COLORREF m_custom[16] = {};
};
