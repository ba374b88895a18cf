// The pages per sheet, duplex and booklet pages: how the pages are put on
// the sheet and whether the sheet is printed on both sides.
#include <cstdio>

#include "pages/layout/edit_pages.h"
#include "pages/layout/layout_ids.h"

namespace {

// The duplex radio buttons in order and the duplex value each stands for.
constexpr DWORD kDuplexByButton[] = {DMDUP_SIMPLEX, DMDUP_VERTICAL, DMDUP_HORIZONTAL};

}  // namespace

// --- Pages per sheet -------------------------------------------------------

IMPLEMENT_DYNCREATE(CDLayoutEditArrangementPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CDLayoutEditArrangementPage, CLayoutEditPage)
  ON_CBN_SELCHANGE(IDC_PAGES_PER_SHEET, OnPagesPerSheetChange)
  ON_CBN_SELCHANGE(IDC_BORDER, OnControlChange)
  ON_CBN_SELCHANGE(IDC_GAP, OnControlChange)
  ON_BN_CLICKED(IDC_ORDER_DOWN, OnControlChange)
  ON_BN_CLICKED(IDC_ORDER_ACROSS, OnControlChange)
END_MESSAGE_MAP()

CDLayoutEditArrangementPage::CDLayoutEditArrangementPage() : CLayoutEditPage(IDD_LAYOUT_ARRANGEMENT) {}

void CDLayoutEditArrangementPage::DoDataExchange(CDataExchange* pDX) {
  CLayoutEditPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BORDER, m_cbBorder);
  DDX_Control(pDX, IDC_PAGES_PER_SHEET, m_cbPagesPerSheet);
  DDX_Control(pDX, IDC_GAP, m_cbGap);
  DDX_Radio(pDX, IDC_ORDER_DOWN, m_nOrder);
}

// The lists have to be filled before Refresh, which picks lines by their item data and would find
// none in an empty box.
BOOL CDLayoutEditArrangementPage::OnInitDialog() {
  CLayoutEditPage::OnInitDialog();
  static const ListItem kBorders[] = {
      {IDS_BORDER_NONE, nullptr, 0}, {IDS_BORDER_THIN, nullptr, 1}, {IDS_BORDER_THICK, nullptr, 2}};
  // The third member is the value stored in the style, so choosing the line "6" stores 6. The
  // first line takes its text from a resource string, the others carry it here. The counts passed
  // to FillList below have to match these arrays.
  static const ListItem kPages[] = {
      {IDS_PAGES_PER_SHEET_ONE, nullptr, 1}, {0, "2", 2}, {0, "4", 4}, {0, "6", 6}, {0, "9", 9}};
  static const ListItem kGaps[] = {{IDS_GAP_FIRST, nullptr, 0},
                                   {IDS_GAP_FIRST + 1, nullptr, 1},
                                   {IDS_GAP_FIRST + 2, nullptr, 2},
                                   {IDS_GAP_FIRST + 3, nullptr, 3},
                                   {IDS_GAP_FIRST + 4, nullptr, 4}};
  FillList(m_cbBorder, kBorders, 3);
  FillList(m_cbPagesPerSheet, kPages, 5);
  FillList(m_cbGap, kGaps, 5);
  Refresh();
  return TRUE;
}

BOOL CDLayoutEditArrangementPage::OnSetActive() {
  // Another page may have changed the shared style since this one was last shown; choosing a
  // booklet, for example, brings the pages per sheet back to 1.
  Refresh();
  return CLayoutEditPage::OnSetActive();
}

void CDLayoutEditArrangementPage::Refresh() {
  if (!m_pStyle || !m_hWnd) return;
  const DMArrangement& a = m_pStyle->Arrangement;
  m_cbBorder.SelectByItemData(a.dwBorderStyle);
  m_cbPagesPerSheet.SelectByItemData(a.dwPagesPerSheet);
  m_cbGap.SelectByItemData(a.dwPageGap);
  // The booklet page stores 2 here for right to left. That value has no button on this page, so
  // m_nOrder then keeps what it had.
  if (a.dwOrderFlags <= 1) m_nOrder = static_cast<int>(a.dwOrderFlags);
  UpdateData(FALSE);
  EnableOrder();
}

// With 1 or 2 pages per sheet the order buttons are disabled, with 4, 6 or 9 enabled. Callers have
// to test m_pStyle first, as Refresh and StoreToStyle do.
void CDLayoutEditArrangementPage::EnableOrder() {
  const DWORD pages = m_pStyle->Arrangement.dwPagesPerSheet;
  const BOOL enable = pages != 1 && pages != 2;
  EnableControl(IDC_ORDER_DOWN, enable);
  EnableControl(IDC_ORDER_ACROSS, enable);
}

// The border is chosen in its box before StoreToStyle reads the boxes, so both values reach the
// style in one store. Going from 4 pages with thick borders to 6 therefore gives thin ones again;
// going to 1 leaves the border box alone.
void CDLayoutEditArrangementPage::OnPagesPerSheetChange() {
  DWORD pages = 0;
  // Several pages on a sheet start with thin borders.
  if (SelectedData(m_cbPagesPerSheet, pages) && pages != 1) m_cbBorder.SelectByItemData(1);
  StoreToStyle();
}

