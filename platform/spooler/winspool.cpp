// The spooler functions the suite calls, served from the registry store and
// the monitors hosted in this process. Calls it does not serve fail with
// ERROR_NOT_SUPPORTED (unsupported.cpp).
#include <windows.h>
#include <winspool.h>

#include <memory>
#include <mutex>
#include <set>

#include "common/clock.h"
#include "platform/spooler/call_counts.h"
#include "platform/spooler/driver_records.h"
#include "platform/spooler/hosting.h"
#include "platform/spooler/packing.h"
#include "platform/spooler/printer_events.h"
#include "platform/spooler/spool_jobs.h"
#include "platform/spooler/store.h"
#include "platform/spooler/user_devmode.h"

using namespace spooler;

namespace {

// Serves the winspool exports from registry records and from port monitors loaded into this
// process. The W and A exports are thin: they widen their strings and meet in one common function,
// which checks the handle, reads or changes the store and packs the answer in the caller's
// character set. A document either goes to the spooling code or straight to a hosted port:
// StartDocPrinter ties a job and a port to the handle, WritePrinter feeds the port, and
// EndDocPrinter releases both. Changes to stored records are made as read, modify and write under
// StoreLock, which also holds off other processes.
constexpr DWORD kHandleSignature = 0x4E525053;  // "SPRN"

// What a HANDLE of this library points to. It is owned by g_handles from OpenPrinter to
// ClosePrinter. It holds the printer's name and not its record, so each call reads the current
// record from the store.
struct PrinterHandle {
  DWORD signature = kHandleSignature;
  // True for a handle opened without a printer name. Such a handle has an empty printer name, and
  // most functions refuse it through FromHandle.
  bool server = false;
  std::wstring printer;
  DWORD jobId = 0;  // the document started on this handle
  // Set together with jobId by a document that goes straight to a port, and cleared together with
  // it in EndDocPrinter. WritePrinter relies on this: a nonzero jobId means the port is there.
  HostedPort* port = nullptr;
  DWORD level = 1;
  std::wstring document, outputFile, datatype;
};

// Guards the set of open handles, not the contents of the handles. It is not recursive, so no
// function that calls FromHandle may be called while it is held.
std::mutex g_handlesLock;
std::set<PrinterHandle*> g_handles;

// Turns a caller's HANDLE into the object behind it. The pointer is looked up in the set before it
// is dereferenced, so a closed or made-up handle ends in ERROR_INVALID_HANDLE and not in a read of
// freed memory. Server handles get the same error unless printerOnly is false. The lock is dropped
// on return, so the result is good only while no other thread closes the handle.
PrinterHandle* FromHandle(HANDLE h, bool printerOnly = true) {
  std::lock_guard lock(g_handlesLock);
  auto* p = static_cast<PrinterHandle*>(h);
  if (!p || !g_handles.count(p) || (printerOnly && p->server)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return p;
}

// Null becomes an empty string here. Where null means "leave unchanged", as in TakePrinterInfo2,
// the caller has to test the pointer before it calls this.
std::wstring Str(LPCWSTR s) { return s ? s : L""; }
std::wstring Str(LPCSTR s) { return Widen(s); }

template <class Ch>
using StrPtr = std::conditional_t<sizeof(Ch) == 2, LPWSTR, LPSTR>;

// Packs one string and casts the result to the pointer type of the record being filled. Ch has to
// agree with the character set the Packer was made for, as the cast does not convert anything.
template <class Ch>
StrPtr<Ch> S(Packer& p, const std::wstring& text) {
  return static_cast<StrPtr<Ch>>(p.String(text));
}

// The stored DEVMODEW in the caller's character set; nullptr when none.
void* PackDevMode(Packer& p, const std::vector<BYTE>& devMode) {
  if (devMode.empty()) return nullptr;
  if (p.wide()) return p.Bytes(devMode.data(), static_cast<DWORD>(devMode.size()));
  auto a = DevModeWtoA(devMode);
  // A device mode that cannot be converted is reported as none instead of failing the whole query.
  return a.empty() ? nullptr : p.Bytes(a.data(), static_cast<DWORD>(a.size()));
}

// ---- printers ----

// A printer's network name on this computer, "\\<computer>\<name>", as the
// Windows spooler takes it for its own machine: the local printer of that
// name, else the one shared under it. Other names stay as they are; a
// network name of another computer (no remote servers here) gives "".
std::wstring LocalPrinterName(const std::wstring& name) {
  // Example on a computer named PC1: for "\\PC1\Laser" the search from position 2 finds the
  // backslash at 5, which gives the server "PC1" and the printer "Laser". A plain name such as
  // "Laser" returns here unchanged.
  if (name.size() < 2 || name[0] != L'\\' || name[1] != L'\\') return name;
  const size_t split = name.find(L'\\', 2);
  if (split == std::wstring::npos) return {};
  const std::wstring server = name.substr(2, split - 2), printer = name.substr(split + 1);
  wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = L"";
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(computer, &size) || !SameText(server, computer)) return {};
  // A printer's own name goes before a share name, so a printer called "Laser" is found even when
  // another one is shared as "Laser".
  if (PrinterExists(printer)) return printer;
  for (const auto& candidate : PrinterNames()) {
    PrinterRecord r;
    // A share name left in the record of a printer that is no longer shared does not count; the
    // attribute has to be set as well.
    if (ReadPrinter(candidate, &r) && (r.attributes & PRINTER_ATTRIBUTE_SHARED) && !r.shareName.empty() &&
        SameText(r.shareName, printer))
      return r.name;
  }
  return {};
}

// Opens a printer, or the server when the name is null or empty. The output handle is nulled
// first, so a failed open never leaves an old value in the caller's variable.
BOOL OpenPrinterCommon(const std::wstring& given, bool hasName, HANDLE* out) {
  if (!out) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *out = nullptr;
  auto h = std::make_unique<PrinterHandle>();
  if (!hasName || given.empty()) {
    h->server = true;
  } else {
    const std::wstring name = LocalPrinterName(given);
    if (!PrinterExists(name)) return SetLastError(ERROR_INVALID_PRINTER_NAME), FALSE;
    PrinterRecord record;
    ReadPrinter(name, &record);
    // The name is taken from the record, so the handle carries the stored spelling whatever form
    // the caller used, including a network or share name.
    h->printer = record.name;
  }
  std::lock_guard lock(g_handlesLock);
  // The pointer goes into the set before the unique_ptr lets go of it, so the object is still
  // freed should the insertion throw.
  g_handles.insert(h.get());
  *out = h.release();
  return TRUE;
}

// Packs one printer at the given level: the fixed record first, then its strings. Fixed may return
// null, so the strings are packed before the record pointer is tested and are handed to the Packer
// in either case. The level has to be checked by the caller; an unknown one packs nothing.
template <class Ch, class Info1, class Info2, class Info4, class Info5>
void FillPrinter(Packer& p, DWORD level, const PrinterRecord& r, DWORD jobs) {
  switch (level) {
    case 1: {
      auto* i = reinterpret_cast<Info1*>(p.Fixed(sizeof(Info1)));
      // The description joins name, driver and location with commas, for example "Laser,Model
      // X,Room 2". Empty parts keep their commas.
      auto name = S<Ch>(p, r.name), comment = S<Ch>(p, r.comment), desc = S<Ch>(p, r.name + L"," + r.driver + L"," + r.location);
      if (i) *i = {PRINTER_ENUM_LOCAL, desc, name, comment};
      break;
    }
    case 2: {
      auto* i = reinterpret_cast<Info2*>(p.Fixed(sizeof(Info2)));
      // The record is built in a local copy and stored at the end, as there may be no room for it
      // in the buffer. Members not set here, such as the server name and the start and end times,
      // stay zero.
      Info2 v{};
      v.pPrinterName = S<Ch>(p, r.name);
      v.pShareName = S<Ch>(p, r.shareName);
      v.pPortName = S<Ch>(p, r.port);
      v.pDriverName = S<Ch>(p, r.driver);
      v.pComment = S<Ch>(p, r.comment);
      v.pLocation = S<Ch>(p, r.location);
      v.pSepFile = S<Ch>(p, r.separatorFile);
      v.pPrintProcessor = S<Ch>(p, r.printProcessor);
      v.pDatatype = S<Ch>(p, r.datatype);
      v.pParameters = S<Ch>(p, r.parameters);
      v.pDevMode = static_cast<decltype(v.pDevMode)>(PackDevMode(p, r.devMode));
      v.Attributes = r.attributes;
      v.Priority = r.priority;
      // The store has one priority, so it is answered as the default priority too.
      v.DefaultPriority = r.priority;
      v.Status = r.status;
      v.cJobs = jobs;
      if (i) *i = v;
      break;
    }
    case 4: {
      auto* i = reinterpret_cast<Info4*>(p.Fixed(sizeof(Info4)));
      auto name = S<Ch>(p, r.name);
      if (i) *i = {name, nullptr, r.attributes};
      break;
    }
    case 5: {
      auto* i = reinterpret_cast<Info5*>(p.Fixed(sizeof(Info5)));
      auto name = S<Ch>(p, r.name), port = S<Ch>(p, r.port);
      // The two numbers are the device-not-selected and transmission-retry timeouts in
      // milliseconds; they are the same for every printer.
      if (i) *i = {name, port, r.attributes, 15000, 45000};
      break;
    }
    case 6: {
      auto* i = reinterpret_cast<PRINTER_INFO_6*>(p.Fixed(sizeof(PRINTER_INFO_6)));
      if (i) i->dwStatus = r.status;
      break;
    }
  }
}

bool PrinterLevelServed(DWORD level) { return level == 1 || level == 2 || level == 4 || level == 5 || level == 6; }

// Serves GetPrinter for both character sets. Level 9 branches off before the level check, because
// it comes from the current user's registry key and not from the printer's record.
BOOL GetPrinterCommon(HANDLE h, DWORD level, BYTE* buf, DWORD size, DWORD* needed, bool wide) {
  auto* ph = FromHandle(h);
  if (!ph) return FALSE;
  if (!needed) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (level == 9) return GetPrinterUserDevMode(ph->printer, buf, size, needed, wide);
  if (!PrinterLevelServed(level)) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  PrinterRecord r;
  if (!ReadPrinter(ph->printer, &r)) return SetLastError(ERROR_INVALID_PRINTER_NAME), FALSE;
  DWORD jobs = static_cast<DWORD>(JobIds(r.name).size());
  return PackInto(buf, size, needed, wide, [&](Packer& p) {
    if (wide)
      FillPrinter<wchar_t, PRINTER_INFO_1W, PRINTER_INFO_2W, PRINTER_INFO_4W, PRINTER_INFO_5W>(p, level, r, jobs);
    else
      FillPrinter<char, PRINTER_INFO_1A, PRINTER_INFO_2A, PRINTER_INFO_4A, PRINTER_INFO_5A>(p, level, r, jobs);
  });
}

// Copies a caller's PRINTER_INFO_2 over a record. A null pointer keeps what the record has, while
// an empty string clears it. Attributes, priority and status have no such "not given" form and are
// always taken, so a caller that changes one member should start from what GetPrinter returned.
// The printer name is not taken: SetPrinter cannot rename.
template <class Info2>
void TakePrinterInfo2(const Info2* i, PrinterRecord* r, bool wide) {
  if (i->pPortName) r->port = Str(i->pPortName);
  if (i->pDriverName) r->driver = Str(i->pDriverName);
  if (i->pShareName) r->shareName = Str(i->pShareName);
  if (i->pComment) r->comment = Str(i->pComment);
  if (i->pLocation) r->location = Str(i->pLocation);
  if (i->pPrintProcessor) r->printProcessor = Str(i->pPrintProcessor);
  if (i->pDatatype) r->datatype = Str(i->pDatatype);
  if (i->pParameters) r->parameters = Str(i->pParameters);
  if (i->pSepFile) r->separatorFile = Str(i->pSepFile);
  if (i->pDevMode) {
    if (wide)
      r->devMode = CopyDevModeW(reinterpret_cast<const DEVMODEW*>(i->pDevMode));
    else
      r->devMode = DevModeAtoW(reinterpret_cast<const DEVMODEA*>(i->pDevMode));
  }
  r->attributes = i->Attributes;
  // Priorities start at 1, so a zero from a caller who left the member unset becomes 1.
  r->priority = i->Priority ? i->Priority : 1;
  r->status = i->Status;
}

// Changes a printer by reading its record, altering the copy and writing it back. A refused level
// or command returns before the write, so the stored record stays as it was.
BOOL SetPrinterCommon(HANDLE h, DWORD level, BYTE* info, DWORD command, bool wide) {
  auto* ph = FromHandle(h);
  if (!ph) return FALSE;
  if (level == 9) return SetPrinterUserDevMode(ph->printer, info, command, wide);
  // Held from the read to the write; otherwise a change made by another process in between would
  // be overwritten with the old values.
  StoreLock lock;
  PrinterRecord r;
  if (!ReadPrinter(ph->printer, &r)) return SetLastError(ERROR_INVALID_PRINTER_NAME), FALSE;
  switch (level) {
    case 0:
      switch (command) {
        case PRINTER_CONTROL_PAUSE: r.status |= PRINTER_STATUS_PAUSED; break;
        case PRINTER_CONTROL_RESUME: r.status &= ~PRINTER_STATUS_PAUSED; break;
        // Here info points to a DWORD that replaces the whole status, the paused bit included.
        // Pause and resume touch just that one bit.
        case PRINTER_CONTROL_SET_STATUS:
          if (!info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
          r.status = *reinterpret_cast<DWORD*>(info);
          break;
        default: return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
      }
      break;
    case 2:
      // Commands belong to level 0; together with a record they are refused, as they are at level
      // 6 below.
      if (!info || command) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
      if (wide)
        TakePrinterInfo2(reinterpret_cast<PRINTER_INFO_2W*>(info), &r, true);
      else
        TakePrinterInfo2(reinterpret_cast<PRINTER_INFO_2A*>(info), &r, false);
      break;
    case 6:
      if (!info || command) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
      r.status = reinterpret_cast<PRINTER_INFO_6*>(info)->dwStatus;
      break;
    default: return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  }
  LONG rc = WritePrinterRecord(r);
  if (rc != ERROR_SUCCESS) return SetLastError(rc), FALSE;
  return TRUE;
}

// Stores a new printer and returns an open handle to it, which the caller has to close. Name, port
// and driver must be given; the other strings may be null.
template <class Info2>
HANDLE AddPrinterCommon(DWORD level, const Info2* i, bool wide) {
  if (level != 2) return SetLastError(ERROR_NOT_SUPPORTED), nullptr;
  if (!i || !i->pPrinterName || !i->pPortName || !i->pDriverName) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  PrinterRecord r;
  r.name = Str(i->pPrinterName);
  // A backslash would split the registry path built from the name and make it look like a network
  // name. The comma is the separator of the level 1 description.
  if (r.name.empty() || r.name.find(L'\\') != std::wstring::npos || r.name.find(L',') != std::wstring::npos)
    return SetLastError(ERROR_INVALID_PRINTER_NAME), nullptr;
  {
    // The test for an existing printer and the write share one lock, so two programs that add the
    // same name at once cannot both succeed. The block ends before AfterPrinterAdded runs, which
    // is thus called with the lock released and the record already stored.
    StoreLock lock;
    if (PrinterExists(r.name)) return SetLastError(ERROR_PRINTER_ALREADY_EXISTS), nullptr;
    TakePrinterInfo2(i, &r, wide);
    if (!DriverExists(r.driver)) return SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER), nullptr;
    // The defaults are set after the caller's record is taken over, so they fill in for null and
    // for empty strings alike.
    if (r.printProcessor.empty()) r.printProcessor = L"WinPrint";
    if (r.datatype.empty()) r.datatype = L"RAW";
    LONG rc = WritePrinterRecord(r);
    if (rc != ERROR_SUCCESS) return SetLastError(rc), nullptr;
  }
  AfterPrinterAdded(r.name, !r.devMode.empty());
  HANDLE h = nullptr;
  OpenPrinterCommon(r.name, true, &h);
  return h;
}

template <class Ch, class Info1, class Info2, class Info4, class Info5>
BOOL EnumPrintersCommon(DWORD flags, DWORD level, BYTE* buf, DWORD size, DWORD* needed, DWORD* returned) {
  if (!needed || !returned) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *returned = 0;
  // Level 6 holds nothing but a status and could not tell the printers apart, so it is served by
  // GetPrinter and refused here.
  if (!PrinterLevelServed(level) || level == 6) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  // Only local printers exist: remote and network enumerations list none.
  // PRINTER_ENUM_SHARED keeps the shared ones only.
  std::vector<PrinterRecord> records;
  // Flags that name none of these kinds leave the list empty, and the call then succeeds with zero
  // printers.
  if (flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NAME | PRINTER_ENUM_DEFAULT |
               PRINTER_ENUM_SHARED)) {
    StoreLock lock;  // not in the middle of another process's AddPrinter or DeletePrinter
    for (const auto& name : PrinterNames()) {
      PrinterRecord r;
      // A printer whose record cannot be read is left out and does not fail the whole list.
      if (!ReadPrinter(name, &r)) continue;
      if ((flags & PRINTER_ENUM_SHARED) && !(r.attributes & PRINTER_ATTRIBUTE_SHARED)) continue;
      records.push_back(std::move(r));
    }
  }
  // Fixed records only advance from the front, so records stay contiguous
  // while each one's strings go to the back.
  BOOL ok = PackInto(buf, size, needed, sizeof(Ch) == 2, [&](Packer& p) {
    for (const auto& r : records)
      FillPrinter<Ch, Info1, Info2, Info4, Info5>(p, level, r, static_cast<DWORD>(JobIds(r.name).size()));
  });
  // The count is given only when the records were really packed; after a buffer that was too small
  // it stays 0 and needed tells the size.
  if (ok) *returned = static_cast<DWORD>(records.size());
  return ok;
}

