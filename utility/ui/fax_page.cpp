// The fax page: sliders, lists and texts to the fax settings record, the
// labels (the colour fax type allows no standard resolution), and the ways
// on to the speed dial and advanced fax pages.
#include "utility/ui/fax_page.h"

#include "utility/res/resource.h"
#include "utility/ui/settings_dlg.h"
#include "utility/ui/ui_services.h"

namespace {

// Edits the main fax settings through one record, m_settings. Showing the page reads the record
// from the device and loads the controls; leaving it takes the controls back and writes the record
// only when m_bModified is set. DoDataExchange does both translations, and UpdateLabels derives
// the texts and the allowed resolutions from the slider positions. LoadControls wraps the page's
// own loads so that the notifications they cause do not count as edits.
constexpr int kColorType = 2;
constexpr int kContrastMax = 4, kQualityMax = 1;
constexpr int kReceiveModes = 4;

}  // namespace

BEGIN_MESSAGE_MAP(CFaxPage, CSettingsPage)
  ON_WM_HSCROLL()
  ON_BN_CLICKED(IDC_DEFAULTS_BUTTON, OnDefaults)
  ON_BN_CLICKED(IDC_FAX_SETUP, OnSetup)
  ON_BN_CLICKED(IDC_FAX_ADVANCED, OnAdvanced)
  ON_WM_SHOWWINDOW()
  ON_CBN_SELCHANGE(IDC_FAX_RECEIVE_MODE, OnChange)
  ON_CBN_SELCHANGE(IDC_FAX_MESSAGE_CONFIRM, OnChange)
  ON_CBN_SELCHANGE(IDC_FAX_AUTO_REDUCTION, OnChange)
  ON_EN_CHANGE(IDC_FAX_ID, OnChange)
  ON_EN_CHANGE(IDC_FAX_NAME, OnChange)
END_MESSAGE_MAP()

CFaxPage::CFaxPage() : CSettingsPage(IDD_FAX_PAGE) {}

int CFaxPage::Position(int id) const { return (int)SendDlgItemMessage(id, TBM_GETPOS); }
void CFaxPage::SetPosition(int id, int position) { SendDlgItemMessage(id, TBM_SETPOS, TRUE, position); }

void CFaxPage::DoDataExchange(CDataExchange* pDX) {
  CSettingsPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PAGE_TITLE, m_title);
  DDX_Control(pDX, IDC_FAX_SETUP, m_setup);
  DDX_Control(pDX, IDC_FAX_ADVANCED, m_advanced);
  DDX_Control(pDX, IDC_DEFAULTS_BUTTON, m_defaults);
  // Local copies start from the record so that a load shows it. A save overwrites them from the
  // edit boxes, and they reach the record only after the exchange has passed.
  CString id = m_settings.SystemID.c_str(), name = m_settings.SystemName.c_str();
  DDX_Text(pDX, IDC_FAX_ID, id);
  // Has to follow the DDX_Text of the same field at once, since a failed check refers to the
  // control last exchanged.
  DDV_MaxChars(pDX, id, kIdChars);
  DDX_Text(pDX, IDC_FAX_NAME, name);
  DDV_MaxChars(pDX, name, kNameChars);
  if (pDX->m_bFailed) return;
  if (pDX->m_bSaveAndValidate) {
    m_settings.SystemID = (LPCSTR)id;
    m_settings.SystemName = (LPCSTR)name;
    m_settings.Type = (BYTE)Position(IDC_FAX_TYPE);
    m_settings.Resolution = (BYTE)Position(IDC_FAX_RESOLUTION);
    // Contrast and quality run opposite to their sliders. Position 3, labelled darker, is stored
    // as 4 - 3 = 1, and loading 1 gives position 3 again. Both directions must use the same
    // maximum.
    m_settings.Contrast = (BYTE)(kContrastMax - Position(IDC_FAX_CONTRAST));
    m_settings.PrintQuality = (BYTE)(kQualityMax - Position(IDC_FAX_QUALITY));
    m_settings.PaperSize = (BYTE)Position(IDC_FAX_PAPER);
    m_settings.AnswerRings = (BYTE)Position(IDC_FAX_RINGS);
    // Typed text that selects no receive mode keeps the mode there was.
    int mode = (int)SendDlgItemMessage(IDC_FAX_RECEIVE_MODE, CB_GETCURSEL);
    if (mode >= 0 && mode < kReceiveModes) m_settings.ReceiveMode = (BYTE)mode;
    int confirm = (int)SendDlgItemMessage(IDC_FAX_MESSAGE_CONFIRM, CB_GETCURSEL);
    // CB_GETCURSEL gives -1 when nothing is selected; the stored value then stays, where a cast
    // would have made it 255.
    if (confirm >= 0) m_settings.MessageConfirm = (BYTE)confirm;
    int reduction = (int)SendDlgItemMessage(IDC_FAX_AUTO_REDUCTION, CB_GETCURSEL);
    if (reduction >= 0) m_settings.AutoReduction = (BYTE)reduction;
    return;
  }
  SetPosition(IDC_FAX_TYPE, m_settings.Type);
  SetPosition(IDC_FAX_RESOLUTION, m_settings.Resolution);
  SetPosition(IDC_FAX_CONTRAST, kContrastMax - m_settings.Contrast);
  SetPosition(IDC_FAX_QUALITY, kQualityMax - m_settings.PrintQuality);
  SetPosition(IDC_FAX_PAPER, m_settings.PaperSize);
  SetPosition(IDC_FAX_RINGS, m_settings.AnswerRings);
  SendDlgItemMessage(IDC_FAX_RECEIVE_MODE, CB_SETCURSEL, m_settings.ReceiveMode);
  SendDlgItemMessage(IDC_FAX_MESSAGE_CONFIRM, CB_SETCURSEL, m_settings.MessageConfirm);
  SendDlgItemMessage(IDC_FAX_AUTO_REDUCTION, CB_SETCURSEL, m_settings.AutoReduction);
  // Comes last, because it reads the positions just set and may still move the resolution slider.
  UpdateLabels();
}

