// The pages' common part: the dialog procedure that hands each message to
// its handler, adding the page to the sheet, starting the properties program,
// and the sheet operations the pages use.
#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "driverui/devmode_ops.h"
#include "driverui/guarded_alloc.h"
#include "driverui/library.h"
#include "driverui/property_sheets.h"

namespace driverui {

// The page keeps the sheet's result flag and working device mode by pointer, and puts its own
// address into psp_.lParam. So the sheet must outlive the page, and the page must not move once it
// has been added.
DriverPage::DriverPage(WORD templateId, DriverPropertySheet* sheet)
    : result_(sheet->resultFlag()), owner_(sheet), devMode_(sheet->working()) {
  std::memset(&psp_, 0, sizeof psp_);
  psp_.dwSize = PROPSHEETPAGEA_V2_SIZE;  // 48 bytes
  psp_.dwFlags = 0;
  psp_.hInstance = Library().module;
  psp_.pszTemplate = MAKEINTRESOURCEA(templateId);
  psp_.pfnDlgProc = &DriverPage::DialogProc;
  psp_.lParam = reinterpret_cast<LPARAM>(this);
}

// Nothing is drawn, but BeginPaint and EndPaint validate the update region; without them Windows
// would go on sending WM_PAINT.
BOOL DriverPage::OnPaint() {
  PAINTSTRUCT paint;
  BeginPaint(window_, &paint);
  EndPaint(window_, &paint);
  return TRUE;
}

INT_PTR CALLBACK DriverPage::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The page's code runs inside the sheet's message loop: nothing may throw past it.
  try {
    return Dispatch(window, message, wParam, lParam);
  } catch (...) {
    return FALSE;
  }
}

INT_PTR DriverPage::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // For a property page, lParam points to the PROPSHEETPAGE, whose own lParam is the page object
    // set in the constructor. It is stored in DWLP_USER for later messages; those that arrive
    // before WM_INITDIALOG find null there and get FALSE.
    auto* page = reinterpret_cast<DriverPage*>(reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
    if (!page) return FALSE;
    page->window_ = window;
    return page->OnInitDialog();
  }
  auto* page = reinterpret_cast<DriverPage*>(GetWindowLongPtrA(window, DWLP_USER));
  if (!page) return FALSE;
  switch (message) {
    case WM_COMMAND:
      return page->OnCommand(LOWORD(wParam), HIWORD(wParam));
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      return header ? page->OnNotify(header->idFrom, header->code) : FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      return page->OnScroll(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_PROPERTIES_RESULT:
      return page->OnPropertiesResult(wParam);
    case WM_PAINT:
      return page->OnPaint();
    case WM_DESTROY:
      return page->OnDestroy();
    default:
      return FALSE;
  }
}

bool DriverPage::AddTo(HANDLE sheet, PFNCOMPROPSHEET callback) {
  sheetHandle_ = sheet;
  callback_ = callback;
  if (!callback) return false;
  page_ = reinterpret_cast<HANDLE>(callback(sheet, CPSFUNC_ADD_PROPSHEETPAGEA, reinterpret_cast<LPARAM>(&psp_), 0));
  return page_ != nullptr;
}

// Clearing page_ makes a second call harmless, as is a call after AddTo failed.
void DriverPage::DeleteFrom() {
  if (page_ && callback_) callback_(sheetHandle_, CPSFUNC_DELETE_HCOMPROPSHEET, reinterpret_cast<LPARAM>(page_), 0);
  page_ = nullptr;
}

bool DriverPage::LaunchProperties(CDPrintProcessorUI* ui, PROCESS_INFORMATION* info) {
  const ModelData* model = Library().model;
  if (!model) return false;
  EXTDEVMODE current, defaults;
  std::memset(&current, 0, sizeof current);
  std::memset(&defaults, 0, sizeof defaults);
  current.dmCustomPaper.cpSize = defaults.dmCustomPaper.cpSize = sizeof(CustomPaperBlock);
  {
    // The lock covers the conversions only and is released before the program starts. The defaults
    // come from a freshly initialised record, the current settings from the sheet's working one.
    LibraryLock lock;
    EXTDEVMODEW fresh;
    InitExtDevmodeW(*model, &fresh);
    ExtDevmodeFromWide(*model, fresh, &defaults);
    ExtDevmodeFromWide(*model, *devMode_, &current);
  }
  // Handles of an earlier launch are closed before info is filled again, so the caller must pass
  // it either zeroed or holding open handles.
  Forget(info);
  return ui->LaunchPropertiesApp(window_, owner_->printer(), kPageGroupDocumentProperties, 0, &current, &defaults,
                                 info, FALSE) != FALSE;
}

bool DriverPage::OnlyPage() const {
  HWND sheet = sheetWindow();
  if (!sheet) return true;
  // A child of the sheet that has children of its own is taken for another page; plain buttons
  // have none and are passed over.
  for (HWND child = GetWindow(sheet, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (child != window_ && GetWindow(child, GW_CHILD)) return false;
  return true;
}

bool DriverPage::HideSheet() {
  HWND sheet = sheetWindow();
  return sheet && SetWindowPos(sheet, nullptr, 0, 0, 0, 0,
                               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The click is posted, not sent, so the sheet handles it after the page's current handler has
// returned.
void DriverPage::PressSheetOk() {
  HWND sheet = sheetWindow();
  if (sheet)
    PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(sheet, IDOK)));
}

void DriverPage::SelectFirstPage() {
  if (HWND sheet = sheetWindow()) PostMessageA(sheet, PSM_SETCURSEL, 0, 0);
}

void DriverPage::ApplySheet(CDPrintProcessorUI* ui, PROCESS_INFORMATION* process) {
  *result_ = TRUE;
  // The settings are read back from the temporary file before the launched window is closed.
  owner_->ReadBackDevmode(ui->GetTempFile());
  ui->CloseLaunchedWindow(process);
}

// A dialog procedure's own return value only says whether the message was handled; a
// notification's answer travels through DWLP_MSGRESULT, and the handler must then return TRUE.
void DriverPage::SetMessageResult(LONG_PTR result) { SetWindowLongPtrA(window_, DWLP_MSGRESULT, result); }

// Closing the handles does not end the process, and the zeroed record makes a repeated call do
// nothing.
void DriverPage::Forget(PROCESS_INFORMATION* info) {
  if (info->hProcess) CloseHandle(info->hProcess);
  if (info->hThread) CloseHandle(info->hThread);
  ZeroMemory(info, sizeof *info);
}

}  // namespace driverui
