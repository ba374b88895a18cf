// The custom paper dialog: slots in a combo box whose edit names the
// selected slot, six values with their spins, the unit, and the checks
// against the printer's limits and the unit's margin range.
#include "pages/paper/custom_paper_dlg.h"

#include <cstdlib>

#include "pages/paper/paper_ids.h"
#include "pages/paper/paper_units.h"

namespace {

// Edits one slot of m_papers at a time, with m_nSelected naming the slot the controls show.
// Records hold tenths of a millimetre while the members hold the current unit, so LoadSlot and
// StoreSlot convert on the way in and out. DoDataExchange checks each value against limits that
// SetLimits derives from m_nUnit, which is why a change of unit must be followed by SetLimits
// before the next exchange. m_nUnit is the unit the values are really in; m_nUnitRadio only
// mirrors the buttons.
constexpr int kNameChars = 32;
constexpr UINT kHelpTopicCommand = 100;  // the host shows the context given with it
constexpr DWORD kHelpContext = 43;

// Ties an edit and its spin to the member behind them, so that the exchange, the unit switch, the
// spins and the focus check can loop over one table.
struct ValueControl {
  int edit, spin;
  double CCustomPaperDlg::*value;
};
constexpr ValueControl kValues[] = {
    {IDC_WIDTH, IDC_WIDTH_SPIN, &CCustomPaperDlg::m_dWidth},
    {IDC_LENGTH, IDC_LENGTH_SPIN, &CCustomPaperDlg::m_dLength},
    {IDC_TOP, IDC_TOP_SPIN, &CCustomPaperDlg::m_dTop},
    {IDC_BOTTOM, IDC_BOTTOM_SPIN, &CCustomPaperDlg::m_dBottom},
    {IDC_LEFT, IDC_LEFT_SPIN, &CCustomPaperDlg::m_dLeft},
    {IDC_RIGHT, IDC_RIGHT_SPIN, &CCustomPaperDlg::m_dRight},
};

// Enabled exactly when the selected slot is used.
constexpr int kSizeControls[] = {
    IDC_CAPTION_SIZE, IDC_CAPTION_WIDTH, IDC_CAPTION_LENGTH, IDC_CAPTION_MARGINS, IDC_WIDTH, IDC_WIDTH_SPIN,
    IDC_WIDTH_UNIT, IDC_CAPTION_TOP, IDC_LENGTH, IDC_LENGTH_SPIN, IDC_LENGTH_UNIT, IDC_CAPTION_BOTTOM, IDC_TOP,
    IDC_TOP_SPIN, IDC_TOP_UNIT, IDC_CAPTION_LEFT, IDC_BOTTOM, IDC_BOTTOM_SPIN, IDC_BOTTOM_UNIT, IDC_CAPTION_RIGHT,
    IDC_LEFT, IDC_LEFT_SPIN, IDC_LEFT_UNIT, IDC_CAPTION_UNIT, IDC_RIGHT, IDC_RIGHT_SPIN, IDC_RIGHT_UNIT,
    IDC_UNIT_INCHES, IDC_UNIT_MM};

constexpr int kUnitLabels[] = {IDC_WIDTH_UNIT, IDC_LENGTH_UNIT, IDC_TOP_UNIT, IDC_BOTTOM_UNIT, IDC_LEFT_UNIT,
                               IDC_RIGHT_UNIT};

}  // namespace

BEGIN_MESSAGE_MAP(CCustomPaperDlg, CDialog)
  ON_CBN_SELCHANGE(IDC_SLOTS, OnSlotChanged)
  ON_CBN_EDITCHANGE(IDC_SLOTS, OnSlotNameEdited)
  ON_BN_CLICKED(IDC_CLEAR_SLOT, OnClearSlot)
  ON_BN_CLICKED(IDC_UNIT_INCHES, OnUnitInches)
  ON_BN_CLICKED(IDC_UNIT_MM, OnUnitMillimetres)
  ON_BN_CLICKED(IDC_HELP_BUTTON, OnHelp)
  ON_COMMAND(ID_HELP, OnHelp)
  ON_NOTIFY(UDN_DELTAPOS, IDC_WIDTH_SPIN, OnSpin)
  ON_NOTIFY(UDN_DELTAPOS, IDC_LENGTH_SPIN, OnSpin)
  ON_NOTIFY(UDN_DELTAPOS, IDC_TOP_SPIN, OnSpin)
  ON_NOTIFY(UDN_DELTAPOS, IDC_BOTTOM_SPIN, OnSpin)
  ON_NOTIFY(UDN_DELTAPOS, IDC_LEFT_SPIN, OnSpin)
  ON_NOTIFY(UDN_DELTAPOS, IDC_RIGHT_SPIN, OnSpin)
