// The gdi32 calls the printer driver stand-in takes over. A call on one of
// its banding DCs is answered here; every other call goes on to gdi32.
// CreateDC on a name the spooler opens as a printer makes a banding DC.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/devmode.h"
#include "platform/driver9x/banding_dc.h"
#include "platform/driver9x/gdi_hooks.h"
#include "platform/driver9x/real_gdi.h"

namespace driver9x {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Decides for each hooked call whether the handle is a banding DC, by looking it up in the map of
// the process-wide state under its recursive lock. If it is, the BandingDc does the work and
// counters or logs are updated; if not, the call goes to gdi32 after the lock is released.
// Creation asks the spooler first and enters the new DC in the map, and deletion takes it out.
// Port jobs are held through shared pointers so that writing to them and ending them happen
// without the lock. Data is sent only between the start and the end of a document.
std::string Narrow(LPCWSTR text) {
  if (!text) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The count includes the terminating zero: "abc" gives n = 4 and a string of 3, and the second
  // call writes its zero onto the string's own terminator.
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// A DEVMODEW (with its private part) in the ANSI form.
std::vector<BYTE> DevModeWtoA(const DEVMODEW* w) {
  // An empty result stands for no device mode. The size test ensures that the fields up to the
  // form name, which are read below, are present.
  if (!w || w->dmSize < offsetof(PublicDevModeW, dmFormName)) return {};
  const auto* pub = reinterpret_cast<const PublicDevModeW*>(w);
  // A public part longer than the known structure is cut to it; a shorter one limits what is read
  // below.
  const size_t publicW = pub->dmSize < sizeof(PublicDevModeW) ? pub->dmSize : sizeof(PublicDevModeW);
  std::vector<BYTE> a(sizeof(PublicDevModeA) + pub->dmDriverExtra, 0);
  auto* out = reinterpret_cast<PublicDevModeA*>(a.data());
  WideCharToMultiByte(CP_ACP, 0, pub->dmDeviceName, 32, out->dmDeviceName, 32, nullptr, nullptr);
  // dmSpecVersion .. dmCollate
  memcpy(&out->dmSpecVersion, &pub->dmSpecVersion,
         offsetof(PublicDevModeA, dmFormName) - offsetof(PublicDevModeA, dmSpecVersion));
  // The form name is converted only if the caller's structure holds all of it; otherwise it stays
  // zero.
  if (publicW >= offsetof(PublicDevModeW, dmLogPixels)) {
    WideCharToMultiByte(CP_ACP, 0, pub->dmFormName, 32, out->dmFormName, 32, nullptr, nullptr);
    const size_t tailW = publicW - offsetof(PublicDevModeW, dmLogPixels);
    const size_t tailA = sizeof(PublicDevModeA) - offsetof(PublicDevModeA, dmLogPixels);
    memcpy(&out->dmLogPixels, &pub->dmLogPixels, tailW < tailA ? tailW : tailA);
  }
  out->dmSize = sizeof(PublicDevModeA);
  // The private part starts at the caller's own dmSize, not at the capped publicW, and lands right
  // after the ANSI public part, where the rewritten dmSize says it is.
  memcpy(a.data() + sizeof(PublicDevModeA), reinterpret_cast<const BYTE*>(w) + pub->dmSize, pub->dmDriverExtra);
  return a;
}

// The printer's stored default device mode.
std::vector<BYTE> DefaultDevMode(HANDLE printer) {
  DWORD needed = 0;
  // The call without a buffer is expected to fail and only reports the size needed.
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> info(needed);
  if (!GetPrinterA(printer, 2, info.data(), needed, &needed)) return {};
  const DEVMODEA* dm = reinterpret_cast<PRINTER_INFO_2A*>(info.data())->pDevMode;
  if (!dm) return {};
  const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
  // pDevMode points into the info buffer, so the public and private bytes are copied before that
  // buffer goes away.
  return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
}

// The printer name when the spooler opens this name as a printer.
bool IsPrinter(const char* name, std::vector<BYTE>* defaultDevMode) {
  // OpenPrinter takes a null name to mean the local print server, which must not pass for a
  // printer.
  if (!name || !*name) return false;
  HANDLE printer = nullptr;
  if (!OpenPrinterA(const_cast<LPSTR>(name), &printer, nullptr) || !printer) return false;
  if (defaultDevMode) *defaultDevMode = DefaultDevMode(printer);
  ClosePrinter(printer);
  return true;
}

// Tries the device name, then the driver name. *isPrinter separates a name that is no printer,
// which gdi32 should handle, from a printer whose DC could not be made, where null is the final
// answer.
HDC CreateBanding(const char* driver, const char* device, const DEVMODEA* devMode, bool* isPrinter) {
  std::vector<BYTE> fallback;
  const char* printer = nullptr;
  if (IsPrinter(device, &fallback)) printer = device;
  else if (IsPrinter(driver, &fallback)) printer = driver;
  *isPrinter = printer != nullptr;
  if (!printer) return nullptr;
  // The pointer refers into fallback, which lives until this function returns and so covers
  // Create.
  if (!devMode && !fallback.empty()) devMode = reinterpret_cast<const DEVMODEA*>(fallback.data());
  DriverState& s = State();
  // The spooler was asked before this point, so a slow answer does not hold up other threads' GDI
  // calls.
  Lock lock(s.lock);
  auto band = BandingDc::Create(printer, devMode, s.settings);
  if (!band) return nullptr;
  HDC dc = band->dc();
  // Windows can hand out a deleted DC's handle value again; the earlier DC's log must not be taken
  // for this one's.
  s.outputLogs.erase(dc);
  s.dcs[dc] = std::move(band);
  ++s.counters.dcsCreated;
  return dc;
}

}  // namespace

DriverState& State() {
  static DriverState* state = new DriverState;  // lives as long as the process
  return *state;
}

// The map owns the object. Once the lock is released, HookDeleteDC on another thread may destroy
// it, so the pointer must not be kept.
BandingDc* FindDc(HDC dc) {
  auto it = State().dcs.find(dc);
  return it == State().dcs.end() ? nullptr : it->second.get();
}

HDC WINAPI HookCreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* devMode) {
  bool isPrinter = false;
  HDC dc = CreateBanding(driver, device, devMode, &isPrinter);
  if (isPrinter) return dc;
  return Gdi().CreateDCA(driver, device, output, devMode);
}

