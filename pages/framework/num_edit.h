// An edit control that holds a real number within a range, and the spin
// control that steps it. The spin control's own position only carries the
// clicks: it stays near the middle of 0..1000, and each click becomes a step
// of the edit's value.
#pragma once

#include "platform/classlib/classlib.h"

class CNumEdit : public CEdit {
  DECLARE_DYNAMIC(CNumEdit)

 public:
  CNumEdit() = default;

  double m_dDelta = 1.0;
  double m_dMin = 1.1754943508222875e-38;  // the smallest positive normal float: 0 is outside at first
  double m_dMax = 3.4028234663852886e+38;
  BYTE m_nDecimals = 0;   // decimals shown; only ever grows
  BOOL m_bBelowMin = FALSE;  // the last failed IsValid: below (TRUE) or above the range

  // The text's value, or the lower bound when the text is out of range or no number.
  double GetValue();
  // FALSE (text kept) for a value outside the range.
  BOOL SetValue(double value);
  // The text as a number (no number counts as 0) within the range.
  BOOL IsValid();
  void SetRange(double lower, double upper) {
    m_dMin = lower;
    m_dMax = upper;
  }
  void GetRange(double& lower, double& upper) const {
    lower = m_dMin;
    upper = m_dMax;
  }
  void SetDelta(double delta) { m_dDelta = delta; }
  double GetDelta() const { return m_dDelta; }
  // The value moved by steps times the delta, kept within the range.
  void ChangeValue(int steps);
  // The printf format for the value: as many decimals as any value shown so far.
  CString GetFormat(double value);

  DECLARE_MESSAGE_MAP()
};

class CNumSpinCtrl : public CSpinButtonCtrl {
  DECLARE_DYNAMIC(CNumSpinCtrl)

 public:
  // Each works on the buddy only when it is a CNumEdit; getters give 0.0 otherwise.
  virtual void SetDelta(double delta);
  virtual double GetDelta();
  virtual CWnd* SetBuddy(CWnd* pBuddy);  // a CNumEdit buddy is set to 0.0 (shown when in range)
  virtual CWnd* GetBuddy() const;
  virtual void GetRange(double& lower, double& upper);
  virtual void SetRange(double lower, double upper);
  virtual double GetPos();
  virtual void SetPos(double value);

 protected:
  CNumEdit* NumBuddy() const;
  afx_msg void OnDeltaPos(NMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()
};
