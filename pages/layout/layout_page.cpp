// The layout page: style list, the user's styles through the edit dialog,
// defaults and the preview.
#include "pages/layout/layout_page.h"

#include <cstring>

#include "pages/layout/layout_edit_dlg.h"
#include "pages/layout/layout_ids.h"

namespace {

// Appended to the directory as it stands, so the directory must end with a separator.
constexpr char kStyleFile[] = "CVLayout.dat";
// Must stay equal to the 4 that NoteBannerChoice tests in the header.
constexpr DWORD kBannerLayout = 4;

CString StyleName(const LayoutStyle& style) {
  return CString(style.szStyleName, (int)strnlen(style.szStyleName, sizeof style.szStyleName));
}

// Cuts a longer name so that the last byte stays zero; the clearing also removes what is left of
// the old name.
void SetStyleName(LayoutStyle& style, const CString& name) {
  std::memset(style.szStyleName, 0, sizeof style.szStyleName);
  std::strncpy(style.szStyleName, name, sizeof style.szStyleName - 1);
}

}  // namespace

IMPLEMENT_DYNCREATE(CLayoutPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CLayoutPage, CExtPropPage)
  ON_BN_CLICKED(IDC_NEW, OnNew)
  ON_BN_CLICKED(IDC_COPY, OnCopy)
  ON_BN_CLICKED(IDC_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_DEFAULTS, OnDefaults)
  ON_BN_CLICKED(IDC_ABOUT, OnAbout)
  ON_LBN_SELCHANGE(IDC_STYLE_LIST, OnSelectionChange)
  ON_LBN_DBLCLK(IDC_STYLE_LIST, OnDoubleClick)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CLayoutPage::CLayoutPage() : CExtPropPage(IDD_LAYOUT_PAGE) {}

BOOL CLayoutPage::LoadDataFiles(CString directory) {
  m_styleList.SetPrinterName(static_cast<LPCSTR>(m_strPrinterName));
  // The predefined styles' texts come from this plug-in's resource library.
  EnterResourceScope();
  // The result is kept in a local so that the resource scope is left after a failed load too.
  const BOOL loaded = m_styleList.Load(std::string(static_cast<LPCSTR>(directory)) + kStyleFile);
  LeaveResourceScope();
  return loaded;
}

BOOL CLayoutPage::SaveDataFiles(CString directory) {
  return m_styleList.Save(std::string(static_cast<LPCSTR>(directory)) + kStyleFile);
}

BOOL CLayoutPage::ReadDevMode(EXTDEVMODE* pDevMode, CString printerName) {
  if (!pDevMode) return TRUE;
  m_nPaperLength = pDevMode->dmPublic.dmPaperLength;
  m_nPaperWidth = pDevMode->dmPublic.dmPaperWidth;
  // Starting from a fresh style keeps values of the previous one out of fields that FromDMLayout
  // might not set.
  m_currentStyle = LayoutStyle();
  m_currentStyle.FromDMLayout(pDevMode->dmLayout);
  if (!printerName.IsEmpty()) {
    m_strPrinterName = printerName;
  } else {
    // Without a printer name the device name in the DEVMODE is used; it fills a fixed array, hence
    // the bounded length.
    m_strPrinterName = CString(pDevMode->dmPublic.dmDeviceName,
                               (int)strnlen(pDevMode->dmPublic.dmDeviceName, sizeof pDevMode->dmPublic.dmDeviceName));
  }
  // Another page (the paper page) may have changed the layout type and the banner paper.
  const CString name = StyleName(m_currentStyle);
  // ChooseStyle later replaces m_currentStyle with the list's entry of the same name. Without this
  // copy the layout type and banner paper just read would be lost at that point. Only the first
  // match is updated, which is also the one ChooseStyle picks.
  for (LayoutStyle& style : m_styleList.m_styles) {
    if (name.CompareNoCase(StyleName(style)) == 0) {
      style.Arrangement.dwLayoutType = m_currentStyle.Arrangement.dwLayoutType;
      style.Arrangement.dwBannerPaper = m_currentStyle.Arrangement.dwBannerPaper;
      break;
    }
  }
  return TRUE;
}

BOOL CLayoutPage::WriteDevMode(EXTDEVMODE* pDevMode) {
  if (!pDevMode) return TRUE;
  m_currentStyle.ToDMLayout(pDevMode->dmLayout);
  // The duplex setting is written twice, in the private layout and in the public DEVMODE field, so
  // that both agree.
  pDevMode->dmPublic.dmDuplex = static_cast<short>(m_currentStyle.Arrangement.dwDuplex);
  if (m_currentStyle.Arrangement.dwLayoutType == kBannerLayout) {
    pDevMode->dmPublic.dmPaperSize = static_cast<short>(m_currentStyle.Arrangement.dwBannerPaper);
    // Orientation and page order are left alone only while m_bApplying is set and the last choice
    // noted on this page was not a banner. In the other cases a banner layout forces landscape and
    // normal order.
    if (!m_bApplying || m_bBannerChosen) {
      // The DEVMODE can be written before the page has a window, and then there is nothing to mark
      // as changed.
      if (m_hWnd) SetModified(TRUE);
      pDevMode->dmPublic.dmOrientation = DMORIENT_LANDSCAPE;
      pDevMode->dmReverseOrder = 0;
    }
  }
  return TRUE;
}

