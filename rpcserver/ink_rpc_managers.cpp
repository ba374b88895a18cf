// The operations of the ink RPC interface as this server answers them. The
// ink library keeps one printer selection and one device link per process
// and is not safe for concurrent calls, while the RPC run time calls up to
// ten operations at once: one lock covers every call into the library and
// every change of the table of open contexts. An operation on a context
// whose printer is not the library's current selection selects it again
// first, so each client always reads its own printer.
#include "rpcserver/ink_rpc_managers.h"

#include <winspool.h>

#include <cstring>
#include <new>
#include <vector>

#include "common/ink/ink_records.h"
#include "common/rpc/InkCartRpc.h"
#include "common/trace.h"
#include "inkutil/rpc/rpc_access.h"

namespace {

constexpr char kInkLibrary[] = "CVInkUtl.dll";
constexpr size_t kInkInfoBytes = 156;
constexpr size_t kAlignInfoBytes = 10;
constexpr size_t kSettingBytes = sizeof(_SDInkCartAlignmentSetting);
constexpr size_t kSettingsBytes = kSettingBytes * kMaxAlignmentSettings;
static_assert(kSettingsBytes == 2176);

// The ink library's exports under their decorated names, in InkEntry order.
const char* const kEntryNames[kInkEntryCount] = {
    "?INKCART_SetDefaultDevice@@YAHPBD@Z",
    "?INKCART_GetInkInfo@@YAHPAU_INKINFO@@@Z",
    "?INKCART_GetCachedInkInfo@@YAHPAU_INKINFO@@@Z",
    "?INKCART_UpdateInkUsage@@YAHPAU_INKDOTUSAGE@@@Z",
    "?INKCART_ReplaceInkCartridge@@YAHHW4INKCART_TYPE@@H@Z",
    "?INKCART_GetAlignmentInfo@@YAHPAU_ALIGNINFO@@@Z",
    "?INKCART_SetAlignmentInfo@@YAHPAU_ALIGNINFO@@@Z",
    "?INKCART_SetAlignmentSettings@@YAHPAU_SDInkCartAlignmentSetting@@H@Z",
    "?INKCART_GetAlignmentSettings@@YAHPAU_SDInkCartAlignmentSetting@@H@Z",
    "?INKCART_ParkInkCartridge@@YAHXZ",
    "?INKCART_UnParkInkCartridge@@YAHXZ",
    "?INKCART_GetInkCapacity@@YAKW4INKCART_COLOR@@@Z",
    "?INKCART_GetInkRemaining@@YAKW4INKCART_COLOR@@@Z",
    "?INKCART_IsInkEmpty@@YAHW4INKCART_COLOR@@@Z",
    "?INKCART_IsInkInstalled@@YAHW4INKCART_COLOR@@@Z",
    "?INKCART_IsInkLow@@YAHW4INKCART_COLOR@@@Z",
};

using SetDefaultDeviceFn = int (*)(const char*);
using InkInfoFn = int (*)(_INKINFO*);
using UsageFn = int (*)(_INKDOTUSAGE*);
using ReplaceFn = int (*)(int, INKCART_TYPE, int);
using AlignFn = int (*)(_ALIGNINFO*);
using SettingsFn = int (*)(_SDInkCartAlignmentSetting*, int);
using PlainFn = int (*)();
using ColorFn = unsigned long (*)(INKCART_COLOR);
using ColorTestFn = int (*)(INKCART_COLOR);

InkRpcContextTable g_contexts;
// Held around every call into the ink library and every table change.
CRITICAL_SECTION g_inkLock;
// The record whose printer the ink library has selected.
const InkRpcPrinter* g_selected = nullptr;

struct LockSetup {
  LockSetup() { InitializeCriticalSection(&g_inkLock); }
} g_lockSetup;

class InkLock {
 public:
  InkLock() { EnterCriticalSection(&g_inkLock); }
  ~InkLock() { LeaveCriticalSection(&g_inkLock); }
  InkLock(const InkLock&) = delete;
  InkLock& operator=(const InkLock&) = delete;
};

// An entry point as the function type it has.
template <class Fn>
Fn As(FARPROC entry) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
}

bool IsInkLibraryName(const char* name) { return name && lstrcmpiA(name, kInkLibrary) == 0; }

