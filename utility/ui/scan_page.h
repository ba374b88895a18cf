// CScanPage: the device's default scan settings (type and contrast) and the
// Scan To menu's entries 1 to 14, edited one entry at a time as records of
// the registry list "ScanToEntries". Entry 1 is the user folder, entry 2
// e-mail, entries 3 to 14 programs that receive the scanned files.
#pragma once

#include "utility/services/registry_store.h"
#include "utility/services/settings_block.h"
#include "utility/ui/hover_button.h"
#include "utility/ui/hyper_link.h"
#include "utility/ui/settings_page.h"

class CScanPage : public CSettingsPage {
 public:
  static constexpr int kFirstEntry = 1, kLastEntry = 14;
  static constexpr int kNameChars = 12, kApplicationChars = 128;

  CScanPage();
  ~CScanPage() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // The list position of entry `number`'s record, or -6.
  int FindEntry(int number);
  void LoadEntry(int number);
  // Stores the controls and writes the entry's record (a named entry), or
  // deletes it (an unnamed one); nonzero on success.
  int SaveEntry(int number);
  void ClearEntry();
  void EnableEntry(bool inUse);

  utility::SCANSETTINGS m_settings;
  utility::CRegRecordList m_list;
  int m_nEntry = kFirstEntry;
  CString m_strName;
  CString m_strApplication;
  int m_nFileType = -1;
  BYTE m_bInitialized = FALSE;
  BYTE m_bModified = FALSE;
  BYTE m_bEntryModified = FALSE;
  BYTE m_bFolderMode = FALSE;

 protected:
  afx_msg void OnDefaults();
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnClose();
  afx_msg void OnEntryNumber();
  afx_msg void OnClear();
  afx_msg void OnEntryChange();
  afx_msg void OnDisplayName();
  afx_msg void OnBrowse();
  DECLARE_MESSAGE_MAP()

 private:
  void SetEntryModified();
  // Moves the record into the controls; the entry number's change
  // notification that this may cause is not taken for the user's.
  void LoadControls();
  void UpdateLabels();
  void ShowEntryTexts(int number);
  void Enable(int id, bool enable);

  CHyperLink m_title;
  CHoverButton m_defaults, m_clear;
  CSliderCtrl m_type, m_contrast;
  BYTE m_bLoading = FALSE;
  BYTE m_bRefused = FALSE;  // the last save's exchange refused the input
  int m_shownEntry = kFirstEntry;  // the entry the controls show
};
