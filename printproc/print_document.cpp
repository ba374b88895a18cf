// One job from the spooler's document data to the printer: the job's first
// bytes decide its road (the driver's own spool file, despooled sheet side by
// sheet side; a raw job, copied; an EMF job, played by GDI), and the
// printer data goes back to the spooler through a channel handle, or to the
// output file when the spooler cannot reach it.
#include <cstring>
#include <new>

#include "launcher/launcher.h"
#include "printproc/job_functions.h"
#include "printproc/print_processor.h"
#include "spool/spool_api.h"

// The player is fed a stream in pieces: count goes in as the bytes on offer and comes back as the
// bytes it took. The DC it returns must be handed to the next call, and a last call without a
// printer ends the playing.
extern "C" HDC WINAPI gdiPlaySpoolStream(LPSTR printer, LPSTR output, LPSTR data, DWORD jobId, LPDWORD count,
                                         HDC dc);

namespace {

constexpr DWORD kHeadBytes = 8;
constexpr DWORD kSpoolSignature = 0x00595354;  // "TSY" and a zero byte
constexpr DWORD kSpoolVersion = 1;
constexpr DWORD kBlockBytes = 4096;
// One less than the size given to lstrcpynA, which counts the closing zero.
constexpr DWORD kDocumentNameChars = 259;
constexpr DWORD kPortNameChars = 31;

// The job's first bytes; fewer only when the job is shorter.
DWORD ReadHead(HANDLE reader, BYTE* head) {
  // ReadPrinter may hand over less than was asked, so the loop goes on until the head is full: 3
  // bytes, then the other 5. A failure or an empty read ends it early, and the caller sees the
  // short count.
  DWORD got = 0;
  while (got < kHeadBytes) {
    DWORD n = 0;
    if (!ReadPrinter(reader, head + got, kHeadBytes - got, &n) || n == 0) break;
    got += n;
  }
  return got;
}

DWORD Word(const BYTE* p) {
  // Copied rather than read through a cast pointer, because a byte buffer need not be aligned for
  // a DWORD.
  DWORD v;
  memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// Two handles serve one job: m_hPrinter takes the output, and reader supplies the job's data. Each
// road returns its result and leaves its error code in error; the cleanup at the end is common to
// all three, so a road must not close either handle itself.
BOOL CPrintProcessor::PrintDocument(print9x::DocumentData* data) {
  if (!data) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!OpenPrinterA(m_JobStatus.szPrinterName, &m_hPrinter, nullptr)) {
    m_hPrinter = nullptr;
    return FALSE;
  }
  // The strings are borrowed from data, not copied, so m_DocInfo is good only while data lives.
  m_DocInfo = DOC_INFO_2A{};
  m_DocInfo.pDocName = data->document;
  m_DocInfo.pOutputFile = data->outputFile;
  m_DocInfo.pDatatype = data->datatype;
  m_DocInfo.JobId = data->jobId;
  lstrcpynA(m_JobStatus.szDocumentName, data->document ? data->document : "", kDocumentNameChars + 1);
  m_JobStatus.dwJobId = data->jobId;
  GetSystemTime(&m_JobStatus.stStartTime);

  BOOL result = FALSE;
  DWORD error = ERROR_SUCCESS;
  HANDLE reader = nullptr;
  auto fail = [&error](DWORD e) {
    // A zero code would skip the SetLastError at the end and leave the caller a failure without a
    // reason.
    error = e ? e : ERROR_GEN_FAILURE;
    return FALSE;
  };

  // Cleared first, so that a printer query that fails leaves an empty port name, which ends the
  // job below.
  memset(m_JobStatus.szPortName, 0, sizeof m_JobStatus.szPortName);
  {
    DWORD needed = 0;
    // Asked with no buffer only to learn the size; the record's strings lie in the same block, so
    // the port name is copied out before the block is freed.
    GetPrinterA(m_hPrinter, 2, nullptr, 0, &needed);
    BYTE* info = needed ? new (std::nothrow) BYTE[needed] : nullptr;
    if (info && GetPrinterA(m_hPrinter, 2, info, needed, &needed)) {
      const char* port = reinterpret_cast<PRINTER_INFO_2A*>(info)->pPortName;
      lstrcpynA(m_JobStatus.szPortName, port ? port : "", kPortNameChars + 1);
    }
    delete[] info;
  }
  if (!m_JobStatus.szPortName[0]) {
    result = fail(ERROR_INVALID_PRINTER_NAME);
  } else if (!OpenPrinterA(m_JobStatus.szPrinterName, &reader, nullptr)) {
    reader = nullptr;
    result = fail(GetLastError());
  } else {
    m_DocInfo.dwMode = print9x::kDocInfoReadSpoolJob;
    const bool reading = StartDocPrinterA(reader, 2, reinterpret_cast<LPBYTE>(&m_DocInfo)) != 0;
    if (!reading) error = GetLastError() ? GetLastError() : ERROR_GEN_FAILURE;
    // The reader has been started with the read mode by now. The same structure serves the roads'
    // own StartDocPrinter on m_hPrinter, which needs the write mode.
    m_DocInfo.dwMode = print9x::kDocInfoChannelWrite;
    if (reading) {
      BYTE head[kHeadBytes] = {};
      const DWORD headBytes = ReadHead(reader, head);
      // The signature is tested before the datatype, so a spool file of the driver's own takes its
      // road even when the job is labelled EMF. A job under 8 bytes cannot match, whatever the
      // zeroed rest of head holds.
      if (headBytes == kHeadBytes && Word(head) == kSpoolSignature && Word(head + 4) == kSpoolVersion)
        result = PrintOwnSpoolFile(data, &error);
      else if (data->datatype && lstrcmpiA(data->datatype, "EMF") == 0)
        result = PlayEmfJob(data, reader, head, headBytes, &error);
      else
        result = CopyRawJob(data, reader, head, headBytes, &error);
    }
  }

  if (reader) {
    EndDocPrinter(reader);
    ClosePrinter(reader);
  }
  ClosePrinter(m_hPrinter);
  m_hPrinter = nullptr;
  // PrintOwnSpoolFile may have opened this file. The handle must go back to the invalid value,
  // because that function takes a valid one as proof that its own CreateFile worked.
  if (m_hOutputFile != INVALID_HANDLE_VALUE) {
    CloseHandle(m_hOutputFile);
    m_hOutputFile = INVALID_HANDLE_VALUE;
  }
  m_bPrintToFile = FALSE;
  // Set last, since the closing calls above may change the thread's error code.
  if (error != ERROR_SUCCESS) SetLastError(error);
  return result;
}

// An IsPrinterReady refusal with no error, or with the cancel error, prints
// nothing and succeeds, so the spooler removes the job quietly.
static BOOL Refused(DWORD readyError, DWORD* error) {
  if (readyError == 0 || readyError == ERROR_PRINT_CANCELLED) return TRUE;
  *error = readyError;
  return FALSE;
}

// The reader is not needed here: the pages come from the spool file named in data, one ProcessPage
// call per sheet side, until it returns FALSE or the job is cancelled.
BOOL CPrintProcessor::PrintOwnSpoolFile(print9x::DocumentData* data, DWORD* error) {
  CDPrintProcessorUI ui;
  DWORD readyError = 0;
  if (!IsPrinterReady(&readyError)) return Refused(readyError, error);
  if (!InitDespoolProcess(data->spoolFile)) {
    TermDespoolProcess();
    *error = ERROR_SPOOL_FILE_NOT_FOUND;
    return FALSE;
  }
  const DOCINFOA* docInfo = nullptr;
  m_DocInfo.pOutputFile = nullptr;
  // An output name that is really a port is no file to write, so it is dropped and the job goes to
  // the printer.
  if (SpoolFile_GetDocInfo(m_hSpoolFile, &docInfo) && docInfo && docInfo->lpszOutput && docInfo->lpszOutput[0] &&
      !IsPortName(docInfo->lpszOutput))
    m_DocInfo.pOutputFile = const_cast<LPSTR>(docInfo->lpszOutput);

  if (!StartDocPrinterA(m_hPrinter, 2, reinterpret_cast<LPBYTE>(&m_DocInfo))) {
    // Saved before CreateFile can replace it; if the file cannot be opened either, the spooler's
    // refusal is what gets reported.
    const DWORD startError = GetLastError() ? GetLastError() : ERROR_GEN_FAILURE;
    if (m_DocInfo.pOutputFile) {
      m_bPrintToFile = TRUE;
      m_hOutputFile = CreateFileA(m_DocInfo.pOutputFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (m_hOutputFile == INVALID_HANDLE_VALUE) {
      m_bPrintToFile = FALSE;
      TermDespoolProcess();
      *error = startError;
      return FALSE;
    }
  }
  if (!m_DocInfo.pOutputFile) PrintSeparatorPage(data);
  m_JobStatus.dwNetworkJobId = IsNetworkPrinter() ? GetNetworkJobId(m_hPrinter) : 0;

  if (m_JobStatus.dwNumLogicalPages) {
    m_piStatusWindow = PROCESS_INFORMATION{};
    if (!IsNetworkPrinter()) ui.OpenStatusWindow(m_hPrinter, &m_piStatusWindow, 0);
    for (;;) {
      StartPagePrinter(m_hPrinter);
      const BOOL more = ProcessPage();
      EndPagePrinter(m_hPrinter);
      // The wait comes before the cancel test, so a job cancelled during a pause wakes and leaves
      // the loop at once.
      if (IsJobPaused()) WaitForSingleObject(m_hPauseEvent, INFINITE);
      if (IsJobCancelled() || !more) break;
    }
    if (m_piStatusWindow.dwProcessId) ui.WatchStatusWindow(m_hPrinter, &m_piStatusWindow);
  }
  TermDespoolProcess();
  // In file mode StartDocPrinter failed, so there is no document to end.
  if (!m_bPrintToFile) EndDocPrinter(m_hPrinter);
  if (IsJobCancelled()) {
    *error = ERROR_PRINT_CANCELLED;
    return FALSE;
  }
  return TRUE;
}

BOOL CPrintProcessor::CopyRawJob(print9x::DocumentData* data, HANDLE reader, const BYTE* head, DWORD headBytes,
                                 DWORD* error) {
  const bool remote = !data->outputFile && IsRemoteJob(m_hPrinter, m_JobStatus.dwJobId);
  if (!remote) {
    DWORD readyError = 0;
    if (!IsPrinterReady(&readyError)) return Refused(readyError, error);
  }
  if (!StartDocPrinterA(m_hPrinter, 2, reinterpret_cast<LPBYTE>(&m_DocInfo))) {
    *error = GetLastError() ? GetLastError() : ERROR_GEN_FAILURE;
    return FALSE;
  }
  PrintSeparatorPage(data);
  BOOL result = TRUE;
  DWORD written = 0;
  // These bytes are already gone from the reader and must be written first, or the output would
  // lack its beginning. An empty head is skipped because WriteChannel answers FALSE for size 0.
  if (headBytes && !WriteChannel(head, headBytes, &written)) {
    result = FALSE;
    *error = GetLastError();
  }
  BYTE* block = result ? new (std::nothrow) BYTE[kBlockBytes] : nullptr;
  if (result && !block) {
    result = FALSE;
    *error = ERROR_NOT_ENOUGH_MEMORY;
  }
  while (result) {
    if (IsJobPaused()) WaitForSingleObject(m_hPauseEvent, INFINITE);
    if (IsJobCancelled()) break;
    DWORD got = 0;
    if (!ReadPrinter(reader, block, kBlockBytes, &got) || got == 0) break;
    if (!WriteChannel(block, got, &written)) {
      result = FALSE;
      *error = GetLastError();
    }
  }
  delete[] block;
  EndDocPrinter(m_hPrinter);
  // WriteChannel also raises the cancel flag when the spooler reports a cancelled job, so this
  // outranks the write error stored above.
  if (IsJobCancelled()) {
    *error = ERROR_PRINT_CANCELLED;
    return FALSE;
  }
  return result;
}

// The buffer slides over the stream. If 4096 bytes are held and the player takes 4000, the
// remaining 96 move to the front and the next read asks for 4000 more.
BOOL CPrintProcessor::PlayEmfJob(print9x::DocumentData* data, HANDLE reader, const BYTE* head, DWORD headBytes,
                                 DWORD* error) {
  BYTE* buffer = new (std::nothrow) BYTE[kBlockBytes];
  if (!buffer) {
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return FALSE;
  }
  memcpy(buffer, head, headBytes);
  DWORD held = headBytes;
  const char* out = data->outputFile ? data->outputFile : "";
  // Room for "EMF:" (4), the name and the closing zero: "a.prn" needs 4 + 5 + 1 = 10 bytes.
  char* output = new (std::nothrow) char[lstrlenA(out) + 5];
  if (!output) {
    delete[] buffer;
    *error = ERROR_NOT_ENOUGH_MEMORY;
    return FALSE;
  }
  lstrcpyA(output, "EMF:");
  lstrcatA(output, out);

  BOOL result = TRUE;
  bool readable = true;
  for (;;) {
    DWORD got = 0;
    if (readable && held < kBlockBytes) {
      if (!ReadPrinter(reader, buffer + held, kBlockBytes - held, &got)) got = 0;
      if (got == 0) readable = false;
      held += got;
    }
    if (held == 0) break;
    if (IsJobPaused()) WaitForSingleObject(m_hPauseEvent, INFINITE);
    if (IsJobCancelled()) break;
    DWORD count = held;
    // Cleared so that an old error code is not reported as the player's.
    SetLastError(ERROR_SUCCESS);
    m_hDC = gdiPlaySpoolStream(m_JobStatus.szPrinterName, output, reinterpret_cast<LPSTR>(buffer),
                               m_JobStatus.dwJobId, &count, m_hDC);
    // A count above held would make the subtraction below wrap around and the move run far outside
    // the buffer.
    if (!m_hDC || count > held) {
      *error = GetLastError() ? GetLastError() : ERROR_INVALID_DATA;
      result = FALSE;
      break;
    }
    const DWORD left = held - count;
    memmove(buffer, buffer + count, left);
    held = left;
    if (count == 0 && !readable) break;  // nothing taken and nothing more to come
    if (count == 0 && held == kBlockBytes) {  // a record larger than the buffer would never be taken
      *error = ERROR_INVALID_DATA;
      result = FALSE;
      break;
    }
  }
  gdiPlaySpoolStream(nullptr, nullptr, data->spoolFile, 0, nullptr, m_hDC);
  m_hDC = nullptr;
  delete[] buffer;
  delete[] output;
  EndDocPrinter(m_hPrinter);
  // A playing error found earlier keeps its own code even if the job was cancelled as well.
  if (result && IsJobCancelled()) {
    *error = ERROR_PRINT_CANCELLED;
    return FALSE;
  }
  return result;
}
