// The quality and colour page: the printer's resolutions on a slider, the
// colour types and the half-tone methods allowed at the chosen resolution as
// two icon lists, and a pause of 30 seconds between pages.
#pragma once

#include "pages/framework/ext_prop_page.h"

class CQualityColorPage : public CExtPropPage {
  DECLARE_DYNAMIC(CQualityColorPage)

 public:
  CQualityColorPage();

  CListCtrl m_listHalftone;
  CListCtrl m_listColorType;
  CSliderCtrl m_sliderQuality;
  int m_nQualityPos = 0;
  BOOL m_bPause = FALSE;
  int m_nColorType = 1;
  int m_nHalftone = 1;
  CString m_strDevice;   // the printer asked for its resolutions
  CString m_strPrinter;  // the name last given to ReadDevMode
  CImageList m_imagesColorType;
  CImageList m_imagesHalftone;
  CStringArray m_resolutionNames;
  CDWordArray m_resolutionMasks;
  BOOL m_bReady = FALSE;

  BOOL LoadDataFiles(CString directory) override;
  BOOL SaveDataFiles(CString directory) override;
  BOOL ReadDevMode(EXTDEVMODE* pDevMode, CString printerName) override;
  BOOL WriteDevMode(EXTDEVMODE* pDevMode) override;
  void FillReadOnlyIds() override;
  void UpdateControls() override;

  // The name and the half-tone mask of a slider position; empty and 0 for a
  // position outside the driver's lists.
  CString ResolutionName(int position) const;
  DWORD ResolutionMask(int position) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

  afx_msg void OnColorTypeChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnColorTypeClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnHalftoneChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnHalftoneClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnPauseClicked();
  afx_msg void OnDefaults();
  afx_msg void OnAbout();

 private:
  void ReadResolutions();
  void Refresh();
  void FillColorTypes();
  void FillHalftones();
  void CreateImageLists();

  DECLARE_MESSAGE_MAP()
};

// Slider position for a print quality and back.
int QualityPositionFromPrintQuality(short printQuality);
short PrintQualityFromPosition(int position);
