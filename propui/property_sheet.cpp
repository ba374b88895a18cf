// The properties program's sheet: loading the page plug-ins, the page
// operations in their order, the caption, the system menu and the position.
#include "propui/property_sheet.h"

#include "propui/data_directory.h"
#include "propui/resource_ids.h"

namespace {

// Builds a property sheet from pages that plug-in libraries supply and carries data between those
// pages and the host's one working device mode. LoadPlugins must come first, since the later page
// operations walk the list it fills. The host callbacks are plain functions given just a page, so
// they find the device mode and resources through file-level pointers that the sheet sets and
// clears. A modal sheet ends with its own dialog result, while a modeless one works in tandem with
// the status window and may hide instead of closing.
constexpr char kModelName[] = "Corvane K940";
constexpr char kVersionText[] = "1.0.0.245";
constexpr char kPositionKey[] = "Software\\Corvane\\Corvane K940\\Status";

// The one sheet of the process; the pages' host callbacks reach it here.
CPrinterPropertySheet* g_sheet = nullptr;
// Set and cleared together with g_sheet; while it is null, HostReloadPage and HostStorePage return
// FALSE.
CPropertiesHost* g_host = nullptr;

}  // namespace

// A page is handed back to its library's destroy function when there is one, because memory should
// be released by the module that allocated it. The library must still be loaded here;
// UnloadPlugins frees it afterwards.
CPluginPage::~CPluginPage() {
  if (m_pPage) {
    if (m_pfnDestroyPropPage) {
      m_pfnDestroyPropPage(m_pPage);
    } else {
      delete m_pPage;
    }
  }
  m_pPage = nullptr;
  m_pfnDestroyPropPage = nullptr;
}

CString DeviceNameOrModel(const EXTDEVMODE& devMode) {
  const char* name = devMode.dmPublic.dmDeviceName;
  // The name field has a fixed size and may fill it without a terminator, so the length is
  // bounded. A zeroed mode gives an empty name and thus kModelName.
  CString result(name, (int)strnlen(name, sizeof devMode.dmPublic.dmDeviceName));
  if (result.IsEmpty()) result = kModelName;
  return result;
}

CString FormatCaption(const EXTDEVMODE& devMode, const CString& printerName, int pageCount) {
  CString name = printerName.IsEmpty() ? DeviceNameOrModel(devMode) : printerName;
  CString format;
  format.LoadString(pageCount == 1 ? IDS_SINGLE_PAGE_CAPTION : IDS_SHEET_CAPTION_FORMAT);
  CString caption;
  caption.Format(format, (LPCSTR)name);
  return caption;
}

BEGIN_MESSAGE_MAP(CPrinterPropertySheet, CPropertySheet)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_WINDOWPOSCHANGED()
  ON_COMMAND(ID_APPLY_NOW, OnApplyNow)
  ON_WM_CLOSE()
  ON_MESSAGE(WM_CLOSE_UI_REQUEST, OnCloseUiRequest)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CPrinterPropertySheet::CPrinterPropertySheet(CPropertiesHost* host)
    : CPropertySheet(IDS_SHEET_CAPTION, nullptr, 0), m_pHost(host) {
  m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_PROPERTIES) : nullptr;
  g_sheet = this;
  g_host = host;
}

CPrinterPropertySheet::~CPrinterPropertySheet() {
  // The window goes first, while the pages still exist and this class's OnDestroy can still run.
  if (m_hWnd) DestroyWindow();
  UnloadPlugins();
  // A sheet created later has put itself here, and its pointers must survive this one.
  if (g_sheet == this) {
    g_sheet = nullptr;
    g_host = nullptr;
  }
}

