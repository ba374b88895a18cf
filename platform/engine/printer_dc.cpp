// Printer device contexts as gdi32 makes them for a printer graphics driver:
// each step is told to the driver's user-interface library through the
// spooler's DocumentEvent, and ExtEscape on the context (this library's)
// reaches the library first and then the graphics driver.
#define GRX_ENGINE_BUILD 1
#include "platform/engine/engine_host.h"

#include <winddiui.h>
#include <winspool.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

struct PrinterDc {
  HostDriver* driver = nullptr;
  HANDLE printer = nullptr;
  HDC dc = nullptr;
  HostDevice* device = nullptr;
  std::wstring name;
  DWORD job = 0;
};

std::mutex g_lock;
std::map<HDC, PrinterDc*>& PrinterDcs() {
  static std::map<HDC, PrinterDc*> dcs;
  return dcs;
}

PrinterDc* Find(HDC dc) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto found = PrinterDcs().find(dc);
  return found == PrinterDcs().end() ? nullptr : found->second;
}

// The spooler's DocumentEvent, found by name: the system header gives the
// name to another function.
using DocumentEventFn = int(WINAPI*)(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID);

int Event(PrinterDc* p, int event, ULONG inSize, void* in, ULONG outSize = 0, void* out = nullptr) {
  static const auto documentEvent = reinterpret_cast<DocumentEventFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"winspool.drv"), "DocumentEvent")));
  return documentEvent ? documentEvent(p->printer, p->dc, event, inSize, in, outSize, out) : DOCUMENTEVENT_UNSUPPORTED;
}

using DrvEscapeFn = ULONG(APIENTRY*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);

// An escape on the context: the user-interface library first (a failure
// there fails the escape), then the graphics driver.
int CALLBACK EscapeOnPrinterDc(void* context, int escape, int inSize, const void* in, int outSize, void* out) {
  auto* p = static_cast<PrinterDc*>(context);
  DOCEVENT_ESCAPE event = {escape, inSize, const_cast<void*>(in)};
  if (Event(p, DOCUMENTEVENT_ESCAPE, sizeof event, &event, static_cast<ULONG>(outSize), out) == DOCUMENTEVENT_FAILURE)
    return -1;
  SURFOBJ* so = p->device ? HostSurface(p->device) : nullptr;
  // The host hands entries out as the generic PFN; DrvEscape gets its own type
  // back through void*, as every other entry does.
  auto drvEscape =
      reinterpret_cast<DrvEscapeFn>(reinterpret_cast<void*>(HostDriverEntry(p->driver, INDEX_DrvEscape)));
  if (!so || !drvEscape) return 0;
  return static_cast<int>(drvEscape(so, static_cast<ULONG>(escape), static_cast<ULONG>(inSize), const_cast<void*>(in),
                                    static_cast<ULONG>(outSize), out));
}

void Release(PrinterDc* p) {
  if (p->device) HostDisableDevice(p->device);
  if (p->dc) HostDeleteRecordingDC(p->dc);
  if (p->printer) ClosePrinter(p->printer);
  delete p;
}

// The device for a device mode the user-interface library prepared (a PRE
// event); the library gets its record back at the POST event whatever the
// outcome.
template <class Enable>
bool WithPreparedDevMode(PrinterDc* p, int pre, const DEVMODEW* given, Enable enable) {
  DEVMODEW* prepared = nullptr;
  int answer;
  if (pre == DOCUMENTEVENT_CREATEDCPRE) {
    DOCEVENT_CREATEDCPRE in = {nullptr, p->name.data(), const_cast<DEVMODEW*>(given), FALSE};
    answer = Event(p, pre, sizeof in, &in, sizeof prepared, &prepared);
  } else {
    DEVMODEW* in = const_cast<DEVMODEW*>(given);
    answer = Event(p, pre, sizeof in, &in, sizeof prepared, &prepared);
  }
  if (answer == DOCUMENTEVENT_FAILURE) return false;
  const DEVMODEW* use = prepared ? prepared : given;
  bool ok = use && enable(use);
  Event(p, pre + 1, sizeof prepared, &prepared);
  return ok;
}

