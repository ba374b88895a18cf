// The poster page (tiles and their overlap in the user's unit) and the
// banner page (banner paper).
#include "pages/layout/edit_pages.h"
#include "pages/layout/layout_ids.h"
#include "pages/layout/layout_rules.h"

namespace {

// Edits the poster and banner fields of the style that m_pStyle points to. Each page fills its
// controls from the style when it is created and again when it becomes active. A change goes the
// other way through StoreToStyle, which writes the fields with a matching layout type, applies the
// layout rules, updates the preview and then shows what the style now holds. Without a style or a
// window the pages store nothing.
constexpr DWORD kPosterByPercent = 5;  // only from a stored style: not in the list

}  // namespace

// --- Poster ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDLayoutEditPosterPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CDLayoutEditPosterPage, CLayoutEditPage)
  ON_CBN_SELCHANGE(IDC_POSTER_MODE, OnControlChange)
  ON_EN_KILLFOCUS(IDC_OVERLAP, OnOverlapKillFocus)
END_MESSAGE_MAP()

CDLayoutEditPosterPage::CDLayoutEditPosterPage() : CLayoutEditPage(IDD_LAYOUT_POSTER) {}

void CDLayoutEditPosterPage::DoDataExchange(CDataExchange* pDX) {
  CLayoutEditPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PERCENT, m_editPercent);
  DDX_Control(pDX, IDC_OVERLAP, m_editOverlap);
  DDX_Control(pDX, IDC_PERCENT_SPIN, m_spinPercent);
  DDX_Control(pDX, IDC_OVERLAP_SPIN, m_spinOverlap);
  DDX_Control(pDX, IDC_POSTER_MODE, m_cbMode);
  DDX_Text(pDX, IDC_OVERLAP, m_dOverlap);
  DDX_Text(pDX, IDC_PERCENT, m_nPercent);
}

BOOL CDLayoutEditPosterPage::OnInitDialog() {
  // Read once, before the first Refresh, so that the unit label, the spin step and the conversions
  // agree while the page exists.
  m_bMetric = UserUnitsMetric();
  CLayoutEditPage::OnInitDialog();
  static const ListItem kModes[] = {{IDS_POSTER_OFF, nullptr, 0},
                                    {IDS_POSTER_2X2, nullptr, 2},
                                    {IDS_POSTER_3X3, nullptr, 3},
                                    {IDS_POSTER_4X4, nullptr, 4}};
  // The count is passed by hand and must follow the number of entries in kModes.
  FillList(m_cbMode, kModes, 4);
  CString unit;
  unit.LoadString(m_bMetric ? IDS_UNIT_MILLIMETRES : IDS_UNIT_INCHES);
  ::SetDlgItemTextA(m_hWnd, IDC_OVERLAP_UNIT, unit);
  m_spinOverlap.SetBuddy(&m_editOverlap);
  m_spinPercent.SetBuddy(&m_editPercent);
  m_spinPercent.SetRange(150.0, 400.0);
  m_spinOverlap.SetRange(0.0, MaxOverlap());
  m_spinOverlap.SetDelta(m_bMetric ? 1.0 : 0.05);
  Refresh();
  return TRUE;
}

BOOL CDLayoutEditPosterPage::OnSetActive() {
  // Another page may have changed the style meanwhile; choosing a banner, for example, clears the
  // poster mode.
  Refresh();
  return CLayoutEditPage::OnSetActive();
}

void CDLayoutEditPosterPage::Refresh() {
  if (!m_pStyle || !m_hWnd) return;
  const DMArrangement& a = m_pStyle->Arrangement;
  m_cbMode.SelectByItemData(a.dwPosterMode);
  m_dOverlap = OverlapForDisplay(a.dwPosterOverlap, m_bMetric);
  m_nPercent = a.dwPosterPercent;
  // Copies m_dOverlap and m_nPercent into the edit fields, so both must be set before this call.
  UpdateData(FALSE);
  const BOOL byPercent = a.dwPosterMode == kPosterByPercent;
  ShowControl(IDC_PERCENT_LABEL, byPercent);
  ShowControl(IDC_PERCENT, byPercent);
  ShowControl(IDC_PERCENT_SPIN, byPercent);
  // Without a poster there is nothing to overlap, and the rules for a normal layout set the
  // overlap to 0.
  EnableControl(IDC_OVERLAP_SPIN, a.dwPosterMode != 0);
  EnableControl(IDC_OVERLAP, a.dwPosterMode != 0);
}

