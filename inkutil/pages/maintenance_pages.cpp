/*
 * Chooses a maintenance page for the installed cartridges, copies it out of a resource library and
 * sends it through the current spooler as a raw job; separately, it starts the system's own test
 * page in a rundll32 process. The copy is made before the library is unloaded, so the sender never
 * depends on the library. On Windows 9x the test-page dialog is worked with window messages. Below
 * version 4.90 a watcher thread also hooks that process and shares g_testPage with the hook
 * procedure running there.
 */
#include "inkutil/pages/maintenance_pages.h"

#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "common/clock.h"
#include "common/ink/ink_records.h"
#include "common/trace.h"
#include "inkutil/core/ink_spooler.h"
#include "inkutil/core/windows_version.h"

namespace {

constexpr char kDefaultResourceLibrary[] = "CVVJRES.DLL";
constexpr DWORD kQueuePollMs = 2000;
constexpr DWORD kDialogSearchMs = 2000;

// The type number is the bit position: a mask of 0xC (bits 2 and 3) reports types 2 and 3 as
// installed.
bool Has(InstalledTypes installed, int type) { return (installed >> type) & 1u; }
bool HasBlackKind(InstalledTypes installed) {
  return Has(installed, INKCART_TYPE_BLACK) || Has(installed, INKCART_TYPE_BLACK_B) ||
         Has(installed, INKCART_TYPE_BLACK_C);
}
bool HasColorKind(InstalledTypes installed) {
  return Has(installed, INKCART_TYPE_COLOR) || Has(installed, INKCART_TYPE_COLOR_B) ||
         Has(installed, INKCART_TYPE_COLOR_C);
}

// Mapped as data, the library runs no entry point and loads no dependencies; the handle serves
// resource lookups only.
HMODULE LoadAsData(const char* path) { return LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE); }

// The driver's version folder name on Windows NT ("3\" when unknown).
DWORD DriverVersion(HANDLE printer) {
  // The first call passes no buffer and only asks for the size. If it leaves needed at 0, there is
  // nothing to read and the answer stays 3.
  DWORD needed = 0;
  if (!printer) return 3;
  GetPrinterDriverA(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return 3;
  BYTE* buffer = new (std::nothrow) BYTE[needed];
  DWORD version = 3;
  if (buffer && GetPrinterDriverA(printer, nullptr, 2, buffer, needed, &needed))
    version = reinterpret_cast<DRIVER_INFO_2A*>(buffer)->cVersion;
  delete[] buffer;
  return version;
}

// True while a job of that name is listed; a failed enumeration ends the wait.
bool JobIsQueued(HANDLE printer, const char* jobName) {
  // Size query first, then the real listing. An empty queue, a failed allocation and a failed
  // second call all return false, so the polling loop in SendRawJob ends on each of them. Names
  // are compared without regard to case.
  DWORD needed = 0, count = 0;
  EnumJobsA(printer, 0, 0xFFFF, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  BYTE* buffer = new (std::nothrow) BYTE[needed];
  if (!buffer) return false;
  bool found = false;
  if (EnumJobsA(printer, 0, 0xFFFF, 2, buffer, needed, &needed, &count)) {
    auto* jobs = reinterpret_cast<JOB_INFO_2A*>(buffer);
    for (DWORD i = 0; i < count && !found; ++i)
      found = jobs[i].pDocument && lstrcmpiA(jobs[i].pDocument, jobName) == 0;
  }
  delete[] buffer;
  return found;
}

// Shared by every process that loads the library: the hook procedure runs in
// the test-page process and finds its hook and its process there.
struct TestPageShared {
  HHOOK hook;
  DWORD processId;
};
// A shared section needs an explicitly initialised variable. Without sharing, the hook procedure
// would see its own process's zeroed copy and never match the process id.
TestPageShared g_testPage __attribute__((section(".shared"), shared)) = {nullptr, 0};

// Allocated by PrintSystemTestPage and handed to the watcher thread, which deletes it; when no
// thread starts, the creator deletes it.
struct WatchRequest {
  DWORD processId;
  DWORD threadId;
  HMODULE module;
};

struct DialogSearch {
  DWORD threadId;
  HWND found;
};

// Returning TRUE continues the enumeration and FALSE stops it. A window matches only if it belongs
// to the wanted thread, its parent or owner has class "RunDLL", and it contains control 901, which
// DriveTestPageDialog then uses as the printer list.
BOOL CALLBACK FindTestPageDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<DialogSearch*>(parameter);
  if (GetWindowThreadProcessId(window, nullptr) != search->threadId) return TRUE;
  HWND parent = GetParent(window);
  char className[32] = {};
  if (!parent || !GetClassNameA(parent, className, sizeof className) || lstrcmpA(className, "RunDLL") != 0)
    return TRUE;
  if (!GetDlgItem(window, 901)) return TRUE;
  search->found = window;
  return FALSE;
}

// Hides the test-page dialog of the new process, picks the printer and
// presses OK.
void DriveTestPageDialog(DWORD threadId, const char* printerName) {
  // The new process needs time to create its dialog, so the search repeats every 50 ms for up to
  // kDialogSearchMs. At least one search is made before the time is checked.
  DWORD start = ClockNow();
  DialogSearch search = {threadId, nullptr};
  while (!search.found) {
    EnumWindows(FindTestPageDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found || ClockNow() - start >= kDialogSearchMs) break;
    ClockSleep(50);
  }
  if (!search.found) return;
  ShowWindow(search.found, SW_HIDE);
  HWND list = GetDlgItem(search.found, 901);
  LRESULT index = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(printerName));
  if (index == LB_ERR || SendMessageA(list, LB_SETCURSEL, index, 0) == LB_ERR) return;
  // Mimics a click on button 1: the identifier is in wParam and the button's handle in lParam.
  // SendMessageA returns only after the dialog has handled it.
  SendMessageA(search.found, WM_COMMAND, 1, reinterpret_cast<LPARAM>(GetDlgItem(search.found, 1)));
}

}  // namespace

