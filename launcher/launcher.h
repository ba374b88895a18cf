// The launcher the driver's libraries share: starts the printer properties
// program CVTSYUI.EXE with a device mode handed over in a temporary file,
// keeps one status window a printer while a job prints, and shows the print
// side's messages (low ink, cartridge configuration, manual duplex) to the
// console user, also when the caller runs as the system account.
//
// One source set, compiled into three static libraries that differ only in
// what they offer (never link two of them into one binary):
//   k940_launcher_driverui   TsyUiNT: memory through the allocator hook, no
//                            status windows, no manual-duplex instruction
//   k940_launcher_printproc  CVHVPLIB: no CloseLaunchedWindow
//   k940_launcher_shellext   CVVJShEx: everything, plus the wide texts
#pragma once

#include <windows.h>

#include "common/devmode.h"
#include "common/ink/ink_records.h"

#if defined(K940_LAUNCHER_DRIVERUI)
#define K940_LAUNCHER_HAS_STATUS_WINDOWS 0
#define K940_LAUNCHER_HAS_DUPLEX_INSTRUCTION 0
#define K940_LAUNCHER_HAS_CLOSE_WINDOW 1
#define K940_LAUNCHER_HAS_WIDE 0
#elif defined(K940_LAUNCHER_PRINTPROC)
#define K940_LAUNCHER_HAS_STATUS_WINDOWS 1
#define K940_LAUNCHER_HAS_DUPLEX_INSTRUCTION 1
#define K940_LAUNCHER_HAS_CLOSE_WINDOW 0
#define K940_LAUNCHER_HAS_WIDE 0
#elif defined(K940_LAUNCHER_SHELLEXT)
#define K940_LAUNCHER_HAS_STATUS_WINDOWS 1
#define K940_LAUNCHER_HAS_DUPLEX_INSTRUCTION 1
#define K940_LAUNCHER_HAS_CLOSE_WINDOW 1
#define K940_LAUNCHER_HAS_WIDE 1
#else
#error "define which build of the launcher this is (K940_LAUNCHER_DRIVERUI, _PRINTPROC or _SHELLEXT)"
#endif

// The page groups of the properties program, each with its plug-in subkey.
enum PageGroupFlags : DWORD {
  kPageGroupDocumentProperties = 1,  // "\Document Properties"
  kPageGroupPrinterProperties = 2,   // "\PrinterProperties"
  kPageGroupControl = 4,             // "\Control"
  kPageGroupStatus = 8,              // "\Status"
};

// Bit of the device mode's request word that asks for the Control pages.
inline constexpr WORD kRequestControlPages = 4;

// The properties program, its message back to the caller's window, and the
// event that asks a status window to close.
inline constexpr char kPropertiesProgram[] = "CVTSYUI.EXE";
inline constexpr UINT WM_PROPERTIES_RESULT = WM_USER + 113;  // 0x471
inline constexpr char kCloseUiEventName[] = "Global\\CVTSYCloseUI";
inline constexpr char kStatusMutexSuffix[] = "_StatusWindowMutex_";
// The ink RPC server's window and its request to open the support page.
inline constexpr char kRpcServerWindowClass[] = "CV TSY RPC Server";
inline constexpr UINT WM_OPEN_WEB_PAGE = WM_USER + 1;  // 0x401

// Texts and dialog templates of the string library.
enum LauncherResource : UINT {
  kTextCartridgeConfigError = 1101,
  kTextLowInkOther = 1102,
  kTextLowInkBlack = 1103,
  kTextLowInkPhoto = 1104,
  kTextLowInkSeveral = 1105,
  kTextDuplexInstruction3 = 1120,
  kTextDuplexInstruction = 1121,
  kTextSupportPageAddress = 204,
  kDialogDuplexInstruction3 = 108,
  kDialogDuplexInstruction = 109,
  kDialogMessage = 200,
  kControlMessageBody = 201,
  kControlSupportButton = 202,
};

// A dialog of the string library shown through ShowResourceDialog.
struct DialogRequest {
  DWORD dialogId;         // template id (16 bits used)
  DLGPROC dialogProc;     // NULL: MessageDialogProc
  LPCSTR caption;         // NULL: the template's own
  LPCSTR body;            // NULL: the template's own; else into control 201
  HINSTANCE instance;     // the string library while the dialog runs
  DWORD reserved;         // zero
};

class CDPrintProcessorUI {
 public:
  CDPrintProcessorUI();
  ~CDPrintProcessorUI();
  CDPrintProcessorUI(const CDPrintProcessorUI&) = delete;
  // Copies both paths (the files then belong to both objects).
  CDPrintProcessorUI& operator=(const CDPrintProcessorUI& other);

  // The exchange file of the last launch; empty when there is none.
  LPSTR GetTempFile();

  // A text of the string library; its length, 0 when it or the library is missing.
  int LoadText(UINT id, LPSTR buffer, int size);
#if K940_LAUNCHER_HAS_WIDE
  int LoadTextW(UINT id, LPWSTR buffer, int size);
#endif

