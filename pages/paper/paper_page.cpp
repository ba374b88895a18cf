// The paper page's life with the host: the device mode read and written,
// the user paper file, activation, and the user's changes.
#include "pages/paper/paper_page.h"

#include <cstring>

#include "pages/paper/custom_paper_dlg.h"
#include "pages/paper/paper_ids.h"

namespace {

// Moves printer settings between the host's device mode and a dialog page. ReadDevMode copies the
// device mode into members, OnInitDialog or a later read shows them in the controls, the handlers
// store the user's changes in the same members, and WriteDevMode puts them back. The lists are
// filled in code, which raises the same notifications as a user's click, so m_bRebuilding and
// m_bInitialised tell the handlers which ones to ignore. A banner paper is held apart from the
// paper selected in the list until the user picks a different one.
constexpr char kUserPaperFile[] = "CVCPaper.dat";
constexpr char kHelpFile[] = "CVTSY.HLP";
constexpr int kHelpContext = 42;
constexpr size_t kUserSlots = 5;
constexpr WORD kBannerLetter = 336, kBannerA4 = 337;
constexpr DWORD kLayoutBanner = 4;
constexpr DWORD kMediaMirrored = 258, kMediaMonochromeType = 260;
constexpr WORD kColorTypeForMedia260 = 2;

bool IsBookletPaper(DWORD code) { return code >= 320 && code <= 322; }

}  // namespace

IMPLEMENT_DYNAMIC(CPaperPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CPaperPage, CExtPropPage)
  ON_WM_PAINT()
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_PAPER_LIST, OnPaperChanged)
  ON_NOTIFY(NM_CLICK, IDC_PAPER_LIST, OnPaperClicked)
  ON_NOTIFY(UDN_DELTAPOS, IDC_COPIES_SPIN, OnCopiesSpin)
  ON_BN_CLICKED(IDC_ORIENT_LANDSCAPE, OnOptionClicked)
  ON_BN_CLICKED(IDC_ORIENT_PORTRAIT, OnOptionClicked)
  ON_BN_CLICKED(IDC_REVERSE, OnOptionClicked)
  ON_BN_CLICKED(IDC_COLLATE, OnOptionClicked)
  ON_CBN_SELCHANGE(IDC_MEDIA, OnMediaChanged)
  ON_CBN_SELCHANGE(IDC_SOURCE, OnSourceChanged)
  ON_EN_CHANGE(IDC_COPIES, OnCopiesChanged)
  ON_EN_SETFOCUS(IDC_COPIES, OnCopiesFocus)
  ON_BN_CLICKED(IDC_CUSTOM_SIZES, OnCustomSizes)
  ON_BN_CLICKED(IDC_DEFAULTS, OnDefaults)
  ON_BN_CLICKED(IDC_ABOUT, OnAbout)
END_MESSAGE_MAP()

CPaperPage::CPaperPage() : CExtPropPage(IDD_PAPER_PAGE) {
  std::memset(&m_customPaper, 0, sizeof m_customPaper);
  // The block carries its own size; ReadUserPaperFile treats a block with any other cpSize as
  // damaged.
  m_customPaper.cpSize = sizeof m_customPaper;
}

BOOL CPaperPage::LoadDataFiles(CString directory) {
  try {
    // The name is appended without a separator, so the directory must already end in one. FALSE
    // does not mean an empty list: sound slots of a damaged file are still loaded.
    return ReadUserPaperFile(std::string(directory) + kUserPaperFile, m_userPapers);
  } catch (...) {
    return FALSE;
  }
}

BOOL CPaperPage::SaveDataFiles(CString directory) {
  try {
    return WriteUserPaperFile(std::string(directory) + kUserPaperFile, m_userPapers);
  } catch (...) {
    return FALSE;
  }
}

