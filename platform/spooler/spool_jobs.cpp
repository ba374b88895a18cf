// Spooling, despooling and the reading and channel handles of print
// processors (see spool_jobs.h). Pause, resume and cancel reach a running
// processor through its Control entry: the despool thread watches the job's
// record every 100 ms, so SetJob from any process is seen.
#include "platform/spooler/spool_jobs.h"

#include <winspool.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/print_processor9x.h"
#include "platform/spooler/hosting.h"
#include "platform/spooler/print_processors.h"
#include "platform/spooler/store.h"

namespace spooler {
namespace {

constexpr DWORD kWatchMs = 100;
constexpr DWORD kReadPollMs = 20;

// The kind decides which member a handle uses: kSpooling writes to file, kReading reads from it,
// and kChannel leaves file unset and goes through port. SpoolEndDoc picks its clean-up by it.
enum class Kind { kSpooling, kReading, kChannel };

// Find hands out a copy of this, so calls work on a snapshot without holding g_lock during slow
// file or port work. kind has no default and must be set before the handle is stored.
struct SpoolHandle {
  Kind kind;
  std::wstring printer;
  DWORD jobId = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  HostedPort* port = nullptr;
  DWORD attributes = 0;
};

// done tells a job whose Print returned FALSE from one that has not finished yet.
struct JobResult {
  bool done = false;
  BOOL printResult = FALSE;
  DWORD lastError = 0;
};

// running is true while a QueueWorker serves the queue. It changes under g_lock together with
// jobs, which keeps each printer at one worker.
struct PrinterQueue {
  std::deque<DWORD> jobs;
  bool running = false;
};

// Guards the maps and sets below. The job records are shared with other processes and need
// StoreLock instead.
std::mutex g_lock;
std::condition_variable g_doneChanged;
std::map<HANDLE, SpoolHandle> g_handles;
// Entries stay after the job ends, so a wait that starts late still finds its result.
std::map<std::pair<std::wstring, DWORD>, JobResult> g_results;  // printer in upper case
std::map<std::wstring, PrinterQueue> g_queues;
// Jobs whose processor is running under a watch, and those whose processor
// has been told of their cancel (Control 3).
std::set<std::pair<std::wstring, DWORD>> g_watched;
std::set<std::pair<std::wstring, DWORD>> g_cancelDelivered;
// Bounds the reader's wait for that notice (the watch polls every 100 ms).
constexpr DWORD kCancelNoticeMs = 30000;

// Job 42 gives \spool\PRINTERS\00042.SPL below the Windows folder. The folders are created on each
// call; the error for one that already exists is ignored.
std::wstring SpoolFilePath(DWORD id) {
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  std::wstring folder = std::wstring(windows) + L"\\spool";
  CreateDirectoryW(folder.c_str(), nullptr);
  folder += L"\\PRINTERS";
  CreateDirectoryW(folder.c_str(), nullptr);
  wchar_t name[32];
  swprintf(name, 32, L"\\%05lu.SPL", static_cast<unsigned long>(id));
  return folder + name;
}

// A printer spools when its print processor is installed here; the
// platform's own "WinPrint" (Wine registers one) stays the direct road.
bool Spools(const PrinterRecord& printer) {
  if (printer.printProcessor.empty() || SameText(printer.printProcessor, L"WinPrint")) return false;
  const std::wstring file = PrintProcessorFile(printer.printProcessor);
  return !file.empty() && GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsPort(const std::wstring& name) {
  for (const auto& port : AllPorts())
    if (SameText(port.port, name)) return true;
  return false;
}

// Reads, changes and writes back under one StoreLock, so that a status set by another process in
// between is not lost. A bit in both set and clear ends up set. A job that is gone is left alone,
// since WriteJob would create its key again.
void ChangeJob(const std::wstring& printer, DWORD id, DWORD set, DWORD clear) {
  StoreLock lock;
  JobRecord job;
  if (ReadJob(printer, id, &job)) {
    job.status = (job.status & ~clear) | set;
    WriteJob(job);
  }
}

// Publishes the outcome under the same lock the waiter tests it with, so a waiter cannot miss the
// notification between its test and its sleep.
void Finish(const std::wstring& printer, DWORD id, BOOL result, DWORD error) {
  std::lock_guard lock(g_lock);
  JobResult& r = g_results[{Upper(printer), id}];
  r.done = true;
  r.printResult = result;
  r.lastError = error;
  g_doneChanged.notify_all();
}

std::string A(const std::wstring& s) { return Narrow(s.c_str()); }

// Watches the job while the processor prints and hands pause, resume and
// cancel to its Control entry.
class ControlWatch {
 public:
  // The thread gets its own copies of the printer name and id. m_thread is the last member
  // declared, so the lock, the condition and m_stop exist before Run can touch them.
  ControlWatch(const std::wstring& printer, DWORD id, print9x::ControlFn control, HANDLE processor)
      : m_key(Upper(printer), id), m_thread([=, this] { Run(printer, id, control, processor); }) {
    std::lock_guard lock(g_lock);
    g_watched.insert(m_key);
  }
  // m_stop is set under m_lock so that Run cannot miss it between testing it and going to sleep.
  // The sets are cleared only after the join; otherwise Run could still add the key to
  // g_cancelDelivered afterwards.
  ~ControlWatch() {
    {
      std::lock_guard lock(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    std::lock_guard lock(g_lock);
    g_watched.erase(m_key);
    g_cancelDelivered.erase(m_key);
  }

 private:
  // Compares each reading with what the processor was last told, so Control is called on changes
  // only. Because paused starts as false, a job that is already paused when printing begins gets
  // its pause on the first pass.
  void Run(const std::wstring& printer, DWORD id, print9x::ControlFn control, HANDLE processor) {
    bool paused = false, cancelled = false;
    std::unique_lock lock(m_lock);
    while (!m_stop) {
      // m_lock is free during the registry read and the Control call, so the destructor can set
      // m_stop meanwhile.
      lock.unlock();
      JobRecord job;
      if (ReadJob(printer, id, &job)) {
        const bool nowPaused = (job.status & JOB_STATUS_PAUSED) != 0;
        // Cancel is tested before pause and is final: once it is sent, neither pause nor resume
        // follows.
        if (!cancelled && (job.status & JOB_STATUS_DELETING)) {
          cancelled = true;
          if (control) control(processor, print9x::kControlCancel, 0, nullptr, nullptr);
          // Recorded after Control has returned, and also when the processor has no Control entry,
          // because SpoolRead waits for this mark before it fails the read.
          std::lock_guard doneLock(g_lock);
          g_cancelDelivered.insert({Upper(printer), id});
        } else if (!cancelled && nowPaused != paused) {
          paused = nowPaused;
          if (control)
            control(processor, paused ? print9x::kControlPause : print9x::kControlResume, 0, nullptr, nullptr);
        }
      }
      lock.lock();
      m_wake.wait_for(lock, std::chrono::milliseconds(kWatchMs), [this] { return m_stop; });
    }
  }

  const std::pair<std::wstring, DWORD> m_key;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};

// Loads the printer's processor (attaching the 9x printer driver stand-in
// on Windows 9x) and runs the job through its table.
void Despool(const std::wstring& printerName, DWORD id) {
  // Each failure below only sets error and falls through to the common end, so the job record is
  // removed and Finish is called whether or not the processor ever ran.
  PrinterRecord printer;
  JobRecord job;
  const std::wstring spoolFile = SpoolFilePath(id);
  BOOL result = FALSE;
  DWORD error = ERROR_SUCCESS;
  if (!ReadPrinter(printerName, &printer) || !ReadJob(printerName, id, &job)) {
    error = ERROR_INVALID_PARAMETER;
  } else if (HMODULE module = LoadLibraryW(PrintProcessorFile(printer.printProcessor).c_str()); !module) {
    error = ERROR_MOD_NOT_FOUND;
  } else {
    // GetVersion has its top bit set on the 9x family and clear on NT.
    if (GetVersion() & 0x80000000u) {
      if (HMODULE driver = LoadLibraryA("Driver9x.dll")) {
        using AttachFn = BOOL(WINAPI*)(HMODULE);
        if (auto attach = reinterpret_cast<AttachFn>(
                reinterpret_cast<void*>(GetProcAddress(driver, "Driver9xAttachTree@4"))))
          attach(module);
      }
    }
    auto init = reinterpret_cast<print9x::InitializePrintProcessorFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "InitializePrintProcessor")));
    print9x::PrintProcessorTable table = {};
    // Open, print and close are required. Control may be null, which ControlWatch checks before
    // each call.
    if (!init || !init(&table, sizeof(table)) || !table.open || !table.print || !table.close) {
      error = ERROR_UNKNOWN_PRINTPROCESSOR;
    } else {
      // data holds bare pointers into these strings, so they must live until Print returns. An
      // empty output file or separator is passed as null instead of as an empty string.
      std::string nameA = A(printer.name), datatype = A(job.datatype), document = A(job.document),
                  output = A(job.outputFile), spool = A(spoolFile), separator = A(printer.separatorFile);
      print9x::DocumentData data = {};
      data.datatype = datatype.data();
      data.document = document.data();
      data.jobId = id;
      data.outputFile = output.empty() ? nullptr : output.data();
      data.spoolFile = spool.data();
      data.separatorFile = separator.empty() ? nullptr : separator.data();
      // Clears nothing: JOB_STATUS_SPOOLING may still be set when the processor starts early, and
      // SpoolRead depends on it to know that more bytes can come.
      ChangeJob(printerName, id, JOB_STATUS_PRINTING, 0);
      HANDLE processor = table.open(nameA.data());
      if (!processor) {
        error = GetLastError();
      } else {
        {
          // The inner block ends the watch, and joins its thread, before table.close. Control is
          // therefore never called on a closed processor.
          ControlWatch watch(printerName, id, table.control, processor);
          // Print may succeed or fail without setting an error; the reset keeps an older value
          // from being reported as its own.
          SetLastError(ERROR_SUCCESS);
          result = table.print(processor, &data);
          // Taken before the watch is destroyed, whose calls could change the last error.
          error = GetLastError();
        }
        table.close(processor);
      }
    }
  }
  {
    StoreLock lock;
    DeleteJob(printerName, id);
  }
  // The handles opened in SpoolStartDoc share delete access, so a reader or writer that still has
  // the file open does not block this.
  DeleteFileW(spoolFile.c_str());
  // Comes last, so that whoever is woken in SpoolerStandInWaitJob no longer races with the removal
  // of the record and the spool file.
  Finish(printerName, id, result, error);
}

// Takes the name by value because the thread is detached and outlives the caller's string. Testing
// for an empty queue and clearing running happen under one lock; with a gap between them, a job
// pushed there would be left without a worker.
void QueueWorker(std::wstring printer) {
  for (;;) {
    DWORD id;
    {
      std::lock_guard lock(g_lock);
      PrinterQueue& q = g_queues[Upper(printer)];
      if (q.jobs.empty()) {
        q.running = false;
        return;
      }
      id = q.jobs.front();
      q.jobs.pop_front();
    }
    // Runs outside g_lock, which ControlWatch and Finish take themselves and which is not
    // recursive.
    Despool(printer, id);
  }
}

// With jobs 7 and 8 started in turn, 7 starts a worker and 8 is only queued if that worker is
// still running; the worker takes it after 7.
void StartDespool(const std::wstring& printer, DWORD id) {
  std::lock_guard lock(g_lock);
  PrinterQueue& q = g_queues[Upper(printer)];
  q.jobs.push_back(id);
  if (!q.running) {
    q.running = true;
    std::thread(QueueWorker, printer).detach();
  }
}

// The datatype comes from the document, else from the printer, else it is RAW. The job is born
// with JOB_STATUS_SPOOLING, so an early reader does not take the still empty file for a finished
// one. Returns 0 if no job could be stored.
DWORD NewSpoolJob(const PrinterRecord& printer, const std::wstring& document, const std::wstring& outputFile,
                  const std::wstring& datatype) {
  JobRecord job;
  job.printer = printer.name;
  job.document = document;
  job.datatype = datatype.empty() ? (printer.datatype.empty() ? L"RAW" : printer.datatype) : datatype;
  job.outputFile = outputFile;
  job.status = JOB_STATUS_SPOOLING;
  job.active = 1;
  wchar_t user[256] = L"";
  DWORD userLen = 256;
  GetUserNameW(user, &userLen);
  job.user = user;
  GetLocalTime(&job.submitted);
  return NewJob(&job);
}

}  // namespace

// The reading and channel modes attach to an existing job, while other modes create one. The
// handle enters g_handles only at the very end, so a call that fails on the way leaves no entry
// behind.
bool SpoolStartDoc(HANDLE handle, const std::wstring& printerName, const std::wstring& document,
                   const std::wstring& outputFile, const std::wstring& datatype, DWORD mode, DWORD givenJobId,
                   DWORD* jobId) {
  *jobId = 0;
  PrinterRecord printer;
  if (!ReadPrinter(printerName, &printer)) return false;
  SpoolHandle h;
  h.printer = printer.name;
  h.attributes = printer.attributes;

  if (mode == print9x::kDocInfoReadSpoolJob || mode == print9x::kDocInfoChannelWrite) {
    JobRecord job;
    if (!givenJobId || !ReadJob(printer.name, givenJobId, &job)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return true;
    }
    h.jobId = givenJobId;
    if (mode == print9x::kDocInfoReadSpoolJob) {
      h.kind = Kind::kReading;
      // Write sharing is needed because the spooling handle may still have the file open for
      // writing.
      h.file = CreateFileW(SpoolFilePath(givenJobId).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h.file == INVALID_HANDLE_VALUE) return true;
    } else {
      // A channel writes to the job's port; an output file that is not a
      // port cannot be reached that way.
      if (!outputFile.empty() && !IsPort(outputFile)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return true;
      }
      h.kind = Kind::kChannel;
      h.port = PortForPrinter(printer.name);
      if (!h.port) return true;
      if (!PortStartDoc(h.port, printer.name, givenJobId, 2, document, outputFile, datatype, mode)) return true;
    }
  } else {
    // Decided before a job is created, so the direct road finds no leftover record.
    if (!Spools(printer)) return false;
    h.kind = Kind::kSpooling;
    const DWORD id = NewSpoolJob(printer, document, outputFile, datatype);
    if (!id) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return true;
    }
    h.jobId = id;
    h.file = CreateFileW(SpoolFilePath(id).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h.file == INVALID_HANDLE_VALUE) {
      // Kept aside because the registry calls of DeleteJob may change the last error.
      const DWORD error = GetLastError();
      StoreLock lock;
      DeleteJob(printer.name, id);
      SetLastError(error);
      return true;
    }
    {
      std::lock_guard lock(g_lock);
      // Must precede StartDespool: a quick worker could already have stored its result, which this
      // would wipe out. It also resets a result left by an earlier job with the same id.
      g_results[{Upper(printer.name), id}] = JobResult{};
    }
    // Without "print after the last page is spooled" the processor starts
    // at once and reads while the job is still spooling.
    if (!(printer.attributes & PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST)) StartDespool(printer.name, id);
  }
  *jobId = h.jobId;
  std::lock_guard lock(g_lock);
  g_handles[handle] = h;
  return true;
}

