// CCopyPage: the device's default copy settings (copy type, contrast, size,
// paper type, collation) with a picture of the copy order. Read from the
// device when shown, written when left after a change.
#pragma once

#include "utility/services/settings_block.h"
#include "utility/ui/hover_button.h"
#include "utility/ui/hyper_link.h"
#include "utility/ui/settings_page.h"

class CCopyPage : public CSettingsPage {
 public:
  CCopyPage();

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  utility::COPYSETTINGS m_settings;
  BOOL m_bModified = FALSE;
  // The order picture of the box's state: mask and picture bitmaps.
  static void OrderPictures(bool collated, UINT& mask, UINT& picture);

 protected:
  afx_msg void OnDefaults();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnPaint();
  afx_msg void OnCollate();
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateLabels();

  CHyperLink m_title;
  CHoverButton m_defaults;
  CSliderCtrl m_type, m_contrast, m_size, m_paper;
  UINT m_labels[4][6] = {};
};
