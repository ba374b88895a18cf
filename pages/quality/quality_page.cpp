// The quality and colour page.
#include "pages/quality/quality_page.h"

#include <cstring>
#include <memory>
#include <new>

#include "driverui/capabilities.h"
#include "pages/framework/resource_scope.h"
#include "pages/quality/quality_ids.h"

namespace {

// Moves print quality, colour type, half-tone and page pause between a device mode and the page's
// controls. ReadDevMode fills the members, WriteDevMode stores them, and the handlers keep them
// current in between. The driver's resolution names and masks are read when the dialog starts; the
// slider position indexes both, and its mask decides which half-tones are listed. ReadDevMode may
// run before the window exists, so the controls are touched there only once it does.
constexpr int kNameBytes = 64;      // one resolution name as the driver gives it
constexpr WORD kPageDelaySeconds = 30;
constexpr int kIconSize = 32;

// The value is what the device mode stores and what each list row carries as its item data; icon
// and text are resource ids.
struct ListItem {
  int value;
  UINT icon;
  UINT text;
};

constexpr ListItem kColorTypes[] = {
    {0, IDI_COLOR_MONO, IDS_COLOR_MONO},
    {1, IDI_COLOR_1, IDS_COLOR_1},
    {2, IDI_COLOR_2, IDS_COLOR_2},
    {3, IDI_COLOR_3, IDS_COLOR_3},
};
// The values are single bits, tested against a resolution's mask. Table order is display order, so
// 8 stands before 4.
constexpr ListItem kHalftones[] = {
    {1, IDI_HALFTONE_1, IDS_HALFTONE_1},
    {2, IDI_HALFTONE_2, IDS_HALFTONE_2},
    {8, IDI_HALFTONE_8, IDS_HALFTONE_8},
    {4, IDI_HALFTONE_4, IDS_HALFTONE_4},
};

// The slider's positions in the driver's resolution order.
constexpr short kPrintQualities[] = {DMRES_DRAFT, DMRES_LOW, DMRES_MEDIUM, DMRES_HIGH, -5};
constexpr int kMediumPosition = 2;

void FillImageList(CImageList& images, const ListItem* items, int count) {
  images.Create(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, count, 0);
  for (int i = 0; i < count; ++i) {
    LPCSTR name = MAKEINTRESOURCEA(items[i].icon);
    // LoadImageA takes an icon by its group, so the module is looked up with RT_GROUP_ICON.
    HICON icon = static_cast<HICON>(::LoadImageA(AfxFindResourceHandle(name, (LPCSTR)RT_GROUP_ICON), name,
                                                 IMAGE_ICON, kIconSize, kIconSize, 0));
    images.Add(icon);  // no icon: an empty image keeps the indexes
    // The image list holds its own copy of the picture, so the handle can go.
    if (icon) ::DestroyIcon(icon);
  }
}

// Refills a list with the items `wanted` accepts and selects the one with the value.
template <class Wanted>
void FillList(CListCtrl& list, const ListItem* items, int count, int selected, Wanted wanted) {
  list.DeleteAllItems();
  int row = 0;
  for (int i = 0; i < count; ++i) {
    // Rows stay contiguous while the image index follows the table: a mask of 3 puts values 1 and
    // 2 in rows 0 and 1 and skips 8 and 4.
    if (!wanted(items[i].value)) continue;
    CString text;
    text.LoadString(items[i].text);
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = row;
    item.pszText = const_cast<char*>((LPCSTR)text);
    item.iImage = i;
    item.lParam = items[i].value;
    int at = list.InsertItem(&item);
    // Selecting here raises LVN_ITEMCHANGED, whose handler stores this same value again.
    // `selected` is a copy, so notifications during the refill cannot alter it.
    if (at >= 0 && items[i].value == selected) list.SetItemState(at, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ++row;
  }
}

// The value of the first selected item; false when none is selected.
bool SelectedValue(const CListCtrl& list, int* value) {
  int item = list.GetNextItem(-1, LVNI_SELECTED);
  // The caller's value stays as it was. The change handlers rely on this, because a list also
  // reports the moment when the old item is deselected and no other is selected yet.
  if (item < 0) return false;
  *value = (int)list.GetItemData(item);
  return true;
}

// A list the driver gives by count, then in one buffer of `width` bytes an
// entry; nothing for an answer of 0 or -1 or a buffer that cannot be had.
template <class Append>
void ReadCapabilityList(const CString& device, WORD index, size_t width, Append append) {
  // Without a buffer the driver answers with the number of entries.
  int count = ::DeviceCapabilitiesA(device, nullptr, index, nullptr, nullptr);
  // The division keeps count * width from overflowing size_t before the allocation.
  if (count <= 0 || (size_t)count > SIZE_MAX / width) return;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[count * width]);
  if (!buffer) return;
  // Entries the driver leaves unwritten then read as empty names or zero masks.
  std::memset(buffer.get(), 0, count * width);
  int filled = ::DeviceCapabilitiesA(device, nullptr, index, buffer.get(), nullptr);
  if (filled <= 0) return;
  // The two answers may differ, so the smaller one rules: 4 then 6 gives 4 entries, which is all
  // the buffer holds; 4 then 3 gives 3.
  for (int i = 0; i < count && i < filled; ++i) append(buffer.get() + i * width);
}

}  // namespace

