// The properties program's sheet: the pages of the plug-in libraries named
// on the command line, their data files and device-mode operations in a
// fixed order on start, OK and Apply, the sheet's position and the About box.
#pragma once

#include <vector>

#include "pages/framework/ext_prop_page.h"
#include "propui/window_placement.h"

// What the sheet needs of the program.
class CPropertiesHost {
 public:
  virtual ~CPropertiesHost() = default;
  virtual EXTDEVMODE* WorkingDevMode() = 0;
  virtual CString PrinterName() = 0;  // the /PRINTER value, may be empty
  virtual HWND OwnerWindow() = 0;     // the /HWND window, may be null
  virtual BOOL DisableControls() = 0;
  // Where the program's own dialogs and texts are found (CVTSYUI.RDL, else
  // the program).
  virtual HINSTANCE UiResources() = 0;
  // Apply: the pages write the working device mode, which goes back to the
  // caller; FALSE when a page refused its data.
  virtual BOOL ApplyChanges() = 0;
  // The small status window beside a modeless sheet: shown (hide FALSE) or
  // sent into the tray; and ended as by its OK.
  virtual void HideStatusToTray(BOOL hide) = 0;
  virtual void EndStatusWindow() = 0;
  // The window the close event ends (null: none).
  virtual void PublishCloseTarget(HWND window) = 0;
  // The status window's maximise: the full sheet, modeless.
  virtual void ShowFullSheet() = 0;
  // The modeless sheet's window is gone (its OK or Cancel ended it).
  virtual void ModelessSheetEnded() = 0;
};

// Posted to the window named by PublishCloseTarget when the driver side asks
// the program to end: a modal sheet then ends as with OK.
constexpr UINT WM_CLOSE_UI_REQUEST = WM_APP + 0x31;

typedef CExtPropPage* (*PFN_CREATE_PROP_PAGE)(int index);
typedef void (*PFN_DESTROY_PROP_PAGE)(CExtPropPage* page);

// One page and the library it came from; destroying it destroys the page
// through the library's DestroyPropPage, else through its destructor.
class CPluginPage {
 public:
  CPluginPage(HMODULE library, CExtPropPage* page, PFN_DESTROY_PROP_PAGE destroy)
      : m_hLibrary(library), m_pPage(page), m_pfnDestroyPropPage(destroy) {}
  ~CPluginPage();
  CPluginPage(const CPluginPage&) = delete;
  CPluginPage& operator=(const CPluginPage&) = delete;

  HMODULE m_hLibrary;
  CExtPropPage* m_pPage;
  PFN_DESTROY_PROP_PAGE m_pfnDestroyPropPage;
};

// The caption: string 2006 (one page) or 2001 with the printer's name, which
// is the /PRINTER value, else the device name, else the model's name.
CString FormatCaption(const EXTDEVMODE& devMode, const CString& printerName, int pageCount);
// The device mode's device name up to its NUL, or the model's name when empty.
CString DeviceNameOrModel(const EXTDEVMODE& devMode);

class CPrinterPropertySheet : public CPropertySheet {
 public:
  explicit CPrinterPropertySheet(CPropertiesHost* host);
  ~CPrinterPropertySheet() override;  // the pages go, then their libraries

  void AddPageLibraryName(LPCSTR name) { m_pageLibraryNames.Add(name); }
  int LoadPlugins();  // the number of pages; 0: nothing was loaded
  BOOL LoadPlugin(LPCSTR name);
  void UnloadPlugins();
  void LoadPageDataFiles();
  void SavePageDataFiles();
  BOOL ReadPagesFromDevMode();
  // The pages' controls into their members (the first refusal: FALSE, nothing
  // written), then every page writes the working device mode.
  BOOL WritePagesToDevMode();
  void SetPagesDefaultDevMode(const EXTDEVMODE* devMode);
  CString GetDataDirectory();
  void PrepareLayoutFile();
  void FormatCaption(CString& caption);
  void MakeTopmostLikeOwner();
  int PageCountLoaded() const { return (int)m_plugins.size(); }

  BOOL OnInitDialog() override;

  HICON m_hIcon = nullptr;
  std::vector<CPluginPage*> m_plugins;
  std::vector<HMODULE> m_pluginLibraries;
  CStringArray m_pageLibraryNames;
  CWindowPlacementStore m_placement;
  CString m_strDataDirectory;
  BOOL m_bModal = TRUE;
  BOOL m_bSinglePage = FALSE;
  BOOL m_bHideOnClose = FALSE;

 protected:
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnApplyNow();
  afx_msg void OnClose();
  afx_msg LRESULT OnCloseUiRequest(WPARAM, LPARAM);
  afx_msg void OnDestroy();

 private:
  CPropertiesHost* m_pHost;
  DECLARE_MESSAGE_MAP()
};

// The host's callbacks the pages call (they pass themselves).
void HostShowAbout(CExtPropPage* page);
BOOL HostReloadPage(CExtPropPage* page);
BOOL HostStorePage(CExtPropPage* page);

// The program's About box, on template 2009.
class CPropertiesAboutDlg : public CDialog {
 public:
  CPropertiesAboutDlg() : CDialog(2009) {}
  BOOL OnInitDialog() override;
};
