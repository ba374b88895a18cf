/*
 * Holds one printer's ink state and moves it between three places: the members, the stored values
 * and the device. The constructor settles the printer's name, then reads its driver, port, engine
 * row and stored slot types. Stored values are printer data reached through the spooler, or
 * registry values on Windows 9x. The SyncHost methods bring device values to the host and the
 * SyncPrinter methods send host values to the device, both through RunExchange, which needs
 * bidirectional mode and closes the printer handle afterwards. TearDownInkState ends the process's
 * selected state.
 */
#include "inkutil/core/ink_printer_state.h"

#include <winnetwk.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/trace.h"
#include "inkutil/core/ink_spooler.h"
#include "inkutil/core/monitor_interface.h"
#include "inkutil/core/windows_version.h"

// Owns its object: TearDownInkState deletes it, so it must be null or come from new.
InkPrinterState* g_pInkState = nullptr;

namespace {

// Names shorter than this are taken as given; longer ones may have been cut
// to this length by a caller with a short buffer.
constexpr size_t kCutNameLength = 31;

constexpr char kStoreKeyRoot[] = "Software\\Corvane";

// Indexed by slot: the left cartridge is slot 0, the right one slot 1.
const char* const kSlotValueNames[kInkSlotCount] = {kLeftCartridgeId, kRightCartridgeId};

// Properties 2-8 by colour, in _INKDOTUSAGE order.
constexpr INKCART_COLOR kDotColors[7] = {INKCART_COLOR_CYAN,       INKCART_COLOR_MAGENTA,
                                         INKCART_COLOR_YELLOW,     INKCART_COLOR_BLACK,
                                         INKCART_COLOR_PHOTO_CYAN, INKCART_COLOR_PHOTO_MAGENTA,
                                         INKCART_COLOR_PHOTO_BLACK};
// Properties 9-15 by cartridge type.
constexpr INKCART_TYPE kCapacityTypes[7] = {INKCART_TYPE_COLOR,   INKCART_TYPE_COLOR_B, INKCART_TYPE_COLOR_C,
                                            INKCART_TYPE_BLACK,   INKCART_TYPE_BLACK_B, INKCART_TYPE_BLACK_C,
                                            INKCART_TYPE_PHOTO};
// Properties 16-25 (and 26-35) by alignment kind.
constexpr int kPropertyKinds[kAlignmentKindCount] = {
    kAlignHorizontal,      kAlignVertical,        kAlignColorBidi,     kAlignBlackBidi,   kAlignNormalColorBidi,
    kAlignNormalBlackBidi, kAlignHorizontalKcm,   kAlignVerticalKcm,   kAlignPhotoKcmBidi, kAlignColorKcmBidi};

// Inverse of kDotColors: black is entry 3, so it gives property 2 + 3 = 5. The -1 for any other
// colour is a property SetValue refuses.
int DotProperty(INKCART_COLOR color) {
  for (int i = 0; i < 7; ++i) {
    if (kDotColors[i] == color) return kPropCyanDots + i;
  }
  return -1;
}

// Cuts the text to fit and terminates it: with size 4 and length 6, three characters and the zero
// are written. The size must be at least 1. The source needs no terminator, which lets TakePort
// copy the middle of a path.
void CopyText(char* to, size_t size, const char* from, size_t length) {
  if (length >= size) length = size - 1;
  std::memcpy(to, from, length);
  to[length] = '\0';
}

void CopyText(char* to, size_t size, const char* from) { CopyText(to, size, from, std::strlen(from)); }

// Keeps the thread's last error across clean-up calls.
class KeepLastError {
 public:
  KeepLastError() : error_(GetLastError()) {}
  ~KeepLastError() { SetLastError(error_); }

 private:
  DWORD error_;
};

}  // namespace

// Searches the list because property order and kind order need not agree. An unknown kind gives
// -1, for which GetValue and SetValue return FALSE.
int KindToProperty(int32_t kind) {
  for (int i = 0; i < kAlignmentKindCount; ++i) {
    if (kPropertyKinds[i] == kind) return kPropAlignFirst + i;
  }
  return -1;
}

// ---- Construction ----

InkPrinterState::InkPrinterState(const char* printerName) {
  // A null name is handled as an empty one. ResolveName also leaves the name empty when a cut name
  // fits several printers, and then nothing is read.
  ResolveName(printerName ? printerName : "");
  if (m_szPrinterName[0]) ReadPrinterInfo();
}