BOOL CPaperPage::ReadDevMode(EXTDEVMODE* pDevMode, CString printerName) {
  // Without a device mode the members keep their values, and that counts as success.
  if (!pDevMode) return TRUE;
  const PublicDevModeA& dm = pDevMode->dmPublic;
  // Any other orientation value leaves the current choice standing.
  if (dm.dmOrientation == DMORIENT_PORTRAIT) m_nOrientation = 0;
  if (dm.dmOrientation == DMORIENT_LANDSCAPE) m_nOrientation = 1;
  // A banner paper is shown as the paper it is cut from.
  const WORD code = static_cast<WORD>(dm.dmPaperSize);
  // Code 336 gives m_wBannerPaper 336 and m_nPaperSize 1 (Letter), 337 gives 337 and 9 (A4). Any
  // other code gives 0 and the code itself.
  m_wBannerPaper = code == kBannerLetter || code == kBannerA4 ? code : 0;
  m_nPaperSize = code == kBannerLetter ? DMPAPER_LETTER : code == kBannerA4 ? DMPAPER_A4 : code;
  m_nPaperWidth = dm.dmPaperWidth;
  m_nPaperLength = dm.dmPaperLength;
  m_nCopies = dm.dmCopies;
  m_nPaperSource = dm.dmDefaultSource;
  m_bCollate = dm.dmCollate == DMCOLLATE_TRUE;
  m_nMediaType = static_cast<int>(dm.dmMediaType);
  m_bReverseOrder = pDevMode->dmReverseOrder;
  m_customPaper = pDevMode->dmCustomPaper;
  m_strPrinterArg = printerName;
  if (!printerName.IsEmpty()) {
    m_strDeviceName = printerName;
  } else {
    // A device name that fills its whole array has no closing zero, so the length is bounded by
    // the array.
    m_strDeviceName = CString(dm.dmDeviceName, static_cast<int>(strnlen(dm.dmDeviceName, sizeof dm.dmDeviceName)));
  }
  // A driver that gives no copy limit (0 or -1) keeps the usual one.
  const int copies = DeviceCapabilitiesA(m_strDeviceName, nullptr, DC_COPIES, nullptr, nullptr);
  m_nMaxCopies = copies >= 1 ? copies : 99;
  m_bPaperListEnabled = !IsBookletPaper(pDevMode->dmLayout.Arrangement.dwBookletPaper);
  // Before the window is set up only the members are filled; OnInitDialog shows them later.
  if (m_bInitialised && m_hWnd) {
    try {
      // Showing what was read is no change of the user's.
      m_bRebuilding = TRUE;
      UpdateData(FALSE);
      RebuildLists();
    } catch (...) {
    }
    // Cleared outside the try block, so a failed rebuild cannot leave it set; otherwise
    // OnPaperChanged and OnCopiesChanged would go on ignoring the user.
    m_bRebuilding = FALSE;
    UpdateControls();
    RepaintPictures();
  }
  return TRUE;
}