BOOL CPrinterPropertySheet::LoadPlugin(LPCSTR name) {
  HMODULE library = LoadLibraryA(name);
  if (!library) return FALSE;
  auto create = reinterpret_cast<PFN_CREATE_PROP_PAGE>(reinterpret_cast<void*>(GetProcAddress(library, "CreatePropPage")));
  CExtPropPage* page = create ? create(0) : nullptr;
  if (!page) {
    FreeLibrary(library);
    return FALSE;
  }
  // Pages are asked for by rising index until the library returns null. With two pages, create(0)
  // and create(1) are stored and create(2) ends the loop, so a library must return null at some
  // point.
  for (int index = 1; page; page = create(index++)) {
    auto destroy = reinterpret_cast<PFN_DESTROY_PROP_PAGE>(reinterpret_cast<void*>(GetProcAddress(library, "DestroyPropPage")));
    m_plugins.push_back(new CPluginPage(library, page, destroy));
  }
  // Stored once for each successful load, however many pages came from it, so that each load is
  // matched by one FreeLibrary.
  m_pluginLibraries.push_back(library);
  return TRUE;
}

// A library that fails to load or has no page is skipped, and the others keep their command-line
// order. The result counts pages, and PrepareSheet treats 0 as an error. Call it once for a sheet:
// the lists are not cleared, so a second call would add the pages again.
int CPrinterPropertySheet::LoadPlugins() {
  for (INT_PTR i = 0; i < m_pageLibraryNames.GetSize(); ++i) LoadPlugin(m_pageLibraryNames[i]);
  for (CPluginPage* plugin : m_plugins) AddPage(plugin->m_pPage);
  for (CPluginPage* plugin : m_plugins) {
    CExtPropPage* page = plugin->m_pPage;
    page->m_pfnShowAbout = &HostShowAbout;
    page->m_pfnReloadFromHost = &HostReloadPage;
    page->m_pfnStoreToHost = &HostStorePage;
    page->m_pDevMode = m_pHost ? m_pHost->WorkingDevMode() : nullptr;
    // Set before any page window exists, so no page shows its controls enabled.
    if (m_pHost && m_pHost->DisableControls()) page->m_bReadOnly = TRUE;
  }
  return (int)m_plugins.size();
}

// The order is strict: pages leave the sheet, then the page objects are destroyed, and only then
// are the libraries freed, because the pages' code lies in them.
void CPrinterPropertySheet::UnloadPlugins() {
  while (GetPageCount() > 0) RemovePage(GetPageCount() - 1);
  for (auto it = m_plugins.rbegin(); it != m_plugins.rend(); ++it) delete *it;
  m_plugins.clear();
  for (HMODULE library : m_pluginLibraries) FreeLibrary(library);
  m_pluginLibraries.clear();
}

CString CPrinterPropertySheet::GetDataDirectory() {
  // Looked up once and kept; an empty result is tried again on the next call.
  if (m_strDataDirectory.IsEmpty()) m_strDataDirectory = FindDataDirectory();
  return m_strDataDirectory;
}

// The leading :: selects the free function; without it this method would call itself.
void CPrinterPropertySheet::PrepareLayoutFile() { ::PrepareLayoutFile(GetDataDirectory()); }

void CPrinterPropertySheet::LoadPageDataFiles() {
  CString directory = GetDataDirectory();
  for (CPluginPage* plugin : m_plugins) plugin->m_pPage->LoadDataFiles(directory);
}

void CPrinterPropertySheet::SavePageDataFiles() {
  CString directory = GetDataDirectory();
  for (CPluginPage* plugin : m_plugins) plugin->m_pPage->SaveDataFiles(directory);
}

BOOL CPrinterPropertySheet::ReadPagesFromDevMode() {
  EXTDEVMODE* devMode = m_pHost ? m_pHost->WorkingDevMode() : nullptr;
  CString printer = m_pHost ? m_pHost->PrinterName() : CString();
  for (CPluginPage* plugin : m_plugins) plugin->m_pPage->ReadDevMode(devMode, printer);
  return TRUE;
}