InkPrinterState::~InkPrinterState() { ClosePrinterHandle(); }

void InkPrinterState::ResolveName(const char* name) {
  const size_t length = std::strlen(name);
  // 30 characters are copied as they are; from 31 on the local printers are searched for the full
  // name.
  if (length < kCutNameLength) {
    CopyText(m_szPrinterName, sizeof m_szPrinterName, name, length);
    return;
  }
  InkSpooler& spooler = CurrentInkSpooler();
  DWORD needed = 0;
  DWORD count = 0;
  std::vector<BYTE> buffer;
  // A printer added between the size query and the fetch makes the fetch
  // ask for more room: ask again with the new size (a few times at most).
  spooler.EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 1, nullptr, 0, &needed, &count);
  // The count must be 0 unless a fetch succeeds, since the search below reads that many records
  // from the buffer.
  count = 0;
  for (int attempt = 0; needed && attempt < 4; ++attempt) {
    buffer.resize(needed);
    if (spooler.EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 1, buffer.data(), needed, &needed, &count)) break;
    count = 0;
    // Another try makes sense only when the spooler asks for more than the buffer already holds.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) break;
  }
  // The names point into the buffer, so it has to live until the chosen one is copied.
  const auto* printers = reinterpret_cast<const PRINTER_INFO_1A*>(buffer.data());
  const char* exact = nullptr;
  const char* prefixed = nullptr;
  int prefixMatches = 0;
  for (DWORD i = 0; i < count; ++i) {
    const char* candidate = printers[i].pName;
    if (!candidate) continue;
    // A full match, case ignored, wins over any number of prefix matches: a 31-character name is
    // still found when another printer has the same name with a suffix.
    if (!exact && _stricmp(candidate, name) == 0) exact = candidate;
    if (_strnicmp(candidate, name, length) == 0) {
      if (!prefixed) prefixed = candidate;
      ++prefixMatches;
    }
  }
  if (exact) {
    CopyText(m_szPrinterName, sizeof m_szPrinterName, exact);
  } else if (prefixMatches == 1) {
    CopyText(m_szPrinterName, sizeof m_szPrinterName, prefixed);
  } else if (prefixMatches > 1) {
    // Several printers begin with the cut name: taking any of them could
    // read or write another printer's ink data.
    TraceMessage("InkPrinterState: %d printers begin with \"%s\"\n", prefixMatches, name);
    m_szPrinterName[0] = '\0';
    SetLastError(ERROR_INVALID_PRINTER_NAME);
  } else {
    // No local printer begins with this name, or the list could not be read: the name is kept and
    // opening the printer decides.
    CopyText(m_szPrinterName, sizeof m_szPrinterName, name, length);
  }
}

// The order of the steps matters. The driver name is part of the Windows 9x registry key that
// TakeEngineId builds, and both the key and the engine row must be set before the slot types are
// read, because the row supplies their defaults.
void InkPrinterState::ReadPrinterInfo() {
  if (!OpenPrinterHandle()) return;
  InkSpooler& spooler = CurrentInkSpooler();
  DWORD needed = 0;
  std::vector<BYTE> info;
  // Called without a buffer only to learn the size needed.
  spooler.GetPrinter(m_hPrinter, 2, nullptr, 0, &needed);
  if (needed) {
    info.resize(needed);
    if (!spooler.GetPrinter(m_hPrinter, 2, info.data(), needed, &needed)) info.clear();
  }
  if (!info.empty()) {
    const auto* printer = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
    m_bBiDi = (printer->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI) ? TRUE : FALSE;
    if (printer->pDriverName) CopyText(m_szDriverName, sizeof m_szDriverName, printer->pDriverName);
    TakePort(printer->pPortName);

    const DEVMODEA* devMode = printer->pDevMode;
    size_t available = 0;
    std::vector<BYTE> fetched;
    const BYTE* begin = info.data();
    const BYTE* at = reinterpret_cast<const BYTE*>(devMode);
    if (devMode) {
      // A device mode inside the buffer can reach no further than the buffer's end: at offset 300
      // of 1000 bytes it has 700. One outside it is measured by its own size fields.
      available = (at >= begin && at < begin + info.size()) ? static_cast<size_t>(begin + info.size() - at)
                                                            : size_t{devMode->dmSize} + devMode->dmDriverExtra;
    } else {
      // The printer information holds no device mode, so the driver is asked for one: first for
      // its size, then for the contents.
      LONG size = spooler.DocumentProperties(nullptr, m_hPrinter, m_szPrinterName, nullptr, nullptr, 0);
      if (size > 0) {
        fetched.resize(static_cast<size_t>(size));
        auto* out = reinterpret_cast<DEVMODEA*>(fetched.data());
        if (spooler.DocumentProperties(nullptr, m_hPrinter, m_szPrinterName, out, nullptr, DM_OUT_BUFFER) >= 0) {
          devMode = out;
          available = fetched.size();
        }
      }
    }
    if (devMode) TakeEngineId(devMode, available);
  }
  for (int slot = 0; slot < kInkSlotCount; ++slot) {
    // Runs even when the printer information could not be fetched; the defaults then come from the
    // engine row in force.
    m_aSlotType[slot] = static_cast<INKCART_TYPE>(
        ReadStoredValue(kSlotValueNames[slot], Engine().slotDefaultType[slot]));
    m_abMismatch[slot] = m_abReplaced[slot] = m_abChanged[slot] = 0;
  }
  ClosePrinterHandle();
}

