// The page base every property page of the properties program is built on,
// shared by the program (the host) and the page plug-ins. The host writes the
// members marked "host" directly; member and virtual order are part of the
// contract between them.
#pragma once

#include "common/devmode.h"
#include "platform/classlib/classlib.h"

class CExtPropPage;
typedef void (*PFN_PAGE_SHOW_ABOUT)(CExtPropPage* page);
typedef BOOL (*PFN_PAGE_HOST_CALL)(CExtPropPage* page);

class CExtPropPage : public CPropertyPage {
 public:
  explicit CExtPropPage(UINT nIDTemplate, UINT nIDCaption = 0);
  ~CExtPropPage() override;  // frees the default device mode and the page's hold on its resource library

  HMODULE m_hSavedResource = nullptr;  // resource source saved by EnterResourceScope
  HMODULE m_hResourceLib = nullptr;    // the plug-in's resource library (one reference a page)
  BOOL m_bReadOnly = FALSE;            // host
  CUIntArray m_readOnlyIds;            // controls read-only mode disables
  EXTDEVMODE* m_pDefaultDevMode = nullptr;  // host, through SetDefaultDevMode; owned
  EXTDEVMODE* m_pDevMode = nullptr;         // host: the sheet's working device mode
  PFN_PAGE_SHOW_ABOUT m_pfnShowAbout = nullptr;       // host
  PFN_PAGE_HOST_CALL m_pfnReloadFromHost = nullptr;   // host
  PFN_PAGE_HOST_CALL m_pfnStoreToHost = nullptr;      // host
  CString m_strHelpFile;
  int m_nHelpContext = 0;
  BOOL m_bApplying = FALSE;  // host: TRUE while the page writes for Apply or OK

  // The page's data files in the host's data directory (empty or ending in "\").
  virtual BOOL LoadDataFiles(CString directory);
  virtual BOOL SaveDataFiles(CString directory);
  virtual BOOL ReadDevMode(EXTDEVMODE* pDevMode, CString printerName);
  virtual BOOL WriteDevMode(EXTDEVMODE* pDevMode);
  // Appends the ids of the controls that change settings to m_readOnlyIds.
  virtual void FillReadOnlyIds() = 0;
  // Base: in read-only mode every control of m_readOnlyIds is disabled.
  // Overrides call it first and change nothing more in read-only mode.
  virtual void UpdateControls();
  virtual void ShowAbout();
  // Activation: the page's resources become current, then the host reloads it.
  virtual BOOL OnPageActivate();
  virtual void OnPageDeactivate();

  void EnterResourceScope();
  void LeaveResourceScope();
  void RestoreDefaults();
  void SetDefaultDevMode(const EXTDEVMODE* pDevMode);

  BOOL OnInitDialog() override;
};

// A combo box whose items are chosen by their item data.
class CItemDataComboBox : public CComboBox {
 public:
  // Selects the first item carrying the value; FALSE (selection kept) when none does.
  BOOL SelectByItemData(DWORD value);

  DECLARE_MESSAGE_MAP()
};