// The caller owns the returned module and must release it with FreeLibrary.
HMODULE LoadResourceLibrary(const char* driverName, HANDLE printer) {
  char name[MAX_PATH + 1] = {};
  std::strcpy(name, kDefaultResourceLibrary);
  char keyPath[MAX_PATH];
  std::snprintf(keyPath, sizeof keyPath, "Software\\Corvane\\%s", driverName ? driverName : "");
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char value[MAX_PATH + 1] = {};
    // The size offered is one less than the zeroed buffer, so a value stored without a terminator
    // still ends in a zero. Empty values and other registry types leave the default name in place.
    DWORD type = 0, size = MAX_PATH;
    if (RegQueryValueExA(key, "InkUtil Resources", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && value[0])
      std::strcpy(name, value);
    RegCloseKey(key);
  }
  if (HMODULE module = LoadAsData(name)) return module;

  char path[MAX_PATH * 2] = {};
  DWORD needed = 0;
  if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(path), MAX_PATH, &needed)) return nullptr;
  size_t length = std::strlen(path);
  if (length == 0 || path[length - 1] != '\\') std::strcat(path, "\\");
  if (!IsWindows9x()) std::snprintf(path + std::strlen(path), MAX_PATH, "%lu\\", DriverVersion(printer));
  // The sum excludes the terminator, hence >=: with a 520-byte buffer, 500 characters of path and
  // 20 of name are refused.
  if (std::strlen(path) + std::strlen(name) >= sizeof path) return nullptr;
  std::strcat(path, name);
  return LoadAsData(path);
}