// ---- printer data ----

DWORD GetPrinterDataCommon(HANDLE h, const std::wstring& value, DWORD* type, BYTE* data, DWORD size, DWORD* needed,
                           bool wide) {
  // Server handles are let through here so that they can be told apart: they get
  // ERROR_NOT_SUPPORTED, and an unknown handle gets ERROR_INVALID_HANDLE. The result is an error
  // code and not a BOOL with a last error.
  auto* ph = FromHandle(h, false);
  if (!ph) return ERROR_INVALID_HANDLE;
  if (ph->server) return ERROR_NOT_SUPPORTED;
  if (!needed) return ERROR_INVALID_PARAMETER;
  *needed = 0;
  // As the Windows spooler does, the port's language monitor (or else its
  // port monitor) is asked first; the stored value answers when it declines.
  if (HostedPort* port = PortForPrinter(ph->printer)) {
    DWORD returned = 0;
    if (PortGetPrinterData(port, value, data, size, &returned)) {
      // The monitor's answer comes without a type, so it is reported as binary.
      if (type) *type = REG_BINARY;
      *needed = returned;
      return ERROR_SUCCESS;
    }
  }
  Key key;
  // A printer that never had any data has no key; the caller sees the same error as for a missing
  // value.
  if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(ph->printer) + L"\\" + kPrinterDataKey) != ERROR_SUCCESS)
    return ERROR_FILE_NOT_FOUND;
  DWORD got = size;
  LONG rc;
  if (wide) {
    rc = RegQueryValueExW(key.get(), value.c_str(), nullptr, type, data, &got);
  } else {
    std::string nameA = Narrow(value.c_str());
    // The name is narrowed and the A function used, so that the registry itself converts string
    // values to ANSI and counts their size in ANSI bytes.
    rc = RegQueryValueExA(key.get(), nameA.c_str(), nullptr, type, data, &got);
  }
  *needed = got;
  // The registry reports success for a size query with a null buffer, while callers of
  // GetPrinterData expect ERROR_MORE_DATA. For a 10-byte value the answer is that error with
  // needed set to 10; an empty value still gives success.
  if (rc == ERROR_SUCCESS && (!data && got > 0)) return ERROR_MORE_DATA;
  return rc;
}