// The position is the index in kPrintQualities. A value not listed there, such as 600 dots per
// inch, gives position 2 and is later written back as DMRES_MEDIUM.
int QualityPositionFromPrintQuality(short printQuality) {
  for (int i = 0; i < (int)(sizeof kPrintQualities / sizeof kPrintQualities[0]); ++i) {
    if (kPrintQualities[i] == printQuality) return i;
  }
  return kMediumPosition;
}

// Reverses the lookup for listed values; a position outside the table gives DMRES_MEDIUM.
short PrintQualityFromPosition(int position) {
  if (position < 0 || position >= (int)(sizeof kPrintQualities / sizeof kPrintQualities[0])) return DMRES_MEDIUM;
  return kPrintQualities[position];
}

IMPLEMENT_DYNAMIC(CQualityColorPage, CExtPropPage)

BEGIN_MESSAGE_MAP(CQualityColorPage, CExtPropPage)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_QUALITY_COLOR_LIST, OnColorTypeChanged)
  ON_NOTIFY(NM_CLICK, IDC_QUALITY_COLOR_LIST, OnColorTypeClick)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_QUALITY_HALFTONE_LIST, OnHalftoneChanged)
  ON_NOTIFY(NM_CLICK, IDC_QUALITY_HALFTONE_LIST, OnHalftoneClick)
  ON_WM_HSCROLL()
  ON_BN_CLICKED(IDC_QUALITY_PAUSE, OnPauseClicked)
  ON_BN_CLICKED(IDC_QUALITY_DEFAULTS, OnDefaults)
  ON_BN_CLICKED(IDC_QUALITY_ABOUT, OnAbout)
END_MESSAGE_MAP()

CQualityColorPage::CQualityColorPage() : CExtPropPage(IDD_QUALITY_PAGE) {}

// The page has no data files, so loading and saving simply succeed.
BOOL CQualityColorPage::LoadDataFiles(CString) { return TRUE; }
BOOL CQualityColorPage::SaveDataFiles(CString) { return TRUE; }

BOOL CQualityColorPage::ReadDevMode(EXTDEVMODE* pDevMode, CString printerName) {
  if (pDevMode) {
    m_nQualityPos = QualityPositionFromPrintQuality(pDevMode->dmPublic.dmPrintQuality);
    m_nColorType = pDevMode->dmColorType;
    m_nHalftone = pDevMode->dmHalftone;
    // Any delay other than 0 ticks the box, and WriteDevMode then stores 30 whatever the number
    // was: 10 comes back as 30.
    m_bPause = pDevMode->dmPageDelay != 0;
  }
  m_strPrinter = printerName;
  if (!printerName.IsEmpty()) {
    m_strDevice = printerName;
  } else if (pDevMode) {
    // dmDeviceName may fill its array without a NUL, so the length is bounded by the array size.
    const char* name = pDevMode->dmPublic.dmDeviceName;
    m_strDevice = CString(name, (int)strnlen(name, sizeof pDevMode->dmPublic.dmDeviceName));
  }
  // Before the window exists the members are enough; OnInitDialog shows them later.
  if (m_hWnd) {
    UpdateData(FALSE);
    Refresh();
    UpdateControls();
  }
  return TRUE;
}