HDC WINAPI HookCreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* devMode) {
  const std::string a = Narrow(driver), b = Narrow(device);
  const std::vector<BYTE> dm = DevModeWtoA(devMode);
  bool isPrinter = false;
  // Narrow turns null into an empty string, so null names are passed on as null explicitly.
  HDC dc = CreateBanding(driver ? a.c_str() : nullptr, device ? b.c_str() : nullptr,
                         dm.empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(dm.data()), &isPrinter);
  if (isPrinter) return dc;
  // gdi32 gets the caller's own wide arguments, not the converted ones.
  return Gdi().CreateDCW(driver, device, output, devMode);
}

HDC WINAPI HookResetDCA(HDC dc, const DEVMODEA* devMode) {
  {
    DriverState& s = State();
    Lock lock(s.lock);
    if (BandingDc* band = FindDc(dc)) {
      ++s.counters.resets;
      // Success returns the same handle, so the map entry needs no change.
      return band->Reset(devMode, s.settings) ? dc : nullptr;
    }
  }
  return Gdi().ResetDCA(dc, devMode);
}

HDC WINAPI HookResetDCW(HDC dc, const DEVMODEW* devMode) {
  {
    Lock lock(State().lock);
    if (FindDc(dc)) {
      const std::vector<BYTE> dm = DevModeWtoA(devMode);
      // The lock is recursive, so HookResetDCA can take it again; holding it here keeps the DC
      // from being deleted between the check and the reset.
      return HookResetDCA(dc, dm.empty() ? nullptr : reinterpret_cast<const DEVMODEA*>(dm.data()));
    }
  }
  return Gdi().ResetDCW(dc, devMode);
}

BOOL WINAPI HookDeleteDC(HDC dc) {
  std::shared_ptr<PortJob> job;  // a document left open ends once the driver's lock is let go
  {
    DriverState& s = State();
    Lock lock(s.lock);
    auto it = s.dcs.find(dc);
    if (it != s.dcs.end()) {
      // This reference keeps the erase below from destroying the job while the lock is held.
      job = it->second->portJob();
      // The output is moved to the log before the erase destroys the object that holds it.
      s.outputLogs[dc] = std::move(it->second->output());
      s.dcs.erase(it);
      return TRUE;
    }
  }
  return Gdi().DeleteDC(dc);
}