// Writes to the store and does not ask the monitor. GetPrinterDataCommon asks the monitor first,
// so a value that the monitor answers itself hides the one stored here. The key is made on the
// first write, and null data is accepted with size 0.
DWORD SetPrinterDataCommon(HANDLE h, const std::wstring& value, DWORD type, const BYTE* data, DWORD size, bool wide) {
  auto* ph = FromHandle(h, false);
  if (!ph) return ERROR_INVALID_HANDLE;
  if (ph->server) return ERROR_NOT_SUPPORTED;
  if (!data && size) return ERROR_INVALID_PARAMETER;
  Key key;
  LONG rc = key.Create(HKEY_LOCAL_MACHINE, PrinterKeyPath(ph->printer) + L"\\" + kPrinterDataKey);
  if (rc != ERROR_SUCCESS) return rc;
  if (wide) return RegSetValueExW(key.get(), value.c_str(), 0, type, data, size);
  std::string nameA = Narrow(value.c_str());
  return RegSetValueExA(key.get(), nameA.c_str(), 0, type, data, size);
}

// ---- documents and jobs ----

DWORD StartDocCommon(HANDLE h, DWORD level, const std::wstring& document, const std::wstring& outputFile,
                     const std::wstring& datatype, DWORD mode, DWORD givenJobId = 0) {
  // Starts a document and returns its job id, or 0 with the last error set. For a direct document
  // the job record is created first, then the port is started, and the handle is marked busy last,
  // so that a failure at either step leaves the handle free for another try.
  auto* ph = FromHandle(h);
  if (!ph) return 0;
  if (level != 1 && level != 2) return SetLastError(ERROR_INVALID_LEVEL), 0;
  // A handle carries one document at a time; a second start would lose the first one's job id and
  // port.
  if (ph->jobId || IsSpoolHandle(h)) return SetLastError(ERROR_INVALID_PRINTER_STATE), 0;
  // Printers with a print processor spool; reading and channel handles of
  // the processor (spool_jobs.cpp).
  if (DWORD spooled; SpoolStartDoc(h, ph->printer, document, outputFile, datatype, mode, givenJobId, &spooled))
    return spooled;
  HostedPort* port = PortForPrinter(ph->printer);
  if (!port) return 0;
  JobRecord job;
  job.printer = ph->printer;
  job.document = document;
  // The job records the effective datatype, and the same value goes to the port, so an empty one
  // reaches the monitor as RAW.
  job.datatype = datatype.empty() ? L"RAW" : datatype;
  job.outputFile = outputFile;
  job.status = JOB_STATUS_PRINTING;
  // Marks a document still being sent. SetJob then does not remove the job but flags it, because
  // WritePrinter and EndDocPrinter still need the record.
  job.active = 1;
  wchar_t user[256] = L"";
  DWORD userLen = 256;
  GetUserNameW(user, &userLen);
  job.user = user;
  wchar_t machine[MAX_COMPUTERNAME_LENGTH + 1] = L"";
  DWORD machineLen = MAX_COMPUTERNAME_LENGTH + 1;
  GetComputerNameW(machine, &machineLen);
  // The machine name is stored with two leading backslashes, for example "\\PC1".
  job.machine = std::wstring(L"\\\\") + machine;
  GetLocalTime(&job.submitted);
  // The job has to exist before the port starts, since the monitor is given the job id and may ask
  // about the job at once.
  DWORD id = NewJob(&job);
  if (!id) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), 0;
  if (!PortStartDoc(port, ph->printer, id, level, document, outputFile, job.datatype, mode)) {
    // The error is saved before the job is removed, because the registry work may change it. A
    // monitor that failed without setting one is reported as a cancelled print, so the caller
    // never gets 0 with no error.
    DWORD error = GetLastError();
    DeleteJob(ph->printer, id);
    SetLastError(error ? error : ERROR_PRINT_CANCELLED);
    return 0;
  }
  ph->jobId = id;
  ph->port = port;
  return id;
}