END_MESSAGE_MAP()

CCustomPaperDlg::CCustomPaperDlg() : CDialog(IDD_CUSTOM_PAPER, nullptr) {
  // These values stand only until LoadSlot replaces them with the unit, step and margins of a
  // slot.
  m_nUnit = m_nUnitRadio = LocaleUnit();
  m_dSpinStep = RulesOf(m_nUnit).spinStep;
  m_dTop = m_dBottom = m_dLeft = m_dRight = RulesOf(m_nUnit).marginMin;
}

// An identifier other than the width's or the length's gets the margin range, which the four
// margins share.
double CCustomPaperDlg::LowOf(int edit) const {
  return edit == IDC_WIDTH ? m_dWidthMin : edit == IDC_LENGTH ? m_dLengthMin : m_dMarginMin;
}

double CCustomPaperDlg::HighOf(int edit) const {
  return edit == IDC_WIDTH ? m_dWidthMax : edit == IDC_LENGTH ? m_dLengthMax : m_dMarginMax;
}

void CCustomPaperDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, IDC_UNIT_INCHES, m_nUnitRadio);
  // A refused value ends the exchange: the values before it in the table are already in their
  // members, the later ones still hold what they had.
  for (const ValueControl& v : kValues) {
    DDX_Text(pDX, v.edit, this->*v.value);
    DDV_MinMaxDouble(pDX, this->*v.value, LowOf(v.edit), HighOf(v.edit));
  }
}

CString CCustomPaperDlg::SlotText(int slot) const {
  if (m_papers[slot].IsUsedSlot()) return CString(m_papers[slot].szName);
  CString text;
  text.Format(IDS_FREE_SLOT, slot + 1);
  return text;
}

BOOL CCustomPaperDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The exchange does not attach m_slots, so it is attached here, before the calls below use it.
  m_slots.SubclassWindow(::GetDlgItem(m_hWnd, IDC_SLOTS));
  // Row i stands for m_papers[i], and the other methods use one index for both. This holds only
  // while the combo box does not sort its rows.
  for (size_t i = 0; i < m_papers.size(); ++i) m_slots.AddString(SlotText(static_cast<int>(i)));
  m_slots.LimitText(kNameChars);
  if (!m_papers.empty()) {
    m_nSelected = 0;
    m_slots.SetCurSel(0);
    LoadSlot(0);
  }
  ShowUnitLabels();
  EnableControls();
  return TRUE;
}

// Call after m_nUnit changes and before the next exchange. The default widest paper, 2159 tenths
// of a millimetre, is 8.5 inches.
void CCustomPaperDlg::SetLimits() {
  const UnitRules& rules = RulesOf(m_nUnit);
  m_dSpinStep = rules.spinStep;
  m_dMarginMin = rules.marginMin;
  m_dMarginMax = rules.marginMax;
  m_dWidthMin = TenthsToUnit(m_nMinWidth, m_nUnit);
  m_dWidthMax = TenthsToUnit(m_nMaxWidth, m_nUnit);
  m_dLengthMin = TenthsToUnit(m_nMinLength, m_nUnit);
  m_dLengthMax = TenthsToUnit(m_nMaxLength, m_nUnit);
}

void CCustomPaperDlg::LoadSlot(int slot) {
  if (slot < 0 || slot >= static_cast<int>(m_papers.size())) return;
  const PaperRecord& paper = m_papers[slot];
  // A stored unit other than millimetres is taken as inches. The unit's value also serves as the
  // index of its radio button.
  m_nUnit = m_nUnitRadio = paper.nUnit == kUnitMillimetres ? kUnitMillimetres : kUnitInches;
  const double step = RulesOf(m_nUnit).roundingStep;
  const CustomPaperBlock& block = paper.customPaper;
  // Rounding affects only the members shown here; the record keeps its exact tenths until
  // StoreSlot writes them.
  m_dWidth = RoundToStep(TenthsToUnit(paper.wWidth, m_nUnit), step);
  m_dLength = RoundToStep(TenthsToUnit(paper.wLength, m_nUnit), step);
  m_dTop = RoundToStep(TenthsToUnit(block.cpMarginTop, m_nUnit), step);
  m_dBottom = RoundToStep(TenthsToUnit(block.cpMarginBottom, m_nUnit), step);
  m_dLeft = RoundToStep(TenthsToUnit(block.cpMarginLeft, m_nUnit), step);
  m_dRight = RoundToStep(TenthsToUnit(block.cpMarginRight, m_nUnit), step);
  SetLimits();
  UpdateData(FALSE);
}

