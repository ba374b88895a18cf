/*
 * Keeps printers, drivers and print jobs in the registry under HKEY_LOCAL_MACHINE, and converts
 * and compares the text used with them. Key wraps one open registry handle; the record functions
 * open one and copy its values to or from a PrinterRecord or JobRecord. Jobs are subkeys of their
 * printer's key, so a job can be written only while its printer exists. ReadJob and WriteJob take
 * no lock themselves: a caller that reads, changes and writes back must hold StoreLock throughout,
 * as NewJob does for the id counter.
 */
#include "platform/spooler/store.h"

#include <algorithm>
#include <cstdio>

namespace spooler {

// With length -1 the count n includes the closing null: "abc" gives n = 4 and a string of 3, whose
// own terminator takes the fourth. Null or unconvertible text gives an empty string.
std::wstring Widen(const char* text) {
  if (!text) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(n - 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  return out;
}

// Counts like Widen. Characters the ANSI code page lacks are replaced, so converting back may give
// different text.
std::string Narrow(const wchar_t* text) {
  if (!text) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(n - 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

bool SameText(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

std::wstring Upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Closes first, so that a Key can be opened again without leaking its earlier handle.
LONG Key::Open(HKEY parent, const std::wstring& path, REGSAM access) {
  Close();
  return RegOpenKeyExW(parent, path.c_str(), 0, access, &key_);
}

LONG Key::Create(HKEY parent, const std::wstring& path) {
  Close();
  return RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
}

void Key::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

// Asks for the size in bytes first, then reads. The extra character covers values stored without a
// closing null, and the resize cuts at the first null: "RAW" takes 8 bytes, gets a buffer of 5 and
// ends with length 3. A missing value or another type gives an empty string, and REG_EXPAND_SZ is
// returned unexpanded.
std::wstring Key::String(const wchar_t* name) const {
  DWORD type = 0, size = 0;
  if (!key_ || RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
  std::wstring out(size / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(out.data()), &size) != ERROR_SUCCESS)
    return {};
  out.resize(wcsnlen(out.c_str(), out.size()));
  return out;
}

// The fallback also covers a value of another type or one larger than four bytes.
DWORD Key::Dword(const wchar_t* name, DWORD fallback) const {
  DWORD value = 0, size = sizeof value, type = 0;
  if (!key_ || RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return fallback;
  return value;
}

// The type is not checked, so callers must check the length, as ReadJob does for Submitted. The
// last resize fits the result to the bytes actually read.
std::vector<BYTE> Key::Binary(const wchar_t* name) const {
  DWORD size = 0;
  if (!key_ || RegQueryValueExW(key_, name, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return {};
  std::vector<BYTE> out(size);
  if (size && RegQueryValueExW(key_, name, nullptr, nullptr, out.data(), &size) != ERROR_SUCCESS) return {};
  out.resize(size);
  return out;
}

// The size is in bytes and includes the closing null, so "RAW" is written as 8 bytes.
LONG Key::SetString(const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

LONG Key::SetDword(const wchar_t* name, DWORD value) {
  return RegSetValueExW(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG Key::SetBinary(const wchar_t* name, const void* data, DWORD size) {
  return RegSetValueExW(key_, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
}

std::vector<std::wstring> Key::SubkeyNames() const {
  std::vector<std::wstring> names;
  if (!key_) return names;
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // The call overwrites len with the name's length, so it is reset on each turn. Key names have
    // at most 255 characters, which fits with the null.
    DWORD len = 256;
    if (RegEnumKeyExW(key_, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, len);
  }
  return names;
}

// RegDeleteKeyW refuses a key with subkeys on NT, so children go first. Their names are collected
// in full beforehand, because deleting during the enumeration would shift the indexes.
LONG DeleteKeyTree(HKEY parent, const std::wstring& path) {
  Key key;
  LONG rc = key.Open(parent, path, KEY_ALL_ACCESS);
  if (rc != ERROR_SUCCESS) return rc;
  for (const auto& child : key.SubkeyNames()) DeleteKeyTree(key.get(), child);
  key.Close();
  return RegDeleteKeyW(parent, path.c_str());
}

// The mutex is named and so shared between processes. The owning thread may take it again, so
// nested StoreLocks on one thread do not block each other.
StoreLock::StoreLock() {
  mutex_ = CreateMutexW(nullptr, FALSE, L"K940 spooler stand-in store");
  // A holder that died leaves the mutex abandoned: taking it is still safe.
  if (mutex_) WaitForSingleObject(mutex_, 10000);
}

// Only the owning thread can release a mutex, so a StoreLock must end on the thread that made it.
StoreLock::~StoreLock() {
  if (mutex_) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
}

std::wstring PrinterKeyPath(const std::wstring& printer) { return std::wstring(kPrintersKey) + L"\\" + printer; }

// A backslash would reach into subkeys, so that "X\Jobs" could pass for a printer. An empty name
// would open the key that holds all printers.
bool PrinterExists(const std::wstring& printer) {
  if (printer.empty() || printer.find(L'\\') != std::wstring::npos) return false;
  Key key;
  return key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer)) == ERROR_SUCCESS;
}

// Name gives the stored spelling, as key lookup ignores case. On false for a missing driver, some
// fields of r have already been filled.
bool ReadPrinter(const std::wstring& printer, PrinterRecord* r) {
  if (!PrinterExists(printer)) return false;
  Key key;
  key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer));
  r->name = key.String(L"Name");
  if (r->name.empty()) r->name = printer;
  r->port = key.String(L"Port");
  r->driver = key.String(L"Printer Driver");
  if (r->driver.empty()) return false;
  r->printProcessor = key.String(L"Print Processor");
  r->datatype = key.String(L"Datatype");
  r->separatorFile = key.String(L"Separator File");
  r->shareName = key.String(L"Share Name");
  r->comment = key.String(L"Description");
  r->location = key.String(L"Location");
  r->parameters = key.String(L"Parameters");
  r->attributes = key.Dword(L"Attributes");
  r->priority = key.Dword(L"Priority", 1);
  r->status = key.Dword(L"Status");
  r->devMode = key.Binary(L"Default DevMode");
  return true;
}

LONG WritePrinterRecord(const PrinterRecord& r) {
  Key key;
  LONG rc = key.Create(HKEY_LOCAL_MACHINE, PrinterKeyPath(r.name));
  if (rc != ERROR_SUCCESS) return rc;
  key.SetString(L"Name", r.name);
  key.SetString(L"Port", r.port);
  key.SetString(L"Print Processor", r.printProcessor);
  key.SetString(L"Datatype", r.datatype);
  key.SetString(L"Separator File", r.separatorFile);
  key.SetString(L"Share Name", r.shareName);
  key.SetString(L"Description", r.comment);
  key.SetString(L"Location", r.location);
  key.SetString(L"Parameters", r.parameters);
  key.SetDword(L"Attributes", r.attributes);
  key.SetDword(L"Priority", r.priority);
  key.SetDword(L"Status", r.status);
  // An empty DevMode removes the value, so an earlier one does not survive the update.
  if (r.devMode.empty())
    RegDeleteValueW(key.get(), L"Default DevMode");
  else
    key.SetBinary(L"Default DevMode", r.devMode.data(), static_cast<DWORD>(r.devMode.size()));
  Key data;
  rc = data.Create(key.get(), kPrinterDataKey);
  // Written last: a printer without its driver value is still being made
  // and is not listed.
  if (rc == ERROR_SUCCESS) rc = key.SetString(L"Printer Driver", r.driver);
  return rc;
}

// Gives key names only, including printers still being made; ReadPrinter turns those down.
std::vector<std::wstring> PrinterNames() {
  Key key;
  key.Open(HKEY_LOCAL_MACHINE, kPrintersKey);
  return key.SubkeyNames();
}

std::wstring DriverLanguageMonitor(const std::wstring& driver) {
  Key key;
  if (driver.empty() || key.Open(HKEY_LOCAL_MACHINE, std::wstring(kDriversKey) + L"\\" + driver) != ERROR_SUCCESS)
    return {};
  return key.String(L"Monitor");
}

// The test for an empty name matters: without it the path would lead to the key above the drivers.
bool DriverExists(const std::wstring& driver) {
  Key key;
  return !driver.empty() &&
         key.Open(HKEY_LOCAL_MACHINE, std::wstring(kDriversKey) + L"\\" + driver) == ERROR_SUCCESS;
}

namespace {

// Job 42 becomes Jobs\00000042. The digits are decimal, and JobIds reads them back in base 10.
std::wstring JobKeyPath(const std::wstring& printer, DWORD id) {
  wchar_t name[16];
  swprintf(name, 16, L"%08lu", static_cast<unsigned long>(id));
  return PrinterKeyPath(printer) + L"\\Jobs\\" + name;
}

}  // namespace

// The lock covers reading and raising the counter, so two processes cannot draw the same id. The
// counter is shared by all printers.
DWORD NewJob(JobRecord* job) {
  StoreLock lock;
  Key print;
  if (print.Create(HKEY_LOCAL_MACHINE, kPrintKey) != ERROR_SUCCESS) return 0;
  DWORD id = print.Dword(L"NextJobId", 1);
  // Zero means no job. After id 4294967295 the stored counter wraps to 0, and the next job gets 1.
  if (id == 0) id = 1;
  print.SetDword(L"NextJobId", id + 1);
  job->id = id;
  return WriteJob(*job) ? id : 0;
}

bool ReadJob(const std::wstring& printer, DWORD id, JobRecord* job) {
  Key key;
  if (id == 0 || key.Open(HKEY_LOCAL_MACHINE, JobKeyPath(printer, id)) != ERROR_SUCCESS) return false;
  // The status first, and it must be there: a job deleted between the open
  // and the reads would otherwise come back as a live job of status 0.
  DWORD status = 0, size = sizeof status, type = 0;
  if (RegQueryValueExW(key.get(), L"Status", nullptr, &type, reinterpret_cast<BYTE*>(&status), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD)
    return false;
  job->id = id;
  job->printer = printer;
  job->document = key.String(L"Document");
  job->datatype = key.String(L"Datatype");
  job->statusText = key.String(L"StatusText");
  job->user = key.String(L"User");
  job->machine = key.String(L"Machine");
  job->outputFile = key.String(L"OutputFile");
  job->status = status;
  job->priority = key.Dword(L"Priority", 1);
  job->totalPages = key.Dword(L"TotalPages");
  job->pagesPrinted = key.Dword(L"PagesPrinted");
  job->size = key.Dword(L"Size");
  job->active = key.Dword(L"Active");
  auto submitted = key.Binary(L"Submitted");
  // A value of another size is ignored, and the caller's submitted time stays as it was.
  if (submitted.size() == sizeof(SYSTEMTIME)) memcpy(&job->submitted, submitted.data(), sizeof(SYSTEMTIME));
  return true;
}

// The printer is checked first because creating the job key would also create missing parent keys
// and bring back a deleted printer. A deleted job is created anew in the same way, so callers that
// update one read it first under StoreLock.
bool WriteJob(const JobRecord& job) {
  if (!PrinterExists(job.printer)) return false;
  Key key;
  if (key.Create(HKEY_LOCAL_MACHINE, JobKeyPath(job.printer, job.id)) != ERROR_SUCCESS) return false;
  key.SetString(L"Document", job.document);
  key.SetString(L"Datatype", job.datatype);
  key.SetString(L"StatusText", job.statusText);
  key.SetString(L"User", job.user);
  key.SetString(L"Machine", job.machine);
  key.SetString(L"OutputFile", job.outputFile);
  key.SetDword(L"Status", job.status);
  key.SetDword(L"Priority", job.priority);
  key.SetDword(L"TotalPages", job.totalPages);
  key.SetDword(L"PagesPrinted", job.pagesPrinted);
  key.SetDword(L"Size", job.size);
  key.SetDword(L"Active", job.active);
  key.SetBinary(L"Submitted", &job.submitted, sizeof job.submitted);
  return true;
}

void DeleteJob(const std::wstring& printer, DWORD id) { DeleteKeyTree(HKEY_LOCAL_MACHINE, JobKeyPath(printer, id)); }

// Sorted by number, since the registry promises no order; lower ids are older until the counter
// wraps.
std::vector<DWORD> JobIds(const std::wstring& printer) {
  Key key;
  std::vector<DWORD> ids;
  if (key.Open(HKEY_LOCAL_MACHINE, PrinterKeyPath(printer) + L"\\Jobs") != ERROR_SUCCESS) return ids;
  for (const auto& name : key.SubkeyNames()) ids.push_back(wcstoul(name.c_str(), nullptr, 10));
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace spooler
