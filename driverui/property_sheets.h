// The driver's property sheets. Printing preferences are edited in the
// properties program CVTSYUI.EXE, not in the spooler's sheet: the sheet
// shows one page of ours that starts the program and takes its result back,
// either the Setup page (dialog 102, a text and the "Properties" button) or,
// when the string library holds the summary texts, the Summary page (dialog
// 1001: the current settings and a button that starts the program). The
// printer properties get one placeholder page.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <compstui.h>

#include "common/devmode.h"
#include "driverui/ddi_ui.h"
#include "driverui/text_buffers.h"
#include "launcher/launcher.h"

namespace driverui {

// The library's own dialogs and picture, and their controls.
inline constexpr WORD kDialogPlaceholderPage = 101;
inline constexpr WORD kDialogSetupPage = 102;
inline constexpr WORD kDialogSummaryPage = 1001;
inline constexpr WORD kBitmapSummary = 1014;
inline constexpr int kSetupPropertiesButton = 2043;
inline constexpr int kSummaryPropertiesButton = 1011;
inline constexpr int kSummaryPicture = 1013;
// Text 1015 of the string library (the Summary page's button) chooses the page.
inline constexpr UINT kTextSummaryButton = 1015;
inline constexpr UINT kTextSummaryTitle = 1400;
// The string library as the Summary page loads it, by its fixed name.
inline constexpr char kSummaryStringLibrary[] = "CVTSYSTR.DLL";

// The properties program's answers (WM_PROPERTIES_RESULT's wParam).
enum PropertiesResult : WPARAM { kResultOk = 3, kResultApply = 4, kResultCancel = 5 };

class DriverPropertySheet;

// One page of the sheet; the handlers answer as a dialog procedure does.
class DriverPage {
 public:
  DriverPage(WORD templateId, DriverPropertySheet* sheet);
  virtual ~DriverPage() = default;
  DriverPage(const DriverPage&) = delete;
  DriverPage& operator=(const DriverPage&) = delete;

  virtual BOOL OnInitDialog() { return TRUE; }
  virtual BOOL OnCommand(WORD, WORD) { return FALSE; }
  virtual BOOL OnNotify(UINT_PTR, UINT) { return FALSE; }
  virtual BOOL OnScroll(WORD, HWND) { return FALSE; }
  virtual BOOL OnPropertiesResult(WPARAM) { return FALSE; }
  virtual BOOL OnPaint();
  virtual BOOL OnDestroy() { return FALSE; }

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // Adds the page to the sheet (CPSFUNC_ADD_PROPSHEETPAGEA); false when refused.
  bool AddTo(HANDLE sheet, PFNCOMPROPSHEET callback);
  // Gives the page's handle back to the sheet (CPSFUNC_DELETE_HCOMPROPSHEET).
  void DeleteFrom();

 protected:
  // Starts the properties program with the working record and the model's
  // defaults, reporting to this page; not waited for.
  bool LaunchProperties(CDPrintProcessorUI* ui, PROCESS_INFORMATION* info);
  // No other child window of the sheet has child windows of its own.
  bool OnlyPage() const;
  bool HideSheet();
  void PressSheetOk();
  void SelectFirstPage();
  void SetMessageResult(LONG_PTR result);
  // The sheet's Apply (PSN_APPLY): the result flag is set, the program's
  // record read back and its window closed.
  void ApplySheet(CDPrintProcessorUI* ui, PROCESS_INFORMATION* process);
  static void Forget(PROCESS_INFORMATION* info);
  HWND sheetWindow() const { return GetParent(window_); }

  HANDLE page_ = nullptr;
  HANDLE sheetHandle_ = nullptr;
  PFNCOMPROPSHEET callback_ = nullptr;
  BOOL* result_;
  PROPSHEETPAGEA psp_;
  DriverPropertySheet* owner_;
  HWND window_ = nullptr;
  EXTDEVMODEW* devMode_;
};

class SetupPage : public DriverPage {
 public:
  explicit SetupPage(DriverPropertySheet* sheet) : DriverPage(kDialogSetupPage, sheet) {}
  ~SetupPage() override;
  BOOL OnCommand(WORD id, WORD code) override;
  BOOL OnNotify(UINT_PTR id, UINT code) override;
  BOOL OnPropertiesResult(WPARAM result) override;

 private:
  CDPrintProcessorUI ui_;
  PROCESS_INFORMATION process_ = {};
};

class SummaryPage : public DriverPage {
 public:
  explicit SummaryPage(DriverPropertySheet* sheet);
  ~SummaryPage() override;
  // The library holds dialog 1001 and the string library text 1015.
  bool Available() const;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WORD id, WORD code) override;
  BOOL OnNotify(UINT_PTR id, UINT code) override;
  BOOL OnPropertiesResult(WPARAM result) override;
  BOOL OnPaint() override;
  BOOL OnDestroy() override;

 private:
  void Prepare();
  void ShowValues();
  void DrawPicture();
  void SetText(int control, UINT textId);

  HMODULE module_ = nullptr;   // the library's own
  HMODULE strings_ = nullptr;  // CVTSYSTR.DLL by its fixed name
  wchar_t title_[260] = {};
  PROCESS_INFORMATION process_ = {};
  bool hidden_ = false;
  CDPrintProcessorUI ui_;
  HFONT fonts_[26] = {};
  HBITMAP picture_ = nullptr;
};

class DriverPropertySheet {
 public:
  DriverPropertySheet(DOCUMENTPROPERTYHEADER* header, PROPSHEETUI_INFO* info);
  virtual ~DriverPropertySheet();
  DriverPropertySheet(const DriverPropertySheet&) = delete;
  DriverPropertySheet& operator=(const DriverPropertySheet&) = delete;

  // Adds the Summary page when it is available, else the Setup page.
  virtual bool AddPage();
  // Takes the properties program's record from the exchange file into the
  // working record and writes the output device mode (when there is one).
  void ReadBackDevmode(const char* exchangeFile);

  EXTDEVMODEW* working() { return &working_; }
  BOOL* resultFlag() { return &result_; }
  HANDLE printer() const { return printer_; }
  bool readBack() const { return readBack_; }

 private:
  DEVMODEW* out_ = nullptr;
  bool readBack_ = false;
  SetupPage setup_;
  SummaryPage summary_;
  EXTDEVMODEW working_;
  HANDLE sheetHandle_ = nullptr;
  PFNCOMPROPSHEET callback_ = nullptr;
  BOOL result_ = FALSE;
  DualString printerName_;
  HANDLE printer_ = nullptr;
};

LONG DocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM param);
LONG DevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM param);

}  // namespace driverui