// A job whose record is gone counts as cancelled too, so a writer stops when the job was deleted
// behind its back.
bool JobCancelled(const PrinterHandle* ph) {
  JobRecord job;
  return !ReadJob(ph->printer, ph->jobId, &job) || (job.status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) != 0;
}

// Applies one change to the handle's job under the store lock, so that a status set by another
// process at the same time is not lost. The change is a plain function pointer: a lambda passed
// here cannot capture, and a value it needs goes through arg. If the job is gone nothing is
// written, which keeps a deleted job from coming back.
void UpdateJob(const PrinterHandle* ph, void (*change)(JobRecord*, DWORD), DWORD arg) {
  StoreLock lock;
  JobRecord job;
  if (ReadJob(ph->printer, ph->jobId, &job)) {
    change(&job, arg);
    WriteJob(job);
  }
}

// Packs one job, in the same manner as FillPrinter. Anything other than level 1 is packed as level
// 2, so the callers check the level first.
template <class Ch, class Info1, class Info2>
void FillJob(Packer& p, DWORD level, const JobRecord& j, DWORD position, const PrinterRecord& printer) {
  if (level == 1) {
    auto* i = reinterpret_cast<Info1*>(p.Fixed(sizeof(Info1)));
    Info1 v{};
    v.JobId = j.id;
    v.pPrinterName = S<Ch>(p, j.printer);
    v.pMachineName = S<Ch>(p, j.machine);
    v.pUserName = S<Ch>(p, j.user);
    v.pDocument = S<Ch>(p, j.document);
    v.pDatatype = S<Ch>(p, j.datatype);
    v.pStatus = S<Ch>(p, j.statusText);
    v.Status = j.status;
    v.Priority = j.priority;
    v.Position = position;
    v.TotalPages = j.totalPages;
    v.PagesPrinted = j.pagesPrinted;
    v.Submitted = j.submitted;
    if (i) *i = v;
  } else {
    auto* i = reinterpret_cast<Info2*>(p.Fixed(sizeof(Info2)));
    Info2 v{};
    v.JobId = j.id;
    v.pPrinterName = S<Ch>(p, j.printer);
    v.pMachineName = S<Ch>(p, j.machine);
    v.pUserName = S<Ch>(p, j.user);
    v.pDocument = S<Ch>(p, j.document);
    v.pNotifyName = S<Ch>(p, j.user);
    v.pDatatype = S<Ch>(p, j.datatype);
    // The print processor, driver and device mode are read from the printer's current record, so
    // they follow later changes to the printer.
    v.pPrintProcessor = S<Ch>(p, printer.printProcessor);
    v.pDriverName = S<Ch>(p, printer.driver);
    v.pDevMode = static_cast<decltype(v.pDevMode)>(PackDevMode(p, printer.devMode));
    v.pStatus = S<Ch>(p, j.statusText);
    v.Status = j.status;
    v.Priority = j.priority;
    v.Position = position;
    v.TotalPages = j.totalPages;
    v.Size = j.size;
    v.Submitted = j.submitted;
    v.PagesPrinted = j.pagesPrinted;
    if (i) *i = v;
  }
}

