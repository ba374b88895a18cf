// Status windows: at most one a printer (a named mutex across the session's
// processes, a list of entries inside the process), each watched by a
// thread of its own that closes the window once its job is done.
#include "launcher/launcher_internal.h"

#if K940_LAUNCHER_HAS_STATUS_WINDOWS

#include <cstring>
#include <new>

#include "common/clock.h"

namespace {

constexpr DWORD kJobPollMs = 2000;
constexpr DWORD kInputIdleMs = 5000;
constexpr DWORD kCloseEventGraceMs = 1000;
constexpr DWORD kAnyJobFinished = JOB_STATUS_DELETING | JOB_STATUS_PRINTED | JOB_STATUS_DELETED;  // 0x184

}  // namespace

// The process's list of status-window entries and its lock: callers' threads
// add and look up entries, the watch threads remove them.
class StatusWindowList {
 public:
  static StatusWindowList& Instance() {
    static StatusWindowList list;
    return list;
  }
  void Lock() { EnterCriticalSection(&lock_); }
  void Unlock() { LeaveCriticalSection(&lock_); }
  StatusWindowEntry*& head() { return head_; }

  void Append(StatusWindowEntry* entry) {
    Lock();
    StatusWindowEntry** link = &head_;
    while (*link) link = &(*link)->next_;
    *link = entry;
    entry->next_ = nullptr;
    Unlock();
  }
  void Unlink(StatusWindowEntry* entry) {
    Lock();
    for (StatusWindowEntry** link = &head_; *link; link = &(*link)->next_) {
      if (*link == entry) {
        *link = entry->next_;
        break;
      }
    }
    entry->next_ = nullptr;
    Unlock();
  }
  // Moves the job of another entry of the printer that watches a job.
  void MoveJob(const StatusWindowEntry* except, const char* printerName, DWORD jobId) {
    Lock();
    for (StatusWindowEntry* entry = head_; entry; entry = entry->next_) {
      if (entry != except && lstrcmpiA(entry->printerName_, printerName) == 0 && entry->jobId() != 0) {
        entry->MoveToJob(jobId);
        break;
      }
    }
    Unlock();
  }

 private:
  StatusWindowList() { InitializeCriticalSection(&lock_); }
  CRITICAL_SECTION lock_;
  StatusWindowEntry* head_ = nullptr;
};

namespace {
class ListLock {
 public:
  ListLock() { StatusWindowList::Instance().Lock(); }
  ~ListLock() { StatusWindowList::Instance().Unlock(); }
};
}  // namespace

using namespace launcher;

StatusWindowEntry* FindStatusWindowByProcess(DWORD processId) {
  ListLock lock;
  for (StatusWindowEntry* entry = StatusWindowList::Instance().head(); entry; entry = entry->next_)
    if (entry->processId_ == processId) return entry;
  return nullptr;
}

StatusWindowEntry* FindStatusWindowByPrinter(const char* printerName) {
  ListLock lock;
  for (StatusWindowEntry* entry = StatusWindowList::Instance().head(); entry; entry = entry->next_)
    if (lstrcmpiA(entry->printerName_, printerName) == 0) return entry;
  return nullptr;
}

StatusWindowEntry::StatusWindowEntry(HANDLE printer) {
  printerName_[0] = 0;
  GetPrinterNameOfHandle(printer, printerName_, sizeof printerName_);
  StatusWindowList::Instance().Append(this);
}

StatusWindowEntry::~StatusWindowEntry() {
  Close();
  if (process_) CloseHandle(process_);
  StatusWindowList::Instance().Unlink(this);
}

DWORD StatusWindowEntry::jobId() const { return static_cast<DWORD>(InterlockedCompareExchange(
    const_cast<volatile LONG*>(&jobId_), 0, 0)); }

void StatusWindowEntry::MoveToJob(DWORD jobId) { InterlockedExchange(&jobId_, static_cast<LONG>(jobId)); }

BOOL StatusWindowEntry::Open(HANDLE printer, CDPrintProcessorUI* launcher, PROCESS_INFORMATION* info, DWORD jobId) {
  MoveToJob(jobId);
  char mutexName[MAX_PATH + sizeof kStatusMutexSuffix];
  lstrcpyA(mutexName, printerName_);
  lstrcatA(mutexName, kStatusMutexSuffix);
  mutex_ = CreateMutexA(nullptr, FALSE, mutexName);
  if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
    // The printer's window is open already: a window that watches a job
    // follows the new one instead, whatever its id (0: until the printer
    // has no job left); one watching "until idle" stays as it is.
    StatusWindowList::Instance().MoveJob(this, printerName_, jobId);
    CloseHandle(mutex_);
    mutex_ = nullptr;
    return FALSE;
  }
  if (GetConsoleSessionId() != 0) closeEvent_ = CreateEventA(nullptr, FALSE, FALSE, kCloseUiEventName);

  PROCESS_INFORMATION process = {};
  if (!launcher || !launcher->LaunchPropertiesApp(nullptr, printer, kPageGroupStatus, 0, nullptr, nullptr, &process,
                                                  FALSE)) {
    if (mutex_) CloseHandle(mutex_);
    if (closeEvent_) CloseHandle(closeEvent_);
    mutex_ = closeEvent_ = nullptr;
    return FALSE;
  }
  // The entry keeps a handle of its own: the process id alone may name
  // another program once this one has ended.
  if (!DuplicateHandle(GetCurrentProcess(), process.hProcess, GetCurrentProcess(), &process_, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    process_ = nullptr;
  processId_ = process.dwProcessId;
  if (info) {
    *info = process;
  } else {
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
  return TRUE;
}

HWND StatusWindowEntry::GetWindow() {
  if (!window_ && processId_) {
    HANDLE process = process_;
    bool opened = false;
    if (!process) {
      process = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, processId_);
      opened = process != nullptr;
    }
    if (process) {
      ClockWaitForInputIdle(process, kInputIdleMs);
      // A program that has ended owns no window, whatever now has its id.
      if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) window_ = FindProcessWindow(processId_);
      if (opened) CloseHandle(process);
    }
  }
  return window_;
}

