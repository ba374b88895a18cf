// The watermark page and the header/footer page: a text with placeholders,
// its font and colour, and the watermark's angle or the line's alignment.
#include <cstring>

#include "pages/layout/edit_pages.h"
#include "pages/layout/layout_ids.h"

namespace {

// Edits one text record in place, either the watermark of a style or a header/footer block. On
// both pages OnInitDialog copies the record into members before the base class shows them, then
// sets m_bInitialized. StoreToStyle does nothing until that flag is set; after that it reads the
// controls, shortens the text, writes the record and refreshes the preview. EditedFont and
// EditedColour give out pointers into the same record, so font and colour do not pass through
// StoreToStyle.
constexpr int kMaxText = 31;
constexpr int kMaxAngle = 360;

// Clears all 32 bytes and copies at most 31, so the last byte stays zero: a text of 40 characters
// is stored as 31 and a terminator.
void CopyText(char (&field)[32], const CString& text) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, text, kMaxText);
}

// The text is only limited when it is shown: an insertion may go past the
// limit, and the page cuts it without a message.
void ExchangeText(CDataExchange* pDX, int id, CString& text) {
  DDX_Text(pDX, id, text);
  if (!pDX->m_bSaveAndValidate) DDV_MaxChars(pDX, text, kMaxText);
}

// Puts a cut text back into its field and gives the field the focus.
void ShowCutText(CWnd* page, int id, const CString& text) {
  CWnd* edit = page->GetDlgItem(id);
  if (!edit) return;
  edit->SetWindowText(text);
  edit->SetFocus();
}

}  // namespace

// --- Watermark -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDLayoutEditWatermarkPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CDLayoutEditWatermarkPage, CLayoutTextPage)
  ON_EN_CHANGE(IDC_WM_TEXT, OnControlChange)
  ON_EN_CHANGE(IDC_WM_ANGLE, OnControlChange)
END_MESSAGE_MAP()

CDLayoutEditWatermarkPage::CDLayoutEditWatermarkPage() : CLayoutTextPage(IDD_LAYOUT_WATERMARK, IDC_WM_TEXT) {}

void CDLayoutEditWatermarkPage::DoDataExchange(CDataExchange* pDX) {
  CLayoutTextPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WM_ANGLE_SPIN, m_spinAngle);
  DDX_Control(pDX, IDC_WM_ANGLE, m_editAngle);
  ExchangeText(pDX, IDC_WM_TEXT, m_strText);
  DDX_Text(pDX, IDC_WM_ANGLE, m_nAngle);
  DDV_MinMaxInt(pDX, m_nAngle, 0, kMaxAngle);
}