// Runs call(function) for a context with its library loaded and the entry
// present, with the lock held and the record's printer selected; fallback
// for anything else. Nothing thrown leaves an operation.
template <class Fn, class Call>
long WithEntry(long context, InkEntry entry, Call call) {
  try {
    InkLock hold;
    auto* printer = static_cast<InkRpcPrinter*>(g_contexts.Find(context));
    if (!printer || !printer->library || !printer->entries[entry]) return 0;
    if (g_selected != printer) {
      auto select = As<SetDefaultDeviceFn>(printer->entries[kSetDefaultDevice]);
      if (!select(printer->printerName)) return 0;
      g_selected = printer;
    }
    return call(As<Fn>(printer->entries[entry]));
  } catch (...) {
    return 0;
  }
}

long ClampCount(long count) {
  return count < 0 ? 0 : (count > kMaxAlignmentSettings ? kMaxAlignmentSettings : count);
}

void ClearSettings(byte settings[]) {
  std::memset(settings, 0, kSettingsBytes);
  const int32_t endOfList = -1;
  for (long i = 0; i < kMaxAlignmentSettings; ++i) std::memcpy(settings + i * kSettingBytes, &endOfList, 4);
}

}  // namespace

bool FindSharedPrinter(const char* shareName, std::string* printerName) {
  if (!shareName) return false;
  const DWORD flags = PRINTER_ENUM_SHARED | PRINTER_ENUM_LOCAL;
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD needed = 0, count = 0;
    EnumPrintersA(flags, nullptr, 2, nullptr, 0, &needed, &count);
    if (needed == 0) return false;
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersA(flags, nullptr, 2, buffer.data(), needed, &needed, &count)) {
      if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) continue;  // a printer came meanwhile
      return false;
    }
    bool found = false;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (!printers[i].pShareName || !printers[i].pPrinterName) continue;
      if (lstrcmpiA(printers[i].pShareName, shareName) != 0) continue;
      *printerName = printers[i].pPrinterName;
      found = true;
    }
    return found;
  }
  return false;
}

long LoadInkCartDLL(InkRpcPrinter* printer, const char* libraryName) {
  if (!IsInkLibraryName(libraryName)) return 0;
  // A second initialisation of a context replaces its first.
  if (printer->library) {
    FreeLibrary(printer->library);
    printer->library = nullptr;
    if (g_selected == printer) g_selected = nullptr;
  }
  HMODULE library = LoadLibraryA(kInkLibrary);
  if (!library) return 0;
  bool complete = true;
  for (int i = 0; i < kInkEntryCount; ++i) {
    printer->entries[i] = GetProcAddress(library, kEntryNames[i]);
    bool optional = i == kSetAlignmentSettings || i == kGetAlignmentSettings;
    if (!printer->entries[i] && !optional) complete = false;
  }
  if (complete) {
    auto select = As<SetDefaultDeviceFn>(printer->entries[kSetDefaultDevice]);
    if (select(printer->printerName)) {
      printer->library = library;
      g_selected = printer;
      return 1;
    }
  }
  std::memset(printer->entries, 0, sizeof printer->entries);
  FreeLibrary(library);
  return 0;
}