void CLayoutPage::FillReadOnlyIds() {
  for (UINT id : {IDC_STYLE_LIST, IDC_NEW, IDC_COPY, IDC_EDIT, IDC_DELETE, IDC_DEFAULTS}) m_readOnlyIds.Add(id);
}

void CLayoutPage::DoDataExchange(CDataExchange* pDX) {
  CExtPropPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STYLE_LIST, m_wndStyleList);
}

BOOL CLayoutPage::OnInitDialog() {
  CExtPropPage::OnInitDialog();
  m_wndStyleList.ResetContent();
  // The lines are added in the order of m_styles because a line's index is used directly as the
  // style's index everywhere on this page. The list box must therefore not sort.
  for (const LayoutStyle& style : m_styleList.m_styles) m_wndStyleList.AddString(StyleName(style));
  // Setting the selection from code sends no LBN_SELCHANGE, so opening the page does not mark it
  // as modified.
  ChooseStyle(StyleName(m_currentStyle));
  UpdateControls();
  UpdatePreview();
  m_strHelpFile = "CVTSY.HLP";
  m_nHelpContext = kLayoutPageHelpContext;
  return TRUE;
}

BOOL CLayoutPage::OnSetActive() {
  OnPageActivate();
  // ReadDevMode can have replaced m_currentStyle since the page was last shown, so the selection
  // is matched to it again.
  ChooseStyle(StyleName(m_currentStyle));
  UpdatePreview();
  return CExtPropPage::OnSetActive();
}

BOOL CLayoutPage::OnKillActive() {
  OnPageDeactivate();
  return CExtPropPage::OnKillActive();
}

void CLayoutPage::UpdateControls() {
  CExtPropPage::UpdateControls();
  if (m_bReadOnly || !m_hWnd) return;
  const int selected = m_wndStyleList.GetCurSel();
  auto enable = [this](int id, BOOL on) {
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on);
  };
  enable(IDC_NEW, TRUE);
  enable(IDC_COPY, selected >= 0);
  enable(IDC_EDIT, IsUserStyle(selected));
  enable(IDC_DELETE, IsUserStyle(selected));
  enable(IDC_DEFAULTS, m_pDefaultDevMode != nullptr);
}