void CDLayoutEditArrangementPage::StoreToStyle() {
  if (!m_pStyle || !m_hWnd) return;
  // Brings the clicked order button into m_nOrder. The combo boxes are read through SelectedData
  // instead, and a box without a chosen line leaves its field unchanged.
  UpdateData(TRUE);
  DMArrangement& a = m_pStyle->Arrangement;
  if (m_nOrder == 0 || m_nOrder == 1) a.dwOrderFlags = static_cast<DWORD>(m_nOrder);
  DWORD value = 0;
  if (SelectedData(m_cbPagesPerSheet, value)) {
    a.dwPagesPerSheet = value;
    // Several pages on a sheet end a booklet, poster or banner, so the layout type goes back to 0
    // before ApplyLayoutRules works on the style.
    if (value != 1) a.dwLayoutType = 0;
  }
  if (SelectedData(m_cbBorder, value)) a.dwBorderStyle = value;
  if (SelectedData(m_cbGap, value)) a.dwPageGap = value;
  ApplyLayoutRules();
  UpdateDialogPreview();
  EnableOrder();
}

// --- Duplex ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDLayoutEditDuplexPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CDLayoutEditDuplexPage, CLayoutEditPage)
  ON_BN_CLICKED(IDC_DUPLEX_NONE, OnControlChange)
  ON_BN_CLICKED(IDC_DUPLEX_LONG, OnControlChange)
  ON_BN_CLICKED(IDC_DUPLEX_SHORT, OnControlChange)
  ON_BN_CLICKED(IDC_DUPLEX_INSTRUCTIONS, OnControlChange)
END_MESSAGE_MAP()

CDLayoutEditDuplexPage::CDLayoutEditDuplexPage() : CLayoutEditPage(IDD_LAYOUT_DUPLEX) {
  static const UINT kIcons[] = {IDI_DUPLEX_NONE, IDI_DUPLEX_LONG, IDI_DUPLEX_SHORT};
  for (int i = 0; i < 3; ++i) {
    // AfxFindResourceHandle names the module that holds the icon, which need not be the program
    // itself. An icon not found leaves its slot untouched, and ShowIcon passes over an empty one.
    // Icons from LoadIconA are shared and need no DestroyIcon.
    HINSTANCE source = AfxFindResourceHandle(MAKEINTRESOURCEA(kIcons[i]), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    if (source) m_hIcons[i] = ::LoadIconA(source, MAKEINTRESOURCEA(kIcons[i]));
  }
}

void CDLayoutEditDuplexPage::DoDataExchange(CDataExchange* pDX) {
  CLayoutEditPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DUPLEX_ICON, m_wndIcon);
  DDX_Radio(pDX, IDC_DUPLEX_NONE, m_nDuplex);
  DDX_Check(pDX, IDC_DUPLEX_INSTRUCTIONS, m_bInstructions);
}

BOOL CDLayoutEditDuplexPage::OnInitDialog() {
  CLayoutEditPage::OnInitDialog();
  Refresh();
  return TRUE;
}

BOOL CDLayoutEditDuplexPage::OnSetActive() {
  Refresh();
  return CLayoutEditPage::OnSetActive();
}

void CDLayoutEditDuplexPage::ShowIcon() {
  // No button chosen gives -1, which must not index m_hIcons; the picture shown before then stays.
  if (m_nDuplex >= 0 && m_nDuplex < 3 && m_hIcons[m_nDuplex]) m_wndIcon.SetIcon(m_hIcons[m_nDuplex]);
}

void CDLayoutEditDuplexPage::Refresh() {
  if (!m_pStyle || !m_hWnd) return;
  const DMArrangement& a = m_pStyle->Arrangement;
  // -1 ticks no button. A duplex value outside kDuplexByButton leaves it at -1, and StoreToStyle
  // then does not touch dwDuplex.
  m_nDuplex = -1;
  for (int i = 0; i < 3; ++i) {
    if (a.dwDuplex == kDuplexByButton[i]) m_nDuplex = i;
  }
  m_bInstructions = a.dwDuplexInstructions ? TRUE : FALSE;
  UpdateData(FALSE);
  ShowIcon();
  EnableControl(IDC_DUPLEX_INSTRUCTIONS, a.dwDuplex != DMDUP_SIMPLEX);
}

void CDLayoutEditDuplexPage::StoreToStyle() {
  if (!m_pStyle || !m_hWnd) return;
  UpdateData(TRUE);
  ShowIcon();
  DMArrangement& a = m_pStyle->Arrangement;
  if (m_nDuplex >= 0 && m_nDuplex < 3) a.dwDuplex = kDuplexByButton[m_nDuplex];
  a.dwDuplexInstructions = m_bInstructions ? 1 : 0;
  ApplyLayoutRules();
  UpdateDialogPreview();
  // The rules may have changed what was just stored, as when one-sided clears the instructions, so
  // the controls are read back from the style.
  Refresh();
}

