// k940rawpp.dll: a print processor of the tests in the Windows 9x form. It
// copies each job raw: it reads the spooled data through a reading handle
// and writes it to the job's port through a channel handle. It keeps what
// the spooler handed it and the Control calls it got, for the test that
// runs it in its own process (RawProcessorLast, RawProcessorControls).
// A paused job waits between blocks; a cancelled one ends with FALSE.
#include <windows.h>
#include <winspool.h>

#include <cstring>
#include <mutex>
#include <string>

#include "common/print_processor9x.h"

using namespace print9x;

namespace {

// Made by Open and freed by Close. Print and Control meet in it: Print reads the two fields below
// between blocks while Control changes them from another thread.
struct Processor {
  std::string printer;
  // Manual reset and set from the start: waiting does not consume it, so an unpaused job passes
  // the wait for each block without delay.
  HANDLE resume = CreateEventA(nullptr, TRUE, TRUE, nullptr);  // set while not paused
  // Never cleared, so once cancelled, later Print calls on this handle end as cancelled too.
  volatile LONG cancelled = 0;
};

// Guards what the last Print was handed, the strings, job id and null flags, but not the Control
// counters, which are changed with interlocked calls.
std::mutex g_lock;
std::string g_datatype, g_document, g_output, g_spool, g_separator;
DWORD g_jobId = 0;
// Kept apart from the strings because Text turns a null pointer into an empty string, and
// RawProcessorLast has to tell the two apart.
bool g_outputNull = true, g_separatorNull = true;
LONG g_pauses = 0, g_resumes = 0, g_cancels = 0;

constexpr DWORD kBlock = 512;

BOOL WINAPI EnumDatatypes(LPSTR, LPSTR, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed, LPDWORD returned) {
  static const char kRaw[] = "RAW";
  // One structure followed directly by its text: in a 32-bit build 4 bytes of pointer and 4 of
  // "RAW" with its null, 8 in all.
  const DWORD bytes = sizeof(DATATYPES_INFO_1A) + sizeof(kRaw);
  if (needed) *needed = bytes;
  if (returned) *returned = 0;
  if (level != 1) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  if (!buf || size < bytes) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  char* text = reinterpret_cast<char*>(buf + sizeof(DATATYPES_INFO_1A));
  memcpy(text, kRaw, sizeof(kRaw));
  reinterpret_cast<DATATYPES_INFO_1A*>(buf)->pName = text;
  if (returned) *returned = 1;
  return TRUE;
}

HANDLE WINAPI Open(LPSTR printer) {
  auto* p = new Processor;
  p->printer = printer ? printer : "";
  return p;
}

std::string Text(LPSTR s) { return s ? s : ""; }

BOOL WINAPI Print(HANDLE handle, DocumentData* doc) {
  auto* p = static_cast<Processor*>(handle);
  if (!p || !doc) return SetLastError(ERROR_INVALID_HANDLE), FALSE;
  {
    // Held for the copying of the parameters alone, so RawProcessorLast can answer while the job
    // is running or paused.
    std::lock_guard lock(g_lock);
    g_datatype = Text(doc->datatype);
    g_document = Text(doc->document);
    g_jobId = doc->jobId;
    g_output = Text(doc->outputFile);
    g_outputNull = doc->outputFile == nullptr;
    g_spool = Text(doc->spoolFile);
    g_separator = Text(doc->separatorFile);
    g_separatorNull = doc->separatorFile == nullptr;
  }
  HANDLE reader = nullptr, writer = nullptr;
  std::string name = p->printer;
  if (!OpenPrinterA(name.data(), &reader, nullptr) || !OpenPrinterA(name.data(), &writer, nullptr)) return FALSE;
  // Both handles name the same job id; the fourth field decides which of them reads the spooled
  // data and which writes to the port.
  DOC_INFO_2A readInfo = {doc->document, nullptr, doc->datatype, kDocInfoReadSpoolJob, doc->jobId};
  DOC_INFO_2A writeInfo = {doc->document, doc->outputFile, doc->datatype, kDocInfoChannelWrite, doc->jobId};
  BOOL ok = StartDocPrinterA(reader, 2, reinterpret_cast<LPBYTE>(&readInfo)) != 0;
  ok = ok && StartDocPrinterA(writer, 2, reinterpret_cast<LPBYTE>(&writeInfo)) != 0;
  // Kept in a variable because the end and close calls below may change the thread's last error;
  // it is put back just before the return.
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  BYTE block[kBlock];
  while (ok) {
    // A pause takes effect at a block boundary, so up to 512 bytes may still go out after it.
    // Cancellation is tested after the wait because a cancel also wakes a paused job.
    WaitForSingleObject(p->resume, INFINITE);
    if (p->cancelled) {
      ok = FALSE;
      error = ERROR_PRINT_CANCELLED;
      break;
    }
    DWORD got = 0, written = 0;
    if (!ReadPrinter(reader, block, kBlock, &got)) {
      ok = FALSE;
      error = GetLastError();
      break;
    }
    // A successful read of nothing is the end of the data and leaves ok TRUE. If reads fill the
    // block, a 1200-byte job comes as 512, 512, 176 and then 0.
    if (got == 0) break;
    if (!WritePrinter(writer, block, got, &written) || written != got) {
      ok = FALSE;
      error = GetLastError();
      break;
    }
  }
  EndDocPrinter(writer);
  EndDocPrinter(reader);
  ClosePrinter(writer);
  ClosePrinter(reader);
  SetLastError(error);
  return ok;
}

// Frees the event and the object, so no Print or Control may still be using the handle.
BOOL WINAPI Close(HANDLE handle) {
  auto* p = static_cast<Processor*>(handle);
  if (!p) return FALSE;
  CloseHandle(p->resume);
  delete p;
  return TRUE;
}

BOOL WINAPI Control(HANDLE handle, DWORD command, DWORD, LPSTR, LPSTR) {
  auto* p = static_cast<Processor*>(handle);
  if (!p) return FALSE;
  switch (command) {
    case kControlPause:
      InterlockedIncrement(&g_pauses);
      ResetEvent(p->resume);
      break;
    case kControlResume:
      InterlockedIncrement(&g_resumes);
      SetEvent(p->resume);
      break;
    case kControlCancel:
      InterlockedIncrement(&g_cancels);
      // Set before the event: in the other order a paused Print could wake, miss the cancel and
      // send another block.
      p->cancelled = 1;
      SetEvent(p->resume);
      break;
  }
  // An unknown command changes nothing and still counts as success.
  return TRUE;
}

}  // namespace