int WINAPI HookGetDeviceCaps(HDC dc, int index) {
  {
    Lock lock(State().lock);
    int value;
    // Indexes that Caps does not answer fall through to gdi32 with the same handle, which is a
    // real memory DC.
    if (BandingDc* band = FindDc(dc); band && band->Caps(index, &value)) return value;
  }
  return Gdi().GetDeviceCaps(dc, index);
}

namespace {

// Printer data (escape 15002): at most 65,520 bytes a call go to the port
// through the document's job, outside the driver's lock (a paused printer
// holds the write); the answer and the output word are the bytes taken.
bool WriteData(HDC dc, int inSize, const void* in, int outSize, void* out, int* result) {
  DriverState& s = State();
  std::shared_ptr<PortJob> job;
  {
    Lock lock(s.lock);
    BandingDc* band = FindDc(dc);
    if (!band) return false;
    // The copy keeps the job alive during the write even if another thread ends the document
    // meanwhile.
    job = band->portJob();
  }
  *result = 0;
  if (!job || !in || inSize <= 0) return true;  // outside a document there is nowhere to send it
  // A longer request is cut, not refused: of 100,000 bytes at most 65,520 are taken, and the
  // caller continues from the returned count.
  const DWORD piece = std::min<DWORD>(static_cast<DWORD>(inSize), print9x::kWriteDataPiece);
  DWORD written = 0;
  if (!job->Write(in, piece, &written) || written == 0) return true;
  {
    Lock lock(s.lock);
    // The DC is looked up again because it may have been deleted while the lock was open; then
    // only the log entry is lost.
    if (BandingDc* band = FindDc(dc)) {
      const BYTE* data = static_cast<const BYTE*>(in);
      band->output().insert(band->output().end(), data, data + written);
    }
  }
  if (out && (outSize < 0 || outSize >= 2)) {
    // The count cannot exceed the piece limit of 65,520, so it fits 16 bits.
    const WORD word = static_cast<WORD>(written);
    memcpy(out, &word, sizeof(word));
  }
  *result = static_cast<int>(written);
  return true;
}

// Both escape forms; outSize -1 when the caller gave no size.
bool DriverEscape(HDC dc, int code, int inSize, const void* in, int outSize, void* out, int* result) {
  // Branches off before the lock is taken. The lock is recursive, so a hold taken here would last
  // through the port write even after WriteData released its own.
  if (code == print9x::kEscapeWriteData) return WriteData(dc, inSize, in, outSize, out, result);
  DriverState& s = State();
  Lock lock(s.lock);
  BandingDc* band = FindDc(dc);
  if (!band) return false;
  // An unknown code on a banding DC is answered with 0 and not passed on to gdi32.
  if (!band->Escape(code, inSize, in, outSize, out, s.settings, result)) {
    *result = 0;  // the driver does not take it
    return true;
  }
  if (*result > 0) {
    if (code == print9x::kEscapeNextBand) {
      const RECT* r = static_cast<const RECT*>(out);
      // The call that ends a page also succeeds, but with an empty rectangle, and is not counted
      // as a band.
      if (r->right > r->left) ++s.counters.bandsHandedOut;
    } else if (code == print9x::kEscapeGetBandInfo) {
      ++s.counters.bandInfos;
    } else if (code == print9x::kEscapeAllocFixedBuffer) {
      ++s.counters.fixedBuffers;
    } else if (code == print9x::kEscapeFreeFixedBuffer) {
      --s.counters.fixedBuffers;
    }
  }
  return true;
}

}  // namespace

int WINAPI HookEscape(HDC dc, int code, int inSize, LPCSTR in, LPVOID out) {
  int result;
  // Plain Escape has no output size, so -1 switches off the size checks; the caller must supply a
  // large enough buffer.
  if (DriverEscape(dc, code, inSize, in, -1, out, &result)) return result;
  return Gdi().Escape(dc, code, inSize, in, out);
}

int WINAPI HookExtEscape(HDC dc, int code, int inSize, LPCSTR in, int outSize, LPSTR out) {
  int result;
  if (DriverEscape(dc, code, inSize, in, outSize, out, &result)) return result;
  return Gdi().ExtEscape(dc, code, inSize, in, outSize, out);
}