BOOL CCustomPaperDlg::StoreSlot() {
  if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_papers.size())) return FALSE;
  const int radio = m_nUnitRadio;
  if (!UpdateData(TRUE)) return FALSE;
  m_nUnitRadio = radio;  // the unit changes only through SwitchUnitTo
  PaperRecord& paper = m_papers[m_nSelected];
  // The name is not part of the exchange. OnSlotNameEdited keeps szName current, and the copy in
  // the custom block is taken from there.
  CopyPaperName(paper.customPaper.cpName, paper.szName);
  paper.wLength = static_cast<WORD>(UnitToTenths(m_dLength, m_nUnit));
  paper.wWidth = static_cast<WORD>(UnitToTenths(m_dWidth, m_nUnit));
  paper.customPaper.cpMarginTop = static_cast<WORD>(UnitToTenths(m_dTop, m_nUnit));
  paper.customPaper.cpMarginBottom = static_cast<WORD>(UnitToTenths(m_dBottom, m_nUnit));
  paper.customPaper.cpMarginLeft = static_cast<WORD>(UnitToTenths(m_dLeft, m_nUnit));
  paper.customPaper.cpMarginRight = static_cast<WORD>(UnitToTenths(m_dRight, m_nUnit));
  paper.nUnit = m_nUnit;
  return TRUE;
}

void CCustomPaperDlg::ShowUnitLabels() {
  CString label;
  label.LoadString(m_nUnit == kUnitInches ? IDS_UNIT_INCHES : IDS_UNIT_MM);
  for (int id : kUnitLabels) SetDlgItemText(id, label);
}

// A free slot leaves only its name to edit. Typing one fills the record, and OnSlotNameEdited then
// calls this again to enable the rest.
void CCustomPaperDlg::EnableControls() {
  const bool used = m_nSelected >= 0 && m_nSelected < static_cast<int>(m_papers.size()) &&
                    m_papers[m_nSelected].IsUsedSlot();
  if (HWND clear = ::GetDlgItem(m_hWnd, IDC_CLEAR_SLOT)) ::EnableWindow(clear, used);
  for (int id : kSizeControls)
    if (HWND control = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(control, used);
}

// The old slot is stored before m_nSelected moves, because StoreSlot writes to the slot that
// m_nSelected names. If a value is refused, the old record stays as it was and the change of slot
// goes on.
void CCustomPaperDlg::OnSlotChanged() {
  const int next = m_slots.GetCurSel();
  if (next < 0) return;
  // A free slot has nothing the user could have changed.
  if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_papers.size()) && m_papers[m_nSelected].IsUsedSlot())
    StoreSlot();
  m_nSelected = next;
  LoadSlot(next);
  ShowUnitLabels();
  EnableControls();
}

void CCustomPaperDlg::OnSlotNameEdited() {
  if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_papers.size())) return;
  CString text;
  GetDlgItemText(IDC_SLOTS, text);
  // Replacing the row and selecting it again resets the edit part, so the caret is saved here and
  // put back afterwards; otherwise it would jump after each typed character.
  const DWORD selection = static_cast<DWORD>(m_slots.SendMessage(CB_GETEDITSEL));
  const int caret = LOWORD(selection);
  m_slots.DeleteString(m_nSelected);
  m_slots.InsertString(m_nSelected, text);
  m_slots.SetCurSel(m_nSelected);
  m_slots.SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(caret, caret));
  PaperRecord& paper = m_papers[m_nSelected];
  CopyPaperName(paper.szName, text);
  // Counted from 1, so the first slot gets 1: the paper page takes index 0 to mean that no custom
  // paper is set.
  paper.customPaper.cpIndex = static_cast<DWORD>(m_nSelected + 1);
  StoreSlot();
  EnableControls();
}