BOOL CFaxPage::OnInitDialog() {
  // The first exchange runs inside the base call, so the record needs sensible values before it.
  utility::MFPServices::GetDefaultFaxSettings(m_settings);
  CSettingsPage::OnInitDialog();
  SendDlgItemMessage(IDC_FAX_ID, EM_LIMITTEXT, kIdChars);
  SendDlgItemMessage(IDC_FAX_NAME, EM_LIMITTEXT, kNameChars);
  struct List {
    int id;
    UINT first, last;
  } lists[] = {{IDC_FAX_RECEIVE_MODE, IDS_RECEIVE_FAX, IDS_RECEIVE_DRPD},
               {IDC_FAX_MESSAGE_CONFIRM, IDS_CONFIRM_ON, IDS_CONFIRM_ON_ERROR},
               {IDC_FAX_AUTO_REDUCTION, IDS_REDUCTION_OFF, IDS_REDUCTION_ON}};
  for (const List& l : lists) {
    // Runs through consecutive string ids. The index of an entry is what the record stores, so the
    // ids must stay adjacent and in the order of the stored values.
    for (UINT id = l.first; id <= l.last; ++id) {
      CString text;
      text.LoadString(id);
      SendDlgItemMessage(l.id, CB_ADDSTRING, 0, (LPARAM)(LPCSTR)text);
    }
  }
  struct Range {
    int id, low, high;
  } ranges[] = {{IDC_FAX_RINGS, 1, 7}, {IDC_FAX_TYPE, 0, 2}, {IDC_FAX_CONTRAST, 0, 4},
                {IDC_FAX_RESOLUTION, 0, 2}, {IDC_FAX_PAPER, 0, 2}, {IDC_FAX_QUALITY, 0, 1}};
  for (const Range& r : ranges) SendDlgItemMessage(r.id, TBM_SETRANGE, TRUE, MAKELPARAM(r.low, r.high));
  // The lists are filled now: load them again.
  LoadControls();
  for (CHoverButton* button : {&m_defaults, &m_advanced, &m_setup}) {
    button->LoadBitmaps(IDB_BUTTON_NORMAL, IDB_BUTTON_PRESSED, IDB_BUTTON_FOCUS, 0);
  }
  CSettingsDlg::StyleTitle(m_title);
  // Cleared at the end, since the exchange inside the base call runs without m_bLoading and its
  // text changes may have set the flag.
  m_bModified = FALSE;
  return TRUE;
}

void CFaxPage::SetLabel(int id, UINT text) {
  CString label;
  label.LoadString(text);
  SetDlgItemText(id, label);
}

