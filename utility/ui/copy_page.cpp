// The copy page: sliders to record fields (contrast and size run backwards
// on the sliders), labels, and the order picture drawn through its mask.
#include "utility/ui/copy_page.h"

#include <cstring>

#include "utility/res/resource.h"
#include "utility/ui/dib_painter.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/ui_services.h"

namespace {

constexpr int kTypeMax = 5, kContrastMax = 4, kSizeMax = 4, kPaperMax = 3;
enum Slider { kTypeSlider, kContrastSlider, kSizeSlider, kPaperSlider };
const int kSliderIds[] = {IDC_COPY_TYPE, IDC_COPY_CONTRAST, IDC_COPY_SIZE, IDC_COPY_PAPER};
const int kLabelIds[] = {IDC_COPY_TYPE_LABEL, IDC_COPY_CONTRAST_LABEL, IDC_COPY_SIZE_LABEL, IDC_COPY_PAPER_LABEL};

}  // namespace

BEGIN_MESSAGE_MAP(CCopyPage, CSettingsPage)
  ON_BN_CLICKED(IDC_DEFAULTS_BUTTON, OnDefaults)
  ON_WM_SHOWWINDOW()
  ON_WM_HSCROLL()
  ON_WM_PAINT()
  ON_BN_CLICKED(IDC_COPY_COLLATE, OnCollate)
END_MESSAGE_MAP()

CCopyPage::CCopyPage() : CSettingsPage(IDD_COPY_PAGE) {}

void CCopyPage::OrderPictures(bool collated, UINT& mask, UINT& picture) {
  mask = collated ? IDB_COPY_COLLATED_MASK : IDB_COPY_STACK_MASK;
  picture = collated ? IDB_COPY_COLLATED : IDB_COPY_STACK;
}

void CCopyPage::DoDataExchange(CDataExchange* pDX) {
  CSettingsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PAGE_TITLE, m_title);
  DDX_Control(pDX, IDC_DEFAULTS_BUTTON, m_defaults);
  DDX_Control(pDX, IDC_COPY_TYPE, m_type);
  DDX_Control(pDX, IDC_COPY_CONTRAST, m_contrast);
  DDX_Control(pDX, IDC_COPY_SIZE, m_size);
  DDX_Control(pDX, IDC_COPY_PAPER, m_paper);
  if (pDX->m_bFailed) return;
  if (pDX->m_bSaveAndValidate) {
    m_settings.Mode = static_cast<BYTE>(m_type.GetPos());
    m_settings.Contrast = static_cast<BYTE>(kContrastMax - m_contrast.GetPos());
    m_settings.Scale = static_cast<BYTE>(kSizeMax - m_size.GetPos());
    m_settings.PaperType = static_cast<BYTE>(m_paper.GetPos());
    BYTE collate = IsDlgButtonChecked(IDC_COPY_COLLATE) ? 1 : 0;
    m_settings.Collate = collate;
    m_settings.Order = collate;
  } else {
    m_type.SetPos(m_settings.Mode);
    m_contrast.SetPos(kContrastMax - m_settings.Contrast);
    m_size.SetPos(kSizeMax - m_settings.Scale);
    m_paper.SetPos(m_settings.PaperType);
    CheckDlgButton(IDC_COPY_COLLATE, m_settings.Collate ? BST_CHECKED : BST_UNCHECKED);
    UpdateLabels();
  }
}

BOOL CCopyPage::OnInitDialog() {
  utility::MFPServices::GetDefaultCopySettings(m_settings);
  const UINT labels[4][6] = {
      {IDS_MODE_BLACK_DRAFT, IDS_MODE_BLACK_NORMAL, IDS_MODE_BLACK_PHOTO, IDS_MODE_COLOR_DRAFT, IDS_MODE_COLOR_NORMAL,
       IDS_MODE_COLOR_BEST},
      {IDS_CONTRAST_LIGHTEST, IDS_CONTRAST_LIGHTER, IDS_CONTRAST_NORMAL, IDS_CONTRAST_DARKER, IDS_CONTRAST_DARKEST},
      {IDS_SIZE_75, IDS_SIZE_80, IDS_SIZE_90, IDS_SIZE_93, IDS_SIZE_100},
      {IDS_PAPER_PLAIN, IDS_PAPER_COATED, IDS_PAPER_GLOSSY, IDS_PAPER_TRANSPARENT},
  };
  memcpy(m_labels, labels, sizeof labels);
  CSettingsPage::OnInitDialog();
  m_type.SetRange(0, kTypeMax, TRUE);
  m_contrast.SetRange(0, kContrastMax, TRUE);
  m_size.SetRange(0, kSizeMax, TRUE);
  m_paper.SetRange(0, kPaperMax, TRUE);
  m_defaults.LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, 0);
  CSettingsDlg::StyleTitle(m_title);
  m_bModified = FALSE;
  return TRUE;
}

void CCopyPage::UpdateLabels() {
  for (int slider = kTypeSlider; slider <= kPaperSlider; ++slider) {
    int position = static_cast<int>(SendDlgItemMessage(kSliderIds[slider], TBM_GETPOS));
    CString text;
    if (position >= 0 && position < 6 && m_labels[slider][position]) text.LoadString(m_labels[slider][position]);
    SetDlgItemText(kLabelIds[slider], text);
  }
}

void CCopyPage::OnShowWindow(BOOL bShow, UINT) {
  Default();
  if (bShow) {
    CWaitCursor wait;
    utility::TheServices().ReadCopySettings(m_settings);  // the registry cache when the device does not answer
    UpdateData(FALSE);
    return;
  }
  UpdateData(TRUE);
  if (m_bModified) {
    CWaitCursor wait;
    utility::TheServices().WriteCopySettings(m_settings);
    m_bModified = FALSE;
  }
}

void CCopyPage::OnDefaults() {
  utility::MFPServices::GetDefaultCopySettings(m_settings);
  UpdateData(FALSE);
  m_bModified = TRUE;
}

void CCopyPage::OnHScroll(UINT, UINT, CScrollBar*) {
  UpdateLabels();
  m_bModified = TRUE;
  Default();
}

void CCopyPage::OnCollate() {
  CRect frame;
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_COPY_ORDER_GROUP), frame);
  ScreenToClient(frame);
  InvalidateRect(frame, TRUE);
  m_bModified = TRUE;
}

void CCopyPage::OnPaint() {
  CPaintDC dc(this);
  UINT maskId = 0, pictureId = 0;
  OrderPictures(IsDlgButtonChecked(IDC_COPY_COLLATE) != 0, maskId, pictureId);
  CDibPainter mask, picture;
  mask.Load(dc.m_hDC, maskId);
  if (!picture.Load(dc.m_hDC, pictureId)) return;
  CRect frame;
  ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_COPY_ORDER_FRAME), frame);
  ScreenToClient(frame);
  if (mask.m_memoryDC) BitBlt(dc.m_hDC, frame.left, frame.top, mask.m_width, mask.m_height, mask.m_memoryDC, 0, 0, SRCAND);
  BitBlt(dc.m_hDC, frame.left, frame.top, picture.m_width, picture.m_height, picture.m_memoryDC, 0, 0, SRCPAINT);
}