BOOL CPaperPage::WriteDevMode(EXTDEVMODE* pDevMode) {
  // Until OnInitDialog has run, the list and its selection do not yet reflect the device mode, so
  // nothing is written.
  if (!m_bInitialised || !pDevMode) return FALSE;
  PublicDevModeA& dm = pDevMode->dmPublic;
  dm.dmOrientation = m_nOrientation == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  // With no paper listed (a driver that reports none) the paper stays as it was.
  if (HasPaper(m_nSelectedPaper)) {
    const PaperRecord& paper = m_papers[m_nSelectedPaper];
    // The banner code wins over the row's code: a device mode read with 336 shows Letter and is
    // written back as 336, not 1.
    dm.dmPaperSize = static_cast<short>(m_wBannerPaper ? m_wBannerPaper : paper.wPaperSize);
    dm.dmPaperLength = static_cast<short>(paper.wLength);
    dm.dmPaperWidth = static_cast<short>(paper.wWidth);
    pDevMode->dmCustomPaper = paper.customPaper;
    // The form name keeps at most 31 characters and always ends in a zero.
    std::memset(dm.dmFormName, 0, sizeof dm.dmFormName);
    std::memcpy(dm.dmFormName, paper.szName, strnlen(paper.szName, sizeof dm.dmFormName - 1));
  }
  dm.dmCopies = static_cast<short>(m_nCopies);
  dm.dmDefaultSource = static_cast<short>(m_nPaperSource);
  dm.dmCollate = m_bCollate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
  dm.dmMediaType = static_cast<DWORD>(m_nMediaType);
  // Media 258 turns mirroring on and every other media type turns it off. The colour type below is
  // different: 260 sets it, and other types leave it as it was.
  pDevMode->dmMirror = m_nMediaType == static_cast<int>(kMediaMirrored) ? 1 : 0;
  pDevMode->dmReverseOrder = m_bReverseOrder ? 1 : 0;
  if (m_nMediaType == static_cast<int>(kMediaMonochromeType)) pDevMode->dmColorType = kColorTypeForMedia260;
  DMArrangement& arrangement = pDevMode->dmLayout.Arrangement;
  // The banner layout goes together with the banner paper, which OnPaperChanged drops when another
  // paper is picked. Other layout types are left alone.
  if (!m_wBannerPaper && arrangement.dwLayoutType == kLayoutBanner) {
    arrangement.dwLayoutType = 0;
    arrangement.dwBannerPaper = 0;
  }
  return TRUE;
}

void CPaperPage::FillReadOnlyIds() {
  for (int id : {IDC_PAPER_LIST, IDC_CUSTOM_SIZES, IDC_MEDIA, IDC_COPIES, IDC_COPIES_SPIN, IDC_COLLATE, IDC_REVERSE,
                 IDC_SOURCE, IDC_ORIENT_PORTRAIT, IDC_ORIENT_LANDSCAPE, IDC_DEFAULTS})
    m_readOnlyIds.Add(id);
}

void CPaperPage::UpdateControls() {
  CExtPropPage::UpdateControls();
  // A read-only page stops here, since the next line could enable the defaults button again.
  if (m_bReadOnly || !m_hWnd) return;
  if (HWND defaults = ::GetDlgItem(m_hWnd, IDC_DEFAULTS)) ::EnableWindow(defaults, m_pDefaultDevMode != nullptr);
}

void CPaperPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_SOURCE, m_sourceCombo);
  DDX_Control(pDX, IDC_MEDIA, m_mediaCombo);
  DDX_Control(pDX, IDC_PAPER_LIST, m_paperList);
  DDX_Control(pDX, IDC_COPIES_SPIN, m_copiesSpin);
  DDX_Text(pDX, IDC_COPIES, m_nCopies);
  // The range check must directly follow the transfer of the same field. When reading from the
  // controls, a refused number ends the exchange here, so the check boxes and orientation below
  // keep their old values.
  DDV_MinMaxInt(pDX, m_nCopies, 1, m_nMaxCopies);
  DDX_Check(pDX, IDC_COLLATE, m_bCollate);
  DDX_Check(pDX, IDC_REVERSE, m_bReverseOrder);
  // The stored value is the button's position in its group, counted from portrait: 0 portrait, 1
  // landscape.
  DDX_Radio(pDX, IDC_ORIENT_PORTRAIT, m_nOrientation);
}

BOOL CPaperPage::OnInitDialog() {
  // The base call comes first because it runs the data exchange that attaches the list and combo
  // box members used by RebuildLists.
  CExtPropPage::OnInitDialog();
  EnterResourceScope();
  try {
    // A short or absent user file is filled up to five slots with free ones; a longer list keeps
    // all its slots.
    PaperRecord slot;
    slot.SetDefaults();
    while (m_userPapers.size() < kUserSlots) m_userPapers.push_back(slot);
    RebuildLists();
  } catch (...) {
  }
  UpdateControls();
  m_strHelpFile = kHelpFile;
  m_nHelpContext = kHelpContext;
  // Set after the lists are filled, so selecting the first paper does not make OnPaperChanged
  // replace the orientation that was read.
  m_bInitialised = TRUE;
  LeaveResourceScope();
  return TRUE;
}