BOOL CDLayoutEditWatermarkPage::OnInitDialog() {
  if (m_pStyle) {
    // The length is bounded because the field may hold no terminator; at most 31 of its 32 bytes
    // are read.
    m_strText = CString(m_pStyle->Watermark.szText, (int)strnlen(m_pStyle->Watermark.szText, kMaxText));
    // The stored word is read as signed: 65535 becomes -1, which StoreToStyle later raises to 0.
    m_nAngle = static_cast<short>(m_pStyle->Watermark.wAngle);
  }
  CLayoutTextPage::OnInitDialog();  // the exchange into the controls
  m_spinAngle.SendMessage(UDM_SETRANGE32, 0, kMaxAngle);
  // One entry, in force from second 0 with an increment of 5: the arrows move the angle by 5
  // degrees however long they are held.
  UDACCEL accel = {0, 5};
  m_spinAngle.SendMessage(UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
  // Set last, so that change notices raised while the controls are being filled cannot write to
  // the record.
  m_bInitialized = TRUE;
  return TRUE;
}

void CDLayoutEditWatermarkPage::StoreToStyle() {
  if (!m_bInitialized || !m_pStyle) return;
  // The result is not tested. DoDataExchange reads the text before it checks the angle, so the
  // text is current even when the angle is refused.
  UpdateData(TRUE);  // an angle outside 0..360 brings the range message
  if (CutText(m_strText)) ShowCutText(this, IDC_WM_TEXT, m_strText);
  // Brings a refused angle to the nearest end, 400 to 360 and -5 to 0, and shows it selected in
  // the field. The cast to WORD below relies on this.
  if (m_nAngle < 0 || m_nAngle > kMaxAngle) {
    m_nAngle = m_nAngle < 0 ? 0 : kMaxAngle;
    ::SetDlgItemInt(m_hWnd, IDC_WM_ANGLE, m_nAngle, TRUE);
    m_editAngle.SetSel(0, -1);
  }
  CopyText(m_pStyle->Watermark.szText, m_strText);
  m_pStyle->Watermark.wAngle = static_cast<WORD>(m_nAngle);
  UpdateDialogPreview();
}

DMFont* CDLayoutEditWatermarkPage::EditedFont() { return m_pStyle ? &m_pStyle->Watermark.lfFont : nullptr; }

COLORREF* CDLayoutEditWatermarkPage::EditedColour() { return m_pStyle ? &m_pStyle->Watermark.crColor : nullptr; }

// --- Header and footer -----------------------------------------------------

IMPLEMENT_DYNCREATE(CDLayoutEditHFPage, CPropertyPage)

BEGIN_MESSAGE_MAP(CDLayoutEditHFPage, CLayoutTextPage)
  ON_EN_CHANGE(IDC_HF_TEXT, OnControlChange)
  ON_BN_CLICKED(IDC_HF_LEFT, OnControlChange)
  ON_BN_CLICKED(IDC_HF_CENTRE, OnControlChange)
  ON_BN_CLICKED(IDC_HF_RIGHT, OnControlChange)
END_MESSAGE_MAP()

CDLayoutEditHFPage::CDLayoutEditHFPage() : CLayoutTextPage(IDD_LAYOUT_HEADER_FOOTER, IDC_HF_TEXT) {
  // The module is searched for once, with the left icon, and the other two icons are loaded from
  // the same module. An icon that fails to load leaves its button without an image.
  HINSTANCE source = AfxFindResourceHandle(MAKEINTRESOURCEA(IDI_ALIGN_LEFT), reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
  if (source) {
    m_hIconLeft = ::LoadIconA(source, MAKEINTRESOURCEA(IDI_ALIGN_LEFT));
    m_hIconCentre = ::LoadIconA(source, MAKEINTRESOURCEA(IDI_ALIGN_CENTRE));
    m_hIconRight = ::LoadIconA(source, MAKEINTRESOURCEA(IDI_ALIGN_RIGHT));
  }
}

// The page title points into m_strCaption, so that string must live unchanged while the sheet uses
// it. With captionId 0 or a string that does not load, the title stays as it was.
void CDLayoutEditHFPage::SetBlock(DMHeaderFooter* pBlock, UINT captionId) {
  m_pBlock = pBlock;
  if (captionId && m_strCaption.LoadString(captionId)) {
    m_psp.pszTitle = m_strCaption;
    m_psp.dwFlags |= PSP_USETITLE;
  }
}

void CDLayoutEditHFPage::DoDataExchange(CDataExchange* pDX) {
  CLayoutTextPage::DoDataExchange(pDX);
  ExchangeText(pDX, IDC_HF_TEXT, m_strText);
  DDX_Radio(pDX, IDC_HF_LEFT, m_nAlignment);
}

BOOL CDLayoutEditHFPage::OnInitDialog() {
  if (m_pBlock) {
    m_strText = CString(m_pBlock->szText, (int)strnlen(m_pBlock->szText, kMaxText));
    switch (m_pBlock->dwAlignment) {
      case kAlignLeft: m_nAlignment = 0; break;
      case kAlignCentre: m_nAlignment = 1; break;
      case kAlignRight: m_nAlignment = 2; break;
      // An unknown alignment checks none of the buttons, and StoreToStyle then leaves the stored
      // value alone until the user picks one.
      default: m_nAlignment = -1; break;
    }
  }
  CLayoutTextPage::OnInitDialog();
  const struct {
    int id;
    HICON icon;
  } buttons[] = {{IDC_HF_LEFT, m_hIconLeft}, {IDC_HF_CENTRE, m_hIconCentre}, {IDC_HF_RIGHT, m_hIconRight}};
  for (const auto& b : buttons) {
    if (b.icon) ::SendDlgItemMessageA(m_hWnd, b.id, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(b.icon));
  }
  m_bInitialized = TRUE;
  return TRUE;
}

void CDLayoutEditHFPage::StoreToStyle() {
  if (!m_bInitialized || !m_pBlock) return;
  UpdateData(TRUE);
  if (CutText(m_strText)) ShowCutText(this, IDC_HF_TEXT, m_strText);
  CopyText(m_pBlock->szText, m_strText);
  // In button order, the reverse of the switch in OnInitDialog; index 1 gives kAlignCentre. The
  // range test keeps -1 from indexing it.
  static const DWORD kAlignments[] = {kAlignLeft, kAlignCentre, kAlignRight};
  if (m_nAlignment >= 0 && m_nAlignment < 3) m_pBlock->dwAlignment = kAlignments[m_nAlignment];
  UpdateDialogPreview();
}

DMFont* CDLayoutEditHFPage::EditedFont() { return m_pBlock ? &m_pBlock->lfFont : nullptr; }

COLORREF* CDLayoutEditHFPage::EditedColour() { return m_pBlock ? &m_pBlock->crColor : nullptr; }
