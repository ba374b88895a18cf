// The 28 INKCART_ exports. They work on the printer selected with
// INKCART_SetDefaultDevice; for a printer shared from another machine the
// data-bearing ones go to the ink library on that machine over the ink RPC
// interface while the link works, and otherwise take their local path.
#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "common/ink/ink_records.h"
#include "common/inkcart/inkcart_client.h"
#include "common/trace.h"
#include "inkutil/core/ink_printer_state.h"
#include "inkutil/core/ink_spooler.h"
#include "inkutil/core/monitor_interface.h"
#include "inkutil/core/windows_version.h"
#include "inkutil/dll/ink_library.h"
#include "inkutil/pages/maintenance_pages.h"

// Keeps one selected printer for the process and answers ink, cartridge, alignment and maintenance
// page calls about it. Selecting a printer builds the state object behind g_pInkState; without
// one, the calls that need a printer return 0. Exports that use g_pInkState or g_InkRpc hold one
// lock for the whole call. For a shared printer, ink and alignment answers from the server are
// also copied into the stored values, which then serve if a later call over the link fails. For a
// local printer those values are synchronised with the device around a read or write.
HMODULE g_hInkModule = nullptr;
InkRpcConnection g_InkRpc;

namespace {

// Counts the terminator, so the longest accepted name has 259 characters.
constexpr size_t kMaxPrinterName = 260;

// Created on first use and never deleted, so it does not depend on the order in which globals are
// built or destroyed. The thread that owns a critical section may enter it again, and the exports
// rely on this: INKCART_GetNumAlignmentSettings calls other locking exports while it holds the
// lock.
CRITICAL_SECTION* LibraryLock() {
  static CRITICAL_SECTION* lock = [] {
    static CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    return &section;
  }();
  return lock;
}

// The "Protocol" value of the selected printer connection.
class StateProtocolStore final : public InkRpcProtocolStore {
 public:
  explicit StateProtocolStore(InkPrinterState& state) : m_state(state) {}
  bool Read(char* text, DWORD size) override {
    HANDLE printer = m_state.GetPrinterHandle();
    // Two bytes are the least that can hold one character and its terminator.
    if (!printer || size < 2) return false;
    std::memset(text, 0, size);
    DWORD type = 0, needed = 0;
    // The last byte is withheld from the call, so the zero left there by memset ends the text even
    // if the stored string has no terminator.
    if (CurrentInkSpooler().GetPrinterData(printer, "Protocol", &type, reinterpret_cast<BYTE*>(text), size - 1,
                                           &needed) != ERROR_SUCCESS)
      return false;
    // A value of another type or an empty string counts as no stored protocol.
    return type == REG_SZ && text[0] != '\0';
  }
  void Write(const char* text) override {
    HANDLE printer = m_state.GetPrinterHandle();
    if (!printer) return;
    CurrentInkSpooler().SetPrinterData(printer, "Protocol", REG_SZ, reinterpret_cast<const BYTE*>(text),
                                       static_cast<DWORD>(std::strlen(text) + 1));
  }

