// CSpeedDialPage: the speed-dial entries 1 to 59 and the groups 60 to 69, one
// entry (left) and one group (right) at a time, as records of the registry
// lists "SpeedSendEntries" and "SpeedSendGroups". The whole speed dial goes
// to the device when the page is left after a change.
#pragma once

#include "utility/services/registry_store.h"
#include "utility/ui/hover_button.h"
#include "utility/ui/hyper_link.h"
#include "utility/ui/settings_page.h"

class CSpeedDialPage : public CSettingsPage {
 public:
  static constexpr int kFirstEntry = 1, kLastEntry = 59, kFirstGroup = 60, kLastGroup = 69;
  static constexpr int kNameChars = 16, kAddressChars = 46;
  enum EntryType { kNoType = -1, kEmail = 0, kFax = 1 };

  CSpeedDialPage();
  ~CSpeedDialPage() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  int FindEntry(int number);
  int FindGroup(int number);
  void LoadEntry(int number);
  int SaveEntry(int number);
  void ClearEntry();
  void EnableEntry(bool inUse);
  void LoadGroup(int number);
  int SaveGroup(int number);
  void ClearGroup();
  void EnableGroup(bool inUse);
  void RemoveFromGroups(int number);
  // Stores or loads one part of the page; FALSE when the exchange refused it.
  BOOL ExchangeEntry(BOOL store);
  BOOL ExchangeGroup(BOOL store);

  int m_nEntry = kFirstEntry;
  CString m_strName, m_strFax, m_strEmail;
  int m_nType = kNoType;
  int m_nFaxNoEmail = 0;
  int m_nGroup = kFirstGroup;
  CString m_strGroupName;
  BYTE m_bInitialized = FALSE, m_bEntryModified = FALSE, m_bGroupModified = FALSE, m_bModified = FALSE;

 protected:
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnDestroy();
  afx_msg void OnEmailChange();
  afx_msg void OnFaxChange();
  afx_msg void OnFaxKillFocus();
  afx_msg void OnFaxNoEmail();
  afx_msg void OnTypeEmail();
  afx_msg void OnTypeFax();
  afx_msg void OnEntryNumber();
  afx_msg void OnGroupNumber();
  afx_msg void OnGroupName();
  afx_msg void OnAddMember();
  afx_msg void OnRemoveMember();
  afx_msg void OnMemberOpen();
  afx_msg void OnMemberSelect();
  afx_msg void OnClearEntry();
  afx_msg void OnClearGroup();
  afx_msg void OnNameDropDown();
  afx_msg void OnNameEdit();
  afx_msg void OnNameSelect();
  DECLARE_MESSAGE_MAP()

 private:
  void SetEntryModified();
  void SetGroupModified();
  // Moves to entry `chosen` (below 0: the number the edit holds), saving
  // the shown one first when it changed.
  void GoToEntry(int chosen);
  int FindMember(int number);
  bool HasText(int id) const;
  void Check(int id, bool on);
  void Enable(int id, bool on);

  utility::CRegRecordList m_entries;
  utility::CRegRecordList m_groups;
  CHyperLink m_title;
  CHoverButton m_clearEntry, m_clearGroup, m_add, m_remove;
  BYTE m_bExchangeEntry = TRUE, m_bExchangeGroup = TRUE;
  BYTE m_bLoading = FALSE;
  BYTE m_bRefused = FALSE;
  int m_shownEntry = kFirstEntry, m_shownGroup = kFirstGroup;
};
