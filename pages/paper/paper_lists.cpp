// The paper page's lists: the printer's papers (with the user's own sizes
// after them) in the list view, the media and source combo boxes from the
// driver's capabilities, the description of the chosen paper and the
// pictures that follow the settings.
#include <cstring>
#include <vector>

#include "pages/paper/paper_ids.h"
#include "pages/paper/paper_page.h"
#include "pages/paper/paper_units.h"

namespace {

// Turns the driver's capability lists into the page's lists and keeps the current settings
// selected in them. FillPapers gathers m_papers, and FillPaperView makes one row for each record
// in the same order, finds the current paper and shows its description. The media and source boxes
// share one template, which may change the setting when the driver does not offer it. The pictures
// are not controls: OnPaint picks them from the settings and draws them at the frames, whose areas
// RepaintPictures invalidates.
constexpr int kPaperNameChars = 64, kBinNameChars = 24, kMediaNameChars = 64;
constexpr WORD DC_MEDIA_CODES = 1027, DC_MEDIA_NAMES = 1028;
constexpr WORD kFirstNonDevicePaper = 320;
constexpr COLORREF kPictureMask = RGB(255, 0, 255);

struct PaperKind {
  WORD code;
  int unit;
  int icon;
};
// Looked up by paper code for the unit of the description and the icon: code 9 gives millimetres
// and icon 2167.
constexpr PaperKind kPaperKinds[] = {
    {1, kUnitInches, 2109},      {5, kUnitInches, 2151},      {6, kUnitInches, 2175},      {7, kUnitInches, 2155},
    {8, kUnitMillimetres, 2109}, {9, kUnitMillimetres, 2167}, {11, kUnitMillimetres, 2165}, {70, kUnitMillimetres, 2174},
    {12, kUnitMillimetres, 2109}, {13, kUnitMillimetres, 2163}, {19, kUnitInches, 2169},   {20, kUnitInches, 2173},
    {21, kUnitInches, 2171},     {27, kUnitMillimetres, 2157}, {34, kUnitMillimetres, 2176}, {28, kUnitMillimetres, 2161},
    {31, kUnitMillimetres, 2159}, {37, kUnitInches, 2149},     {38, kUnitInches, 2149},     {259, kUnitInches, 2149},
    {257, kUnitInches, 2147},    {258, kUnitInches, 2147},    {43, kUnitMillimetres, 2174}, {260, kUnitMillimetres, 2159},
    {261, kUnitMillimetres, 2109}, {262, kUnitMillimetres, 2109}, {263, kUnitMillimetres, 2109},
    {264, kUnitMillimetres, 2109}, {265, kUnitMillimetres, 2109}, {266, kUnitMillimetres, 2109},
    {267, kUnitMillimetres, 2109},
};

constexpr UINT kCopiesPictures[] = {IDB_COPIES_ONE,          IDB_COPIES_ONE_REVERSE,        IDB_COPIES_UNCOLLATED,
                                    IDB_COPIES_UNCOLLATED_REVERSE, IDB_COPIES_COLLATED, IDB_COPIES_COLLATED_REVERSE};
// The order matters: the first picture is the one OnPaint draws for a media type that
// kMediaPictureOf does not list.
constexpr UINT kMediaPictures[] = {IDB_MEDIA_INKJET, IDB_MEDIA_TRANSPARENCY, IDB_MEDIA_IRON_ON, IDB_MEDIA_MATTE,
                                   IDB_MEDIA_PLAIN,  IDB_MEDIA_GLOSSY,       IDB_MEDIA_PHOTO};
constexpr UINT kOrientationPictures[] = {IDB_ORIENTATION_PORTRAIT, IDB_ORIENTATION_LANDSCAPE};

struct MediaPicture {
  int media;
  UINT picture;
};
constexpr MediaPicture kMediaPictureOf[] = {{1, IDB_MEDIA_PLAIN},    {2, IDB_MEDIA_GLOSSY},   {3, IDB_MEDIA_TRANSPARENCY},
                                            {257, IDB_MEDIA_INKJET}, {258, IDB_MEDIA_MATTE},  {259, IDB_MEDIA_IRON_ON},
                                            {260, IDB_MEDIA_PHOTO}};

// The number of entries of a capability; 0 for none (0 or -1 from the driver).
int CapabilityCount(const CString& device, WORD index) {
  // With no output buffer the driver only returns the number of entries.
  const int count = DeviceCapabilitiesA(device, nullptr, index, nullptr, nullptr);
  return count > 0 ? count : 0;
}

// Fetches a capability into a buffer of its own count's size: a driver fills
// its whole list, whatever the other lists hold.
template <class T>
std::vector<T> FetchCapability(const CString& device, WORD index, int count, int elementsPerEntry = 1) {
  // Names take several elements each: 10 names of 64 characters need 640. If the driver fails, the
  // result is empty, which callers treat as no list.
  std::vector<T> entries(static_cast<size_t>(count) * elementsPerEntry);
  if (count > 0 && DeviceCapabilitiesA(device, nullptr, index, reinterpret_cast<LPSTR>(entries.data()), nullptr) <= 0)
    entries.clear();
  return entries;
}

CString NameAt(const std::vector<char>& names, int i, int width) {
  // Names lie in fields of fixed width, so name 2 of width 24 starts at byte 48. A name that fills
  // its field has no terminator, hence the bounded length.
  const char* name = names.data() + static_cast<size_t>(i) * width;
  return CString(name, static_cast<int>(strnlen(name, width)));
}

// A combo box of the driver's names with their codes as item data; the item
// of the value is selected, else the first, whose code becomes the value.
template <class Code>
void FillItemCombo(CItemDataComboBox& combo, const CString& device, WORD nameIndex, int nameChars, WORD codeIndex,
                   int& value) {
  if (!combo.m_hWnd) return;
  combo.ResetContent();
  const int names = CapabilityCount(device, nameIndex);
  const int codes = names ? CapabilityCount(device, codeIndex) : 0;
  const std::vector<char> nameList = FetchCapability<char>(device, nameIndex, names, nameChars);
  const std::vector<Code> codeList = FetchCapability<Code>(device, codeIndex, codes);
  // Only complete pairs are used: 5 names and 4 codes give 4 items, and a list that could not be
  // fetched gives none.
  const int n = codeList.empty() || nameList.empty() ? 0 : (codes < names ? codes : names);
  for (int i = 0; i < n; ++i) {
    const int item = combo.AddString(NameAt(nameList, i, nameChars));  // a name that cannot be added is skipped
    // The code goes to the position AddString returned, not to i, so the pairs stay right even if
    // the box sorts its names.
    if (item >= 0) combo.SetItemData(item, codeList[i]);
  }
  // An empty box leaves the value alone. Otherwise filling can change the setting itself, as the
  // value must match the item shown.
  if (combo.GetCount() > 0 && !combo.SelectByItemData(static_cast<DWORD>(value))) {
    combo.SetCurSel(0);
    value = static_cast<int>(combo.GetItemData(0));
  }
}

}  // namespace