// Two passes: every page with a window first checks and collects its controls, so a refusal
// returns before any page has written to the shared mode. Pages that were never opened have no
// window and write from their members.
BOOL CPrinterPropertySheet::WritePagesToDevMode() {
  for (CPluginPage* plugin : m_plugins) {
    CExtPropPage* page = plugin->m_pPage;
    if (page->m_hWnd && !page->UpdateData(TRUE)) return FALSE;
  }
  EXTDEVMODE* devMode = m_pHost ? m_pHost->WorkingDevMode() : nullptr;
  for (CPluginPage* plugin : m_plugins) {
    CExtPropPage* page = plugin->m_pPage;
    // The flag is set just for the duration of the write, so a page can tell this call from one
    // through HostStorePage.
    page->m_bApplying = TRUE;
    page->WriteDevMode(devMode);
    page->m_bApplying = FALSE;
  }
  return TRUE;
}

void CPrinterPropertySheet::SetPagesDefaultDevMode(const EXTDEVMODE* devMode) {
  for (CPluginPage* plugin : m_plugins) plugin->m_pPage->SetDefaultDevMode(devMode);
}

void CPrinterPropertySheet::FormatCaption(CString& caption) {
  caption = ::FormatCaption(*m_pHost->WorkingDevMode(), m_pHost->PrinterName(), GetPageCount());
}