// Takes server and share from a network port. The port is either a \\server\share path itself or a
// local device name that Windows has connected to one; for any other port both names stay as they
// were.
void InkPrinterState::TakePort(const char* portName) {
  if (!portName) return;
  char remote[MAX_PATH] = {};
  if (portName[0] == '\\' && portName[1] == '\\') {
    CopyText(remote, sizeof remote, portName);
  } else {
    DWORD size = sizeof remote;
    if (WNetGetConnectionA(portName, remote, &size) != NO_ERROR) return;
    remote[sizeof remote - 1] = '\0';
  }
  // Something must follow the two leading backslashes.
  if (std::strlen(remote) <= 2) return;
  const char* rest = remote + 2;
  // Splits at the last backslash: \\srv\ink gives server "srv" and share "ink". Without a further
  // backslash only the server name is set.
  const char* split = std::strrchr(rest, '\\');
  if (split) {
    CopyText(m_szServerName, sizeof m_szServerName, rest, static_cast<size_t>(split - rest));
    CopyText(m_szShareName, sizeof m_szShareName, split + 1);
  } else {
    CopyText(m_szServerName, sizeof m_szServerName, rest);
  }
}

void InkPrinterState::TakeEngineId(const DEVMODEA* devMode, size_t available) {
  // dmSize and dmDriverExtra themselves must lie within the available bytes before they are read.
  // On this and the other early returns the engine row stays as it was.
  if (available < offsetof(DEVMODEA, dmDriverExtra) + sizeof(WORD)) return;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(devMode);
  const size_t total = size_t{devMode->dmSize} + devMode->dmDriverExtra;
  // Only bytes the device mode really has are read.
  const size_t size = total < available ? total : available;
  // Windows 9x has the id at a fixed offset, followed by the two bytes that name the registry key,
  // so 616 bytes are needed.
  if (IsWindows9x()) {
    constexpr size_t kEngineIdOffset = 612;
    constexpr size_t kDeviceKeyOffset = 614;
    if (size < kDeviceKeyOffset + sizeof(WORD)) return;
    m_nEngine = FindEngineRow(reinterpret_cast<const char*>(bytes + kEngineIdOffset));
    WORD deviceKey;
    std::memcpy(&deviceKey, bytes + kDeviceKeyOffset, sizeof deviceKey);
    // The number is written as four hexadecimal digits, 0x1A as "001a". Until this key is set,
    // ReadStoredValue gives defaults and WriteStoredValue fails.
    std::snprintf(m_szRegistryKey, sizeof m_szRegistryKey, "%s\\%s\\%04x", kStoreKeyRoot, m_szDriverName,
                  deviceKey);
  } else {
    constexpr size_t kEngineIdFromEnd = 6;
    // Here the id is counted back from the end, so the whole device mode must be present: with a
    // total of 1000 bytes the id is at 994 and 995.
    if (total > available || total < kEngineIdFromEnd) return;
    m_nEngine = FindEngineRow(reinterpret_cast<const char*>(bytes + total - kEngineIdFromEnd));
  }
}

// ---- Printer handle ----