  // Starts the properties program for the printer with the page plug-ins of
  // the groups; the devmodes (618 bytes each, NULL: none) go over in files.
  BOOL LaunchPropertiesApp(HWND window, HANDLE printer, DWORD groups, WORD requestBits, const EXTDEVMODE* devMode,
                           const EXTDEVMODE* defaultDevMode, PROCESS_INFORMATION* info, BOOL wait);
  // The Control pages alone, without devmodes.
  BOOL LaunchControlPages(HANDLE printer, PROCESS_INFORMATION* info, WORD requestBits, BOOL wait);
#if K940_LAUNCHER_HAS_CLOSE_WINDOW
  BOOL CloseLaunchedWindow(PROCESS_INFORMATION* info);
#endif
  // The console user's token when the caller runs as the system account and
  // a console user exists; NULL otherwise. The caller closes it.
  static HANDLE GetConsoleUserToken();

#if K940_LAUNCHER_HAS_STATUS_WINDOWS
  BOOL OpenStatusWindow(HANDLE printer, PROCESS_INFORMATION* info, DWORD jobId);
  void WatchStatusWindow(HANDLE printer, PROCESS_INFORMATION* info);
#endif
  BOOL ShowResourceDialog(DialogRequest* request, DWORD* exitCode);
  BOOL ShowCartridgeConfigError(HANDLE printer);
#if K940_LAUNCHER_HAS_DUPLEX_INSTRUCTION
  BOOL ShowManualDuplexInstruction(HANDLE printer, DWORD dmDuplex);
#endif
  BOOL CheckLowInk(HANDLE printer, const _INKINFO* inkInfo);
  int MessageBoxAsUser(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
#if K940_LAUNCHER_HAS_WIDE
  int MessageBoxAsUserW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style);
#endif

 private:
  char tempFile_[MAX_PATH];         // the exchange devmode file
  char defaultTempFile_[MAX_PATH];  // the default devmode file
};

#if K940_LAUNCHER_HAS_STATUS_WINDOWS
// One status window: a node of the process's list of them.
class StatusWindowEntry {
 public:
  explicit StatusWindowEntry(HANDLE printer);  // appends itself to the list
  ~StatusWindowEntry();                        // closes and unlinks
  StatusWindowEntry(const StatusWindowEntry&) = delete;
  StatusWindowEntry& operator=(const StatusWindowEntry&) = delete;

  BOOL Open(HANDLE printer, CDPrintProcessorUI* launcher, PROCESS_INFORMATION* info, DWORD jobId);
  BOOL Close();
  HWND GetWindow();

  const char* printerName() const { return printerName_; }
  DWORD processId() const { return processId_; }
  DWORD jobId() const;
  void MoveToJob(DWORD jobId);

 private:
  friend StatusWindowEntry* FindStatusWindowByProcess(DWORD processId);
  friend StatusWindowEntry* FindStatusWindowByPrinter(const char* printerName);
  friend class StatusWindowList;

  char printerName_[MAX_PATH];
  HANDLE mutex_ = nullptr;
  HANDLE closeEvent_ = nullptr;
  HWND window_ = nullptr;
  StatusWindowEntry* next_ = nullptr;
  DWORD processId_ = 0;
  volatile LONG jobId_ = 0;  // 0: until the printer has no job
  HANDLE process_ = nullptr;  // the launch's own handle, so a reused id is never hit
};

StatusWindowEntry* FindStatusWindowByProcess(DWORD processId);
StatusWindowEntry* FindStatusWindowByPrinter(const char* printerName);
DWORD WINAPI StatusWatchThread(LPVOID entry);
BOOL IsPrintJobFinished(HANDLE printer, DWORD jobId);
DWORD GetPrinterJobCount(HANDLE printer);
#endif

HWND FindProcessWindow(DWORD processId);
DWORD GetConsoleSessionId();
int AppendPagePlugins(const char* key, char* commandLine, int size);
BOOL GetPrinterNameOfHandle(HANDLE printer, LPSTR buffer, DWORD size);
DWORD WINAPI ResourceDialogThread(LPVOID request);
INT_PTR CALLBACK MessageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND FindRpcServerWindow();
BOOL OpenWebPage(LPCSTR address);

// Memory of the launcher; TsyUiNT's build binds it to its own allocator.
using LauncherAllocFn = void* (*)(SIZE_T size);
using LauncherFreeFn = void (*)(void* block);
void SetLauncherAllocator(LauncherAllocFn alloc, LauncherFreeFn free);
void* LauncherAlloc(SIZE_T size);
void LauncherFree(void* block);

#if defined(K940_LAUNCHER_TEST_SWITCHES)
// Test builds only: makes the launcher believe it runs as the system account.
void SetLauncherRunsAsSystemForTest(bool asSystem);
#endif