// Works from the controls alone, so it serves a load and a drag alike. Besides the texts it keeps
// the resolution slider in step with the fax type, which means it can change a setting and not
// just show it.
void CFaxPage::UpdateLabels() {
  static const UINT kTypes[] = {IDS_FAX_TYPE_BLACK, IDS_FAX_TYPE_PHOTO, IDS_FAX_TYPE_COLOR};
  static const UINT kResolutions[] = {IDS_RESOLUTION_STANDARD, IDS_RESOLUTION_FINE, IDS_RESOLUTION_SUPER_FINE};
  static const UINT kContrasts[] = {IDS_CONTRAST_LIGHTEST, IDS_CONTRAST_LIGHTER, IDS_CONTRAST_NORMAL,
                                    IDS_CONTRAST_DARKER, IDS_CONTRAST_DARKEST};
  static const UINT kQualities[] = {IDS_QUALITY_DRAFT, IDS_QUALITY_LETTER};
  static const UINT kPapers[] = {IDS_FAX_PAPER_LETTER, IDS_FAX_PAPER_A4, IDS_FAX_PAPER_LEGAL};

  int type = Position(IDC_FAX_TYPE);
  // A colour fax has no standard resolution.
  int lowest = type == kColorType ? 1 : 0;
  // With type 2 the range is 1 to 2, so a slider at 0 ends at 1, the fine resolution; with types 0
  // and 1 the range is 0 to 2.
  SendDlgItemMessage(IDC_FAX_RESOLUTION, TBM_SETRANGE, TRUE, MAKELPARAM(lowest, 2));
  if (Position(IDC_FAX_RESOLUTION) < lowest) SetPosition(IDC_FAX_RESOLUTION, lowest);

  // Holds the position within the table, so a slider outside its expected range cannot index past
  // the end: with 3 texts, position 7 picks entry 2.
  auto pick = [](const UINT* table, int count, int position) { return table[position < 0 ? 0 : position >= count ? count - 1 : position]; };
  SetLabel(IDC_FAX_TYPE_LABEL, pick(kTypes, 3, type));
  // The position is read again here because the lines above may have moved the slider.
  SetLabel(IDC_FAX_RESOLUTION_LABEL, pick(kResolutions, 3, Position(IDC_FAX_RESOLUTION)));
  SetLabel(IDC_FAX_CONTRAST_LABEL, pick(kContrasts, 5, Position(IDC_FAX_CONTRAST)));
  // The quality slider reads Draft at its left end, Letter at its right.
  SetLabel(IDC_FAX_QUALITY_LABEL, pick(kQualities, 2, Position(IDC_FAX_QUALITY)));
  SetLabel(IDC_FAX_PAPER_LABEL, pick(kPapers, 3, Position(IDC_FAX_PAPER)));
  SetDlgItemInt(IDC_FAX_RINGS_LABEL, Position(IDC_FAX_RINGS), FALSE);
}

void CFaxPage::OnShowWindow(BOOL bShow, UINT) {
  Default();
  if (bShow) {
    CWaitCursor wait;
    // The advanced fax page writes the same whole record, so it is read anew at each show; an old
    // copy would undo that page's changes when written.
    utility::TheServices().ReadFaxSettings(m_settings);
    LoadControls();
    return;
  }
  // Runs whether or not something changed, so m_settings matches the controls; only the write to
  // the device depends on the flag.
  UpdateData(TRUE);
  if (m_bModified) {
    CWaitCursor wait;
    utility::TheServices().WriteFaxSettings(m_settings);
    m_bModified = FALSE;
  }
}

// Nothing is sent to the device yet. The flag is set so that the defaults are written when the
// page is left, even if the user touches nothing more.
void CFaxPage::OnDefaults() {
  utility::MFPServices::GetDefaultFaxSettings(m_settings);
  LoadControls();
  m_bModified = TRUE;
}

void CFaxPage::OnHScroll(UINT, UINT, CScrollBar*) {
  // The trackbar has moved before it sends WM_HSCROLL, so the labels already see the new position.
  // A move of the type slider also adjusts the resolution range here.
  UpdateLabels();
  m_bModified = TRUE;
  Default();
}

// The page's own loads change the texts too; only the user's edits count.
void CFaxPage::OnChange() {
  if (!m_bLoading) m_bModified = TRUE;
}

void CFaxPage::LoadControls() {
  // Filling the two edit boxes sends EN_CHANGE, which leads to OnChange; this flag tells it to
  // ignore them.
  m_bLoading = TRUE;
  UpdateData(FALSE);
  m_bLoading = FALSE;
}

void CFaxPage::OnSetup() {
  // Does nothing when the page finds no settings dialog around it.
  if (CSettingsDlg* dialog = SettingsDialogOf(this)) dialog->SelectPage(CSettingsDlg::kSpeedDial);
}

void CFaxPage::OnAdvanced() {
  if (CSettingsDlg* dialog = SettingsDialogOf(this)) dialog->SelectPage(CSettingsDlg::kFaxAdvanced);
}
