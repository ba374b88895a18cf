/*
 * Prints single pages through the graphics driver and through the back end, each cut off from its
 * neighbours. DriverStage goes from Open through any number of pages to Close; its Capture sends
 * one page through the recording back end and notes where the bands lie and how long each is.
 * BackEndStage then replays that buffer, band by band, into the real back end. The captured bytes
 * belong to the recording library, so the DriverStage must outlive their use or the caller must
 * copy them. Failures return false, and what was opened before one is released by the destructors.
 */
#include "tools/printbench/driver_stages.h"

#include <winspool.h>

#include "graphics/tests/recording_backend.h"
#include "platform/spooler/testing/spooler_testing.h"
#include "tools/printbench/library_entry.h"
#include "tools/printdemo/print_road.h"

namespace {

// The value is a by-value parameter, so its address can be handed over as the data. The cast is
// there because the call takes a non-const name, which it does not change.
bool SetNoBackEnd(HANDLE printer, DWORD value) {
  return SetPrinterDataW(printer, const_cast<LPWSTR>(L"NoBackEnd"), REG_DWORD, reinterpret_cast<BYTE*>(&value),
                         sizeof value) == ERROR_SUCCESS;
}

// The engine's buffers for the device's GDIINFO and DEVINFO, as gdi32 gives.
constexpr ULONG kGdiInfoSize = 304, kDevInfoSize = 300;

}  // namespace

// The driver is unloaded before the recording library, which it may still be using. Freeing that
// library ends the life of the captured bands.
DriverStage::~DriverStage() {
  Close();
  if (recording_) FreeLibrary(recording_);
}

bool DriverStage::Open(const std::string& bin, std::string* error) {
  using namespace spooler_testing;
  // The recording back end is loaded first and stays: the bands it keeps
  // outlive the driver, which lets its back end go when it unloads.
  recording_ = LoadLibraryA((bin + "grxtest\\RecordingBackEnd.dll").c_str());
  // The comma makes this one statement: the message is assigned first, then false is returned. The
  // same form is used throughout the file.
  if (!recording_) return *error = "the recording back end grxtest\\RecordingBackEnd.dll does not load", false;
  TestPrinter printer;
  printer.name = UniqueName(L"Corvane K940 benchmark driver");
  printer.driver = L"Corvane K940 Print Road";
  printer.port = L"K940BENCH:";
  printer.data.push_back(PrinterValue::String(L"BandDataProcessor", L"RecordingBackEnd.dll"));
  // Pages run without a back end from the start; Capture lifts this for one document.
  printer.data.push_back(PrinterValue::Dword(L"NoBackEnd", 1));
  if (!CreatePrinter(printer)) return *error = "the spooler does not create the driver's printer", false;
  // Kept only once the printer exists, so Close never tries to delete one that was not created.
  printer_ = printer.name;
  if (!OpenPrinterW(printer_.data(), &handle_, nullptr)) return *error = "the driver's printer does not open", false;
  driver_ = HostLoadDriver((std::wstring(bin.begin(), bin.end()) + L"grxtest\\TsyGrxNT.dll").c_str(), 0x30000);
  if (!driver_) return *error = "the graphics driver does not load", false;
  return true;
}

// Runs one document from device to device. After a failed step the later ones are skipped, but the
// document is still ended, as an abort, and the device is still disabled.
bool DriverStage::Document(const EXTDEVMODEW& dm, const std::vector<HostPageItem>& items, std::string* error) {
  HostDevice* device =
      HostEnableDevice(driver_, reinterpret_cast<const DEVMODEW*>(&dm), handle_, kGdiInfoSize, kDevInfoSize);
  if (!device) return *error = "the driver refuses the device", false;
  bool ok = HostEnableSurface(device) && HostStartDoc(device, L"printbench driver", 1);
  ok = ok && HostPrintPage(device, items.data(), static_cast<ULONG>(items.size()));
  // HostEndDoc stands left of the && so that it runs even when ok is already false.
  ok = HostEndDoc(device, ok ? 0 : ED_ABORTDOC) && ok;
  HostDisableDevice(device);
  if (!ok) *error = "the driver failed the page";
  return ok;
}