bool InkPrinterState::OpenPrinterHandle() {
  // Reuses an open handle, so callers need not know whether an earlier call left one.
  if (m_hPrinter) return true;
  InkSpooler& spooler = CurrentInkSpooler();
  if (spooler.OpenPrinter(m_szPrinterName, &m_hPrinter, &m_Defaults) && m_hPrinter) return true;
  m_hPrinter = nullptr;
  // Only full access has a lower level to fall back to. The lowered level stays in m_Defaults:
  // later opens ask for it at once, and WritePassthrough refuses from then on.
  if (m_Defaults.DesiredAccess != PRINTER_ALL_ACCESS) return false;
  // Without administration rights the printer can still be used.
  m_Defaults.DesiredAccess = PRINTER_ACCESS_USE;
  if (spooler.OpenPrinter(m_szPrinterName, &m_hPrinter, &m_Defaults) && m_hPrinter) return true;
  m_hPrinter = nullptr;
  return false;
}

// The state keeps ownership of the handle; callers must not close it, and it ends with the next
// ClosePrinterHandle.
HANDLE InkPrinterState::GetPrinterHandle() { return OpenPrinterHandle() ? m_hPrinter : nullptr; }

void InkPrinterState::ClosePrinterHandle() {
  if (!m_hPrinter) return;
  // Restores the last error after the spooler call. Callers of RunExchange look at the error of
  // the exchange, which closing the handle could otherwise replace.
  KeepLastError keep;
  CurrentInkSpooler().ClosePrinter(m_hPrinter);
  m_hPrinter = nullptr;
}

// ---- Stored values ----

DWORD InkPrinterState::ReadStoredValue(const char* name, DWORD defaultValue) {
  // Falls back to the default when the value is absent, cannot be read or is not exactly four
  // bytes long; callers cannot tell these cases apart.
  DWORD value = 0;
  DWORD size = sizeof value;
  if (IsWindows9x()) {
    // Without a key of its own the printer has no stored values.
    if (!m_szRegistryKey[0]) return defaultValue;
    HKEY key;
    // Opens the key or creates it empty; in an empty key the query fails and the default is
    // returned.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, m_szRegistryKey, 0, nullptr, 0, KEY_READ, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      return defaultValue;
    }
    LONG result = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && size == sizeof value ? value : defaultValue;
  }
  // Opens the printer when needed and leaves it open for the calls that follow.
  HANDLE printer = GetPrinterHandle();
  if (!printer) return defaultValue;
  DWORD type = 0;
  DWORD result = CurrentInkSpooler().GetPrinterData(printer, name, &type, reinterpret_cast<BYTE*>(&value),
                                                    sizeof value, &size);
  return result == ERROR_SUCCESS && size == sizeof value ? value : defaultValue;
}

// Sets the last error to the result in both stores, so a successful write resets it to 0.
BOOL InkPrinterState::WriteStoredValue(const char* name, DWORD value) {
  if (IsWindows9x()) {
    if (!m_szRegistryKey[0]) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    HKEY key;
    LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, m_szRegistryKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  &key, nullptr);
    if (result == ERROR_SUCCESS) {
      result = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
      RegCloseKey(key);
    }
    // The registry functions return their error instead of setting the thread's last error.
    SetLastError(result);
    return result == ERROR_SUCCESS;
  }
  HANDLE printer = GetPrinterHandle();
  if (!printer) return FALSE;
  DWORD result = CurrentInkSpooler().SetPrinterData(printer, name, REG_DWORD,
                                                    reinterpret_cast<const BYTE*>(&value), sizeof value);
  SetLastError(result);
  return result == ERROR_SUCCESS;
}

// Writes both types as one eight-byte value, slot 0 first. A failure is not reported.
void InkPrinterState::StoreSlotTypesAsBinary(const char* valueName) {
  DWORD types[kInkSlotCount] = {static_cast<DWORD>(m_aSlotType[0]), static_cast<DWORD>(m_aSlotType[1])};
  HANDLE printer = GetPrinterHandle();
  if (printer) {
    CurrentInkSpooler().SetPrinterData(printer, valueName, REG_BINARY, reinterpret_cast<const BYTE*>(types),
                                       sizeof types);
  }
}

bool InkPrinterState::HasStoredCartridgeIds() {
  bool stored = false;
  for (int slot = 0; slot < GetSlotCount() && slot < kInkSlotCount; ++slot) {
    // MAXDWORD serves as the mark for "nothing stored", so a stored 0, an empty slot, still counts
    // as stored.
    if (ReadStoredValue(kSlotValueNames[slot], MAXDWORD) != MAXDWORD) stored = true;
  }
  return stored;
}