// The job's place in the queue, counted from 1, or 0 when it is not listed. With the ids 7, 9 and
// 12, job 9 is at position 2.
DWORD JobPosition(const std::wstring& printer, DWORD id) {
  auto ids = JobIds(printer);
  for (size_t k = 0; k < ids.size(); ++k)
    if (ids[k] == id) return static_cast<DWORD>(k + 1);
  return 0;
}

template <class Ch, class Info1, class Info2>
BOOL GetJobCommon(HANDLE h, DWORD id, DWORD level, BYTE* buf, DWORD size, DWORD* needed) {
  auto* ph = FromHandle(h);
  if (!ph) return FALSE;
  if (!needed) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (level != 1 && level != 2) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  JobRecord job;
  PrinterRecord printer;
  // An unknown job id and a printer that has gone both end as ERROR_INVALID_PARAMETER.
  if (!ReadJob(ph->printer, id, &job) || !ReadPrinter(ph->printer, &printer))
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  DWORD position = JobPosition(ph->printer, id);
  return PackInto(buf, size, needed, sizeof(Ch) == 2,
                  [&](Packer& p) { FillJob<Ch, Info1, Info2>(p, level, job, position, printer); });
}

template <class Ch, class Info1, class Info2>
BOOL EnumJobsCommon(HANDLE h, DWORD first, DWORD count, DWORD level, BYTE* buf, DWORD size, DWORD* needed,
                    DWORD* returned) {
  auto* ph = FromHandle(h);
  if (!ph) return FALSE;
  if (!needed || !returned) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *returned = 0;
  if (level != 1 && level != 2) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  PrinterRecord printer;
  if (!ReadPrinter(ph->printer, &printer)) return SetLastError(ERROR_INVALID_PRINTER_NAME), FALSE;
  auto ids = JobIds(ph->printer);
  std::vector<std::pair<JobRecord, DWORD>> jobs;
  // first is an index from 0, while the position given out counts from 1 in the whole queue. With
  // three jobs, first 1 and count 5 list the second and third, at positions 2 and 3.
  for (DWORD k = first; k < ids.size() && jobs.size() < count; ++k) {
    JobRecord job;
    // A job can vanish between the listing and this read, as no lock is held. It is skipped and
    // does not use up any of count.
    if (ReadJob(ph->printer, ids[k], &job)) jobs.emplace_back(job, k + 1);
  }
  BOOL ok = PackInto(buf, size, needed, sizeof(Ch) == 2, [&](Packer& p) {
    for (const auto& [job, position] : jobs) FillJob<Ch, Info1, Info2>(p, level, job, position, printer);
  });
  if (ok) *returned = static_cast<DWORD>(jobs.size());
  return ok;
}

// The job status bits a caller (a monitor) may set; the rest are the spooler's.
constexpr DWORD kSettableJobStatus = JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT |
                                     JOB_STATUS_BLOCKED_DEVQ | JOB_STATUS_USER_INTERVENTION;