void CDLayoutEditPosterPage::OnOverlapKillFocus() {
  if (!m_pStyle) return;
  // UpdateData(TRUE) overwrites m_dOverlap with the typed number, so the last value is kept for
  // going back to.
  const double remembered = m_dOverlap;
  UpdateData(TRUE);
  if (m_dOverlap < 0.0 || m_dOverlap > MaxOverlap()) {
    char low[32], high[32];
    snprintf(low, sizeof low, "%3.2f", 0.0);
    snprintf(high, sizeof high, "%3.2f", MaxOverlap());
    CString message;
    AfxFormatString2(message, AFX_IDP_PARSE_REAL_RANGE, low, high);
    AfxMessageBox(message, MB_ICONEXCLAMATION, AFX_IDP_PARSE_REAL_RANGE);
    m_dOverlap = remembered;
    // The old value must be back in the edit field before StoreToStyle runs, because that reads
    // the field again and would otherwise store the rejected number.
    UpdateData(FALSE);
    m_editOverlap.SetSel(0, -1);
    m_editOverlap.SendMessage(EM_SCROLLCARET);
    m_editOverlap.SetFocus();
  }
  StoreToStyle();
}

void CDLayoutEditPosterPage::StoreToStyle() {
  if (!m_pStyle || !m_hWnd) return;
  UpdateData(TRUE);
  DMArrangement& a = m_pStyle->Arrangement;
  DWORD mode = 0;
  // When the list yields no selection, the stored mode and layout type stay as they are.
  if (SelectedData(m_cbMode, mode)) {
    a.dwPosterMode = mode;
    if (mode != 0) {
      a.dwLayoutType = 3;
      // Must be set before the rules run: they turn a poster with two-sided printing back into a
      // normal layout.
      a.dwDuplex = DMDUP_SIMPLEX;
    } else {
      a.dwLayoutType = 0;
    }
  }
  a.dwPosterOverlap = OverlapFromDisplay(m_dOverlap, m_bMetric);
  a.dwPosterPercent = m_nPercent;
  ApplyLayoutRules();
  UpdateDialogPreview();
  // Shows the stored result, which can differ from the typed one: 0.42 inch is stored as 106 and
  // appears as 0.40.
  Refresh();
}

// --- Banner ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDLayoutEditBannerPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CDLayoutEditBannerPage, CLayoutEditPage)
  ON_CBN_SELCHANGE(IDC_BANNER_PAPER, OnBannerChange)
END_MESSAGE_MAP()

CDLayoutEditBannerPage::CDLayoutEditBannerPage() : CLayoutEditPage(IDD_LAYOUT_BANNER) {}

void CDLayoutEditBannerPage::DoDataExchange(CDataExchange* pDX) {
  CLayoutEditPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BANNER_PAPER, m_cbBannerPaper);
}

BOOL CDLayoutEditBannerPage::OnInitDialog() {
  CLayoutEditPage::OnInitDialog();
  // StoreToStyle compares with 336 and 337 again, so a new paper has to be added there too, or the
  // layout type will not change.
  static const ListItem kPapers[] = {{IDS_BANNER_NONE, nullptr, 0},
                                     {IDS_BANNER_FIRST, nullptr, 336},
                                     {IDS_BANNER_SECOND, nullptr, 337}};
  FillList(m_cbBannerPaper, kPapers, 3);
  if (m_pStyle) m_cbBannerPaper.SelectByItemData(m_pStyle->Arrangement.dwBannerPaper);
  return TRUE;
}

BOOL CDLayoutEditBannerPage::OnSetActive() {
  if (m_pStyle && m_hWnd) m_cbBannerPaper.SelectByItemData(m_pStyle->Arrangement.dwBannerPaper);
  return CLayoutEditPage::OnSetActive();
}

void CDLayoutEditBannerPage::OnBannerChange() {
  if (m_cbBannerPaper.GetCurSel() >= 0) StoreToStyle();
}

void CDLayoutEditBannerPage::StoreToStyle() {
  if (!m_pStyle || !m_hWnd) return;
  DWORD paper = 0;
  // Leaves before anything is written, so the style keeps its paper and type when nothing is
  // selected.
  if (!SelectedData(m_cbBannerPaper, paper)) return;
  DMArrangement& a = m_pStyle->Arrangement;
  a.dwBannerPaper = paper;
  if (paper == 0) {
    a.dwLayoutType = 0;
  } else if (paper == 336 || paper == 337) {
    // Duplex needs no change here, unlike for a poster: the rules keep a banner and switch it to
    // one-sided printing themselves.
    a.dwLayoutType = 4;
  }
  ApplyLayoutRules();
  UpdateDialogPreview();
  m_cbBannerPaper.SelectByItemData(a.dwBannerPaper);
}