// Slot types come from the members, dot counts and alignment from the store, capacities and
// highest values from the engine row. A missing stored value is not a failure: counts read as 0
// and alignment as the row's default. An unknown property returns FALSE and leaves *value alone.
BOOL InkPrinterState::GetValue(int property, DWORD* value) {
  if (!value) return FALSE;
  const EngineRow& row = Engine();
  if (property == kPropSlot0Type || property == kPropSlot1Type) {
    *value = static_cast<DWORD>(GetSlotType(property));
  } else if (property >= kPropCyanDots && property <= kPropPhotoBlackDots) {
    *value = ReadStoredValue(DotCountValueName(kDotColors[property - kPropCyanDots]), 0);
  } else if (property >= kPropCapacityFirst && property <= kPropCapacityLast) {
    *value = row.capacity[kCapacityTypes[property - kPropCapacityFirst]];
  } else if (property >= kPropAlignFirst && property <= kPropAlignLast) {
    // The row's arrays are indexed by kind, so the property's offset has to be translated first.
    int kind = kPropertyKinds[property - kPropAlignFirst];
    *value = ReadStoredValue(AlignmentValueName(kind), row.alignDefault[kind]);
  } else if (property >= kPropAlignHighestFirst && property <= kPropAlignHighestLast) {
    *value = row.alignHighest[kPropertyKinds[property - kPropAlignHighestFirst]];
  } else {
    return FALSE;
  }
  return TRUE;
}

// Changes the stored value only; m_aSlotType and the device stay as they are. Capacities and
// highest values belong to the engine row and are refused.
BOOL InkPrinterState::SetValue(int property, DWORD value) {
  if (property == kPropSlot0Type || property == kPropSlot1Type) {
    // The slot properties double as indexes here and in GetValue, so their numbers must stay 0 and
    // 1.
    return WriteStoredValue(kSlotValueNames[property], value);
  }
  if (property >= kPropCyanDots && property <= kPropPhotoBlackDots) {
    return WriteStoredValue(DotCountValueName(kDotColors[property - kPropCyanDots]), value);
  }
  if (property >= kPropAlignFirst && property <= kPropAlignLast) {
    int kind = kPropertyKinds[property - kPropAlignFirst];
    const EngineRow& row = Engine();
    // Both ends are allowed: with a range of 1 to 9, the values 0 and 10 are refused and nothing
    // is stored.
    if (value < row.alignLowest[kind] || value > row.alignHighest[kind]) return FALSE;
    return WriteStoredValue(AlignmentValueName(kind), value);
  }
  return FALSE;
}

// ---- Slots ----

INKCART_TYPE InkPrinterState::GetSlotType(int slot) const {
  // A slot outside the engine's slot count reads as empty.
  return slot >= 0 && slot < GetSlotCount() && slot < kInkSlotCount ? m_aSlotType[slot] : INKCART_TYPE_NONE;
}

bool InkPrinterState::IsSlotReplaced(int slot) const {
  return slot >= 0 && slot < GetSlotCount() && slot < kInkSlotCount && m_abReplaced[slot];
}

bool InkPrinterState::IsSlotChanged(int slot) const {
  return slot >= 0 && slot < GetSlotCount() && slot < kInkSlotCount && m_abChanged[slot];
}

// Asked for INKCART_TYPE_NONE, it tells whether a slot is empty.
bool InkPrinterState::IsTypeInstalled(int32_t type) const {
  for (int slot = 0; slot < GetSlotCount() && slot < kInkSlotCount; ++slot) {
    if (m_aSlotType[slot] == type) return true;
  }
  return false;
}

bool InkPrinterState::IsTypeSupportedInSlot(int32_t type, int slot) const {
  if (slot < 0 || slot >= GetSlotCount() || slot >= kInkSlotCount) return false;
  if (type == INKCART_TYPE_NONE) return true;
  // An unknown type has no bit and fits nowhere. With the mask 0x0D, PHOTO (0x04) fits and COLOR_B
  // (0x10) does not.
  return (Engine().slotTypeMask[slot] & EngineTypeBit(type)) != 0;
}

// Returns the former setting so that a caller can put it back.
BOOL InkPrinterState::SetBiDi(BOOL biDi) {
  BOOL old = m_bBiDi;
  m_bBiDi = biDi;
  return old;
}

// ---- Device exchanges ----