 private:
  InkPrinterState& m_state;
};

// Cuts the name out of the module path after the last backslash. The result points into a static
// buffer that the next call rewrites; LinkUsable, the only caller here, runs with the library lock
// held. With a null g_hInkModule, GetModuleFileNameA gives the path of the running program.
const char* LibraryFileName() {
  static char path[MAX_PATH] = {};
  if (!GetModuleFileNameA(g_hInkModule, path, MAX_PATH)) return "";
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

// The forwarding rule: a shared printer whose link has not failed and is
// connected or connects now.
bool LinkUsable() {
  // Tested before anything else, so a local printer never causes a connection attempt.
  if (!g_pInkState || !g_pInkState->IsShared()) return false;
  StateProtocolStore protocol(*g_pInkState);
  InkRpcConnection::Target target = {g_pInkState->ServerName(), g_pInkState->ShareName(), LibraryFileName(),
                                     &protocol};
  return g_InkRpc.Usable(target);
}

// A plain function, because TearDownInkState takes the disconnect step as a callback.
void DisconnectLink() { g_InkRpc.Disconnect(); }

// Keeps the table index in range: a type outside 1 to 7 has capacity 0. The caller must have
// checked g_pInkState, as for the other helpers that use it directly.
DWORD GetTypeCapacity(int32_t type) {
  return type >= 1 && type <= 7 ? g_pInkState->Engine().capacity[type] : 0;
}
// One eighth of the capacity, so 600000000 dots give a threshold of 75000000.
DWORD GetTypeLowThreshold(int32_t type) { return GetTypeCapacity(type) >> 3; }

// A colour without a value name reads as 0 here and is ignored by SetUsedDots, so an unknown
// colour code touches no stored value.
DWORD GetUsedDots(int32_t color) {
  const char* name = DotCountValueName(color);
  return name ? g_pInkState->ReadStoredValue(name, 0) : 0;
}
void SetUsedDots(int32_t color, DWORD dots) {
  if (const char* name = DotCountValueName(color)) g_pInkState->WriteStoredValue(name, dots);
}

// Counts in a record are taken no further than the record reaches, whoever
// filled it.
int SlotsOf(const _INKINFO& info) {
  return info.nCartridges < 0 ? 0 : (info.nCartridges > kInkSlotCount ? kInkSlotCount : info.nCartridges);
}
int ColorsOf(const _INKCARTINFO& cart) { return cart.nColors < 0 ? 0 : (cart.nColors > 3 ? 3 : cart.nColors); }

// Copies a server's answer into the stored values that the local path of INKCART_GetInkInfo reads.
// Both cartridge IDs are written whatever nCartridges says, while dot counts come only from the
// slots and colours the record describes.
void StoreInkInfo(const _INKINFO& info) {
  g_pInkState->WriteStoredValue(kLeftCartridgeId, static_cast<DWORD>(info.aCart[0].eType));
  g_pInkState->WriteStoredValue(kRightCartridgeId, static_cast<DWORD>(info.aCart[1].eType));
  for (int slot = 0; slot < SlotsOf(info); ++slot) {
    const _INKCARTINFO& cart = info.aCart[slot];
    for (int c = 0; c < ColorsOf(cart); ++c)
      if (cart.aColor[c].eColor != INKCART_COLOR_NONE) SetUsedDots(cart.aColor[c].eColor, cart.aColor[c].dwUsed);
  }
}

// The colour entry of the last described slot that carries the colour.
bool FindColor(const _INKINFO& info, INKCART_COLOR color, _INKCOLORINFO* found) {
  bool any = false;
  for (int slot = 0; slot < SlotsOf(info); ++slot) {
    const _INKCARTINFO& cart = info.aCart[slot];
    for (int c = 0; c < ColorsOf(cart); ++c) {
      if (cart.aColor[c].eColor == color) {
        *found = cart.aColor[c];
        any = true;
      }
    }
  }
  return any;
}

// The record a colour query works on; false when it cannot be read or
// describes no slot.
bool ReadForColorQuery(_INKINFO* info) {
  // Cleared first because the local path fills a slot's type and colours only when it finds a
  // template for the type; otherwise FindColor would search leftover bytes.
  std::memset(info, 0, sizeof *info);
  return INKCART_GetInkInfo(info) && info->nCartridges > 0;
}

// A colour query: f of the colour's entry in a fresh record; 0 when the
// record cannot be read or no slot carries the colour.
template <class F>
unsigned long WithColor(INKCART_COLOR color, F f) {
  InkLibraryLock hold;
  _INKINFO info;
  _INKCOLORINFO found = {};
  // The order matters: info holds nothing usable until ReadForColorQuery has cleared and filled
  // it.
  if (!ReadForColorQuery(&info) || !FindColor(info, color, &found)) return 0;
  return f(found);
}

// Compares against the room left, so the test itself cannot overflow. For 0xFFFFFFF0 + 0x100 the
// room is 0xFFFFFEFF, the first operand is larger, and the result is 0xFFFFFFFF instead of 0xF0.
DWORD SaturatingAdd(DWORD a, DWORD b) { return a > ULONG_MAX - b ? ULONG_MAX : a + b; }

// Builds a mask with one bit per cartridge type, bit number equal to the type: types 1 and 2
// installed give binary 110, which is 6.
InstalledTypes InstalledTypesOf(const InkPrinterState& state) {
  InstalledTypes installed = 0;
  for (int type = INKCART_TYPE_NONE; type <= INKCART_TYPE_UNKNOWN; ++type)
    if (state.IsTypeInstalled(type)) installed |= 1u << type;
  return installed;
}

// Loads the page that suits the driver and the installed cartridges, then sends it by passthrough
// or as a raw job. The wait flag matters only for the raw job. Returns 0 when neither way worked.
int PrintPage(InkPage page, const char* jobName, BOOL wait) {
  BYTE* data = nullptr;
  DWORD length = 0;
  InkPrinterState& state = *g_pInkState;
  if (!LoadPageResource(page, InstalledTypesOf(state), state.DriverName(), state.GetPrinterHandle(), &data,
                        &length)) {
    // Only the test page has a substitute when no resource can be loaded; the other pages fail.
    if (page == InkPage::Test) return PrintSystemTestPage(state.PrinterName(), g_hInkModule);
    return 0;
  }
  int result = 0;
  // Passthrough is tried for the alignment page alone, on a local printer and not on Windows 9x. A
  // failed write leaves result at 0, so the raw job below takes over.
  if (page == InkPage::Alignment && !IsWindows9x() && !state.IsShared()) result = state.WritePassthrough(data, length) ? 1 : 0;
  if (!result) {
    // The state's own handle is closed before the job is sent by printer name.
    state.ClosePrinterHandle();
    result = SendRawJob(state.PrinterName(), data, length, jobName, wait);
  }
  FreePageBuffer(data);
  return result;
}

// Moves the carrier with a small raw job when the engine can park it.
int MoveCarrier(bool home) {
  // An engine that cannot park, or a printer without a handle, counts as success because there is
  // nothing to move; 0 means that a command was sent and failed.
  InkPrinterState& state = *g_pInkState;
  if (!(state.Engine().flags & kEngineCanPark)) return 1;
  HANDLE printer = state.GetPrinterHandle();
  if (!printer) return 1;
  BOOL result;
  {
    // The inner scope ends the monitor object's life before the handle it was built on is closed.
    CDMonitorInterface monitor(printer);
    result = home ? monitor.SendCartridgeHome() : monitor.InstallInkCartridge();
  }
  state.ClosePrinterHandle();
  return result ? 1 : 0;
}

}  // namespace

InkLibraryLock::InkLibraryLock() { EnterCriticalSection(LibraryLock()); }
InkLibraryLock::~InkLibraryLock() { LeaveCriticalSection(LibraryLock()); }

// When the process is ending, no disconnect callback is passed, so the teardown gets no means to
// close the link from here.
void InkLibraryDetach(bool processTerminating) {
  InkLibraryLock hold;
  TearDownInkState(processTerminating ? InkTearDown::kProcessTerminating : InkTearDown::kNormal,
                   processTerminating ? nullptr : DisconnectLink);
}

extern "C" {

// Null clears the selection and returns 1. A new selection replaces the old one completely, even
// when the same printer is named again.
int INKCART_SetDefaultDevice(const char* printer) {
  InkLibraryLock hold;
  if (!printer) {
    TearDownInkState(InkTearDown::kNormal, DisconnectLink);
    return 1;
  }
  // Checked before the teardown, so a name that is too long leaves the current selection in place.
  // strnlen reads no more than 260 characters of it.
  if (strnlen(printer, kMaxPrinterName) >= kMaxPrinterName) return 0;
  // From here on the old selection is gone, and a failure below leaves nothing selected.
  TearDownInkState(InkTearDown::kNormal, DisconnectLink);
  auto* state = new (std::nothrow) InkPrinterState(printer);
  if (!state) return 0;
  // An empty driver name marks a printer that could not be used, such as an unknown one.
  if (!state->DriverName()[0]) {
    delete state;
    return 0;
  }
  g_pInkState = state;
  return 1;
}

int INKCART_GetDefaultPrinterName(char* buffer, int size) {
  InkLibraryLock hold;
  if (!g_pInkState || !buffer) return 0;
  size_t length = std::strlen(g_pInkState->PrinterName());
  // The terminator needs room too: a name of 99 characters fails with size 99 and fits with size
  // 100. Only this failure sets the last error.
  if (size <= 0 || length >= static_cast<size_t>(size)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, g_pInkState->PrinterName(), length + 1);
  return 1;
}

// Three ways lead to an answer. A usable link returns the server's record unchanged. If the link
// was usable but the call fails, the record is built from the stored values without asking the
// device. Without a usable link, the device is synchronised into the stored values first.
int INKCART_GetInkInfo(_INKINFO* info) {
  InkLibraryLock hold;
  if (!info || !g_pInkState) return 0;
  InkPrinterState& state = *g_pInkState;
  if (LinkUsable()) {
    _INKINFO answer = {};
    if (g_InkRpc.GetInkInfo(reinterpret_cast<BYTE*>(&answer))) {
      StoreInkInfo(answer);
      *info = answer;
      return 1;
    }
  } else {
    state.SyncHostInkCarts();
    state.SyncHostDotCounts();
  }
  info->nCartridges = state.GetSlotCount();
  for (int slot = 0; slot < kInkSlotCount && slot < state.GetSlotCount(); ++slot) {
    _INKCARTINFO& cart = info->aCart[slot];
    int32_t type = state.GetSlotType(slot);
    if (const _INKCARTINFO* found = FindCartridgeTemplate(type)) {
      // The whole template is copied, which also sets colour entries beyond nColors; the live
      // numbers then replace the template's for the colours in use.
      cart = *found;
      for (int c = 0; c < ColorsOf(cart); ++c) {
        _INKCOLORINFO& color = cart.aColor[c];
        color.dwUsed = GetUsedDots(color.eColor);
        color.dwCapacity = GetTypeCapacity(type);
        color.dwLowThreshold = GetTypeLowThreshold(type);
        color.dwEmptyThreshold = 0;
      }
    }
    cart.bChanged = state.IsSlotChanged(slot) ? 1 : 0;
  }
  return 1;
}

// Prefers stored values and turns to the server only when no cartridge IDs are stored. With
// neither, it returns 0 and leaves the record untouched.
int INKCART_GetCachedInkInfo(_INKINFO* info) {
  InkLibraryLock hold;
  if (!info || !g_pInkState) return 0;
  InkPrinterState& state = *g_pInkState;
  if (state.HasStoredCartridgeIds()) {
    // Bidirectional access is off only for the nested call; the former setting is put back whether
    // that call succeeds or not.
    BOOL biDi = state.SetBiDi(FALSE);
    int result = INKCART_GetInkInfo(info);
    state.SetBiDi(biDi);
    return result;
  }
  if (LinkUsable()) {
    _INKINFO answer = {};
    if (g_InkRpc.GetCachedInkInfo(reinterpret_cast<BYTE*>(&answer))) {
      StoreInkInfo(answer);
      *info = answer;
      return 1;
    }
  }
  return 0;
}

// Adds one job's dots to the running counters. With a usable link the server does the counting,
// and if it fails the call returns 0 without counting locally, so the caller knows the dots were
// not recorded.
int INKCART_UpdateInkUsage(_INKDOTUSAGE* usage) {
  InkLibraryLock hold;
  if (!g_pInkState || !usage) return 0;
  if (LinkUsable()) {
    long counts[7];
    std::memcpy(counts, usage, sizeof counts);
    if (!g_InkRpc.UpdateInkUsage(counts)) return 0;
    // Reads the new totals back so the stored values follow the server. A failure here is ignored,
    // since the usage itself has already been accepted.
    _INKINFO answer = {};
    if (g_InkRpc.GetInkInfo(reinterpret_cast<BYTE*>(&answer))) StoreInkInfo(answer);
    return 1;
  }
  InkPrinterState& state = *g_pInkState;
  // The additions must start from the device's current counters, so these are fetched before any
  // colour is changed.
  state.SyncHostDotCounts();
  const struct {
    DWORD count;
    INKCART_COLOR color;
  } counts[] = {{usage->dwCyan, INKCART_COLOR_CYAN},
                {usage->dwMagenta, INKCART_COLOR_MAGENTA},
                {usage->dwYellow, INKCART_COLOR_YELLOW},
                {usage->dwBlack, INKCART_COLOR_BLACK},
                {usage->dwPhotoCyan, INKCART_COLOR_PHOTO_CYAN},
                {usage->dwPhotoMagenta, INKCART_COLOR_PHOTO_MAGENTA},
                {usage->dwPhotoBlack, INKCART_COLOR_PHOTO_BLACK}};
  bool any = false;
  for (const auto& entry : counts) {
    if (!entry.count) continue;
    // A counter that reaches the top stays there instead of wrapping to "unused".
    SetUsedDots(entry.color, SaturatingAdd(GetUsedDots(entry.color), entry.count));
    any = true;
  }
  // With all counts zero nothing changed, so the device is not written to.
  if (any) state.SyncPrinterDotCounts();
  return 1;
}

unsigned long INKCART_GetInkRemaining(INKCART_COLOR color) {
  return WithColor(color, [](const _INKCOLORINFO& c) { return c.dwUsed < c.dwCapacity ? c.dwCapacity - c.dwUsed : 0; });
}

unsigned long INKCART_GetInkCapacity(INKCART_COLOR color) {
  return WithColor(color, [](const _INKCOLORINFO& c) { return c.dwCapacity; });
}

// The sums are taken in 64 bits: a count near the top must not wrap round to
// "plenty left".
int INKCART_IsInkLow(INKCART_COLOR color) {
  return WithColor(color, [](const _INKCOLORINFO& c) {
    // With capacity 600000000 and threshold 75000000, 525000000 used dots are not yet low, because
    // the sum only equals the capacity; one more dot makes it low.
    return uint64_t{c.dwCapacity} < uint64_t{c.dwUsed} + c.dwLowThreshold ? 1ul : 0ul;
  });
}

int INKCART_IsInkEmpty(INKCART_COLOR color) {
  return WithColor(color, [](const _INKCOLORINFO& c) {
    // INKCART_GetInkInfo sets this threshold to 0 on the local path, so exactly used up is not
    // empty there; one dot beyond the capacity is.
    return uint64_t{c.dwCapacity} < uint64_t{c.dwUsed} + c.dwEmptyThreshold ? 1ul : 0ul;
  });
}

int INKCART_IsInkInstalled(INKCART_COLOR color) {
  return WithColor(color, [](const _INKCOLORINFO&) { return 1ul; });
}

int INKCART_IsInkCartridgeTypeSupportedForSlot(INKCART_TYPE type, int slot) {
  InkLibraryLock hold;
  if (!g_pInkState) return 0;
  // Rejects type codes outside the known range before they reach the state; the slot number is
  // passed on unchecked.
  if (type < INKCART_TYPE_NONE || type > INKCART_TYPE_COLOR_C) return 0;
  return g_pInkState->IsTypeSupportedInSlot(type, slot) ? 1 : 0;
}

int INKCART_ReplaceInkCartridge(int slot, INKCART_TYPE type, int isNew) {
  InkLibraryLock hold;
  if (!g_pInkState) return 0;
  // The server's result is not looked at: the return value tells only whether the local
  // installation worked.
  if (LinkUsable()) g_InkRpc.ReplaceInkCartridge(slot, type, isNew);
  return g_pInkState->InstallInkCart(slot, type, isNew) ? 1 : 0;
}

int INKCART_UnParkInkCartridge() {
  InkLibraryLock hold;
  return g_pInkState ? MoveCarrier(false) : 0;
}

int INKCART_ParkInkCartridge() {
  InkLibraryLock hold;
  return g_pInkState ? MoveCarrier(true) : 0;
}

// These three give a fixed 0 and touch no shared state, so they take no lock.
int INKCART_RegisterForNotification(HWND) { return 0; }
int INKCART_CancelNotification(HWND) { return 0; }
int INKCART_IsInkCartridgeAutoDetected() { return 0; }

// Requests no synchronisation, so it reports what the state holds at the moment.
int INKCART_IsInkCartridgeChanged(int slot) {
  InkLibraryLock hold;
  return g_pInkState && g_pInkState->IsSlotChanged(slot) ? 1 : 0;
}

// Judges the record passed in, not the printer; the selection supplies only the minimum number of
// cartridges, which is 1 when nothing is selected. Records describing neither one nor two slots
// are refused.
int INKCART_IsCartConfigValidForPrinting(_INKINFO& info) {
  InkLibraryLock hold;
  int minimum = g_pInkState ? g_pInkState->GetMinCartridges() : 1;
  int installed = 0;
  for (int slot = 0; slot < SlotsOf(info); ++slot)
    if (info.aCart[slot].eType != INKCART_TYPE_NONE) ++installed;
  if (installed < minimum) return 0;
  if (info.nCartridges == 1) {
    int32_t type = info.aCart[0].eType;
    return IsBlackKind(type) || IsColorKind(type) ? 1 : 0;
  }
  if (info.nCartridges == 2) {
    int32_t left = info.aCart[0].eType, right = info.aCart[1].eType;
    // A colour cartridge on the left may stand alone or go with black or photo on the right. An
    // empty left slot needs black on the right, and any other left cartridge is refused.
    if (IsColorKind(left)) return right == INKCART_TYPE_NONE || IsBlackKind(right) || IsPhotoKind(right) ? 1 : 0;
    if (left == INKCART_TYPE_NONE) return IsBlackKind(right) ? 1 : 0;
  }
  return 0;
}

// Tries the cached record first and a full read only if that fails. A cartridge combination that
// is not valid for printing has 0 settings.
int INKCART_GetNumAlignmentSettings() {
  InkLibraryLock hold;
  if (!g_pInkState) return 0;
  _INKINFO info = {};
  if (!INKCART_GetCachedInkInfo(&info)) {
    std::memset(&info, 0, sizeof info);
    if (!INKCART_GetInkInfo(&info)) return 0;
  }
  if (!INKCART_IsCartConfigValidForPrinting(info)) return 0;
  int count = 0;
  return g_pInkState->GetAlignmentSettingsTable(nullptr, &count) ? count : 0;
}

// From the server, up to count entries are copied and a short array is simply filled. On the local
// path the array must hold the whole table, or the call returns 0.
int INKCART_GetAlignmentSettings(_SDInkCartAlignmentSetting* settings, int count) {
  InkLibraryLock hold;
  if (!g_pInkState || !settings) return 0;
  if (LinkUsable()) {
    _SDInkCartAlignmentSetting block[kRpcAlignmentSettingsCount] = {};
    if (g_InkRpc.GetAlignmentSettings(reinterpret_cast<BYTE*>(block), count)) {
      // Limits the copy to what both the caller's array and the fixed block can hold; a negative
      // count copies nothing.
      int copied = count < 0 ? 0 : (count > kRpcAlignmentSettingsCount ? kRpcAlignmentSettingsCount : count);
      std::memcpy(settings, block, copied * sizeof block[0]);
      int valid = 0;
      while (valid < copied && IsValidAlignmentKind(block[valid].nKind)) ++valid;
      // Only the entries before the first invalid kind are stored, although the caller receives
      // all the copied ones.
      g_pInkState->StoreAlignmentSettings(block, valid);
      return 1;
    }
  }
  int n = INKCART_GetNumAlignmentSettings();
  if (n == 0 || count < n) return 0;
  return g_pInkState->GetAlignmentSettingsTable(settings, &count) ? 1 : 0;
}

// The server gets at most kRpcAlignmentSettingsCount entries and its result is ignored; the local
// store gets the full count and the call returns 1.
int INKCART_SetAlignmentSettings(_SDInkCartAlignmentSetting* settings, int count) {
  InkLibraryLock hold;
  if (!g_pInkState || !settings) return 0;
  if (count < 0) count = 0;
  if (LinkUsable()) {
    _SDInkCartAlignmentSetting block[kRpcAlignmentSettingsCount] = {};
    int sent = count > kRpcAlignmentSettingsCount ? kRpcAlignmentSettingsCount : count;
    std::memcpy(block, settings, sent * sizeof block[0]);
    g_InkRpc.SetAlignmentSettings(reinterpret_cast<BYTE*>(block), sent);
  }
  g_pInkState->StoreAlignmentSettings(settings, count);
  return 1;
}

// Follows the same three ways as INKCART_GetInkInfo: server answer, stored values after a failed
// call, or stored values refreshed from the device. The record is handled as one byte per
// alignment kind.
int INKCART_GetAlignmentInfo(_ALIGNINFO* info) {
  InkLibraryLock hold;
  if (!info || !g_pInkState) return 0;
  InkPrinterState& state = *g_pInkState;
  if (LinkUsable()) {
    BYTE answer[kAlignmentKindCount] = {};
    if (g_InkRpc.GetAlignmentInfo(answer)) {
      for (int kind = 0; kind < kAlignmentKindCount; ++kind) state.SetValue(KindToProperty(kind), answer[kind]);
      std::memcpy(info, answer, sizeof answer);
      return 1;
    }
  } else {
    state.SyncHostAlignment();
  }
  BYTE* values = reinterpret_cast<BYTE*>(info);
  for (int kind = 0; kind < kAlignmentKindCount; ++kind) {
    // Preset with the engine's default, which remains the answer when GetValue supplies nothing.
    DWORD value = state.Engine().alignDefault[kind];
    state.GetValue(KindToProperty(kind), &value);
    values[kind] = static_cast<BYTE>(value);
  }
  return 1;
}

int INKCART_SetAlignmentInfo(_ALIGNINFO* info) {
  InkLibraryLock hold;
  if (!info || !g_pInkState) return 0;
  InkPrinterState& state = *g_pInkState;
  // For a shared printer the server must accept the values first; otherwise nothing is stored
  // here, and the two sides do not drift apart.
  if (state.IsShared() && !(LinkUsable() && g_InkRpc.SetAlignmentInfo(reinterpret_cast<const BYTE*>(info))))
    return 0;
  const BYTE* values = reinterpret_cast<const BYTE*>(info);
  for (int kind = 0; kind < kAlignmentKindCount; ++kind) state.SetValue(KindToProperty(kind), values[kind]);
  // Only a local printer is written to directly, after all values are stored.
  if (!state.IsShared()) state.SyncPrinterAlignment();
  return 1;
}

// Gives the highest value for each kind, straight from the engine table without the link or the
// device.
int INKCART_GetAlignmentRange(_ALIGNINFO* info) {
  InkLibraryLock hold;
  if (!info || !g_pInkState) return 0;
  std::memcpy(info, g_pInkState->Engine().alignHighest, kAlignmentKindCount);
  return 1;
}

// The only page that asks the raw job to wait.
int INKCART_PrintAlignmentPage() {
  InkLibraryLock hold;
  return g_pInkState ? PrintPage(InkPage::Alignment, "AlignmentPage", TRUE) : 0;
}

int INKCART_PrintCleaningPage() {
  InkLibraryLock hold;
  return g_pInkState ? PrintPage(InkPage::Cleaning, "Cleaning Page", FALSE) : 0;
}

int INKCART_PrintTestPage() {
  InkLibraryLock hold;
  return g_pInkState ? PrintPage(InkPage::Test, "Test Page", FALSE) : 0;
}

}  // extern "C"