BOOL EndDocument(PrinterDc* p, bool abort) {
  if (!p->job) return FALSE;
  Event(p, abort ? DOCUMENTEVENT_ABORTDOC : DOCUMENTEVENT_ENDDOC, 0, nullptr);
  BOOL ok = HostEndDoc(p->device, abort ? ED_ABORTDOC : 0);
  if (!EndDocPrinter(p->printer)) ok = FALSE;
  p->job = 0;
  if (!abort) Event(p, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr);
  return ok;
}

}  // namespace

HOST_API HDC HostCreatePrinterDC(HostDriver* driver, const wchar_t* printer, const DEVMODEW* devmode) {
  if (!driver || !printer) return nullptr;
  auto* p = new (std::nothrow) PrinterDc();
  if (!p) return nullptr;
  p->driver = driver;
  try {
    p->name = printer;
  } catch (...) {
    delete p;
    return nullptr;
  }
  if (!OpenPrinterW(p->name.data(), &p->printer, nullptr)) p->printer = nullptr;
  p->dc = p->printer ? HostCreateRecordingDC(EscapeOnPrinterDc, p) : nullptr;
  bool ok = p->dc && WithPreparedDevMode(p, DOCUMENTEVENT_CREATEDCPRE, devmode, [p](const DEVMODEW* dm) {
              p->device = HostEnableDevice(p->driver, dm, p->printer, sizeof(GDIINFO), sizeof(DEVINFO));
              return p->device && HostEnableSurface(p->device);
            });
  if (ok) {
    try {
      std::lock_guard<std::mutex> hold(g_lock);
      PrinterDcs()[p->dc] = p;
    } catch (...) {
      ok = false;
    }
  }
  if (!ok) {
    Release(p);
    return nullptr;
  }
  return p->dc;
}

HOST_API HostDevice* HostDCDevice(HDC dc) {
  PrinterDc* p = Find(dc);
  return p ? p->device : nullptr;
}

HOST_API HANDLE HostDCPrinter(HDC dc) {
  PrinterDc* p = Find(dc);
  return p ? p->printer : nullptr;
}

HOST_API DWORD HostDCStartDoc(HDC dc, const wchar_t* name) {
  PrinterDc* p = Find(dc);
  if (!p || p->job) return 0;
  DOCINFOW info = {sizeof info, name, nullptr, nullptr, 0};
  DOCINFOW* infoAddress = &info;
  if (Event(p, DOCUMENTEVENT_STARTDOC, sizeof infoAddress, &infoAddress) == DOCUMENTEVENT_FAILURE) return 0;
  DOC_INFO_1W doc = {const_cast<LPWSTR>(name), nullptr, const_cast<LPWSTR>(L"RAW")};
  DWORD job = StartDocPrinterW(p->printer, 1, reinterpret_cast<BYTE*>(&doc));
  if (!job) return 0;
  if (!HostStartDoc(p->device, name, job)) {
    EndDocPrinter(p->printer);
    return 0;
  }
  p->job = job;
  LONG jobId = static_cast<LONG>(job);
  Event(p, DOCUMENTEVENT_STARTDOCPOST, sizeof jobId, &jobId);
  return job;
}

HOST_API BOOL HostDCEndDoc(HDC dc, BOOL abort) {
  PrinterDc* p = Find(dc);
  return p ? EndDocument(p, abort != FALSE) : FALSE;
}

HOST_API BOOL HostDCReset(HDC dc, const DEVMODEW* devmode) {
  PrinterDc* p = Find(dc);
  if (!p || !devmode) return FALSE;
  return WithPreparedDevMode(p, DOCUMENTEVENT_RESETDCPRE, devmode, [p](const DEVMODEW* dm) {
    HostDevice* fresh = HostResetDevice(p->device, dm);
    if (fresh) p->device = fresh;
    return fresh != nullptr;
  });
}

HOST_API int HostDCEscape(HDC dc, int escape, int inSize, const void* in, int outSize, void* out) {
  PrinterDc* p = Find(dc);
  return p ? EscapeOnPrinterDc(p, escape, inSize, in, outSize, out) : -1;
}

HOST_API void HostDeleteDC(HDC dc) {
  PrinterDc* p = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto found = PrinterDcs().find(dc);
    if (found == PrinterDcs().end()) return;
    p = found->second;
    PrinterDcs().erase(found);
  }
  EndDocument(p, true);  // a document still open is aborted
  Event(p, DOCUMENTEVENT_DELETEDC, 0, nullptr);
  Release(p);
}