template <typename Exchange>
bool InkPrinterState::RunExchange(Exchange exchange, BOOL* result) {
  // False means that no exchange took place and *result is untouched, so callers preset it. True
  // means only that the exchange ran; its outcome is in *result.
  if (!m_bBiDi || !OpenPrinterHandle()) return false;
  {
    // The inner scope ends the monitor object before the handle it was given is closed.
    CDMonitorInterface monitor(m_hPrinter);
    *result = exchange(monitor);
  }
  ClosePrinterHandle();
  return true;
}

BOOL InkPrinterState::QueryCartridgeChange() {
  // Cleared so that a FALSE answer can be understood: SyncHostInkCarts looks at the last error to
  // tell "no change" from a query that is not supported.
  SetLastError(ERROR_SUCCESS);
  m_abChanged[0] = m_abChanged[1] = 0;
  BYTE answer[4] = {};
  BOOL answered = FALSE;
  if (!RunExchange([&](CDMonitorInterface& m) { return m.QueryInkCartChange(answer); }, &answered) ||
      !answered) {
    return FALSE;
  }
  bool changed = false;
  for (int slot = 0; slot < kInkSlotCount; ++slot) {
    m_abChanged[slot] = answer[slot] ? 1 : 0;
    if (answer[slot]) {
      // A changed slot loses its mismatch mark, so SyncHostInkCarts accepts the device's type for
      // it again.
      m_abMismatch[slot] = 0;
      changed = true;
    }
  }
  return changed;
}

BOOL InkPrinterState::SyncHostInkCarts() {
  // Must come before the query: reading the store can alter the last error, which is examined
  // right after it.
  const bool hadStoredIds = HasStoredCartridgeIds();
  // Without a reported change the stored types are taken again, and a slot with none stored keeps
  // its current type. The device is read when it reports a change or cannot answer the query.
  if (!QueryCartridgeChange() && GetLastError() != ERROR_NOT_SUPPORTED) {
    for (int slot = 0; slot < kInkSlotCount; ++slot) {
      m_aSlotType[slot] = static_cast<INKCART_TYPE>(ReadStoredValue(kSlotValueNames[slot], m_aSlotType[slot]));
    }
    return TRUE;
  }
  // A slot the device does not report keeps its type.
  INKCART_TYPE device[kInkSlotCount] = {m_aSlotType[0], m_aSlotType[1]};
  BOOL read = FALSE;
  if (!RunExchange([&](CDMonitorInterface& m) { return m.GetInkCarts(device); }, &read)) return TRUE;
  if (read) {
    for (int slot = 0; slot < kInkSlotCount; ++slot) {
      // A slot marked as mismatched keeps the host's type, since the device did not take that type
      // when it was sent.
      if (!m_abMismatch[slot]) m_aSlotType[slot] = device[slot];
      // Types are written back only if some were stored before; otherwise they stay in memory.
      if (hadStoredIds) WriteStoredValue(kSlotValueNames[slot], m_aSlotType[slot]);
    }
    if (!IsWindows9x()) StoreSlotTypesAsBinary(kCmdCartridgeIdQuery);
  }
  return read;
}

// Sends the slot types and reads them back. A slot for which the device reports another type is
// marked as mismatched. Without an exchange the method returns TRUE.
BOOL InkPrinterState::SyncPrinterInkCarts() {
  INKCART_TYPE device[kInkSlotCount] = {m_aSlotType[0], m_aSlotType[1]};
  BOOL wrote = FALSE;
  BOOL readBack = FALSE;
  auto exchange = [&](CDMonitorInterface& m) {
    if (!m.SetInkCarts(m_aSlotType)) return FALSE;
    readBack = m.GetInkCarts(device);
    return TRUE;
  };
  if (!RunExchange(exchange, &wrote)) return TRUE;
  // If reading back fails, the mismatch marks keep their former values and the result is still
  // that of the write.
  if (wrote && readBack) {
    for (int slot = 0; slot < kInkSlotCount; ++slot) m_abMismatch[slot] = m_aSlotType[slot] != device[slot];
    if (!IsWindows9x()) StoreSlotTypesAsBinary(kCmdCartridgeIdUpdate);
  }
  return wrote;
}

BOOL InkPrinterState::SyncHostAlignment() {
  _ALIGNINFO values{};
  BOOL read = FALSE;
  if (!RunExchange([&](CDMonitorInterface& m) { return m.GetAlignment(&values); }, &read)) return TRUE;
  if (read) {
    // The structure is read as one byte per alignment kind, in kind order; its layout must keep to
    // that.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&values);
    // Values outside the engine's range are not stored.
    for (int kind = 0; kind < kAlignmentKindCount; ++kind) SetValue(KindToProperty(kind), bytes[kind]);
  }
  return read;
}