bool DriverStage::SetBandSize(DWORD bytes) {
  return SetPrinterDataW(handle_, const_cast<LPWSTR>(L"BandSize"), REG_DWORD, reinterpret_cast<BYTE*>(&bytes),
                         sizeof bytes) == ERROR_SUCCESS;
}

bool DriverStage::Page(const EXTDEVMODEW& dm, const std::vector<HostPageItem>& items, std::string* error) {
  return Document(dm, items, error);
}

// Turns the back end on for one document, then rebuilds the band list from the recorder's log. The
// sizes must add up to the bytes kept, because callers walk the buffer by them.
bool DriverStage::Capture(const EXTDEVMODEW& dm, const std::vector<HostPageItem>& items, std::string* error) {
  auto reset = LibraryEntry<RecordingResetFunction>(recording_, "RecordingBackEndReset");
  auto calls = LibraryEntry<RecordedCallsFunction>(recording_, "RecordedBackEndCalls");
  auto bytes = LibraryEntry<RecordedBytesFunction>(recording_, "RecordedBackEndBytes");
  if (!reset || !calls || !bytes) return *error = "the recording back end lacks an entry", false;
  const RecordingControl keep = {-1, -1, nullptr, -1, 0, TRUE};
  reset(&keep);
  bool ok = SetNoBackEnd(handle_, 0) && Document(dm, items, error);
  // Put back whether or not the document worked, so that later calls to Page again run with no
  // back end.
  SetNoBackEnd(handle_, 1);
  if (!ok) return false;
  const RecordedCalls* log = calls();
  bandSizes_.clear();
  DWORD total = 0;
  // At most 256 log entries are read, whatever the count says. Entries with other names than
  // "band" are skipped.
  for (LONG i = 0; i < log->count && i < 256; ++i) {
    if (lstrcmpA(log->calls[i].name, "band") != 0) continue;
    bandSizes_.push_back(log->calls[i].size);
    total += log->calls[i].size;
  }
  DWORD size = 0;
  captured_ = bytes(&size);
  // Bands of 4096, 4096 and 1024 bytes need a buffer of exactly 9216. If bands were left out of
  // the list, the sum falls short and the capture is refused.
  if (bandSizes_.empty() || size != total) return *error = "the recording back end kept no bands", false;
  return true;
}

// Goes from user to used: the driver, then the printer handle, then the printer. Each member is
// cleared afterwards, so the destructor's second call does nothing. The recording library stays
// loaded for the captured bands.
void DriverStage::Close() {
  if (driver_) HostUnloadDriver(driver_);
  driver_ = nullptr;
  if (handle_) ClosePrinter(handle_);
  handle_ = nullptr;
  if (!printer_.empty()) spooler_testing::DeletePrinter(printer_);
  printer_.clear();
}

// ---------------------------------------------------------------- back end

namespace {

// The back end's context, deleted through its virtual destructor as the
// driver deletes it.
class BackEndContext {
 public:
  // The object is built inside the library, and delete reaches its destructor through the virtual
  // table. This must therefore stay the first virtual function declared here.
  virtual ~BackEndContext() = default;
};

using LoadDllProc = BOOL(WINAPI*)(HANDLE, HANDLE, HINSTANCE, const char*, void**, BackEndContext**);
using SettingsProc = BOOL(WINAPI*)(BackEndContext*, const EXTDEVMODEW*);
using StepProc = BOOL(WINAPI*)(BackEndContext*);
using BandProc = BOOL(WINAPI*)(BackEndContext*, const BYTE*, DWORD, DWORD*);

constexpr char kDriverFolderVariable[] = "K940_PRINTER_DRIVER_DIR";

}  // namespace

BackEndStage::~BackEndStage() {
  if (printer_) ClosePrinter(printer_);
  if (backEnd_) FreeLibrary(backEnd_);
  // An empty root_ means Open never got as far as making folders; without the test the paths would
  // start at the drive's root. The library is freed beforehand because Windows does not delete a
  // DLL file that is loaded. The deepest folder goes first.
  if (!root_.empty()) {
    printroad::RemoveFolder(root_ + "\\w32x86\\3");
    printroad::RemoveFolder(root_ + "\\w32x86");
    printroad::RemoveFolder(root_);
  }
}