// Touches these five fields and leaves the rest of the device mode as the caller passed it.
BOOL CQualityColorPage::WriteDevMode(EXTDEVMODE* pDevMode) {
  if (!pDevMode) return TRUE;
  pDevMode->dmPublic.dmPrintQuality = PrintQualityFromPosition(m_nQualityPos);
  // dmColor follows from the colour type: 0 is monochrome, 1 to 3 are colour.
  pDevMode->dmPublic.dmColor = m_nColorType != 0 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  pDevMode->dmHalftone = (WORD)m_nHalftone;
  pDevMode->dmColorType = (WORD)m_nColorType;
  pDevMode->dmPageDelay = m_bPause ? kPageDelaySeconds : 0;
  return TRUE;
}

// The about button is left out, so it still works on a read-only page.
void CQualityColorPage::FillReadOnlyIds() {
  for (UINT id : {IDC_QUALITY_COLOR_LIST, IDC_QUALITY_HALFTONE_LIST, IDC_QUALITY_PAUSE, IDC_QUALITY_SLIDER,
                  IDC_QUALITY_DEFAULTS}) {
    m_readOnlyIds.Add(id);
  }
}

void CQualityColorPage::UpdateControls() {
  CExtPropPage::UpdateControls();
  // Leaving early keeps the defaults button from being enabled again on a read-only page.
  if (!m_hWnd || m_bReadOnly) return;
  if (CWnd* defaults = GetDlgItem(IDC_QUALITY_DEFAULTS)) defaults->EnableWindow(m_pDefaultDevMode != nullptr);
}

// Position 4 is valid in kPrintQualities but has no name when the driver lists four resolutions,
// hence the check against the driver's own list.
CString CQualityColorPage::ResolutionName(int position) const {
  return position >= 0 && position < m_resolutionNames.GetSize() ? m_resolutionNames[position] : CString();
}

// Checked apart from the names, as the two lists come from separate driver answers and can differ
// in length. A mask of 0 leaves the half-tone list empty.
DWORD CQualityColorPage::ResolutionMask(int position) const {
  return position >= 0 && position < m_resolutionMasks.GetSize() ? m_resolutionMasks[position] : 0;
}

void CQualityColorPage::DoDataExchange(CDataExchange* pDX) {
  CExtPropPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_QUALITY_HALFTONE_LIST, m_listHalftone);
  DDX_Control(pDX, IDC_QUALITY_COLOR_LIST, m_listColorType);
  DDX_Control(pDX, IDC_QUALITY_SLIDER, m_sliderQuality);
  DDX_Slider(pDX, IDC_QUALITY_SLIDER, m_nQualityPos);
  DDX_Check(pDX, IDC_QUALITY_PAUSE, m_bPause);
}

BOOL CQualityColorPage::OnInitDialog() {
  CExtPropPage::OnInitDialog();
  // Refresh takes the slider range, the name and the half-tone mask from these lists, so they are
  // read before it.
  ReadResolutions();
  CreateImageLists();
  Refresh();
  m_strHelpFile = "CVTSY.HLP";
  m_nHelpContext = 50;
  m_bReady = TRUE;
  return TRUE;
}

BOOL CQualityColorPage::OnSetActive() {
  OnPageActivate();
  return CExtPropPage::OnSetActive();
}

BOOL CQualityColorPage::OnKillActive() {
  OnPageDeactivate();
  return CExtPropPage::OnKillActive();
}

void CQualityColorPage::ReadResolutions() {
  m_resolutionNames.RemoveAll();
  m_resolutionMasks.RemoveAll();
  // A name fills its 64 bytes when it has no room for the NUL.
  ReadCapabilityList(m_strDevice, driverui::DC_RESOLUTION_NAMES, kNameBytes, [this](const char* entry) {
    m_resolutionNames.Add(CString(entry, (int)strnlen(entry, kNameBytes)));
  });
  ReadCapabilityList(m_strDevice, driverui::DC_RESOLUTION_MASKS, sizeof(DWORD), [this](const char* entry) {
    DWORD mask;
    // Copied bytewise, since the entry is a place in a char buffer and not a DWORD object.
    std::memcpy(&mask, entry, sizeof mask);
    m_resolutionMasks.Add(mask);
  });
}

void CQualityColorPage::CreateImageLists() {
  // Creates the lists once; a further call keeps the existing ones.
  if (m_imagesColorType.m_hImageList) return;
  CResourceScope scope(m_hResourceLib);
  FillImageList(m_imagesColorType, kColorTypes, (int)(sizeof kColorTypes / sizeof kColorTypes[0]));
  FillImageList(m_imagesHalftone, kHalftones, (int)(sizeof kHalftones / sizeof kHalftones[0]));
  m_listColorType.SendMessage(LVM_SETIMAGELIST, LVSIL_NORMAL, (LPARAM)(HIMAGELIST)m_imagesColorType);
  m_listHalftone.SendMessage(LVM_SETIMAGELIST, LVSIL_NORMAL, (LPARAM)(HIMAGELIST)m_imagesHalftone);
}

