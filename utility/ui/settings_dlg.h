// CSettingsDlg: the settings utility's dialog. One page at a time lies over
// its client area: the button bar (0), print (1), fax (2), advanced fax (3),
// speed dial (4), copy (5), scan (6) and fax form (7). The OK button below
// the shorter pages goes back one level; Enter never ends the dialog.
#pragma once

#include "utility/ui/hover_button.h"
#include "utility/ui/hyper_link.h"
#include "utility/ui/settings_page.h"

class CSettingsDlg : public CSettingsPage {
 public:
  enum Page { kMainMenu = 0, kPrint, kFax, kFaxAdvanced, kSpeedDial, kCopy, kScan, kFaxForm, kPageSlots };
  static constexpr int kMaxPages = 20;

  explicit CSettingsDlg(CWnd* pParentWnd = nullptr);
  ~CSettingsDlg() override;

  // Hides the current page, shows or hides the OK button and shows page
  // `index`, creating its window the first time. An index outside the list
  // (or a slot without a page) only hides the current page.
  void SelectPage(int index);
  // The pages' title look: Arial, bold, italic, 18 units high, grey-blue.
  static void StyleTitle(CHyperLink& title);
  void BringToFront();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL DestroyWindow() override;
  void OnOK() override;  // Enter does not end the dialog

  int currentPage() const { return m_nCurrentPage; }
  int returnPage() const { return m_nReturnPage; }
  void SetReturnPage(int index) { m_nReturnPage = index; }
  CSettingsPage* page(int index) const {
    return index >= 0 && index < m_nPageCount ? m_pageList[index] : nullptr;
  }

 protected:
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnOkButton();
  DECLARE_MESSAGE_MAP()

  // The page object of a slot; null while that page is not part of the program.
  static CSettingsPage* MakePage(int slot);
  void AddPage(CSettingsPage* page);

  CHoverButton m_okButton;
  CSettingsPage* m_pages[kPageSlots] = {};
  CSettingsPage* m_pageList[kMaxPages] = {};
  int m_nPageCount = 0;
  int m_nCurrentPage = -1;
  int m_nReturnPage = 0;
};

// The settings dialog a page lies on (its parent), or null.
CSettingsDlg* SettingsDialogOf(CWnd* page);