void CPrinterPropertySheet::MakeTopmostLikeOwner() {
  HWND owner = m_pHost ? m_pHost->OwnerWindow() : nullptr;
  // An owner above all ordinary windows would cover this program's window, so the main window is
  // made topmost too. A missing or stale owner handle changes nothing.
  if (!owner || !::IsWindow(owner) || !(::GetWindowLongA(owner, GWL_EXSTYLE) & WS_EX_TOPMOST)) return;
  CWnd* main = AfxGetMainWnd();
  if (main && main->m_hWnd) {
    ::SetWindowPos(main->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

BOOL CPrinterPropertySheet::OnInitDialog() {
  if (m_pHost && m_pHost->DisableControls()) {
    for (CPluginPage* plugin : m_plugins) plugin->m_pPage->m_bReadOnly = TRUE;
  }
  if (m_hIcon) {
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
  }
  // The texts are loaded before the base call, which opens the first page: an active page's own
  // library becomes current and would be searched first.
  CString caption;
  FormatCaption(caption);
  CString minimize;
  minimize.LoadString(IDS_MINIMIZE);
  CPropertySheet::OnInitDialog();
  SetWindowText(caption);

  ModifyStyle(0, WS_MINIMIZEBOX);
  if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) {
    ::AppendMenuA(system, MF_STRING, SC_MINIMIZE, minimize);
  }
  // OnWindowPosChanged uses the same condition to remember the position, so change both together.
  if (!m_bModal || m_bSinglePage) {
    m_placement.SetValueNames(kPositionKey, "StatusPositionX", "StatusPositionY", "");
    m_placement.Attach(this);
  }
  MakeTopmostLikeOwner();
  // Done last, when the window is ready: a close request that has already arrived is posted to it
  // at once. A modeless sheet leaves the published target alone.
  if (m_bModal && m_pHost) m_pHost->PublishCloseTarget(m_hWnd);
  return TRUE;
}

// Runs for each way the window can go, including the destructor's DestroyWindow, so a modeless
// sheet's host always hears of it.
void CPrinterPropertySheet::OnDestroy() {
  Default();
  if (!m_bModal && m_pHost) m_pHost->ModelessSheetEnded();
}

LRESULT CPrinterPropertySheet::OnCloseUiRequest(WPARAM, LPARAM) {
  // IDOK makes RunPropertySheet save the pages and report OK, as if the user had pressed the
  // button.
  if (m_bModal) EndDialog(IDOK);
  return 0;
}

void CPrinterPropertySheet::OnSysCommand(UINT nID, LPARAM lParam) {
  // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 compares
  // as 0xF060, SC_CLOSE.
  UINT command = nID & 0xFFF0;
  // Neither command ends a modeless sheet. Both set m_bHideOnClose and go on as SC_CLOSE, whose
  // WM_CLOSE then hides the window in OnClose; they differ in what the status window is told.
  if (!m_bModal && m_pHost) {
    if (command == SC_MINIMIZE) {
      m_pHost->HideStatusToTray(FALSE);
      nID = SC_CLOSE;
      m_bHideOnClose = TRUE;
    } else if (command == SC_CLOSE) {
      m_pHost->HideStatusToTray(TRUE);
      m_bHideOnClose = TRUE;
    }
  }
  // Default() would resend the original command, so the changed nID is passed on explicitly.
  DefWindowProc(WM_SYSCOMMAND, nID, lParam);
}

void CPrinterPropertySheet::OnPaint() {
  // Only a minimized window is painted here, with the icon centred: a client width of 36 and an
  // icon of 32 give (36 - 32 + 1) / 2 = 2.
  if (!IsIconic()) {
    Default();
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  ::DrawIcon(dc, (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, m_hIcon);
  ::EndPaint(m_hWnd, &paint);
}

HCURSOR CPrinterPropertySheet::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_hIcon); }

void CPrinterPropertySheet::OnWindowPosChanged(WINDOWPOS*) {
  Default();
  if (!m_bModal || m_bSinglePage) m_placement.RememberPosition();
}

void CPrinterPropertySheet::OnApplyNow() {
  // The pages keep their changes marked when one of them refused its data.
  if (!m_pHost || !m_pHost->ApplyChanges()) return;
  // Reached only after the device mode has been stored and the caller told.
  for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->SetModified(FALSE);
}

void CPrinterPropertySheet::OnClose() {
  // The flag serves one close only. A WM_CLOSE that did not come through OnSysCommand finds it
  // clear, takes the normal way and ends the status window too, which lets RunStatusOnly finish.
  if (!m_bModal && m_bHideOnClose) {
    m_bHideOnClose = FALSE;
    ShowWindow(SW_HIDE);
    return;
  }
  Default();
  if (!m_bModal && m_pHost) m_pHost->EndStatusWindow();
}

void HostShowAbout(CExtPropPage*) {
  // The calling page's library may be current, so the program's own resources are selected for the
  // dialog and the page's handle is put back afterwards.
  HINSTANCE kept = AfxGetResourceHandle();
  AfxSetResourceHandle(g_host ? g_host->UiResources() : AfxGetInstanceHandle());
  CPropertiesAboutDlg about;
  about.DoModal();
  AfxSetResourceHandle(kept);
}

// Refreshes one page from the working mode in memory; the exchange file is not read again.
BOOL HostReloadPage(CExtPropPage* page) {
  if (!page || !g_host) return FALSE;
  return page->ReadDevMode(g_host->WorkingDevMode(), g_host->PrinterName());
}

// Stores one page into memory only: no file is written and the caller gets no message until Apply
// or OK.
BOOL HostStorePage(CExtPropPage* page) {
  if (!page || !g_host) return FALSE;
  return page->WriteDevMode(g_host->WorkingDevMode());
}

BOOL CPropertiesAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_ABOUT_MODEL, kModelName);
  CString version;
  if (version.LoadString(IDS_ABOUT_VERSION_FORMAT)) {
    CString text;
    text.Format(version, kVersionText);
    SetDlgItemText(IDC_ABOUT_VERSION, text);
  }
  CString body;
  for (UINT id = IDS_ABOUT_TEXT_FIRST; id <= IDS_ABOUT_TEXT_LAST; ++id) {
    CString paragraph;
    // Gaps in the range of text numbers are allowed; a missing paragraph is left out.
    if (!paragraph.LoadString(id)) continue;
    body += paragraph;
    body += "\n\n";
  }
  SetDlgItemText(IDC_ABOUT_TEXT, body);
  return TRUE;
}
