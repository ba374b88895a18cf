// The layout edit dialog: the name, the sheet of edit pages and the preview.
#include "pages/layout/layout_edit_dlg.h"

#include <cstring>

#include "pages/layout/layout_ids.h"

namespace {
// Subtracted from the frame's corner so that the pages, not the sheet's margin, line up with the
// frame: a frame at 20, 30 puts the sheet at 13, 23.
constexpr int kSheetInset = 7;  // the sheet's own margin round its pages
}

BEGIN_MESSAGE_MAP(CLayoutEditDlg, CDialog)
  ON_EN_CHANGE(IDC_STYLE_NAME, OnNameChange)
  ON_BN_CLICKED(IDC_EDIT_HELP, OnHelpButton)
  ON_WM_PAINT()
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CLayoutEditDlg::CLayoutEditDlg() : CDialog(IDD_LAYOUT_EDIT), m_nCaptionId(IDS_NEW_CAPTION) {}

void CLayoutEditDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_STYLE_NAME, m_strName);
  DDV_MaxChars(pDX, m_strName, 31);
}

// Any answer but 1 counts as one-sided, so a failed query (-1) also drops the duplex and booklet
// pages.
BOOL CLayoutEditDlg::SupportsDuplex() {
  return ::DeviceCapabilitiesA(m_strPrinterName, nullptr, DC_DUPLEX, nullptr, nullptr) == 1;
}

BOOL CLayoutEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_pStyle) return TRUE;
  // The length is bounded because the name field need not end in a zero.
  m_strName = CString(m_pStyle->szStyleName, (int)strnlen(m_pStyle->szStyleName, 31));
  m_strOriginalName = m_strName;
  UpdateData(FALSE);

  // Header and footer share one page class, so each instance must be given its own block of the
  // style.
  m_pageHeader.SetBlock(&m_pStyle->Header, IDS_HEADER_CAPTION);
  m_pageFooter.SetBlock(&m_pStyle->Footer, IDS_FOOTER_CAPTION);
  const BOOL duplex = SupportsDuplex();
  CLayoutEditPage* pages[] = {&m_pageWatermark, &m_pageHeader,  &m_pageFooter, &m_pageArrangement,
                              &m_pageDuplex,    &m_pageBooklet, &m_pagePoster, &m_pageBanner};
  for (CLayoutEditPage* page : pages) {
    const bool twoSided = page == &m_pageDuplex || page == &m_pageBooklet;
    if (twoSided && !duplex) continue;
    // The page edits the caller's style directly and reaches UpdatePreview through this dialog.
    page->SetStyle(m_pStyle, this);
    m_sheet.AddPage(page);
  }
  m_sheet.EnableStackedTabs(FALSE);
  // WS_EX_CONTROLPARENT lets the Tab key move from the dialog's controls into those of the child
  // sheet.
  if (m_sheet.Create(this, WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CONTROLPARENT)) {
    if (CWnd* frame = GetDlgItem(IDC_SHEET_FRAME)) {
      RECT rect;
      frame->GetWindowRect(&rect);
      ScreenToClient(&rect);
      m_sheet.SetWindowPos(nullptr, rect.left - kSheetInset, rect.top - kSheetInset, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  CString caption;
  if (caption.LoadString(m_nCaptionId)) SetWindowText(caption);
  UpdatePreview();
  return TRUE;
}

void CLayoutEditDlg::UpdatePreview() {
  if (m_pStyle) m_preview.UpdateInFrame(m_hWnd, IDC_PREVIEW_FRAME, m_nPaperWidth, m_nPaperLength, *m_pStyle);
}

void CLayoutEditDlg::OnPaint() { m_preview.PaintOwner(m_hWnd); }

void CLayoutEditDlg::OnNameChange() {
  if (!m_pStyle) return;
  UpdateData(TRUE);
  // Clearing first leaves no tail of a longer earlier name behind a shorter one.
  std::memset(m_pStyle->szStyleName, 0, sizeof m_pStyle->szStyleName);
  std::strncpy(m_pStyle->szStyleName, m_strName, 31);
}

void CLayoutEditDlg::RefuseName(UINT textId, UINT captionId) {
  CString text, caption;
  text.LoadString(textId);
  caption.LoadString(captionId);
  MessageBox(text, caption, MB_OK | MB_ICONERROR);
  // GotoDlgCtrl also selects the refused text, so typing replaces it.
  if (CWnd* name = GetDlgItem(IDC_STYLE_NAME)) GotoDlgCtrl(name);
}

void CLayoutEditDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_strName.IsEmpty()) {
    RefuseName(IDS_EMPTY_NAME_TEXT, IDS_EMPTY_NAME_CAPTION);
    return;
  }
  // An edited style that keeps its name skips the search, because the list still holds it under
  // that name. New and copied styles are not in the list yet and are checked against every entry,
  // ignoring case.
  if ((m_bNew || m_strName.Compare(m_strOriginalName) != 0) && m_pStyleList) {
    for (const LayoutStyle& style : m_pStyleList->m_styles) {
      CString other(style.szStyleName, (int)strnlen(style.szStyleName, 31));
      if (m_strName.CompareNoCase(other) == 0) {
        RefuseName(IDS_DUPLICATE_TEXT, IDS_DUPLICATE_CAPTION);
        return;
      }
    }
  }
  // Nothing is copied here: the name and the pages' fields are already in the style.
  CDialog::OnOK();
}

void CLayoutEditDlg::OnHelpButton() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(kLayoutEditHelpContext, kPluginHelpCommand);
}

BOOL CLayoutEditDlg::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  return FALSE;
}