// The record is reset before SlotText builds the new row from it. LoadSlot then shows the
// defaults; calling StoreSlot here would write the old values in the controls back.
void CCustomPaperDlg::OnClearSlot() {
  if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_papers.size())) return;
  m_papers[m_nSelected].SetDefaults();
  m_slots.DeleteString(m_nSelected);
  m_slots.InsertString(m_nSelected, SlotText(m_nSelected));
  m_slots.SetCurSel(m_nSelected);
  LoadSlot(m_nSelected);
  ShowUnitLabels();
  EnableControls();
}

void CCustomPaperDlg::SwitchUnitTo(int unit) {
  // A click on the unit already in force must not convert and round the values again.
  if (unit == m_nUnit) return;
  if (!UpdateData(TRUE)) {
    // A value the old unit refuses stays; so does the old unit.
    m_nUnitRadio = m_nUnit;
    CheckRadioButton(IDC_UNIT_MM, IDC_UNIT_INCHES, m_nUnit == kUnitInches ? IDC_UNIT_INCHES : IDC_UNIT_MM);
    return;
  }
  // All six values are converted while m_nUnit still names the unit they are in, and only then do
  // the unit and the limits change. 8.5 inches becomes 215.9 mm before rounding. The record itself
  // changes at the next StoreSlot.
  const double step = RulesOf(unit).roundingStep;
  for (const ValueControl& v : kValues) this->*v.value = RoundToStep(SwitchUnit(this->*v.value, m_nUnit, unit), step);
  m_nUnit = m_nUnitRadio = unit;
  SetLimits();
  UpdateData(FALSE);
  ShowUnitLabels();
}

void CCustomPaperDlg::OnSpin(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* change = reinterpret_cast<NMUPDOWN*>(pNMHDR);
  *pResult = 0;
  for (const ValueControl& v : kValues) {
    if (static_cast<UINT_PTR>(v.spin) != pNMHDR->idFrom) continue;
    CString text;
    GetDlgItemText(v.edit, text);
    // The step starts from the text in the edit, not from the member, so typed but unchecked input
    // counts. Text that is not a number gives 0.
    double value = std::strtod(text, nullptr);
    // The spins keep their default range (up lowers the position): a
    // negative change is a click up.
    if (change->iDelta < 0) {
      value += m_dSpinStep;
      if (value > HighOf(v.edit)) value = HighOf(v.edit);
    } else {
      value -= m_dSpinStep;
      if (value < LowOf(v.edit)) value = LowOf(v.edit);
    }
    this->*v.value = value;
    char shown[64];
    // Fifteen significant digits hide binary rounding: 0.1 plus 0.2 shows as 0.3.
    snprintf(shown, sizeof shown, "%.*g", 15, value);
    SetDlgItemText(v.edit, shown);
  }
}

// Catches the loss of focus for the six value edits through the table instead of six map entries.
// The base class still gets the message.
BOOL CCustomPaperDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == EN_KILLFOCUS) {
    for (const ValueControl& v : kValues)
      if (v.edit == LOWORD(wParam)) OnEditLeft(v.edit);
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CCustomPaperDlg::OnEditLeft(int id) {
  // The check's own message box takes the focus from the next edit: that
  // edit's check waits until this one is settled.
  if (m_bCheckingEdit || !m_hWnd) return;
  // Leaving for Cancel, or for another window, checks nothing.
  HWND focus = ::GetFocus();
  if (!focus || focus == ::GetDlgItem(m_hWnd, IDCANCEL) || !::IsChild(m_hWnd, focus)) return;
  m_bCheckingEdit = TRUE;
  // The exchange also reads the radio buttons, so the member is put back afterwards; only
  // SwitchUnitTo may change the unit.
  const int radio = m_nUnitRadio;
  // This checks all six values, not just the one left, but a refusal sends the focus back to the
  // edit that was left. The flag is cleared after that, since moving the focus can bring another
  // loss of focus.
  if (!UpdateData(TRUE)) {
    HWND edit = ::GetDlgItem(m_hWnd, id);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
    ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  }
  m_nUnitRadio = radio;
  m_bCheckingEdit = FALSE;
}

// A refused value keeps the dialog open. StoreSlot has already done the exchange, so EndDialog is
// called directly.
void CCustomPaperDlg::OnOK() {
  if (!StoreSlot()) return;
  NumberUserPapers(m_papers);
  EndDialog(IDOK);
}

void CCustomPaperDlg::OnHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(kHelpContext, kHelpTopicCommand);
}