bool IsSpoolHandle(HANDLE handle) {
  std::lock_guard lock(g_lock);
  return g_handles.count(handle) != 0;
}

namespace {

bool Find(HANDLE handle, SpoolHandle* out) {
  std::lock_guard lock(g_lock);
  auto it = g_handles.find(handle);
  if (it == g_handles.end()) return false;
  *out = it->second;
  return true;
}

// A missing record counts as cancelled, since Despool and others may delete it while handles are
// still open.
bool Cancelled(const SpoolHandle& h) {
  JobRecord job;
  return !ReadJob(h.printer, h.jobId, &job) || (job.status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) != 0;
}

}  // namespace

// A spooling handle appends to the file with one write and adds to the job's size. A channel
// handle loops until the port has taken all bytes. A reading handle is refused.
BOOL SpoolWrite(HANDLE handle, const void* data, DWORD size, DWORD* written) {
  SpoolHandle h;
  if (!written) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *written = 0;
  if (!Find(handle, &h)) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (h.kind == Kind::kReading) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  if (Cancelled(h)) return SetLastError(ERROR_PRINT_CANCELLED), FALSE;
  const BYTE* p = static_cast<const BYTE*>(data);
  if (h.kind == Kind::kSpooling) {
    DWORD done = 0;
    if (!WriteFile(h.file, p, size, &done, nullptr)) return FALSE;
    *written = done;
    // Held over both read and write, so that a pause or cancel set by another process is not
    // overwritten with an old status.
    StoreLock lock;
    JobRecord job;
    if (ReadJob(h.printer, h.jobId, &job)) {
      job.size += done;
      WriteJob(job);
    }
    return TRUE;
  }
  DWORD done = 0;
  while (done < size) {
    // Tested on each round, so a cancel also ends the loop while the port accepts nothing.
    if (Cancelled(h)) return SetLastError(ERROR_PRINT_CANCELLED), FALSE;
    DWORD n = 0;
    if (!PortWrite(h.port, p + done, size - done, &n)) {
      *written = done;
      return FALSE;
    }
    done += n;
    // A port that takes no bytes is busy, not failed. For 1000 bytes taken as 600, 0 and 400, done
    // goes 600, 600, then 1000, with one pause after the second call.
    if (n == 0) ClockSleep(100);
  }
  *written = done;
  return TRUE;
}