// The order of the tests decides. Photo comes first, so types 1 and 3 together get the photo page;
// an empty mask has no black kind and gets the colour alignment page. Black with colour has no
// fallback because its page is already the one the other alignment cases fall back to.
PageResourceNames PageResourceNamesFor(InkPage page, InstalledTypes installed) {
  switch (page) {
    case InkPage::Alignment:
      if (Has(installed, INKCART_TYPE_PHOTO)) return {"RC_PHOTO_ALIGNMENT_PAGE", "RC_ALIGNMENT_PAGE"};
      if (!HasBlackKind(installed)) return {"RC_COLOR_ALIGNMENT_PAGE", "RC_ALIGNMENT_PAGE"};
      if (HasColorKind(installed)) return {"RC_ALIGNMENT_PAGE", nullptr};
      return {"RC_BLACK_ALIGNMENT_PAGE", "RC_ALIGNMENT_PAGE"};
    case InkPage::Cleaning:
      if (Has(installed, INKCART_TYPE_PHOTO)) return {"RC_PHOTO_CLEANING_PAGE", nullptr};
      return {"RC_CLEANING_PAGE", nullptr};
    case InkPage::Test:
      if (HasColorKind(installed)) return {"RC_COLOR_TEST_PAGE", nullptr};
      return {"RC_BLACK_TEST_PAGE", nullptr};
  }
  return {nullptr, nullptr};
}

BOOL LoadPageResource(InkPage page, InstalledTypes installed, const char* driverName, HANDLE printer, BYTE** data,
                      DWORD* length) {
  *data = nullptr;
  *length = 0;
  HMODULE library = LoadResourceLibrary(driverName, printer);
  if (!library) return FALSE;
  PageResourceNames names = PageResourceNamesFor(page, installed);
  HRSRC resource = FindResourceA(library, names.name, "PRINTERDATA");
  if (!resource && names.fallback) resource = FindResourceA(library, names.fallback, "PRINTERDATA");
  // Each step yields zero or null when the one before it failed, so a missing or empty resource
  // falls through to FreeLibrary with *data still null.
  DWORD size = resource ? SizeofResource(library, resource) : 0;
  HGLOBAL loaded = size ? LoadResource(library, resource) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes) {
    *data = new (std::nothrow) BYTE[size];
    if (*data) {
      std::memcpy(*data, bytes, size);
      *length = size;
    }
  }
  // LockResource points into the mapped library, so the bytes must be copied before this call.
  FreeLibrary(library);
  return *data != nullptr;
}

// Pairs with the new[] in LoadPageResource; null is accepted, so it can also follow a failed load.
void FreePageBuffer(BYTE* data) { delete[] data; }

// Each early return undoes exactly what has been started so far: the handle alone, or the document
// and then the handle.
int SendRawJob(const char* printerName, const void* data, DWORD length, const char* jobName, BOOL wait) {
  InkSpooler& spooler = CurrentInkSpooler();
  HANDLE printer = nullptr;
  if (!spooler.OpenPrinter(printerName, &printer, nullptr)) return 0;
  char dataType[] = "RAW";
  char* document = const_cast<char*>(jobName);
  DWORD started = 0;
  if (IsWindows9x()) {
    DOC_INFO_2A info = {document, nullptr, dataType, 1, 0};
    started = spooler.StartDocPrinter(printer, 2, reinterpret_cast<BYTE*>(&info));
  } else {
    DOC_INFO_1A info = {document, nullptr, dataType};
    started = spooler.StartDocPrinter(printer, 1, reinterpret_cast<BYTE*>(&info));
  }
  if (!started) {
    spooler.ClosePrinter(printer);
    return 0;
  }
  if (!spooler.StartPagePrinter(printer)) {
    spooler.EndDocPrinter(printer);
    spooler.ClosePrinter(printer);
    return 0;
  }
  DWORD written = 0;
  // A failed or short write still ends the page and the job; writing 10 of 40 bytes gives 0 as the
  // result.
  if (!spooler.WritePrinter(printer, data, length, &written)) written = 0;
  spooler.EndPagePrinter(printer);
  spooler.EndDocPrinter(printer);
  // The queue is read through the same handle, so the wait must come before ClosePrinter. Jobs are
  // matched by name, so another job with this name prolongs the wait.
  if (wait && IsWindows9x()) {
    while (JobIsQueued(printer, jobName)) ClockSleep(kQueuePollMs);
  }
  spooler.ClosePrinter(printer);
  return written == length ? 1 : 0;
}

