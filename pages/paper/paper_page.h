// The paper page: the printer's papers and the user's own sizes in a list
// with icons, paper source, media type, orientation, copies, collation and
// reverse order, three pictures that follow the settings, and the custom
// paper dialog.
#pragma once

#include <string>

#include "pages/framework/ext_prop_page.h"
#include "pages/paper/id_image_list.h"
#include "pages/paper/paper_record.h"

class CPaperPage : public CExtPropPage {
  DECLARE_DYNAMIC(CPaperPage)

 public:
  CPaperPage();

  int m_nCopies = 1;
  BOOL m_bCollate = FALSE;
  BOOL m_bReverseOrder = FALSE;
  int m_nOrientation = 0;  // 0 portrait, 1 landscape
  BOOL m_bInitialised = FALSE;
  CString m_strDeviceName;  // the printer DeviceCapabilities is asked about
  CString m_strPrinterArg;  // the printer name as the host gave it (may be empty)
  int m_nSelectedPaper = 0;
  int m_nMediaType = 1;
  int m_nPaperSource = 7;
  PaperList m_papers;      // the list view's entries
  PaperList m_userPapers;  // the user's slots
  CImageList m_paperIcons;
  int m_nMaxCopies = 99;
  CIdImageList m_copiesPictures, m_mediaPictures, m_orientationPictures;
  int m_nPaperSize = 0;  // the paper to select
  int m_nPaperWidth = 0, m_nPaperLength = 0;
  CustomPaperBlock m_customPaper;
  BOOL m_bPaperListEnabled = TRUE;
  WORD m_wBannerPaper = 0;  // 0, or the banner paper code the device mode carried

  BOOL LoadDataFiles(CString directory) override;
  BOOL SaveDataFiles(CString directory) override;
  BOOL ReadDevMode(EXTDEVMODE* pDevMode, CString printerName) override;
  BOOL WriteDevMode(EXTDEVMODE* pDevMode) override;
  void FillReadOnlyIds() override;
  void UpdateControls() override;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // The paper list with its icons and the list view, the two combo boxes,
  // the picture sets and the copies spin's range.
  void RebuildLists();
  void RebuildPaperList();
  CString DescribePaper(const PaperRecord& paper) const;

 protected:
  void FillPapers();
  void FillPaperView();
  void FillMedia();
  void FillSources();
  void BuildPictures();
  void RepaintPictures();
  void ShowPaperText();
  // The paper the next rebuild of the list selects.
  void ChoosePaper(const PaperRecord& paper);
  bool HasPaper(int index) const { return index >= 0 && index < static_cast<int>(m_papers.size()); }

  void OnPaint();
  void OnPaperChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnPaperClicked(NMHDR* pNMHDR, LRESULT* pResult);
  void OnCopiesSpin(NMHDR* pNMHDR, LRESULT* pResult);
  void OnOptionClicked();
  void OnMediaChanged();
  void OnSourceChanged();
  void OnCopiesChanged();
  void OnCopiesFocus();
  void OnCustomSizes();
  void OnDefaults();
  void OnAbout() { ShowAbout(); }

  CListCtrl m_paperList;
  CItemDataComboBox m_mediaCombo, m_sourceCombo;
  CSpinButtonCtrl m_copiesSpin;
  BOOL m_bRebuilding = FALSE;  // the lists' own selection changes are not the user's

  DECLARE_MESSAGE_MAP()
};