BOOL CPaperPage::OnSetActive() {
  OnPageActivate();
  m_paperList.EnableWindow(m_bPaperListEnabled && !m_bReadOnly);
  if (m_wBannerPaper == kBannerLetter || m_wBannerPaper == kBannerA4) {
    const WORD cut = m_wBannerPaper == kBannerLetter ? DMPAPER_LETTER : DMPAPER_A4;
    for (size_t i = 0; i < m_papers.size(); ++i) {
      if (m_papers[i].wPaperSize != cut) continue;
      // If this selects a new row, OnPaperChanged runs, and it keeps the banner code because the
      // row's code matches.
      m_paperList.SetItemState(static_cast<int>(i), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      m_paperList.EnsureVisible(static_cast<int>(i), FALSE);
      break;
    }
  }
  return CExtPropPage::OnSetActive();
}

BOOL CPaperPage::OnKillActive() {
  OnPageDeactivate();
  return CExtPropPage::OnKillActive();
}

void CPaperPage::OnPaperChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* change = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
  // Moving the selection reports both the row that loses it and the row that gains it; only the
  // change from unselected to selected passes.
  if (m_bRebuilding || !(change->uChanged & LVIF_STATE) || !(change->uNewState & LVIS_SELECTED) ||
      (change->uOldState & LVIS_SELECTED) || !HasPaper(change->iItem))
    return;
  // Compared before the index is overwritten, so selecting the same paper again does not mark the
  // page as modified.
  const bool changed = change->iItem != m_nSelectedPaper;
  m_nSelectedPaper = change->iItem;
  ShowPaperText();
  const WORD code = m_papers[m_nSelectedPaper].wPaperSize;
  if (m_bInitialised) {
    static constexpr WORD kLandscapePapers[] = {19, 20, 21, 27, 28, 31, 34, 37, 38, 257, 258, 259, 260};
    // Each newly selected paper resets the orientation, replacing the user's earlier choice: code
    // 20 gives landscape, code 1 portrait.
    m_nOrientation = 0;
    for (WORD landscape : kLandscapePapers)
      if (code == landscape) m_nOrientation = 1;
    UpdateData(FALSE);
    RepaintPictures();
  }
  if (changed) SetModified(TRUE);
  if ((m_wBannerPaper == kBannerLetter && code != DMPAPER_LETTER) || (m_wBannerPaper == kBannerA4 && code != DMPAPER_A4))
    m_wBannerPaper = 0;
}

void CPaperPage::OnPaperClicked(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  // A click on empty space can leave no row selected; the index is then -1 and the previous paper
  // stays.
  const int selected = m_paperList.GetNextItem(-1, LVNI_SELECTED);
  if (HasPaper(selected)) m_nSelectedPaper = selected;
}

void CPaperPage::OnOptionClicked() {
  if (!m_bInitialised) return;
  UpdateData(TRUE);
  RepaintPictures();
  SetModified(TRUE);
}

void CPaperPage::OnMediaChanged() {
  const int item = m_mediaCombo.GetCurSel();
  if (item < 0) return;
  // The code comes from the item's data, not its position, so the order of the entries does not
  // matter.
  m_nMediaType = static_cast<int>(m_mediaCombo.GetItemData(item));
  RepaintPictures();
  SetModified(TRUE);
}

void CPaperPage::OnSourceChanged() {
  const int item = m_sourceCombo.GetCurSel();
  if (item < 0) return;
  m_nPaperSource = static_cast<int>(m_sourceCombo.GetItemData(item));
  SetModified(TRUE);
}

