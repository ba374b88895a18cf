// The dialog in which the user names and edits one layout style: a name
// field, the edit pages in a sheet inside the dialog, and a preview. The
// pages write into the style as the user works; OK checks the name.
#pragma once

#include "pages/layout/edit_pages.h"
#include "pages/layout/layout_preview.h"

class CLayoutEditDlg : public CDialog, public LayoutPreviewOwner {
 public:
  CLayoutEditDlg();

  void UpdatePreview() override;
  // The printer prints on both sides (DC_DUPLEX is 1).
  BOOL SupportsDuplex();

  CString m_strName;
  UINT m_nCaptionId;
  CPropertySheet m_sheet;
  CDLayoutEditWatermarkPage m_pageWatermark;
  CDLayoutEditHFPage m_pageHeader;
  CDLayoutEditHFPage m_pageFooter;
  CDLayoutEditArrangementPage m_pageArrangement;
  CDLayoutEditDuplexPage m_pageDuplex;
  CDLayoutEditBookletPage m_pageBooklet;
  CDLayoutEditPosterPage m_pagePoster;
  CDLayoutEditBannerPage m_pageBanner;
  LayoutStyle* m_pStyle = nullptr;  // the layout page's copy
  int m_nPaperWidth = 0;
  int m_nPaperLength = 0;
  LayoutStyleList* m_pStyleList = nullptr;
  CString m_strOriginalName;
  BOOL m_bNew = FALSE;
  CLayoutPreview m_preview;
  CString m_strPrinterName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnNameChange();
  void OnPaint();
  void OnHelpButton();
  BOOL OnHelpInfo(HELPINFO* info);
  void RefuseName(UINT textId, UINT captionId);

  DECLARE_MESSAGE_MAP()
};

// Help contexts of the layout page and of the edit dialog.
constexpr int kLayoutPageHelpContext = 57;
constexpr int kLayoutEditHelpContext = 69;
// The command value with which a plug-in asks the host for a context of its own.
constexpr UINT kPluginHelpCommand = 100;