// Filling the lists raises selection notices of its own; m_bRebuilding is set for the whole run to
// mark them.
void CPaperPage::RebuildLists() {
  m_bRebuilding = TRUE;
  RebuildPaperList();
  FillMedia();
  FillSources();
  BuildPictures();
  if (m_copiesSpin.m_hWnd) m_copiesSpin.SendMessage(UDM_SETRANGE32, 1, m_nMaxCopies);
  m_bRebuilding = FALSE;
}

void CPaperPage::RebuildPaperList() {
  // The earlier state is restored rather than cleared, because RebuildLists calls this and still
  // has other lists to fill under the same flag.
  const BOOL outer = m_bRebuilding;
  m_bRebuilding = TRUE;
  FillPapers();
  FillPaperView();
  m_bRebuilding = outer;
}

void CPaperPage::FillPapers() {
  m_papers.clear();
  const int names = CapabilityCount(m_strDeviceName, DC_PAPERNAMES);
  const int codes = CapabilityCount(m_strDeviceName, DC_PAPERS);
  const int sizes = CapabilityCount(m_strDeviceName, DC_PAPERSIZE);
  if (names && codes && sizes) {
    const std::vector<char> nameList = FetchCapability<char>(m_strDeviceName, DC_PAPERNAMES, names, kPaperNameChars);
    const std::vector<WORD> codeList = FetchCapability<WORD>(m_strDeviceName, DC_PAPERS, codes);
    const std::vector<POINT> sizeList = FetchCapability<POINT>(m_strDeviceName, DC_PAPERSIZE, sizes);
    // The three lists are read in parallel, so the shortest sets the count: 40 names, 38 codes and
    // 40 sizes give 38 papers.
    int n = names < codes ? names : codes;
    if (sizes < n) n = sizes;
    if (nameList.empty() || codeList.empty() || sizeList.empty()) n = 0;
    for (int i = 0; i < n; ++i) {
      const WORD code = codeList[i];
      // Free slots and codes from 320 up are not taken from the driver; the user's own sizes are
      // added from m_userPapers below.
      if (code == kFreeSlotPaperCode || code >= kFirstNonDevicePaper) continue;
      PaperRecord paper;
      paper.SetDefaults();
      CopyPaperName(paper.szName, NameAt(nameList, i, kPaperNameChars));
      paper.wPaperSize = code;
      paper.wWidth = static_cast<WORD>(sizeList[i].x);
      paper.wLength = static_cast<WORD>(sizeList[i].y);
      // A printer paper carries no custom data. Its cpIndex of 0 keeps it from matching when
      // FillPaperView searches by custom index.
      std::memset(&paper.customPaper, 0, sizeof paper.customPaper);
      paper.customPaper.cpSize = sizeof paper.customPaper;
      paper.nUnit = kUnitInches;  // a paper the table does not know
      paper.nIconId = IDI_PAPER_GENERIC;
      // The first entry with this code wins; without one, the inches and the generic icon set
      // above remain.
      for (const PaperKind& kind : kPaperKinds) {
        if (kind.code != code) continue;
        paper.nUnit = kind.unit;
        paper.nIconId = kind.icon;
        break;
      }
      m_papers.push_back(paper);
    }
  }
  // Free slots are left out, so a paper's position here is not its slot number: used slots 1 and 3
  // become neighbours. cpIndex is what ties a record to its slot.
  for (const PaperRecord& user : m_userPapers)
    if (user.IsUsedSlot()) m_papers.push_back(user);
}