void CPaperPage::OnCopiesChanged() {
  // An empty field is let through, so the user can delete the number and type a new one without a
  // message.
  if (!m_bInitialised || m_bRebuilding || ::GetWindowTextLengthA(::GetDlgItem(m_hWnd, IDC_COPIES)) == 0) return;
  // The class library refuses a number outside 1..limit with its message;
  // the value it stored is brought into the range and shown.
  UpdateData(TRUE);
  bool corrected = false;
  if (m_nCopies < 1) m_nCopies = 1, corrected = true;
  // With a limit of 99, an entry of 150 becomes 99.
  if (m_nCopies > m_nMaxCopies) m_nCopies = m_nMaxCopies, corrected = true;
  UpdateData(FALSE);
  RepaintPictures();
  if (corrected) ::SetFocus(::GetDlgItem(m_hWnd, IDC_COPIES));
  SetModified(TRUE);
}

// Selects the whole number, so the next digit typed replaces it.
void CPaperPage::OnCopiesFocus() { ::SendDlgItemMessageA(m_hWnd, IDC_COPIES, EM_SETSEL, 0, -1); }

void CPaperPage::OnCopiesSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  // The spin's range runs 1..limit, so a click up is a positive change.
  const int delta = reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta;
  // The sum is held within the limits: at 99 of 99 a click up stays at 99, at 1 a click down stays
  // at 1.
  int copies = m_nCopies + delta;
  if (copies < 1) copies = 1;
  if (copies > m_nMaxCopies) copies = m_nMaxCopies;
  m_nCopies = copies;
  UpdateData(FALSE);
  *pResult = 0;
}

void CPaperPage::OnCustomSizes() {
  const int least = DeviceCapabilitiesA(m_strDeviceName, nullptr, DC_MINEXTENT, nullptr, nullptr);
  const int most = DeviceCapabilitiesA(m_strDeviceName, nullptr, DC_MAXEXTENT, nullptr, nullptr);
  CCustomPaperDlg dialog;
  try {
    // The dialog works on a copy, so cancelling leaves the user's slots as they were.
    dialog.m_papers = m_userPapers;
  } catch (...) {
    return;
  }
  // A driver that gives no limits (0 or -1) leaves the dialog's own.
  if (least >= 1) {
    // The driver packs both extents into one number, width in the low word and length in the high
    // word.
    dialog.m_nMinWidth = LOWORD(least);
    dialog.m_nMinLength = HIWORD(least);
  }
  if (most >= 1) {
    dialog.m_nMaxWidth = LOWORD(most);
    dialog.m_nMaxLength = HIWORD(most);
  }
  if (dialog.DoModal() != IDOK) return;
  m_userPapers.swap(dialog.m_papers);
  const int slot = dialog.m_nSelected;
  if (slot >= 0 && slot < static_cast<int>(m_userPapers.size()) && m_userPapers[slot].IsUsedSlot()) {
    ChoosePaper(m_userPapers[slot]);
    SetModified(TRUE);
  } else if (HasPaper(m_nSelectedPaper)) {
    // Without a used slot chosen, the current paper is named again so that the rebuild below
    // selects it.
    ChoosePaper(m_papers[m_nSelectedPaper]);
  }
  try {
    RebuildPaperList();
  } catch (...) {
  }
}

// Copies the values out, because the record may belong to m_papers, which the following rebuild
// refills.
void CPaperPage::ChoosePaper(const PaperRecord& paper) {
  m_nPaperSize = paper.wPaperSize;
  m_nPaperWidth = paper.wWidth;
  m_nPaperLength = paper.wLength;
  m_customPaper = paper.customPaper;
}

void CPaperPage::OnDefaults() {
  if (!m_pDefaultDevMode) return;
  // The host's original name is passed, not m_strDeviceName: if it was empty, ReadDevMode again
  // takes the name from the device mode.
  ReadDevMode(m_pDefaultDevMode, m_strPrinterArg);
  SetModified(TRUE);
  RestoreDefaults();
}