namespace {

int StartDocument(HDC dc, const std::string& name, bool* mine) {
  DriverState& s = State();
  Lock lock(s.lock);
  BandingDc* band = FindDc(dc);
  *mine = band != nullptr;
  if (!*mine) return 0;
  band->StartDocument(name);
  ++s.counters.documents;
  // Job numbers start at 1 and rise across all DCs, so the first ones cannot be confused with the
  // 0 that means failure.
  return static_cast<int>(s.nextDocument++);
}

// EndDoc and AbortDoc: the document's job ends once the driver's lock is let go.
bool EndDocument(HDC dc) {
  // Declared before the lock so that it is destroyed after it: locals go in reverse order, and the
  // last reference may end the job.
  std::shared_ptr<PortJob> job;
  Lock lock(State().lock);
  BandingDc* band = FindDc(dc);
  if (!band) return false;
  job = band->portJob();
  band->EndDocument();
  return true;
}

// Runs f on the banding DC; false when the DC is not one.
template <class F>
bool OnBanding(HDC dc, F f) {
  Lock lock(State().lock);
  BandingDc* band = FindDc(dc);
  if (!band) return false;
  // Runs with the lock held, so f may touch the shared state but should not block.
  f(*band);
  return true;
}

}  // namespace

int WINAPI HookStartDocA(HDC dc, const DOCINFOA* info) {
  bool mine;
  const int job = StartDocument(dc, info && info->lpszDocName ? info->lpszDocName : "", &mine);
  return mine ? job : Gdi().StartDocA(dc, info);
}

int WINAPI HookStartDocW(HDC dc, const DOCINFOW* info) {
  bool mine;
  const int job = StartDocument(dc, Narrow(info ? info->lpszDocName : nullptr), &mine);
  return mine ? job : Gdi().StartDocW(dc, info);
}

int WINAPI HookEndDoc(HDC dc) { return EndDocument(dc) ? 1 : Gdi().EndDoc(dc); }
// Aborting does the same as ending: data already written to the job is not taken back here.
int WINAPI HookAbortDoc(HDC dc) { return EndDocument(dc) ? 1 : Gdi().AbortDoc(dc); }

int WINAPI HookStartPage(HDC dc) {
  const bool mine = OnBanding(dc, [](BandingDc& band) {
    band.StartPage();
    ++State().counters.pages;
  });
  return mine ? 1 : Gdi().StartPage(dc);
}

// Only checks whose DC it is; the bitmap and the band position are set back by the next StartPage.
int WINAPI HookEndPage(HDC dc) { return OnBanding(dc, [](BandingDc&) {}) ? 1 : Gdi().EndPage(dc); }

HDC WINAPI HookPlaySpoolStream(LPSTR printer, LPSTR output, LPSTR data, DWORD jobId, LPDWORD count, HDC dc) {
  DriverState& s = State();
  if (!printer) {  // the end of the playback
    HookDeleteDC(dc);
    return nullptr;
  }
  DWORD fault;
  {
    Lock lock(s.lock);
    ++s.counters.spoolStreamCalls;
    // Read once under the lock, so one call acts on one fault setting throughout.
    fault = s.settings.fault;
  }
  if (fault == kDriver9xPlayNullDc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!dc) {
    // The first call of a playback may come without a DC; the one made here uses the printer's
    // default device mode and is returned for the calls that follow.
    dc = HookCreateDCA(nullptr, printer, output, nullptr);
    if (!dc) return nullptr;
  }
  if (!count || !data) return dc;

  // Whole records only: a 32-bit type, a 32-bit size of at least 8 that
  // counts the record's own header.
  const DWORD offered = *count;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(data);
  DWORD consumed = 0;
  // consumed never passes offered, so the unsigned difference cannot wrap. With 50 bytes offered
  // and records of 20 and 24, the 6 left over are too short for a header and consumed is 44.
  while (offered - consumed >= 8) {
    DWORD size;
    memcpy(&size, bytes + consumed + 4, sizeof(size));
    // A size below the header's own 8 is an error; a size of 0 would otherwise keep the loop in
    // place forever.
    if (size < 8) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    // A record that is cut off stays unconsumed, and the returned count tells the caller where to
    // resume.
    if (size > offered - consumed) break;
    consumed += size;
  }
  {
    Lock lock(s.lock);
    std::vector<BYTE>& log = s.spoolStreamLogs[jobId];
    log.insert(log.end(), bytes, bytes + consumed);
  }
  *count = fault == kDriver9xPlayOverCount ? offered + 1 : consumed;
  return dc;
}

}  // namespace driver9x