void CLayoutPage::ChooseStyle(const char* name) {
  // Before the window exists or while the list is empty, m_currentStyle keeps what ReadDevMode put
  // there.
  if (!m_hWnd || m_wndStyleList.GetCount() == 0 || m_styleList.m_styles.empty()) return;
  int chosen = 0;  // the built-in style when no style has the name
  for (size_t i = 0; i < m_styleList.m_styles.size(); ++i) {
    if (CString(name).CompareNoCase(StyleName(m_styleList.m_styles[i])) == 0) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  // The whole style is taken from the list, so settings that came with the DEVMODE give way to the
  // list's version, or to style 0 when the name is unknown.
  m_currentStyle = m_styleList.m_styles[chosen];
  m_wndStyleList.SetCurSel(chosen);
}

void CLayoutPage::UpdatePreview() {
  m_preview.UpdateInFrame(m_hWnd, IDC_PREVIEW_FRAME, m_nPaperWidth, m_nPaperLength, m_currentStyle);
}

void CLayoutPage::OnPaint() { m_preview.PaintOwner(m_hWnd); }

void CLayoutPage::OnSelectionChange() {
  const int selected = m_wndStyleList.GetCurSel();
  if (selected >= 0 && selected < static_cast<int>(m_styleList.m_styles.size())) {
    m_currentStyle = m_styleList.m_styles[selected];
    SetModified(TRUE);
  }
  UpdateControls();
  UpdatePreview();
  // Must follow the change of m_currentStyle, whose layout type it records for the next
  // WriteDevMode.
  NoteBannerChoice();
}

void CLayoutPage::OnDoubleClick() {
  if (IsUserStyle(m_wndStyleList.GetCurSel())) OnEdit();
}

// The dialog writes into the style while the user works, even if the user then cancels. Callers
// therefore pass a local copy and store it only when this returns TRUE.
BOOL CLayoutPage::RunEditDialog(LayoutStyle& style, BOOL isNew, UINT captionId) {
  CLayoutEditDlg dialog;
  dialog.m_pStyle = &style;
  dialog.m_pStyleList = &m_styleList;
  dialog.m_strPrinterName = m_strPrinterName;
  dialog.m_nPaperWidth = m_nPaperWidth;
  dialog.m_nPaperLength = m_nPaperLength;
  dialog.m_bNew = isNew;
  dialog.m_nCaptionId = captionId;
  return dialog.DoModal() == IDOK;
}

void CLayoutPage::AddStyle(const LayoutStyle& style) {
  m_styleList.m_styles.push_back(style);
  // The style goes to the end of both the vector and the list box, so the returned line is also
  // its index in m_styles.
  const int line = m_wndStyleList.AddString(StyleName(style));
  m_wndStyleList.SetCurSel(line);
  m_currentStyle = style;
  SetModified(TRUE);
}

void CLayoutPage::OnNew() {
  LayoutStyle style;
  CString name;
  name.LoadString(IDS_NEW_STYLE_NAME);
  SetStyleName(style, name);
  // TRUE for isNew makes the dialog compare the name with every style, even if the user leaves the
  // suggested one.
  if (RunEditDialog(style, TRUE, IDS_NEW_CAPTION)) AddStyle(style);
  UpdateControls();
  UpdatePreview();
  NoteBannerChoice();
}

void CLayoutPage::OnCopy() {
  const int selected = m_wndStyleList.GetCurSel();
  if (selected < 0 || selected >= static_cast<int>(m_styleList.m_styles.size())) return;
  // Any style can be copied, including the predefined ones, which is how a user gets an editable
  // version of them.
  LayoutStyle style = m_styleList.m_styles[selected];
  CString prefix;
  prefix.LoadString(IDS_COPY_PREFIX);
  SetStyleName(style, prefix + " " + StyleName(m_styleList.m_styles[selected]));
  if (RunEditDialog(style, TRUE, IDS_COPY_CAPTION)) AddStyle(style);
  UpdateControls();
  UpdatePreview();
  NoteBannerChoice();
}

void CLayoutPage::OnEdit() {
  const int selected = m_wndStyleList.GetCurSel();
  if (!IsUserStyle(selected) || selected >= static_cast<int>(m_styleList.m_styles.size())) return;
  LayoutStyle style = m_styleList.m_styles[selected];
  if (RunEditDialog(style, FALSE, IDS_EDIT_CAPTION)) {
    m_styleList.m_styles[selected] = style;
    // A list box cannot change a line's text in place, so the line is removed and inserted at the
    // same index, which keeps it in step with m_styles. Removing it also drops the selection,
    // which is then set again.
    m_wndStyleList.DeleteString(selected);
    m_wndStyleList.InsertString(selected, StyleName(style));
    m_wndStyleList.SetCurSel(selected);
    m_currentStyle = style;
    SetModified(TRUE);
  }
  UpdateControls();
  UpdatePreview();
  NoteBannerChoice();
}

void CLayoutPage::OnDelete() {
  const int selected = m_wndStyleList.GetCurSel();
  if (!IsUserStyle(selected) || selected >= static_cast<int>(m_styleList.m_styles.size())) return;
  CString text, caption;
  AfxFormatString1(text, IDS_DELETE_QUESTION, StyleName(m_styleList.m_styles[selected]));
  caption.LoadString(IDS_DELETE_CAPTION);
  if (MessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  m_styleList.m_styles.erase(m_styleList.m_styles.begin() + selected);
  m_wndStyleList.DeleteString(selected);
  const int count = m_wndStyleList.GetCount();
  const int next = selected < count ? selected : count - 1;
  m_wndStyleList.SetCurSel(next);
  if (next >= 0) m_currentStyle = m_styleList.m_styles[next];
  UpdateControls();
  UpdatePreview();
  NoteBannerChoice();
}

void CLayoutPage::OnDefaults() {
  if (!m_pDefaultDevMode) return;
  // Defaults without a style name take the first style. It is written into the default DEVMODE
  // itself, so it is still there the next time.
  if (m_pDefaultDevMode->dmLayout.szStyleName[0] == '\0' && !m_styleList.m_styles.empty()) {
    m_styleList.m_styles[0].ToDMLayout(m_pDefaultDevMode->dmLayout);
  }
  // The empty name makes ReadDevMode take the printer name from the default DEVMODE. It must run
  // before ChooseStyle, which searches by the style name read here.
  ReadDevMode(m_pDefaultDevMode, CString());
  UpdateData(FALSE);
  ChooseStyle(StyleName(m_currentStyle));
  UpdatePreview();
  UpdateControls();
  SetModified(TRUE);
  RestoreDefaults();
  NoteBannerChoice();
}

void CLayoutPage::OnAbout() { ShowAbout(); }
