// CFaxFormPage: which speed-dial entries the device's printed fax form lists
// as senders (From, at most 8) and destinations (To, at most 16), and the
// cover-page logo. The choices are the "FormFrom" and "FormTo" values of the
// entries' records, written as soon as a name is added or removed. The
// settings dialog holds the page in slot 7; no control selects it.
#pragma once

#include "utility/services/registry_store.h"
#include "utility/ui/hover_button.h"
#include "utility/ui/hyper_link.h"
#include "utility/ui/settings_page.h"

class CFaxFormPage : public CSettingsPage {
 public:
  static constexpr int kMaxFrom = 8, kMaxTo = 16;
  enum Which { kTo = 0, kFrom = 1 };

  CFaxFormPage();
  ~CFaxFormPage() override;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // Writes "FormTo" (which 0) or "FormFrom" (1) of the entry or group
  // (60 to 69) with that speed number, when its record exists.
  void SetFormFlag(int number, int which, DWORD value);

  CString m_strLogo;

 protected:
  afx_msg void OnDestroy();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnAddFrom();
  afx_msg void OnAddTo();
  afx_msg void OnRemoveFrom();
  afx_msg void OnRemoveTo();
  afx_msg void OnBrowseLogo();
  afx_msg void OnFromClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnToClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEntryClick(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void OpenLists();
  void Add(CListCtrl& target, int which, CHoverButton& add, int limit);
  void Remove(CListCtrl& source, int which, CHoverButton& remove, CHoverButton& add, int limit);
  static int FindNumber(CListCtrl& list, DWORD_PTR number);
  static void Append(CListCtrl& list, LPCSTR name, DWORD_PTR number);

  utility::CRegRecordList m_entryList;
  utility::CRegRecordList m_groupList;
  CHyperLink m_title;
  CListCtrl m_entries, m_from, m_to;
  CHoverButton m_addFrom, m_removeFrom, m_addTo, m_removeTo;
};