bool BackEndStage::Open(const std::string& bin, const std::string& work, const std::string& printer,
                        std::string* error) {
  backEnd_ = LoadLibraryA((bin + "CVVJcc32.dll").c_str());
  if (!backEnd_) return *error = "the back end CVVJcc32.dll does not load", false;
  // A copy, because OpenPrinterA takes a non-const name.
  std::string name = printer;
  if (!OpenPrinterA(name.data(), &printer_, nullptr)) return *error = "the road's printer does not open", false;
  // The imaging interface loads qzvjicur.dll from the printer driver folder's
  // 3\, which the spooler stand-in puts under this variable's folder.
  root_ = work;
  const std::string folder = root_ + "\\w32x86\\3";
  // CreateDirectoryA makes one level at a time, so parents come first. The results are not
  // checked: a folder may already exist, and if one is missing the copy below fails.
  CreateDirectoryA(root_.c_str(), nullptr);
  CreateDirectoryA((root_ + "\\w32x86").c_str(), nullptr);
  CreateDirectoryA(folder.c_str(), nullptr);
  if (!CopyFileA((bin + "nullimaging\\qzvjicur.dll").c_str(), (folder + "\\qzvjicur.dll").c_str(), FALSE))
    return *error = "the null imaging library nullimaging\\qzvjicur.dll cannot be put in place", false;
  return true;
}

bool BackEndStage::Page(const EXTDEVMODEW& dm, const BYTE* bands, const std::vector<DWORD>& sizes,
                        std::string* error) {
  // The names are 32-bit stdcall exports, where the number after @ is the bytes of arguments: six
  // of 4 bytes give 24 here, four give 16 for _ProcessBand.
  auto load = LibraryEntry<LoadDllProc>(backEnd_, "_LoadDLL@24");
  auto settings = LibraryEntry<SettingsProc>(backEnd_, "_NewSettings@8");
  auto startDoc = LibraryEntry<StepProc>(backEnd_, "_StartDocument@4");
  auto beginPage = LibraryEntry<StepProc>(backEnd_, "_BeginPage@4");
  auto band = LibraryEntry<BandProc>(backEnd_, "_ProcessBand@16");
  auto finishPage = LibraryEntry<StepProc>(backEnd_, "_FinishPage@4");
  auto endDoc = LibraryEntry<StepProc>(backEnd_, "_EndDocument@4");
  if (!load || !settings || !startDoc || !beginPage || !band || !finishPage || !endDoc)
    return *error = "the back end lacks an entry", false;
  BackEndContext* context = nullptr;
  if (!load(nullptr, printer_, backEnd_, nullptr, nullptr, &context) || !context)
    return *error = "the back end refuses to load", false;
  bool ok = settings(context, &dm) != FALSE;
  if (ok) {
    // Only the job's start loads the imaging library: the variable is put
    // back at once, the rest of the process keeps the usual driver folder.
    char before[MAX_PATH];
    // Returns 0 when the variable is not set; passing nullptr below then removes it again instead
    // of leaving it empty.
    const DWORD n = GetEnvironmentVariableA(kDriverFolderVariable, before, MAX_PATH);
    SetEnvironmentVariableA(kDriverFolderVariable, root_.c_str());
    ok = startDoc(context) != FALSE;
    SetEnvironmentVariableA(kDriverFolderVariable, n > 0 && n < MAX_PATH ? before : nullptr);
  }
  ok = ok && beginPage(context);
  // The pointer moves on by sizes[i] before i is raised. With sizes 4096 and 1024, the second band
  // starts at offset 4096.
  for (size_t i = 0; ok && i < sizes.size(); bands += sizes[i], ++i) {
    DWORD consumed = 0;
    // A band taken only in part counts as a failure, since the rest is not sent again.
    ok = band(context, bands, sizes[i], &consumed) && consumed == sizes[i];
  }
  ok = ok && finishPage(context);
  // Called first in the expression so that the document is ended after a failure too; the context
  // is then deleted on both paths.
  ok = endDoc(context) && ok;
  delete context;
  if (!ok) *error = "the back end failed the captured page";
  return ok;
}
