// The properties program's start, its roads, the result message, the
// close-event thread and help.
#include "propui/properties_app.h"

#include "propui/devmode_file.h"
#include "propui/resource_ids.h"

namespace {

// Runs the whole program from inside InitInstance: it loads the interface resources, parses the
// command line and takes one road to its end before returning. On both sheet roads PrepareSheet
// builds the sheet and its pages around m_workingDevMode, which is filled from the exchange file.
// OK and Apply write that mode back first and only then message the caller's window. A second
// thread waits for the close event and shares just two atomics with the interface thread, which
// owns the windows and the sheet.
constexpr char kUiResources[] = "CVTSYUI.RDL";
constexpr char kHelpFile[] = "CVTSY.HLP";
constexpr char kCloseEvent[] = "Global\\CVTSYCloseUI";
constexpr UINT kHelpTopicCommand = 100;  // the plug-ins' dialogs: data is the topic

// The dialog road's dialog: centred on the screen, ended by OK or Cancel.
INT_PTR CALLBACK ResourceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    RECT r;
    GetWindowRect(dialog, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    // On a 1024 by 768 screen a 400 by 300 dialog gets left 512 - 200 = 312 and top 384 - 150 =
    // 234.
    MoveWindow(dialog, GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2, GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2,
               width, height, FALSE);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// The pages get a pointer to this mode even when no file is named or its reading fails, so it must
// be defined from the start.
CPrinterPropertiesApp::CPrinterPropertiesApp() { InitWorkingDevMode(&m_workingDevMode); }

BOOL CPrinterPropertiesApp::InitInstance() {
  // The limit leaves room for the two appends: sizeof kHelpFile is 10 with its terminator, so the
  // directory gets 249 bytes, at most 248 characters, and 248 + 1 + 9 + 1 = 259 fits in MAX_PATH
  // (260).
  GetSystemDirectoryA(m_szHelpPath, MAX_PATH - sizeof kHelpFile - 1);
  strcat(m_szHelpPath, "\\");
  strcat(m_szHelpPath, kHelpFile);
  m_pszHelpFilePath = m_szHelpPath;
  Enable3dControls();

  m_hUiResources = LoadLibraryA(kUiResources);
  if (m_hUiResources) {
    AfxSetResourceHandle(m_hUiResources);
    // A page makes its own library current while it is active; the program's
    // texts (caption, status lines, tray menu) are still found after it.
    AfxInitExtensionModule(m_uiResourceModule, m_hUiResources);
    m_pUiResourceLink = new CDynLinkLibrary(m_uiResourceModule);
  }

  CPropertiesCommandLineInfo commandLine(m_options);
  ParseCommandLine(commandLine);

  // A dialog number without a loaded resource library shows nothing and just ends the program.
  // This road returns before the close-event thread starts.
  if (m_options.nDialogId != 0) {
    if (m_options.hDialogResource) {
      DialogBoxParamA(m_options.hDialogResource, MAKEINTRESOURCEA(LOWORD(m_options.nDialogId)),
                      m_options.hOwnerWnd, &ResourceDialogProc, 0);
      FreeLibrary(m_options.hDialogResource);
      // Cleared so that ExitInstance does not free the library a second time.
      m_options.hDialogResource = nullptr;
    }
    return FALSE;
  }
  StartCloseEventThread();
  if (m_options.bStatusOnly) {
    RunStatusOnly();
  } else {
    RunPropertySheet();
  }
  // FALSE skips the application's main message loop; the roads have already run their windows in
  // modal loops.
  return FALSE;
}

int CPrinterPropertiesApp::ExitInstance() {
  if (m_hUiResources) {
    // The link and the resource handle both refer to the library, so they are dropped before it is
    // freed.
    delete m_pUiResourceLink;
    m_pUiResourceLink = nullptr;
    AfxSetResourceHandle(AfxGetInstanceHandle());
    FreeLibrary(m_hUiResources);
    m_hUiResources = nullptr;
  }
  if (m_options.hDialogResource) {
    FreeLibrary(m_options.hDialogResource);
    m_options.hDialogResource = nullptr;
  }
  return CWinApp::ExitInstance();
}

BOOL CPrinterPropertiesApp::PrepareSheet(BOOL modal) {
  m_pSheet = new CPrinterPropertySheet(this);
  m_pSheet->m_bModal = modal;
  // This counts library names, not pages: one library that supplies three pages still sets the
  // flag.
  if (modal && m_options.extPages.GetSize() == 1) m_pSheet->m_bSinglePage = TRUE;
  // On the modeless road the status dialog stays the main window.
  if (modal) m_pMainWnd = m_pSheet;
  for (INT_PTR i = 0; i < m_options.extPages.GetSize(); ++i) m_pSheet->AddPageLibraryName(m_options.extPages[i]);
  // The mode is read before the plug-ins load, so it is filled when they receive their pointer to
  // it. A failed read is not fatal: the mode keeps its earlier contents.
  if (!m_options.strDevModeFile.IsEmpty()) ReadDevModeFile(&m_workingDevMode, m_options.strDevModeFile);

  if (m_pSheet->LoadPlugins() == 0) {
    CString text, caption;
    text.LoadString(IDS_NO_PAGES_TEXT);
    caption.LoadString(IDS_NO_PAGES_CAPTION);
    ::MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
    // The main window pointer must not outlive the sheet.
    if (m_pMainWnd == m_pSheet) m_pMainWnd = nullptr;
    delete m_pSheet;
    m_pSheet = nullptr;
    return FALSE;
  }
  if (!m_options.strDevModeFile.IsEmpty()) m_pSheet->ReadPagesFromDevMode();
  if (!m_options.strDefaultDevModeFile.IsEmpty()) {
    EXTDEVMODE defaults;
    InitWorkingDevMode(&defaults);
    // The pages hear of defaults only when the whole block was read.
    if (ReadDevModeFile(&defaults, m_options.strDefaultDevModeFile)) m_pSheet->SetPagesDefaultDevMode(&defaults);
  }
  m_pSheet->PrepareLayoutFile();
  m_pSheet->LoadPageDataFiles();
  return TRUE;
}

void CPrinterPropertiesApp::RunPropertySheet() {
  if (!PrepareSheet(TRUE)) return;
  INT_PTR result = m_pSheet->DoModal();
  // Withdraws the window handle, so the close-event thread stops posting to a window that has
  // ended.
  PublishCloseTarget(nullptr);
  // A DoModal result other than these two, such as a failure to open, sends no message.
  if (result == IDOK) {
    m_pSheet->SavePageDataFiles();
    m_pSheet->WritePagesToDevMode();
    // The caller reads the file back on OK: a file that could not be written
    // is reported as Cancel, so the caller keeps its own device mode.
    bool written = m_options.strDevModeFile.IsEmpty() || WriteDevModeFile(&m_workingDevMode, m_options.strDevModeFile);
    SendResult(written ? kResultOK : kResultCancel);
  } else if (result == IDCANCEL) {
    SendResult(kResultCancel);
  }
  m_pMainWnd = nullptr;
  delete m_pSheet;
  m_pSheet = nullptr;
}

BOOL CPrinterPropertiesApp::CreateModelessSheet() {
  if (!PrepareSheet(FALSE)) return FALSE;
  if (!m_pSheet->Create(nullptr)) {
    delete m_pSheet;
    m_pSheet = nullptr;
    return FALSE;
  }
  return TRUE;
}

// A sheet that is only hidden still has its window and is shown again with its state. A
// replacement goes through PrepareSheet anew, which reads the exchange file again. If none can be
// made, the status window is brought back instead.
void CPrinterPropertiesApp::ShowFullSheet() {
  if (m_pSheet && !m_pSheet->m_hWnd) {
    delete m_pSheet;  // its OK or Cancel ended it
    m_pSheet = nullptr;
  }
  if (!m_pSheet && !CreateModelessSheet()) {
    ModelessSheetEnded();
    return;
  }
  m_pSheet->ShowWindow(SW_SHOW);
  m_pSheet->SetForegroundWindow();
}

// Reached from the sheet's OnDestroy as well as from ShowFullSheet. The flag keeps the status
// window from being brought back while RunStatusOnly is deleting the sheet.
void CPrinterPropertiesApp::ModelessSheetEnded() {
  if (m_pStatusDlg && m_pStatusDlg->m_hWnd && !m_bEndingStatusRoad) m_pStatusDlg->HideToTray(FALSE);
}

void CPrinterPropertiesApp::HideStatusToTray(BOOL hide) {
  if (m_pStatusDlg && m_pStatusDlg->m_hWnd) m_pStatusDlg->HideToTray(hide);
}

void CPrinterPropertiesApp::EndStatusWindow() {
  if (m_pStatusDlg && m_pStatusDlg->m_hWnd) m_pStatusDlg->EndDialog(IDOK);
}

void CPrinterPropertiesApp::RunStatusOnly() {
  if (!m_options.strDevModeFile.IsEmpty()) ReadDevModeFile(&m_workingDevMode, m_options.strDevModeFile);
  const CString title = DeviceNameOrModel(m_workingDevMode);
  m_pStatusDlg = new CSmallStatusDlg(title, nullptr, this);
  m_pMainWnd = m_pStatusDlg;
  m_pStatusDlg->m_strPrinterName = m_options.strPrinterName.IsEmpty() ? title : m_options.strPrinterName;
  m_pStatusDlg->DoModal();
  PublishCloseTarget(nullptr);
  // Must be set before the sheet is deleted: its destructor destroys a window still open, and that
  // calls ModelessSheetEnded. The status dialog is deleted after the sheet for the same reason.
  m_bEndingStatusRoad = TRUE;
  delete m_pSheet;
  m_pSheet = nullptr;
  m_pMainWnd = nullptr;
  delete m_pStatusDlg;
  m_pStatusDlg = nullptr;
}

// FALSE tells the sheet's OnApplyNow to leave the pages marked as changed. The caller is messaged
// only once the file is complete.
BOOL CPrinterPropertiesApp::ApplyChanges() {
  if (!m_pSheet) return FALSE;
  m_pSheet->SavePageDataFiles();
  if (!m_pSheet->WritePagesToDevMode()) return FALSE;
  // A file the caller would read back but that could not be written: no result.
  if (!m_options.strDevModeFile.IsEmpty() && !WriteDevModeFile(&m_workingDevMode, m_options.strDevModeFile)) {
    return FALSE;
  }
  SendResult(kResultApply);
  return TRUE;
}

void CPrinterPropertiesApp::SendResult(WPARAM result) {
  // SendMessage returns only after the caller's window has handled the result, so the program is
  // still running while the caller does so.
  if (m_options.hOwnerWnd) ::SendMessageA(m_options.hOwnerWnd, WM_PROPERTIES_RESULT, result, 0);
}

void CPrinterPropertiesApp::WinHelp(DWORD dwData, UINT nCmd) {
  DWORD context = dwData;
  // For other commands the active page's own help context replaces the number passed in; without a
  // sheet, or with a page of another class, dwData stands.
  if (nCmd != kHelpTopicCommand && m_pSheet) {
    auto* page = dynamic_cast<CExtPropPage*>(m_pSheet->GetActivePage());
    if (page) context = (DWORD)page->m_nHelpContext;
  }
  CWnd* main = m_pMainWnd;
  ::WinHelpA(main ? main->GetSafeHwnd() : nullptr, m_szHelpPath, HELP_CONTEXT, context);
}

void CPrinterPropertiesApp::PublishCloseTarget(HWND window) {
  // The order matters: this side stores the window and then tests the flag, while the thread sets
  // the flag and then reads the window. Whichever comes second sees the other's value, so no
  // request is lost, though both may post.
  m_hCloseTarget = window;
  if (window && m_bCloseRequested) ::PostMessageA(window, WM_CLOSE_UI_REQUEST, 0, 0);
}

void CPrinterPropertiesApp::StartCloseEventThread() {
  HANDLE thread = ::CreateThread(nullptr, 0, &CloseEventThread, this, 0, nullptr);
  // Closing the handle does not stop the thread; it only gives up a reference nobody needs.
  if (thread) CloseHandle(thread);
}

// Waits for the driver side's close event and only asks the interface
// thread's window to end: the windows belong to that thread, which destroys
// them.
DWORD WINAPI CPrinterPropertiesApp::CloseEventThread(LPVOID param) {
  auto* app = static_cast<CPrinterPropertiesApp*>(param);
  HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, kCloseEvent);
  // The event is opened, not created: if it does not exist yet, the thread ends and no later
  // signal is noticed.
  if (!event) return 0;
  if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) {
    app->m_bCloseRequested = true;
    if (HWND target = app->m_hCloseTarget) ::PostMessageA(target, WM_CLOSE_UI_REQUEST, 0, 0);
  }
  CloseHandle(event);
  return 0;
}