BOOL SpoolRead(HANDLE handle, void* data, DWORD size, DWORD* read) {
  SpoolHandle h;
  if (!read) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *read = 0;
  if (!Find(handle, &h) || h.kind != Kind::kReading) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  // While the job is still spooling, wait for more; at its end, TRUE with 0.
  // The status is read before the file, so bytes written just before the
  // spooling ended are still found.
  for (;;) {
    JobRecord job;
    if (!ReadJob(h.printer, h.jobId, &job) || (job.status & JOB_STATUS_DELETING)) {
      // The processor hears of the cancel through its Control entry first,
      // as from the Windows spooler; only then does its reading fail.
      const DWORD start = ClockNow();
      for (;;) {
        {
          std::lock_guard lock(g_lock);
          const auto key = std::make_pair(Upper(h.printer), h.jobId);
          // Without a watch no Control call is coming, so the read fails at once.
          if (!g_watched.count(key) || g_cancelDelivered.count(key)) break;
        }
        if (ClockNow() - start >= kCancelNoticeMs) break;
        ClockSleep(kReadPollMs);
      }
      return SetLastError(ERROR_PRINT_CANCELLED), FALSE;
    }
    const bool ended = !(job.status & JOB_STATUS_SPOOLING);
    DWORD got = 0;
    if (!ReadFile(h.file, data, size, &got, nullptr)) return FALSE;
    if (got) {
      *read = got;
      return TRUE;
    }
    if (ended) return TRUE;
    ClockSleep(kReadPollMs);
  }
}