extern "C" {

long s_TSYPingServerRpc() { return 0; }

void s_TSYServerTraceRpc(unsigned char* text) {
  // The client's text is data, never a format.
  TraceMessage("%s", text ? reinterpret_cast<const char*>(text) : "");
}

void s_TSYStopServerRpc() {
  RPC_STATUS status = RpcMgmtStopServerListening(nullptr);
  if (status != RPC_S_OK) ExitProcess(status);
  // Some run times go on serving connections made before: without its
  // interfaces the server answers no call either way.
  RpcServerUnregisterIf(nullptr, nullptr, FALSE);
}

long s_TSYOpenPrinterRpc(unsigned char* shareName) {
  try {
    std::string printerName;
    if (!FindSharedPrinter(reinterpret_cast<const char*>(shareName), &printerName)) return 0;
    auto* printer = new (std::nothrow) InkRpcPrinter();
    if (!printer) return 0;
    lstrcpynA(printer->printerName, printerName.c_str(), sizeof printer->printerName);
    InkLock hold;
    long context = g_contexts.Add(printer);
    if (!context) delete printer;
    return context;
  } catch (...) {
    return 0;
  }
}

void s_TSYClosePrinterRpc(long context) {
  InkLock hold;
  auto* printer = static_cast<InkRpcPrinter*>(g_contexts.Remove(context));
  if (!printer) return;
  if (g_selected == printer) g_selected = nullptr;
  if (printer->library) FreeLibrary(printer->library);
  delete printer;
}

long s_TSYInitInkCartRpc(long context, unsigned char* libraryName) {
  InkLock hold;
  auto* printer = static_cast<InkRpcPrinter*>(g_contexts.Find(context));
  if (!printer) return 0;
  return LoadInkCartDLL(printer, reinterpret_cast<const char*>(libraryName));
}

long s_INKCART_GetInkInfoRpc(long context, byte inkInfo[156]) {
  std::memset(inkInfo, 0, kInkInfoBytes);
  return WithEntry<InkInfoFn>(context, kGetInkInfo, [&](InkInfoFn f) {
    return f(reinterpret_cast<_INKINFO*>(inkInfo));
  });
}

long s_INKCART_GetCachedInkInfoRpc(long context, byte inkInfo[156]) {
  std::memset(inkInfo, 0, kInkInfoBytes);
  return WithEntry<InkInfoFn>(context, kGetCachedInkInfo, [&](InkInfoFn f) {
    return f(reinterpret_cast<_INKINFO*>(inkInfo));
  });
}

long s_INKCART_UpdateInkUsageRpc(long context, long dotUsage[7]) {
  static_assert(sizeof(_INKDOTUSAGE) == 7 * sizeof(long));
  return WithEntry<UsageFn>(context, kUpdateInkUsage, [&](UsageFn f) {
    _INKDOTUSAGE usage;
    std::memcpy(&usage, dotUsage, sizeof usage);
    return f(&usage);
  });
}

long s_INKCART_GetInkRemainingRpc(long context, long color) {
  return WithEntry<ColorFn>(context, kGetInkRemaining, [&](ColorFn f) {
    return static_cast<long>(f(static_cast<INKCART_COLOR>(color)));
  });
}

long s_INKCART_GetInkCapacityRpc(long context, long color) {
  return WithEntry<ColorFn>(context, kGetInkCapacity, [&](ColorFn f) {
    return static_cast<long>(f(static_cast<INKCART_COLOR>(color)));
  });
}

long s_INKCART_IsInkLowRpc(long context, long color) {
  return WithEntry<ColorTestFn>(context, kIsInkLow, [&](ColorTestFn f) { return f(static_cast<INKCART_COLOR>(color)); });
}

long s_INKCART_IsInkEmptyRpc(long context, long color) {
  return WithEntry<ColorTestFn>(context, kIsInkEmpty,
                                [&](ColorTestFn f) { return f(static_cast<INKCART_COLOR>(color)); });
}

long s_INKCART_IsInkInstalledRpc(long context, long color) {
  return WithEntry<ColorTestFn>(context, kIsInkInstalled,
                                [&](ColorTestFn f) { return f(static_cast<INKCART_COLOR>(color)); });
}

long s_INKCART_ReplaceInkCartridgeRpc(long context, long slot, long type, long newCartridge) {
  return WithEntry<ReplaceFn>(context, kReplaceInkCartridge, [&](ReplaceFn f) {
    return f(slot, static_cast<INKCART_TYPE>(type), newCartridge);
  });
}

long s_INKCART_UnParkInkCartridgeRpc(long context) {
  return WithEntry<PlainFn>(context, kUnParkInkCartridge, [](PlainFn f) { return f(); });
}

long s_INKCART_ParkInkCartridgeRpc(long context) {
  return WithEntry<PlainFn>(context, kParkInkCartridge, [](PlainFn f) { return f(); });
}

long s_INKCART_GetAlignmentInfoRpc(long context, byte alignInfo[10]) {
  std::memset(alignInfo, 0, kAlignInfoBytes);
  return WithEntry<AlignFn>(context, kGetAlignmentInfo, [&](AlignFn f) {
    return f(reinterpret_cast<_ALIGNINFO*>(alignInfo));
  });
}

long s_INKCART_SetAlignmentInfoRpc(long context, byte alignInfo[10]) {
  return WithEntry<AlignFn>(context, kSetAlignmentInfo, [&](AlignFn f) {
    _ALIGNINFO info;
    std::memcpy(&info, alignInfo, sizeof info);
    return f(&info);
  });
}

long s_INKCART_GetAlignmentRangeRpc(long, byte alignInfo[10]) {
  // Clients take the ranges from their own engine table.
  std::memset(alignInfo, 0, kAlignInfoBytes);
  return 0;
}

long s_INKCART_GetAlignmentSettingsRpc(long context, byte settings[2176], long count) {
  ClearSettings(settings);
  return WithEntry<SettingsFn>(context, kGetAlignmentSettings, [&](SettingsFn f) {
    return f(reinterpret_cast<_SDInkCartAlignmentSetting*>(settings), ClampCount(count));
  });
}

long s_INKCART_SetAlignmentSettingsRpc(long context, byte settings[2176], long count) {
  return WithEntry<SettingsFn>(context, kSetAlignmentSettings, [&](SettingsFn f) {
    return f(reinterpret_cast<_SDInkCartAlignmentSetting*>(settings), ClampCount(count));
  });
}

}  // extern "C"