// --- Booklet -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDLayoutEditBookletPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CDLayoutEditBookletPage, CLayoutEditPage)
  ON_CBN_SELCHANGE(IDC_BOOKLET_PAPER, OnBookletPaperChange)
  ON_CBN_SELCHANGE(IDC_SHEETS_PER_BUNDLE, OnControlChange)
  ON_BN_CLICKED(IDC_BOOKLET_RIGHT_TO_LEFT, OnControlChange)
  ON_BN_CLICKED(IDC_BOOKLET_INSTRUCTIONS, OnControlChange)
END_MESSAGE_MAP()

CDLayoutEditBookletPage::CDLayoutEditBookletPage() : CLayoutEditPage(IDD_LAYOUT_BOOKLET) {}

void CDLayoutEditBookletPage::DoDataExchange(CDataExchange* pDX) {
  CLayoutEditPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BOOKLET_PAPER, m_cbBookletPaper);
  DDX_Control(pDX, IDC_SHEETS_PER_BUNDLE, m_cbSheetsPerBundle);
  DDX_Check(pDX, IDC_BOOKLET_RIGHT_TO_LEFT, m_bRightToLeft);
  DDX_Check(pDX, IDC_BOOKLET_INSTRUCTIONS, m_bInstructions);
}

BOOL CDLayoutEditBookletPage::OnInitDialog() {
  CLayoutEditPage::OnInitDialog();
  static const ListItem kPapers[] = {{IDS_BOOKLET_NONE, nullptr, 0}, {IDS_BOOKLET_FOLDED, nullptr, 323}};
  FillList(m_cbBookletPaper, kPapers, 2);
  m_cbSheetsPerBundle.ResetContent();
  for (int sheets : {1, 2, 4, 8, 16, 32}) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", sheets);
    // The data goes to the index AddString returns, so number and line stay together wherever the
    // box puts the line; a negative index means the line was not added.
    const int index = m_cbSheetsPerBundle.AddString(text);
    if (index >= 0) m_cbSheetsPerBundle.SetItemData(index, static_cast<DWORD>(sheets));
  }
  Refresh();
  return TRUE;
}

BOOL CDLayoutEditBookletPage::OnSetActive() {
  Refresh();
  return CLayoutEditPage::OnSetActive();
}

void CDLayoutEditBookletPage::Refresh() {
  if (!m_pStyle || !m_hWnd) return;
  const DMArrangement& a = m_pStyle->Arrangement;
  m_cbBookletPaper.SelectByItemData(a.dwBookletPaper);
  m_cbSheetsPerBundle.SelectByItemData(a.dwSheetsPerBundle);
  m_bInstructions = a.dwDuplexInstructions ? TRUE : FALSE;
  // dwOrderFlags is shared with the pages per sheet page: 0 and 1 are down and across there, 2 is
  // right to left here.
  m_bRightToLeft = a.dwOrderFlags == 2;
  UpdateData(FALSE);
  const BOOL booklet = a.dwBookletPaper != 0;
  EnableControl(IDC_BOOKLET_RIGHT_TO_LEFT, booklet);
  EnableControl(IDC_BOOKLET_INSTRUCTIONS, booklet);
  EnableControl(IDC_SHEETS_PER_BUNDLE, booklet);
}

// StoreToStyle begins with UpdateData(TRUE), which overwrites m_bInstructions from the check box,
// so the box itself has to be ticked first. Choosing no booklet leaves the tick as it is at this
// point.
void CDLayoutEditBookletPage::OnBookletPaperChange() {
  DWORD paper = 0;
  if (SelectedData(m_cbBookletPaper, paper) && paper != 0) {
    // A booklet comes with the instructions for turning the sheets.
    m_bInstructions = TRUE;
    ::CheckDlgButton(m_hWnd, IDC_BOOKLET_INSTRUCTIONS, BST_CHECKED);
  }
  StoreToStyle();
}

void CDLayoutEditBookletPage::StoreToStyle() {
  if (!m_pStyle || !m_hWnd) return;
  UpdateData(TRUE);
  DMArrangement& a = m_pStyle->Arrangement;
  DWORD value = 0;
  // Paper and duplex go together: 0 ends the booklet and makes the style one-sided, 323 gives
  // layout type 1 with short-edge duplex. With no line chosen the paper, type and duplex keep
  // their values.
  if (SelectedData(m_cbBookletPaper, value)) {
    a.dwBookletPaper = value;
    if (value == 0) {
      a.dwLayoutType = 0;
      a.dwDuplex = DMDUP_SIMPLEX;
    } else if (value == 323) {
      a.dwLayoutType = 1;
      a.dwDuplex = DMDUP_HORIZONTAL;
    }
  }
  a.dwOrderFlags = m_bRightToLeft ? 2 : 0;
  a.dwDuplexInstructions = m_bInstructions ? 1 : 0;
  if (SelectedData(m_cbSheetsPerBundle, value)) a.dwSheetsPerBundle = value;
  ApplyLayoutRules();
  UpdateDialogPreview();
  Refresh();
}