BOOL StatusWindowEntry::Close() {
  if (mutex_) CloseHandle(mutex_);
  mutex_ = nullptr;
  HWND window = GetWindow();
  if (window && IsWindow(window)) {
    if (closeEvent_) SetEvent(closeEvent_);
    PostMessageA(window, WM_CLOSE, 0, 0);
  } else {
    if (closeEvent_) {
      SetEvent(closeEvent_);
      ClockSleep(kCloseEventGraceMs);
    }
    // Only the program this entry started, and only while it still runs.
    if (process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 0);
  }
  window_ = nullptr;
  processId_ = 0;
  if (closeEvent_) CloseHandle(closeEvent_);
  closeEvent_ = nullptr;
  return TRUE;
}

BOOL CDPrintProcessorUI::OpenStatusWindow(HANDLE printer, PROCESS_INFORMATION* info, DWORD jobId) {
  if (!printer) return FALSE;
  if (info) ZeroMemory(info, sizeof *info);
  if (ReadPrinterDword(printer, "StatusWhilePrinting", 1) == 0) return TRUE;

  auto* entry = new (std::nothrow) StatusWindowEntry(printer);
  if (!entry) return FALSE;
  if (GetPrinterJobCount(printer) == 0) {
    delete entry;
    return FALSE;
  }
  PROCESS_INFORMATION process = {};
  if (!entry->Open(printer, this, &process, jobId)) {
    delete entry;
    return FALSE;
  }
  if (info) {
    *info = process;
  } else {
    WatchStatusWindow(printer, &process);  // closes the handles
  }
  return TRUE;
}

void CDPrintProcessorUI::WatchStatusWindow(HANDLE printer, PROCESS_INFORMATION* info) {
  if (!printer || !info || info->dwProcessId == 0) return;
  StatusWindowEntry* entry = FindStatusWindowByProcess(info->dwProcessId);
  if (entry) {
    HWND window = entry->GetWindow();
    HANDLE thread = nullptr;
    if (window && IsWindow(window)) thread = CreateThread(nullptr, 0, StatusWatchThread, entry, 0, nullptr);
    if (thread) {
      CloseHandle(thread);  // the thread owns the entry now
    } else {
      delete entry;  // closes the window's program
    }
  } else {
    HWND window = FindProcessWindow(info->dwProcessId);
    if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  }
  if (info->hProcess) CloseHandle(info->hProcess);
  if (info->hThread) CloseHandle(info->hThread);
  ZeroMemory(info, sizeof *info);
}

DWORD WINAPI StatusWatchThread(LPVOID parameter) {
  auto* entry = static_cast<StatusWindowEntry*>(parameter);
  HANDLE printer = nullptr;
  HWND window = entry->GetWindow();
  while (window && IsWindow(window)) {
    if (!printer) {
      PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_READ};
      if (!OpenPrinterA(const_cast<char*>(entry->printerName()), &printer, &defaults)) printer = nullptr;
    }
    if (printer && IsPrintJobFinished(printer, entry->jobId())) break;
    ClockSleep(kJobPollMs);
  }
  delete entry;  // closes the window
  if (printer) ClosePrinter(printer);
  return 0;
}

BOOL IsPrintJobFinished(HANDLE printer, DWORD jobId) {
  if (jobId == 0) return GetPrinterJobCount(printer) == 0;
  DWORD needed = 0, count = 0;
  EnumJobsA(printer, 0, 0xFFFF, 2, nullptr, 0, &needed, &count);
  if (needed == 0) return TRUE;  // no job at all, or the list cannot be read
  Block jobs;
  if (!jobs.Allocate(needed)) return FALSE;
  if (!EnumJobsA(printer, 0, 0xFFFF, 2, jobs.get(), needed, &needed, &count)) return TRUE;
  const auto* list = reinterpret_cast<const JOB_INFO_2A*>(jobs.get());
  for (DWORD i = 0; i < count; ++i)
    if (list[i].JobId == jobId) return (list[i].Status & kAnyJobFinished) != 0;
  return TRUE;
}

DWORD GetPrinterJobCount(HANDLE printer) {
  Block block;
  if (!ReadPrinterInfo(printer, 2, &block)) return 0;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(block.get());
  if (info->cJobs == 1 && (info->Status & PRINTER_STATUS_PENDING_DELETION)) return 0;
  return info->cJobs;
}

#endif  // K940_LAUNCHER_HAS_STATUS_WINDOWS

BOOL GetPrinterNameOfHandle(HANDLE printer, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return FALSE;
  buffer[0] = 0;
  launcher::Block block;
  if (!launcher::ReadPrinterInfo(printer, 5, &block)) return FALSE;
  const auto* info = reinterpret_cast<const PRINTER_INFO_5A*>(block.get());
  if (!info->pPrinterName) return FALSE;
  lstrcpynA(buffer, info->pPrinterName, static_cast<int>(size));
  return buffer[0] != 0;
}