bool BuildSystemTestPageCommand(const char* printerName, bool windows9x, char* program, size_t programSize,
                                char* commandLine, size_t commandLineSize) {
  if (!printerName || !printerName[0]) return false;
  // The cast keeps bytes from 0x80 up from comparing as negative, so accented names are not taken
  // for control characters.
  for (const char* p = printerName; *p; ++p)
    if (*p == '"' || static_cast<unsigned char>(*p) < 0x20) return false;
  if (printerName[std::strlen(printerName) - 1] == '\\') return false;

  char system[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(system, MAX_PATH);
  // When the buffer is too small, the call returns the size it needs, so a length of MAX_PATH or
  // more means no path was stored.
  if (length == 0 || length >= MAX_PATH) return false;
  int written = std::snprintf(program, programSize, "%s%srundll32.exe", system,
                              system[length - 1] == '\\' ? "" : "\\");
  // snprintf returns the length it wanted to write, without the terminator; a result equal to the
  // buffer size already means truncation.
  if (written < 0 || static_cast<size_t>(written) >= programSize) return false;
  if (windows9x)
    written = std::snprintf(commandLine, commandLineSize, "\"%s\" msprint2.dll,RUNDLL_PrintTestPage", program);
  else
    written = std::snprintf(commandLine, commandLineSize, "\"%s\" printui.dll,PrintUIEntry /k /n \"%s\"", program,
                            printerName);
  return written >= 0 && static_cast<size_t>(written) < commandLineSize;
}

int PrintSystemTestPage(const char* printerName, HMODULE hookModule) {
  bool windows9x = IsWindows9x();
  char program[MAX_PATH + 16];
  char commandLine[MAX_PATH * 2 + 64];
  if (!BuildSystemTestPageCommand(printerName, windows9x, program, sizeof program, commandLine, sizeof commandLine)) {
    TraceMessage("InkUtil: no system test page for this printer name\n");
    return 0;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // Passing the full program path separately means Windows does not search for the executable by
  // the name in the command line.
  if (!CreateProcessA(program, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return 0;
  if (windows9x) {
    DriveTestPageDialog(process.dwThreadId, printerName);
    OSVERSIONINFOA version = {sizeof version};
    // Versions 4.0 and 4.10 pass this test and 4.90 does not.
    if (GetVersionExA(&version) && version.dwMinorVersion < 90 && hookModule) {
      auto* request = new (std::nothrow) WatchRequest{process.dwProcessId, process.dwThreadId, hookModule};
      HANDLE watcher = request ? CreateThread(nullptr, 0, TestPageWatcher, request, 0, nullptr) : nullptr;
      if (watcher)
        CloseHandle(watcher);
      else
        delete request;
    }
  }
  // Closing these handles does not end the process; the watcher opens its own by process id.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}

// Keeps the hook in place for as long as the test-page process runs. It starts after
// DriveTestPageDialog has returned, so the hook acts on a later command 1, not on the one sent
// there.
DWORD WINAPI TestPageWatcher(void* parameter) {
  WatchRequest request = *static_cast<WatchRequest*>(parameter);
  delete static_cast<WatchRequest*>(parameter);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, request.processId);
  // Hooking a thread of another process needs a procedure inside a library that Windows can load
  // there, hence the module handle. Until g_testPage.processId is set, the procedure only passes
  // messages on.
  HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, HookMessageProc, request.module, request.threadId);
  g_testPage.hook = hook;
  g_testPage.processId = request.processId;
  if (process) {
    WaitForSingleObject(process, INFINITE);
    CloseHandle(process);
  }
  if (hook) UnhookWindowsHookEx(hook);
  g_testPage.hook = nullptr;
  g_testPage.processId = 0;
  return 0;
}

// Runs inside the hooked process, so ExitProcess ends that process and thereby releases the
// watcher's wait. The process id check keeps any other process from being ended, and negative
// codes must be passed on unexamined.
LRESULT CALLBACK HookMessageProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0 && GetCurrentProcessId() == g_testPage.processId) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (message->message == WM_COMMAND && message->wParam == 1) ExitProcess(0);
  }
  return CallNextHookEx(g_testPage.hook, code, wParam, lParam);
}
