// The layout page of the printer properties: the list of layout styles,
// the buttons that make, copy, edit and delete the user's own styles, the
// defaults, and the preview of the chosen style on the current paper.
#pragma once

#include "pages/framework/ext_prop_page.h"
#include "pages/layout/layout_preview.h"
#include "pages/layout/layout_style.h"

class CLayoutEditDlg;

class CLayoutPage : public CExtPropPage {
  DECLARE_DYNCREATE(CLayoutPage)

 public:
  CLayoutPage();

  BOOL LoadDataFiles(CString directory) override;
  BOOL SaveDataFiles(CString directory) override;
  BOOL ReadDevMode(EXTDEVMODE* pDevMode, CString printerName) override;
  BOOL WriteDevMode(EXTDEVMODE* pDevMode) override;
  void FillReadOnlyIds() override;
  void UpdateControls() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

  CListBox m_wndStyleList;
  int m_nPaperWidth = 0;
  int m_nPaperLength = 0;
  LayoutStyle m_currentStyle;
  LayoutStyleList m_styleList;
  CLayoutPreview m_preview;
  CString m_strPrinterName;
  BOOL m_bBannerChosen = FALSE;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnNew();
  void OnCopy();
  void OnEdit();
  void OnDelete();
  void OnDefaults();
  void OnAbout();
  void OnSelectionChange();
  void OnDoubleClick();
  void OnPaint();

  DECLARE_MESSAGE_MAP()

 private:
  void ChooseStyle(const char* name);
  void NoteBannerChoice() { m_bBannerChosen = m_currentStyle.Arrangement.dwLayoutType == 4; }
  void UpdatePreview();
  BOOL IsUserStyle(int index) const { return index > m_styleList.m_nPredefined; }
  // Runs the edit dialog on the style; TRUE on OK.
  BOOL RunEditDialog(LayoutStyle& style, BOOL isNew, UINT captionId);
  // A new or copied style after OK: appended, listed, selected and current.
  void AddStyle(const LayoutStyle& style);
};