void CPaperPage::FillPaperView() {
  m_paperIcons.Create(32, 32, ILC_COLOR16 | ILC_MASK, 1, 5);
  for (const PaperRecord& paper : m_papers) {
    LPCSTR name = MAKEINTRESOURCEA(paper.nIconId);
    HINSTANCE module = AfxFindResourceHandle(name, reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    HICON icon = static_cast<HICON>(LoadImageA(module, name, IMAGE_ICON, 32, 32, 0));
    m_paperIcons.Add(icon);  // a missing icon leaves the paper without a picture
    // The image list holds its own copy, and an icon loaded without the shared flag has to be
    // destroyed by its loader.
    if (icon) DestroyIcon(icon);
  }
  if (!m_paperList.m_hWnd) return;
  m_paperList.DeleteAllItems();
  m_paperList.SendMessage(LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(m_paperIcons.m_hImageList));
  for (size_t i = 0; i < m_papers.size(); ++i) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = static_cast<int>(i);
    item.pszText = m_papers[i].szName;
    item.iImage = static_cast<int>(i);
    m_paperList.InsertItem(&item);
  }
  int selected = -1;
  // One key decides, and the first match wins. A paper code other than 0 is the only thing
  // compared; without a code the custom index is used, and without that the exact width and
  // length. A code that is not found does not fall back to the size.
  for (size_t i = 0; selected < 0 && i < m_papers.size(); ++i) {
    const PaperRecord& paper = m_papers[i];
    if (m_nPaperSize != 0) {
      if (paper.wPaperSize == m_nPaperSize) selected = static_cast<int>(i);
    } else if (m_customPaper.cpIndex != 0) {
      if (paper.customPaper.cpIndex == m_customPaper.cpIndex) selected = static_cast<int>(i);
    } else if (paper.wWidth == m_nPaperWidth && paper.wLength == m_nPaperLength) {
      selected = static_cast<int>(i);
    }
  }
  // With no match the first paper is selected. The HasPaper test below covers an empty list, where
  // index 0 names nothing.
  m_nSelectedPaper = selected < 0 ? 0 : selected;
  if (HasPaper(m_nSelectedPaper)) {
    m_paperList.SetItemState(m_nSelectedPaper, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_paperList.EnsureVisible(m_nSelectedPaper, FALSE);
  }
  ShowPaperText();
}

void CPaperPage::FillMedia() {
  FillItemCombo<DWORD>(m_mediaCombo, m_strDeviceName, DC_MEDIA_NAMES, kMediaNameChars, DC_MEDIA_CODES, m_nMediaType);
}

void CPaperPage::FillSources() {
  FillItemCombo<WORD>(m_sourceCombo, m_strDeviceName, DC_BINNAMES, kBinNameChars, DC_BINS, m_nPaperSource);
}

void CPaperPage::BuildPictures() {
  m_copiesPictures.Build(kCopiesPictures, static_cast<int>(std::size(kCopiesPictures)), kPictureMask);
  m_mediaPictures.Build(kMediaPictures, static_cast<int>(std::size(kMediaPictures)), kPictureMask);
  m_orientationPictures.Build(kOrientationPictures, static_cast<int>(std::size(kOrientationPictures)), kPictureMask);
}

// Sizes in inches are written with two decimals for the user's papers, 2159 tenths of a millimetre
// as 8.50, and as fractions for the printer's. A unit that is neither inches nor millimetres gives
// an empty text.
CString CPaperPage::DescribePaper(const PaperRecord& paper) const {
  CString text;
  if (paper.nUnit == kUnitInches) {
    const double width = TenthsToInches(paper.wWidth), length = TenthsToInches(paper.wLength);
    CString widthText, lengthText;
    if (paper.IsUsedSlot()) {
      widthText.Format("%.2f", width);
      lengthText.Format("%.2f", length);
    } else {
      widthText = FractionText(width).c_str();
      lengthText = FractionText(length).c_str();
    }
    text.Format(IDS_DESCRIBE_INCHES, paper.szName, static_cast<LPCSTR>(widthText), static_cast<LPCSTR>(lengthText));
  } else if (paper.nUnit == kUnitMillimetres) {
    text.Format(IDS_DESCRIBE_MM, paper.szName, TenthsToWholeMillimetres(paper.wWidth),
                TenthsToWholeMillimetres(paper.wLength));
  }
  return text;
}

void CPaperPage::ShowPaperText() {
  if (!m_hWnd) return;
  SetDlgItemText(IDC_PAPER_TEXT, HasPaper(m_nSelectedPaper) ? DescribePaper(m_papers[m_nSelectedPaper]) : CString());
}

void CPaperPage::RepaintPictures() {
  if (!m_hWnd) return;
  // The area is invalidated on the page, not on the frame control, since OnPaint draws there.
  // Erasing the background keeps the old picture from showing through the transparent parts of the
  // new one.
  for (int frame : {IDC_COPIES_FRAME, IDC_MEDIA_FRAME, IDC_ORIENT_FRAME}) {
    HWND control = ::GetDlgItem(m_hWnd, frame);
    if (!control) continue;
    RECT r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::InvalidateRect(m_hWnd, &r, TRUE);
  }
}

void CPaperPage::OnPaint() {
  // Needed even when no picture is drawn: it validates the update region, and without that Windows
  // would go on sending paint messages.
  CPaintDC dc(this);
  UINT copies;
  // With one copy collating makes no difference, so only the order counts. Three collated copies
  // in reverse order give IDB_COPIES_COLLATED_REVERSE.
  if (m_nCopies <= 1) {
    copies = m_bReverseOrder ? IDB_COPIES_ONE_REVERSE : IDB_COPIES_ONE;
  } else if (m_bCollate) {
    copies = m_bReverseOrder ? IDB_COPIES_COLLATED_REVERSE : IDB_COPIES_COLLATED;
  } else {
    copies = m_bReverseOrder ? IDB_COPIES_UNCOLLATED_REVERSE : IDB_COPIES_UNCOLLATED;
  }
  int media = 0;  // the set's first picture for a media type without one
  for (const MediaPicture& m : kMediaPictureOf)
    if (m.media == m_nMediaType) media = m_mediaPictures.IndexOfId(m.picture);
  // A value other than 0 or 1 takes index 0, the portrait picture.
  const int orientation = m_nOrientation == 0   ? m_orientationPictures.IndexOfId(IDB_ORIENTATION_PORTRAIT)
                          : m_nOrientation == 1 ? m_orientationPictures.IndexOfId(IDB_ORIENTATION_LANDSCAPE)
                                                : 0;
  struct Picture {
    int frame;
    CIdImageList* set;
    int index;
  } pictures[] = {{IDC_COPIES_FRAME, &m_copiesPictures, m_copiesPictures.IndexOfId(copies)},
                  {IDC_MEDIA_FRAME, &m_mediaPictures, media},
                  {IDC_ORIENT_FRAME, &m_orientationPictures, orientation}};
  for (const Picture& p : pictures) {
    HWND control = ::GetDlgItem(m_hWnd, p.frame);
    // An index of -1 means that the set lacks the picture, and its place stays empty.
    if (!control || p.index < 0) continue;
    RECT r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    // The frame's rectangle, mapped from screen to page coordinates, gives only the top left
    // corner; the picture keeps its own size.
    p.set->Draw(&dc, p.index, r.left, r.top);
  }
}
