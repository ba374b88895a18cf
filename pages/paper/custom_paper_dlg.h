// The custom paper dialog: the user's paper slots, each a name, a size and
// four margins, edited in inches or millimetres within the printer's limits.
// The caller fills m_papers and the limits, runs DoModal and on IDOK takes
// m_papers back with m_nSelected.
#pragma once

#include "pages/paper/paper_record.h"
#include "platform/classlib/classlib.h"

class CCustomPaperDlg : public CDialog {
 public:
  CCustomPaperDlg();

  PaperList m_papers;  // the dialog's own copy
  // Limits in tenths of a millimetre, set by the caller.
  int m_nMinWidth = 0, m_nMinLength = 0, m_nMaxWidth = 2159, m_nMaxLength = 4318;
  int m_nSelected = -1;

  // In the current unit.
  double m_dWidth = 0, m_dLength = 0, m_dTop, m_dBottom, m_dLeft, m_dRight;
  int m_nUnitRadio;
  int m_nUnit;
  double m_dSpinStep;
  double m_dWidthMin = 0, m_dWidthMax = 0, m_dLengthMin = 0, m_dLengthMax = 0, m_dMarginMin = 0, m_dMarginMax = 0;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The controls into the selected slot; FALSE (nothing stored) when a value
  // is refused.
  BOOL StoreSlot();

 protected:
  void LoadSlot(int slot);
  void SetLimits();
  double LowOf(int edit) const;  // the range of a value's edit in the current unit
  double HighOf(int edit) const;
  void ShowUnitLabels();
  void EnableControls();
  CString SlotText(int slot) const;
  void OnSlotChanged();
  void OnSlotNameEdited();
  void OnClearSlot();
  void SwitchUnitTo(int unit);
  void OnUnitInches() { SwitchUnitTo(kUnitInches); }
  void OnUnitMillimetres() { SwitchUnitTo(kUnitMillimetres); }
  void OnSpin(NMHDR* pNMHDR, LRESULT* pResult);
  void OnEditLeft(int id);
  void OnHelp();

  CComboBox m_slots;
  BOOL m_bCheckingEdit = FALSE;  // an edit's check is showing its message

  DECLARE_MESSAGE_MAP()
};