// Removing the entry under the lock makes a second call fail with ERROR_INVALID_HANDLE, so the
// file is closed only once.
BOOL SpoolEndDoc(HANDLE handle) {
  SpoolHandle h;
  {
    std::lock_guard lock(g_lock);
    auto it = g_handles.find(handle);
    if (it == g_handles.end()) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
    h = it->second;
    g_handles.erase(it);
  }
  switch (h.kind) {
    case Kind::kReading:
      CloseHandle(h.file);
      return TRUE;
    case Kind::kChannel:
      // Ends the port's document only; the job record and spool file are left for Despool to
      // remove.
      return PortEndDoc(h.port);
    case Kind::kSpooling:
      CloseHandle(h.file);
      // Follows the last write and the close, because SpoolRead takes a missing spooling flag as
      // the end of the data.
      ChangeJob(h.printer, h.jobId, 0, JOB_STATUS_SPOOLING);
      // Uses the attributes copied in SpoolStartDoc. Were they read afresh, a change in between
      // could queue the job twice or not at all.
      if (h.attributes & PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST) StartDespool(h.printer, h.jobId);
      return TRUE;
  }
  return FALSE;
}

// A page start raises totalPages and a page end raises pagesPrinted. Reading and channel handles
// succeed without counting, so the processor's own pages are not added to the job.
BOOL SpoolPage(HANDLE handle, bool end) {
  SpoolHandle h;
  if (!Find(handle, &h)) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  if (h.kind != Kind::kSpooling) return TRUE;
  StoreLock lock;
  JobRecord job;
  if (ReadJob(h.printer, h.jobId, &job)) {
    if (end) ++job.pagesPrinted; else ++job.totalPages;
    WriteJob(job);
  }
  return TRUE;
}

}  // namespace spooler

extern "C" {

BOOL WINAPI ReadPrinter(HANDLE handle, LPVOID data, DWORD size, LPDWORD read) {
  return spooler::SpoolRead(handle, data, size, read);
}

// Not a spooler function: waits at most ms for a spooled job of this process
// to be despooled; gives the processor's Print result and last error.
BOOL WINAPI SpoolerStandInWaitJob(LPCWSTR printer, DWORD jobId, DWORD ms, BOOL* printResult, DWORD* lastError) {
  using namespace spooler;
  // The condition is tested before any sleep, so a finished job returns at once even with ms 0. A
  // job without an entry in g_results runs into the timeout.
  std::unique_lock lock(g_lock);
  const auto key = std::make_pair(Upper(printer ? printer : L""), jobId);
  const bool done = g_doneChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] {
    auto it = g_results.find(key);
    return it != g_results.end() && it->second.done;
  });
  if (!done) return SetLastError(WAIT_TIMEOUT), FALSE;
  if (printResult) *printResult = g_results[key].printResult;
  if (lastError) *lastError = g_results[key].lastError;
  return TRUE;
}

}  // extern "C"