BOOL InkPrinterState::SyncPrinterAlignment() {
  // With no ids stored yet, the current types are stored first, even when bidirectional mode is
  // off. From then on SyncHostInkCarts also writes the types it reads.
  if (!HasStoredCartridgeIds()) {
    for (int slot = 0; slot < GetSlotCount() && slot < kInkSlotCount; ++slot) {
      WriteStoredValue(kSlotValueNames[slot], m_aSlotType[slot]);
    }
  }
  if (!m_bBiDi) return TRUE;
  _ALIGNINFO values{};
  BYTE* bytes = reinterpret_cast<BYTE*>(&values);
  for (int kind = 0; kind < kAlignmentKindCount; ++kind) {
    DWORD value = 0;
    // A kind without a stored value gets the engine's default, so the device receives a full set.
    GetValue(KindToProperty(kind), &value);
    bytes[kind] = static_cast<BYTE>(value);
  }
  // Preset to TRUE, so a printer that cannot be opened is not reported as a refusal.
  BOOL sent = TRUE;
  RunExchange([&](CDMonitorInterface& m) { return m.SetAlignment(&values); }, &sent);
  return sent;
}

BOOL InkPrinterState::SyncHostDotCounts() {
  // Counts an earlier update could not write go to the device first: its
  // counters lack those dots, and reading them now would lose them. While
  // the device still refuses, the stored counts stand.
  if (m_bBiDi && ReadStoredValue(kDotCountPending, 0) != 0 && !SyncPrinterDotCounts()) return FALSE;
  _INKDOTUSAGE counts{};
  BOOL read = FALSE;
  if (!RunExchange([&](CDMonitorInterface& m) { return m.GetInkDotCounts(&counts); }, &read)) return TRUE;
  if (read) {
    // The structure is read as seven DWORDs in the order of kDotColors, cyan to photo black.
    const DWORD* values = reinterpret_cast<const DWORD*>(&counts);
    for (int i = 0; i < 7; ++i) SetValue(kPropCyanDots + i, values[i]);
  }
  return read;
}

// Sends all seven stored counts, not just changed ones, so the stored counts must be current
// before a single one is altered.
BOOL InkPrinterState::SyncPrinterDotCounts() {
  if (!m_bBiDi) return TRUE;
  _INKDOTUSAGE counts{};
  DWORD* values = reinterpret_cast<DWORD*>(&counts);
  for (int i = 0; i < 7; ++i) GetValue(kPropCyanDots + i, &values[i]);
  BOOL sent = TRUE;
  if (RunExchange([&](CDMonitorInterface& m) { return m.SetInkDotCounts(&counts); }, &sent)) {
    // Only an exchange that ran changes the mark: a refusal sets it, a success clears it.
    // SyncHostDotCounts checks it before reading the device.
    SetDotCountPending(!sent);
  }
  return sent;
}

// The mark is a stored value, so it outlasts this object. It is cleared only when set, which
// spares a write after each ordinary update.
void InkPrinterState::SetDotCountPending(bool pending) {
  if (pending) {
    WriteStoredValue(kDotCountPending, 1);
  } else if (ReadStoredValue(kDotCountPending, 0) != 0) {
    WriteStoredValue(kDotCountPending, 0);
  }
}

BOOL InkPrinterState::WritePassthrough(const void* data, DWORD length) {
  // Raw data needs full access; once OpenPrinterHandle has fallen back to the lower level, this
  // refuses.
  if (m_Defaults.DesiredAccess != PRINTER_ALL_ACCESS) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  BOOL written = FALSE;
  // Unlike the sync methods, an exchange that did not run is a failure here, because the caller's
  // data went nowhere.
  if (!RunExchange([&](CDMonitorInterface& m) { return m.WriteToPort(data, length); }, &written)) return FALSE;
  return written;
}