// Changes a job's record, runs a command on it, or does both in one call. Level 0 carries the
// command alone. The record is written once at the end, so a refused command also drops the
// changes taken from info.
template <class Info1, class Info2>
BOOL SetJobCommon(HANDLE h, DWORD id, DWORD level, BYTE* info, DWORD command) {
  auto* ph = FromHandle(h);
  if (!ph) return FALSE;
  StoreLock lock;
  JobRecord job;
  if (!ReadJob(ph->printer, id, &job)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (level == 1 || level == 2) {
    if (!info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
    // Shared by both levels, whose records have these members under the same names. A null status
    // text clears the old one, while a null document name or a zero priority leaves the stored
    // value.
    auto take = [&](auto* i) {
      job.statusText = Str(i->pStatus);
      if (i->pDocument) job.document = Str(i->pDocument);
      if (i->Priority) job.priority = i->Priority;
      // Replaces the settable bits and keeps the others. A job that is printing and offline, given
      // just the paper-out bit, ends as printing and paper out.
      job.status = (job.status & ~kSettableJobStatus) | (i->Status & kSettableJobStatus);
    };
    if (level == 1)
      take(reinterpret_cast<Info1*>(info));
    else
      take(reinterpret_cast<Info2*>(info));
  } else if (level != 0) {
    return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  }
  switch (command) {
    case 0: break;
    case JOB_CONTROL_PAUSE: job.status |= JOB_STATUS_PAUSED; break;
    case JOB_CONTROL_RESUME: job.status &= ~JOB_STATUS_PAUSED; break;
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
      // A job with no document in progress is removed at once. An active one is only flagged:
      // WritePrinter sees the flag through JobCancelled and stops, and EndDocPrinter then deletes
      // the record.
      if (!job.active) {
        DeleteJob(ph->printer, id);
        return TRUE;
      }
      job.status |= JOB_STATUS_DELETING;
      break;
    case JOB_CONTROL_SENT_TO_PRINTER:
    case JOB_CONTROL_LAST_PAGE_EJECTED:
      // A monitor reports this while or after the data is sent. If the document has already ended,
      // nothing else will remove the job, so it is deleted here.
      if (!job.active) {
        DeleteJob(ph->printer, id);
        return TRUE;
      }
      job.status |= JOB_STATUS_PRINTED;
      break;
    default: return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  }
  WriteJob(job);
  return TRUE;
}

// ---- monitors and ports ----

BOOL AddMonitorCommon(DWORD level, const std::wstring& name, const std::wstring& dll) {
  if (level != 2) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  // The monitor's name becomes a registry key name, in which a backslash would open a deeper
  // level.
  if (name.empty() || dll.empty() || name.find(L'\\') != std::wstring::npos)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  StoreLock lock;
  Key key;
  if (key.Open(HKEY_LOCAL_MACHINE, std::wstring(kMonitorsKey) + L"\\" + name) == ERROR_SUCCESS)
    return SetLastError(ERROR_PRINT_MONITOR_ALREADY_INSTALLED), FALSE;
  // Loading without resolving references maps the library but does not run its DllMain, so this
  // checks that the file can be found and loaded and starts nothing. It comes before the key is
  // created, so a wrong DLL name leaves no entry behind.
  HMODULE module = LoadLibraryExW(dll.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!module) return SetLastError(ERROR_MOD_NOT_FOUND), FALSE;
  FreeLibrary(module);
  LONG rc = key.Create(HKEY_LOCAL_MACHINE, std::wstring(kMonitorsKey) + L"\\" + name);
  if (rc == ERROR_SUCCESS) rc = key.SetString(L"Driver", dll);
  if (rc != ERROR_SUCCESS) return SetLastError(rc), FALSE;
  return TRUE;
}

template <class Ch, class Info1, class Info2>
BOOL EnumPortsCommon(const std::wstring& server, DWORD level, BYTE* buf, DWORD size, DWORD* needed, DWORD* returned) {
  if (!needed || !returned) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *returned = 0;
  if (!server.empty()) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  if (level != 1 && level != 2) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  // The ports are collected once, before packing, so the records and the returned count come from
  // the same list.
  auto ports = AllPorts();
  BOOL ok = PackInto(buf, size, needed, sizeof(Ch) == 2, [&](Packer& p) {
    for (const auto& d : ports) {
      if (level == 1) {
        auto* i = reinterpret_cast<Info1*>(p.Fixed(sizeof(Info1)));
        auto name = S<Ch>(p, d.port);
        if (i) i->pName = name;
      } else {
        auto* i = reinterpret_cast<Info2*>(p.Fixed(sizeof(Info2)));
        auto name = S<Ch>(p, d.port), monitor = S<Ch>(p, d.monitor), desc = S<Ch>(p, d.description);
        if (i) *i = {name, monitor, desc, d.type, 0};
      }
    }
  });
  if (ok) *returned = static_cast<DWORD>(ports.size());
  return ok;
}

// The local driver folder of an environment: the system folder's
// spool\drivers\w32x86 (NT) or win40 (Windows 9x), made when missing (the
// root moves with K940_PRINTER_DRIVER_DIR, driver_records.h).
BOOL DriverDirectoryCommon(const std::wstring& server, const std::wstring& environment, DWORD level, BYTE* buf,
                           DWORD size, DWORD* needed, bool wide) {
  if (!needed) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!server.empty()) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  if (level != 1) return SetLastError(ERROR_INVALID_LEVEL), FALSE;
  const wchar_t* leaf;
  // Without an environment the running system decides: the top bit of GetVersion is set on Windows
  // 9x and clear on NT.
  if (environment.empty())
    leaf = (GetVersion() & 0x80000000u) ? L"win40" : L"w32x86";
  else if (SameText(environment, L"Windows NT x86"))
    leaf = L"w32x86";
  else if (SameText(environment, L"Windows 4.0"))
    leaf = L"win40";
  else
    return SetLastError(ERROR_INVALID_ENVIRONMENT), FALSE;
  std::wstring folder = DriverFolder(leaf);
  std::string narrow = Narrow(folder.c_str());
  // The size is in bytes and includes the terminator. A folder of 30 plain ASCII characters needs
  // 62 bytes wide and 31 in ANSI. needed is set on success as well as on failure.
  DWORD bytes = wide ? static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)) : static_cast<DWORD>(narrow.size() + 1);
  *needed = bytes;
  if (!buf || size < bytes) return SetLastError(ERROR_INSUFFICIENT_BUFFER), FALSE;
  memcpy(buf, wide ? static_cast<const void*>(folder.c_str()) : narrow.c_str(), bytes);
  return TRUE;
}

}  // namespace

// ======================= exports =======================

