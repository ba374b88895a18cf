// The ink side of a document: the start-of-document check of the printer and
// its cartridges, the ink data handed to the graphics driver after the
// document started, and the ink used reported when it ends. The ink library
// is loaded for each operation and released when it ends.
#include <windows.h>
#include <winspool.h>

#include <cstring>

#include "driverui/printer_info.h"
#include "driverui/spooler_events.h"
#include "launcher/launcher.h"

namespace driverui {

namespace {

constexpr WORD kControlPagesRequest = 3;
// Taken from the array itself, so the slot loop follows any change to the structure.
constexpr int kInkSlots = sizeof(_INKINFO::aCart) / sizeof(_INKINFO::aCart[0]);

#if defined(K940_DRIVERUI_TEST_SWITCHES)
volatile LONG g_runsAsSystemForTest = 0;
#endif

// A missing export leaves the pointer null, which is why callers test each function before using
// it.
template <typename Fn>
void Bind(HMODULE module, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The comparison ignores case, and a user name that cannot be read counts as an ordinary account.
bool CallerIsSystemAccount() {
#if defined(K940_DRIVERUI_TEST_SWITCHES)
  if (g_runsAsSystemForTest) return true;
#endif
  char user[257] = {};
  DWORD size = sizeof user;
  return GetUserNameA(user, &size) && lstrcmpiA(user, "SYSTEM") == 0;
}

// The spooler's own process checks nothing: the application's side did.
bool RunsInSpooler() {
  // One byte more than the length passed on, and zeroed, so a path that is cut off still ends in a
  // null for the search.
  char module[MAX_PATH + 1] = {};
  DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
  if (length == 0) return false;
  CharUpperBuffA(module, length);
  return std::strstr(module, "SPOOLSV.EXE") != nullptr;
}

// The count comes from the ink library and is clamped to the array: a negative count looks at no
// slot, and one above kInkSlots looks at kInkSlots.
bool AnySlotChanged(const _INKINFO& info) {
  int slots = info.nCartridges < 0 ? 0 : (info.nCartridges > kInkSlots ? kInkSlots : info.nCartridges);
  for (int i = 0; i < slots; ++i)
    if (info.aCart[i].bChanged) return true;
  return false;
}

bool ReadCached(const InkLibrary& ink, _INKINFO* info) {
  return ink.getCachedInkInfo && ink.getCachedInkInfo(info);
}

// The printer's name through GetPrinterA level 2; false when it cannot be read.
bool PrinterNameA(HANDLE printer, std::vector<BYTE>* info) {
  *info = ReadPrinterInfo2A(printer);
  return Info2A(*info) && Info2A(*info)->pPrinterName;
}

}  // namespace

#if defined(K940_DRIVERUI_TEST_SWITCHES)
extern "C" void WINAPI DriverUiRunsAsSystemForTest(BOOL asSystem) {
  InterlockedExchange(&g_runsAsSystemForTest, asSystem ? 1 : 0);
}
#endif

InkLibrary::InkLibrary() {
  module_ = LoadLibraryA("CVInkUtl.dll");
  if (!module_) return;
  // These are decorated C++ names and must match the library's exports to the letter, including
  // the encoded parameter types.
  Bind(module_, "?INKCART_GetAlignmentInfo@@YAHPAU_ALIGNINFO@@@Z", &getAlignmentInfo);
  Bind(module_, "?INKCART_GetInkInfo@@YAHPAU_INKINFO@@@Z", &getInkInfo);
  Bind(module_, "?INKCART_GetCachedInkInfo@@YAHPAU_INKINFO@@@Z", &getCachedInkInfo);
  Bind(module_, "?INKCART_IsCartConfigValidForPrinting@@YAHAAU_INKINFO@@@Z", &isCartConfigValidForPrinting);
  Bind(module_, "?INKCART_SetDefaultDevice@@YAHPBD@Z", &setDefaultDevice);
  Bind(module_, "?INKCART_UpdateInkUsage@@YAHPAU_INKDOTUSAGE@@@Z", &updateInkUsage);
}

// The bound functions are gone once the library is released, so the object must live until the
// last call through it.
InkLibrary::~InkLibrary() {
  if (module_) FreeLibrary(module_);
}

// An offline printer brings up a message but does not stop the document; only the cartridge check
// decides the answer. The info pointer points into bytes, which must stay unchanged while it is
// used.
BOOL CheckPrinterBeforeDoc(HANDLE printer) {
  std::vector<BYTE> bytes;
  if (!PrinterNameA(printer, &bytes)) return FALSE;
  const PRINTER_INFO_2A* info = Info2A(bytes);
  if ((info->Status & PRINTER_STATUS_OFFLINE) || (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE)) {
    CDPrintProcessorUI ui;
    char text[1024];
    if (ui.LoadText(kTextPrinterOffline, text, sizeof text) > 0)
      ui.MessageBoxAsUser(nullptr, text, info->pPrinterName, MB_ICONHAND);
  }
  return CheckInkCartridges(info->pPrinterName, info->Attributes);
}

// Cartridge data comes by one of two routes. A network printer, or one that opens only with
// PRINTER_ACCESS_USE, needs a live reading and fails without it. Any other printer starts from the
// cached data and may bring up the Control pages. FALSE makes DocumentEvent answer the STARTDOC
// event with a failure.
BOOL CheckInkCartridges(const char* printerName, DWORD attributes) {
  // This test comes first so that neither the system account nor the spooler process opens the
  // printer, loads the ink library or shows a window.
  if (CallerIsSystemAccount() || RunsInSpooler()) return TRUE;
  PrinterHandle printer;
  bool useOnly = false;
  if (!printer.OpenA(printerName, PRINTER_ALL_ACCESS)) {
    if (!printer.OpenA(printerName, PRINTER_ACCESS_USE)) return FALSE;
    useOnly = true;
  }
  InkLibrary ink;
  if (ink.setDefaultDevice) ink.setDefaultDevice(printerName);
  _INKINFO info;
  std::memset(&info, 0, sizeof info);
  CDPrintProcessorUI ui;
  if (useOnly || (attributes & PRINTER_ATTRIBUTE_NETWORK)) {
    if (!ink.getInkInfo || !ink.getInkInfo(&info)) return FALSE;
  } else if (!ReadCached(ink, &info)) {
    // Nothing read yet: the Control pages read the cartridges, then the
    // cached information must be there.
    ui.LaunchControlPages(printer.get(), nullptr, kControlPagesRequest, TRUE);
    // A second miss after the Control pages ends the check, since there is nothing to judge the
    // cartridges by.
    if (!ReadCached(ink, &info)) return FALSE;
  } else if (ink.getInkInfo && ink.getInkInfo(&info) && AnySlotChanged(info)) {
    // Reached when the cached data was there but the live reading, now in info, marks a slot as
    // changed. The cache is read again afterwards so that the checks below see what the Control
    // pages left.
    ui.LaunchControlPages(printer.get(), nullptr, kControlPagesRequest, TRUE);
    ReadCached(ink, &info);
  }
  // If the library lacks the validity function, the configuration is accepted.
  if (ink.isCartConfigValidForPrinting && !ink.isCartConfigValidForPrinting(info)) {
    ui.ShowCartridgeConfigError(printer.get());
    return FALSE;
  }
  // Low ink does not affect the answer.
  ui.CheckLowInk(printer.get(), &info);
  return TRUE;
}

void SendInkDataToGraphics(HANDLE printer, HDC dc) {
  DWORD answer = 0;
  // Only an answer of 1 asks for the data. A driver that does not implement the escape returns 0,
  // and then neither the printer is read nor the ink library loaded.
  if (ExtEscape(dc, ESCAPE_QUERY_INK_DATA, 0, nullptr, sizeof answer, reinterpret_cast<LPSTR>(&answer)) != 1) return;
  std::vector<BYTE> bytes;
  if (!PrinterNameA(printer, &bytes)) return;
  InkLibrary ink;
  if (ink.setDefaultDevice) ink.setDefaultDevice(Info2A(bytes)->pPrinterName);
  _ALIGNINFO alignment;
  std::memset(&alignment, 0, sizeof alignment);
  // Alignment and ink information are sent independently: failing to read one does not hold back
  // the other.
  if (ink.getAlignmentInfo && ink.getAlignmentInfo(&alignment)) {
    DWORD result = 0;
    ExtEscape(dc, ESCAPE_SET_ALIGNMENT, sizeof alignment, reinterpret_cast<LPCSTR>(&alignment), sizeof result,
              reinterpret_cast<LPSTR>(&result));
  }
  _INKINFO info;
  std::memset(&info, 0, sizeof info);
  // The cached reading is preferred, and the live one is tried only when the cache has nothing.
  if (ReadCached(ink, &info) || (ink.getInkInfo && ink.getInkInfo(&info))) {
    DWORD result = 0;
    ExtEscape(dc, ESCAPE_SET_INK_INFO, sizeof info, reinterpret_cast<LPCSTR>(&info), sizeof result,
              reinterpret_cast<LPSTR>(&result));
  }
}

// The graphics driver is asked first, so a document without usage counts never loads the ink
// library. The default device is set before the update, so that the usage goes to this printer.
void ReportInkUsage(HANDLE printer, HDC dc) {
  _INKDOTUSAGE usage;
  std::memset(&usage, 0, sizeof usage);
  // A negative answer is a refusal, not a count.
  if (ExtEscape(dc, ESCAPE_GET_INK_USAGE, 0, nullptr, sizeof usage, reinterpret_cast<LPSTR>(&usage)) <= 0) return;
  std::vector<BYTE> bytes;
  if (!PrinterNameA(printer, &bytes)) return;
  InkLibrary ink;
  if (ink.setDefaultDevice) ink.setDefaultDevice(Info2A(bytes)->pPrinterName);
  if (ink.updateInkUsage) ink.updateInkUsage(&usage);
}

}  // namespace driverui