// Records a cartridge in a slot and, if it is new, restarts the counters of its colours. A shared
// printer gets only the stored values. Failed writes and exchanges do not alter the result: any
// slot the engine has returns TRUE.
BOOL InkPrinterState::InstallInkCart(int slot, int32_t type, BOOL newCartridge) {
  if (slot < 0 || slot >= GetSlotCount() || slot >= kInkSlotCount) return FALSE;
  WriteStoredValue(kSlotValueNames[slot], static_cast<DWORD>(type));
  // Set before SyncPrinterInkCarts, which sends the members and not the stored ids.
  m_aSlotType[slot] = static_cast<INKCART_TYPE>(type);
  const bool local = !IsShared();
  if (local) SyncPrinterInkCarts();
  if (newCartridge && type != INKCART_TYPE_NONE) {
    // Brings in the device's counts first, because all seven are sent back below. With device
    // counts of 500 to 506 and a new colour cartridge, the first three become 0 and 503 to 506
    // return unchanged.
    if (local) SyncHostDotCounts();
    if (IsBlackKind(type)) {
      SetValue(DotProperty(INKCART_COLOR_BLACK), 0);
    } else if (IsPhotoKind(type)) {
      for (INKCART_COLOR c : {INKCART_COLOR_PHOTO_CYAN, INKCART_COLOR_PHOTO_MAGENTA, INKCART_COLOR_PHOTO_BLACK}) {
        SetValue(DotProperty(c), 0);
      }
    } else if (IsColorKind(type)) {
      for (INKCART_COLOR c : {INKCART_COLOR_CYAN, INKCART_COLOR_MAGENTA, INKCART_COLOR_YELLOW}) {
        SetValue(DotProperty(c), 0);
      }
    }
    if (local) SyncPrinterDotCounts();
  }
  m_abChanged[slot] = 0;
  // Makes TearDownInkState send the slot types once more at the end.
  m_abReplaced[slot] = 1;
  return TRUE;
}

// ---- Alignment settings ----

BOOL InkPrinterState::GetAlignmentSettingsTable(_SDInkCartAlignmentSetting* settings, int* count) {
  // *count is the room in settings on entry and the number of groups in the table on return. With
  // room for 4 of 6 groups, four are copied and *count becomes 6; with null settings only the
  // number is given.
  if (!count) return FALSE;
  // Fetches the device's values into the store first, so that the values copied below are current.
  if (!IsShared()) SyncHostAlignment();
  int table = ChooseAlignmentTable(m_aSlotType[0], m_aSlotType[1]);
  if (table == kNoAlignmentTable) return FALSE;
  const _SDInkCartAlignmentSetting* records = Engine().settings[table];
  // Counts up to the end record, with the table size as the second limit because a full table has
  // no end record.
  int n = 0;
  while (n < kAlignmentTableRecords && records[n].nKind != kAlignmentTableEnd) ++n;
  if (settings) {
    int copied = *count < n ? *count : n;
    for (int i = 0; i < copied; ++i) {
      settings[i] = records[i];
      if (IsValidAlignmentKind(settings[i].nKind)) {
        DWORD value = 0;
        // Replaces the table's own default with the stored value, or with the row's default for
        // that kind when none is stored.
        GetValue(KindToProperty(settings[i].nKind), &value);
        settings[i].bValue = static_cast<BYTE>(value);
      }
    }
  }
  *count = n;
  return TRUE;
}

BOOL InkPrinterState::StoreAlignmentSettings(const _SDInkCartAlignmentSetting* settings, int count) {
  if (!settings && count > 0) return FALSE;
  for (int i = 0; i < count; ++i) {
    // Unknown kinds are passed over and values outside the engine's range are not stored; neither
    // changes the result.
    if (IsValidAlignmentKind(settings[i].nKind)) SetValue(KindToProperty(settings[i].nKind), settings[i].bValue);
  }
  // Sends the whole set from the store, so kinds not in the caller's list go to the device as
  // well.
  if (!IsShared()) SyncPrinterAlignment();
  return TRUE;
}

// ---- The process's selection ----

void TearDownInkState(InkTearDown mode, void (*disconnectLink)()) {
  InkPrinterState* state = g_pInkState;
  // Cleared first, so that nothing called during the teardown finds a state about to be deleted.
  g_pInkState = nullptr;
  if (mode == InkTearDown::kProcessTerminating) {
    // The destructor would close an open handle through the spooler. In this mode the handle is
    // given up instead, and neither the link callback nor a device exchange is run.
    if (state) state->AbandonPrinterHandle();
    delete state;
    return;
  }
  // The link is ended before the final exchange with the printer.
  if (disconnectLink) disconnectLink();
  // Only a local printer with a replaced cartridge gets its slot types sent again; without a
  // replacement the device is left alone.
  if (state && !state->IsShared() && (state->IsSlotReplaced(0) || state->IsSlotReplaced(1))) {
    state->SyncPrinterInkCarts();
  }
  delete state;
}