extern "C" {

// The printer defaults, such as a datatype or the access wanted, are not looked at.
BOOL WINAPI OpenPrinterW(LPWSTR name, LPHANDLE out, LPPRINTER_DEFAULTSW) {
  return OpenPrinterCommon(Str(name), name != nullptr, out);
}
BOOL WINAPI OpenPrinterA(LPSTR name, LPHANDLE out, LPPRINTER_DEFAULTSA) {
  return OpenPrinterCommon(Str(name), name != nullptr, out);
}

// Ends a document still open on the handle, then frees it. EndDocPrinter looks the handle up
// itself, so it has to run while the handle is still in the set and before the lock is taken. Its
// result is not passed on: the handle is closed even if the port failed.
BOOL WINAPI ClosePrinter(HANDLE h) {
  auto* ph = FromHandle(h, false);
  if (!ph) return FALSE;
  if (ph->jobId || IsSpoolHandle(h)) EndDocPrinter(h);
  {
    std::lock_guard lock(g_handlesLock);
    // Taken out of the set before the object is freed, so that from here on FromHandle refuses the
    // value.
    g_handles.erase(ph);
  }
  delete ph;
  return TRUE;
}

BOOL WINAPI GetPrinterW(HANDLE h, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed) {
  spooler::CallTimer counted(spooler::CountedCall::GetPrinter);
  return GetPrinterCommon(h, level, buf, size, needed, true);
}
BOOL WINAPI GetPrinterA(HANDLE h, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed) {
  spooler::CallTimer counted(spooler::CountedCall::GetPrinter);
  return GetPrinterCommon(h, level, buf, size, needed, false);
}
BOOL WINAPI SetPrinterW(HANDLE h, DWORD level, LPBYTE info, DWORD command) {
  return SetPrinterCommon(h, level, info, command, true);
}
BOOL WINAPI SetPrinterA(HANDLE h, DWORD level, LPBYTE info, DWORD command) {
  return SetPrinterCommon(h, level, info, command, false);
}

HANDLE WINAPI AddPrinterW(LPWSTR server, DWORD level, LPBYTE info) {
  if (server && *server) return SetLastError(ERROR_NOT_SUPPORTED), nullptr;
  return AddPrinterCommon(level, reinterpret_cast<PRINTER_INFO_2W*>(info), true);
}
HANDLE WINAPI AddPrinterA(LPSTR server, DWORD level, LPBYTE info) {
  if (server && *server) return SetLastError(ERROR_NOT_SUPPORTED), nullptr;
  return AddPrinterCommon(level, reinterpret_cast<PRINTER_INFO_2A*>(info), false);
}

// Removes the printer's record, not the handle: the caller still has to close it, and GetPrinter
// and SetPrinter's record levels fail on it afterwards. BeforePrinterDeleted runs while the record
// can still be read, and what it returns is handed to AfterPrinterDeleted once the key is gone.
BOOL WINAPI DeletePrinter(HANDLE h) {
  auto* ph = FromHandle(h);
  if (!ph) return FALSE;
  PrinterRecord r;
  if (!ReadPrinter(ph->printer, &r)) return SetLastError(ERROR_INVALID_PRINTER_NAME), FALSE;
  bool broadcast = BeforePrinterDeleted(r.name);
  bool portShared = false;
  for (const auto& name : PrinterNames()) {
    PrinterRecord other;
    // The printer itself is still listed at this point and has to be passed over, or its port
    // would always look shared.
    if (!SameText(name, r.name) && ReadPrinter(name, &other) && SameText(other.port, r.port)) portShared = true;
  }
  // A port used by another printer stays open, so deleting one of two printers on it does not cut
  // off the other.
  if (!portShared) ClosePortIfOpen(r.port);
  LONG rc;
  {
    StoreLock lock;
    rc = DeleteKeyTree(HKEY_LOCAL_MACHINE, PrinterKeyPath(r.name));
  }
  if (rc != ERROR_SUCCESS) return SetLastError(rc), FALSE;
  AfterPrinterDeleted(broadcast);
  return TRUE;
}

// The name argument is ignored, so an enumeration by name lists the same local printers as
// PRINTER_ENUM_LOCAL.
BOOL WINAPI EnumPrintersW(DWORD flags, LPWSTR, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed, LPDWORD returned) {
  return EnumPrintersCommon<wchar_t, PRINTER_INFO_1W, PRINTER_INFO_2W, PRINTER_INFO_4W, PRINTER_INFO_5W>(
      flags, level, buf, size, needed, returned);
}
BOOL WINAPI EnumPrintersA(DWORD flags, LPSTR, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed, LPDWORD returned) {
  return EnumPrintersCommon<char, PRINTER_INFO_1A, PRINTER_INFO_2A, PRINTER_INFO_4A, PRINTER_INFO_5A>(
      flags, level, buf, size, needed, returned);
}

DWORD WINAPI GetPrinterDataW(HANDLE h, LPWSTR value, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  return GetPrinterDataCommon(h, Str(value), type, data, size, needed, true);
}
DWORD WINAPI GetPrinterDataA(HANDLE h, LPSTR value, LPDWORD type, LPBYTE data, DWORD size, LPDWORD needed) {
  return GetPrinterDataCommon(h, Str(value), type, data, size, needed, false);
}
DWORD WINAPI SetPrinterDataW(HANDLE h, LPWSTR value, DWORD type, LPBYTE data, DWORD size) {
  return SetPrinterDataCommon(h, Str(value), type, data, size, true);
}
DWORD WINAPI SetPrinterDataA(HANDLE h, LPSTR value, DWORD type, LPBYTE data, DWORD size) {
  return SetPrinterDataCommon(h, Str(value), type, data, size, false);
}

DWORD WINAPI StartDocPrinterW(HANDLE h, DWORD level, LPBYTE info) {
  if (!info) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  auto* d = reinterpret_cast<DOC_INFO_2W*>(info);
  // DOC_INFO_1 and DOC_INFO_2 begin with the same three strings, so one cast serves both. dwMode
  // and JobId lie past the end of a level 1 record and are read at level 2 only.
  return StartDocCommon(h, level, Str(d->pDocName), Str(d->pOutputFile), Str(d->pDatatype), level == 2 ? d->dwMode : 0,
                        level == 2 ? d->JobId : 0);
}
DWORD WINAPI StartDocPrinterA(HANDLE h, DWORD level, LPBYTE info) {
  if (!info) return SetLastError(ERROR_INVALID_PARAMETER), 0;
  auto* d = reinterpret_cast<DOC_INFO_2A*>(info);
  return StartDocCommon(h, level, Str(d->pDocName), Str(d->pOutputFile), Str(d->pDatatype), level == 2 ? d->dwMode : 0,
                        level == 2 ? d->JobId : 0);
}

BOOL WINAPI StartPagePrinter(HANDLE h) {
  auto* ph = FromHandle(h);
  if (!ph) return FALSE;
  if (IsSpoolHandle(h)) return SpoolPage(h, false);
  if (!ph->jobId) return SetLastError(ERROR_SPL_NO_STARTDOC), FALSE;
  // Pages are just counted for a direct document and the port is not told: a started page raises
  // the total, and an ended page raises the printed count.
  UpdateJob(ph, [](JobRecord* j, DWORD) { ++j->totalPages; }, 0);
  return TRUE;
}

BOOL WINAPI EndPagePrinter(HANDLE h) {
  auto* ph = FromHandle(h);
  if (!ph) return FALSE;
  if (IsSpoolHandle(h)) return SpoolPage(h, true);
  if (!ph->jobId) return SetLastError(ERROR_SPL_NO_STARTDOC), FALSE;
  UpdateJob(ph, [](JobRecord* j, DWORD) { ++j->pagesPrinted; }, 0);
  return TRUE;
}

// Hands the data to the port until all of it is taken. It may block for as long as the monitor
// takes nothing, and ends early when the port fails or the job is cancelled. A size of 0 succeeds
// without calling the port.
BOOL WINAPI WritePrinter(HANDLE h, LPVOID data, DWORD size, LPDWORD written) {
  spooler::CallTimer counted(spooler::CountedCall::WritePrinter);
  auto* ph = FromHandle(h);
  if (!ph) return FALSE;
  if (IsSpoolHandle(h)) return SpoolWrite(h, data, size, written);
  if (!written) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *written = 0;
  if (!ph->jobId) return SetLastError(ERROR_SPL_NO_STARTDOC), FALSE;
  const BYTE* p = static_cast<const BYTE*>(data);
  DWORD done = 0;
  while (done < size) {
    // Looked up before each offer, because the cancel may come from another thread or process and
    // is visible only in the stored job.
    if (JobCancelled(ph)) return SetLastError(ERROR_PRINT_CANCELLED), FALSE;
    DWORD n = 0;
    if (!PortWrite(ph->port, p + done, size - done, &n)) {
      *written = done;
      return FALSE;
    }
    // A monitor may take part of the data: of 1000 bytes it takes 400, and the next offer starts
    // at byte 400 with 600 left.
    done += n;
    // A monitor that took nothing wants the data offered again later (the
    // device waits for the user); the spooler keeps offering until the job
    // is cancelled.
    if (n == 0) ClockSleep(100);
  }
  *written = done;
  UpdateJob(ph, [](JobRecord* j, DWORD n) { j->size += n; }, done);
  return TRUE;
}

// Closes the document on the port, then settles the job. The handle is freed for a new document
// even when the port reports a failure, so ClosePrinter does not end the same document twice.
BOOL WINAPI EndDocPrinter(HANDLE h) {
  auto* ph = FromHandle(h);
  if (!ph) return FALSE;
  if (IsSpoolHandle(h)) return SpoolEndDoc(h);
  if (!ph->jobId) return SetLastError(ERROR_SPL_NO_STARTDOC), FALSE;
  BOOL ok = PortEndDoc(ph->port);
  // Saved at once, since the registry work below may overwrite the port's error before it is
  // passed on.
  DWORD error = GetLastError();
  PrinterRecord printer;
  {
    StoreLock lock;
    JobRecord job;
    bool keep = ReadPrinter(ph->printer, &printer) && (printer.attributes & PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS);
    if (ReadJob(ph->printer, ph->jobId, &job)) {
      // With the keep-printed-jobs attribute the record stays, now inactive and marked printed, so
      // that a later delete through SetJob removes it at once. A job flagged for deletion while it
      // was printing is removed here despite the attribute.
      if (keep && !(job.status & JOB_STATUS_DELETING)) {
        job.active = 0;
        job.status = (job.status & ~JOB_STATUS_PRINTING) | JOB_STATUS_PRINTED;
        WriteJob(job);
      } else {
        DeleteJob(ph->printer, ph->jobId);
      }
    }
  }
  ph->jobId = 0;
  ph->port = nullptr;
  if (!ok) SetLastError(error);
  return ok;
}

BOOL WINAPI GetJobW(HANDLE h, DWORD id, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed) {
  return GetJobCommon<wchar_t, JOB_INFO_1W, JOB_INFO_2W>(h, id, level, buf, size, needed);
}
BOOL WINAPI GetJobA(HANDLE h, DWORD id, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed) {
  return GetJobCommon<char, JOB_INFO_1A, JOB_INFO_2A>(h, id, level, buf, size, needed);
}
BOOL WINAPI SetJobW(HANDLE h, DWORD id, DWORD level, LPBYTE info, DWORD command) {
  return SetJobCommon<JOB_INFO_1W, JOB_INFO_2W>(h, id, level, info, command);
}
BOOL WINAPI SetJobA(HANDLE h, DWORD id, DWORD level, LPBYTE info, DWORD command) {
  return SetJobCommon<JOB_INFO_1A, JOB_INFO_2A>(h, id, level, info, command);
}
BOOL WINAPI EnumJobsW(HANDLE h, DWORD first, DWORD count, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed,
                      LPDWORD returned) {
  return EnumJobsCommon<wchar_t, JOB_INFO_1W, JOB_INFO_2W>(h, first, count, level, buf, size, needed, returned);
}
BOOL WINAPI EnumJobsA(HANDLE h, DWORD first, DWORD count, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed,
                      LPDWORD returned) {
  return EnumJobsCommon<char, JOB_INFO_1A, JOB_INFO_2A>(h, first, count, level, buf, size, needed, returned);
}

// The environment member of the record is not looked at; the name and the DLL are what gets
// registered.
BOOL WINAPI AddMonitorW(LPWSTR server, DWORD level, LPBYTE info) {
  if (server && *server) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  if (!info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  auto* i = reinterpret_cast<MONITOR_INFO_2W*>(info);
  return AddMonitorCommon(level, Str(i->pName), Str(i->pDLLName));
}
BOOL WINAPI AddMonitorA(LPSTR server, DWORD level, LPBYTE info) {
  if (server && *server) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  if (!info) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  auto* i = reinterpret_cast<MONITOR_INFO_2A*>(info);
  return AddMonitorCommon(level, Str(i->pName), Str(i->pDLLName));
}

BOOL WINAPI EnumPortsW(LPWSTR server, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed, LPDWORD returned) {
  return EnumPortsCommon<wchar_t, PORT_INFO_1W, PORT_INFO_2W>(Str(server), level, buf, size, needed, returned);
}
BOOL WINAPI EnumPortsA(LPSTR server, DWORD level, LPBYTE buf, DWORD size, LPDWORD needed, LPDWORD returned) {
  return EnumPortsCommon<char, PORT_INFO_1A, PORT_INFO_2A>(Str(server), level, buf, size, needed, returned);
}

// A null environment arrives in the common function as an empty string and selects the folder of
// the running system. The folder is determined before the buffer is checked, so a size query goes
// through the same steps as the real call.
BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buf, DWORD size,
                                       LPDWORD needed) {
  return DriverDirectoryCommon(Str(server), Str(environment), level, buf, size, needed, true);
}
BOOL WINAPI GetPrinterDriverDirectoryA(LPSTR server, LPSTR environment, DWORD level, LPBYTE buf, DWORD size,
                                       LPDWORD needed) {
  return DriverDirectoryCommon(Str(server), Str(environment), level, buf, size, needed, false);
}

// Not a spooler function: lets a test end what this process hosts (ports
// closed, monitors shut down) before it checks the results.
void WINAPI SpoolerStandInShutdown() { ShutdownHosting(); }

}  // extern "C"