void CQualityColorPage::Refresh() {
  CResourceScope scope(m_hResourceLib);
  int count = (int)m_resolutionNames.GetSize();
  if (count > 1) {
    // Four names give positions 0 to 3. The range goes before the position because the slider
    // clamps to it: m_nQualityPos 4 shows at 3, while the member stays 4 and is still written back
    // as -5.
    m_sliderQuality.SetRange(0, count - 1, TRUE);
    m_sliderQuality.SetPos(m_nQualityPos);
  } else {
    // With one resolution or none there is nothing to choose.
    m_sliderQuality.EnableWindow(FALSE);
  }
  if (CWnd* pause = GetDlgItem(IDC_QUALITY_PAUSE)) pause->ShowWindow(SW_SHOW);
  FillColorTypes();
  FillHalftones();
  SetDlgItemText(IDC_QUALITY_NAME, ResolutionName(m_nQualityPos));
}

void CQualityColorPage::FillColorTypes() {
  FillList(m_listColorType, kColorTypes, (int)(sizeof kColorTypes / sizeof kColorTypes[0]), m_nColorType,
           [](int) { return true; });
}

void CQualityColorPage::FillHalftones() {
  // Mask 15 lists all four methods, mask 3 just 1 and 2.
  DWORD mask = ResolutionMask(m_nQualityPos);
  FillList(m_listHalftone, kHalftones, (int)(sizeof kHalftones / sizeof kHalftones[0]), m_nHalftone,
           [mask](int value) { return (mask & (DWORD)value) != 0; });
}

// Also runs when FillList selects a row, so it stores the value without marking the page modified;
// the click handler does that.
void CQualityColorPage::OnColorTypeChanged(NMHDR*, LRESULT* pResult) {
  SelectedValue(m_listColorType, &m_nColorType);
  *pResult = 0;
}

void CQualityColorPage::OnColorTypeClick(NMHDR*, LRESULT* pResult) {
  SelectedValue(m_listColorType, &m_nColorType);
  SetModified();
  *pResult = 0;
}

void CQualityColorPage::OnHalftoneChanged(NMHDR*, LRESULT* pResult) {
  SelectedValue(m_listHalftone, &m_nHalftone);
  *pResult = 0;
}

void CQualityColorPage::OnHalftoneClick(NMHDR*, LRESULT* pResult) {
  SelectedValue(m_listHalftone, &m_nHalftone);
  SetModified();
  *pResult = 0;
}

void CQualityColorPage::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (pScrollBar && pScrollBar->m_hWnd == m_sliderQuality.m_hWnd) {
    // The old position is kept to compare its mask with the new one.
    int previous = m_nQualityPos;
    m_nQualityPos = m_sliderQuality.GetPos();
    SetDlgItemText(IDC_QUALITY_NAME, ResolutionName(m_nQualityPos));
    DWORD mask = ResolutionMask(m_nQualityPos);
    // Equal masks allow the same methods, so the list and its selection can stay.
    if (mask != ResolutionMask(previous)) {
      // Going from mask 15 to 3 with method 8 chosen, 3 & 8 is 0 and the choice falls back to 1;
      // method 2 would stay. This precedes the refill, which selects m_nHalftone.
      if ((mask & (DWORD)m_nHalftone) == 0) m_nHalftone = 1;
      CResourceScope scope(m_hResourceLib);
      FillHalftones();
    }
    SetModified();
  }
  CExtPropPage::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CQualityColorPage::OnPauseClicked() {
  // Kept at once, so a change of page keeps it too.
  m_bPause = IsDlgButtonChecked(IDC_QUALITY_PAUSE) == BST_CHECKED;
  SetModified();
}

void CQualityColorPage::OnDefaults() {
  if (!m_pDefaultDevMode) return;
  // Passing the current device keeps the printer, instead of taking the name stored in the default
  // device mode.
  ReadDevMode(m_pDefaultDevMode, m_strDevice);
  SetModified();
  RestoreDefaults();
}

void CQualityColorPage::OnAbout() {
  ShowAbout();
  UpdateData(TRUE);
}