extern "C" {

__declspec(dllexport) BOOL WINAPI InitializePrintProcessor(PrintProcessorTable* table, DWORD size) {
  if (!table || size < sizeof(PrintProcessorTable)) return FALSE;
  *table = PrintProcessorTable{EnumDatatypes, Open, Print, Close, Control};
  return TRUE;
}

// What the last Print was handed: "datatype|document|id|output or (null)|spool|separator or (null)".
__declspec(dllexport) void WINAPI RawProcessorLast(char* buffer, DWORD size) {
  std::lock_guard lock(g_lock);
  const std::string s = g_datatype + "|" + g_document + "|" + std::to_string(g_jobId) + "|" +
                        (g_outputNull ? "(null)" : g_output) + "|" + g_spool + "|" +
                        (g_separatorNull ? "(null)" : g_separator);
  // Cuts the text to size - 1 characters and ends it with a null: for a RAW job, size 4 gives
  // "RAW".
  lstrcpynA(buffer, s.c_str(), static_cast<int>(size));
}

// Totals over all handles since the DLL was loaded; they are never reset, so one job's count is
// the difference between two calls.
__declspec(dllexport) void WINAPI RawProcessorControls(LONG* pauses, LONG* resumes, LONG* cancels) {
  *pauses = g_pauses;
  *resumes = g_resumes;
  *cancels = g_cancels;
}

}  // extern "C"
