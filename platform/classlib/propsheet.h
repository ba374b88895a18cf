// Property pages and sheets on the system's property sheet. A sheet always
// runs modeless: DoModal adds the library's modal loop (owner disabled, the
// sheet's own dialog keys) and gives IDOK or IDCANCEL; a top-level modeless
// sheet is destroyed when OK or Cancel ends it; a child sheet (WS_CHILD in
// Create's style) has no standard buttons. The sheet's window is bound to the
// object before its first message, so its message map sees the buttons'
// commands (Apply is child 12321) before the system does.
#pragma once

#include <vector>

#include "platform/classlib/dialog.h"

constexpr UINT ID_APPLY_NOW = 0x3021;  // 12321

class CPropertySheet;

class CLASSLIB_API CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  // The template's module is found now, from the resource search as it stands.
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);
  ~CPropertyPage() override;

  PROPSHEETPAGEA m_psp;

  virtual BOOL OnSetActive();   // reloads the controls after the first time
  virtual BOOL OnKillActive();  // validates: FALSE keeps the page
  virtual BOOL OnApply();       // OnOK, TRUE
  virtual void OnReset();       // OnCancel
  virtual BOOL OnQueryCancel();
  void OnOK() override;
  void OnCancel() override;
  // The sheet handles the dialog keys of its pages.
  BOOL PreTranslateMessage(MSG*) override { return FALSE; }
  void SetModified(BOOL bChanged = TRUE);
  CPropertySheet* GetSheet() const;

  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  LRESULT HandlePageInit(WPARAM wParam, LPARAM lParam);

 private:
  void Construct(LPCSTR lpszTemplateName, UINT nIDCaption);
  static UINT CALLBACK PageCallback(HWND hWnd, UINT message, LPPROPSHEETPAGEA ppsp);
  static INT_PTR CALLBACK PageDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  CString m_strCaption;
  BOOL m_bFirstSetActive = TRUE;
  BOOL m_bHookPending = FALSE;
  CPropertySheet* m_pSheet = nullptr;

  friend class CPropertySheet;
  DECLARE_MESSAGE_MAP()
};

class CLASSLIB_API CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)

 public:
  CPropertySheet();
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  PROPSHEETHEADERA m_psh;

  void AddPage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const { return (int)m_pages.size(); }
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(CPropertyPage* pPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }
  void SetTitle(LPCSTR lpszText, UINT nStyle = 0);
  void EnableStackedTabs(BOOL bStacked) { m_bStacked = bStacked; }
  CWnd* GetTabControl() const;
  BOOL PressButton(int nButton) { return (BOOL)::SendMessageA(m_hWnd, PSM_PRESSBUTTON, nButton, 0); }
  void EndDialog(int nEndID);

  virtual INT_PTR DoModal();
  // Modeless; dwStyle with WS_CHILD makes a child sheet inside pParentWnd.
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = (DWORD)-1, DWORD dwExStyle = 0);
  virtual BOOL OnInitDialog();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Set by the pages: how OK or Cancel ended the sheet.
  int m_nModalResult = IDCANCEL;

 protected:
  afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
  BOOL CreateSheet(HWND hWndParent, BOOL bChild);
  void CheckEnded();

  CWnd* m_pParentWnd = nullptr;
  DWORD m_dwCreateStyle = 0;
  BOOL m_bChild = FALSE;
  BOOL m_bStacked = TRUE;
  BOOL m_bInModalLoop = FALSE;
  BOOL m_bEnded = FALSE;

 private:
  void Construct(UINT nIDCaption, LPCSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage);
  static int CALLBACK SheetCallback(HWND hWnd, UINT message, LPARAM lParam);

  std::vector<CPropertyPage*> m_pages;
  std::vector<PROPSHEETPAGEA> m_pageRecords;
  CString m_strCaption;

  friend class CPropertyPage;
  DECLARE_MESSAGE_MAP()
};
